#version 120
uniform sampler2D Src;
uniform float fAlpha;
// The inverse BT.709 transfer on each colour; alpha kept, mixed by the strength.

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    vec3 lin = s.rgb / 4.5;
    vec3 pw = pow((s.rgb + 0.099) / 1.099, vec3(2.22));
    vec3 c = mix(lin, pw, step(0.0812, s.rgb));
    gl_FragColor = mix(s, vec4(clamp(c, 0.0, 1.0), s.a), fAlpha);
}
