#version 120
uniform sampler2D Src;
uniform float fAlpha;
// The square-law curve 2x² on each colour; alpha kept, mixed by the strength.

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    gl_FragColor = mix(s, vec4(clamp(2.0 * s.rgb * s.rgb, 0.0, 1.0), s.a), fAlpha);
}
