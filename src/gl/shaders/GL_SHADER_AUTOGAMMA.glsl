#version 120
uniform sampler2D Src;
uniform float fAlpha;
// The BT.709 transfer on each colour; alpha kept, mixed by the strength.

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    vec3 lin = 4.5 * s.rgb;
    vec3 pw = 1.099 * pow(s.rgb, vec3(0.45)) - 0.099;
    vec3 c = mix(lin, pw, step(0.018, s.rgb));
    gl_FragColor = mix(s, vec4(clamp(c, 0.0, 1.0), s.a), fAlpha);
}
