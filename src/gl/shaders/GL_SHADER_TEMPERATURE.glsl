#version 120
// Warmer (fLevels > 0) or cooler: red, green and blue shifted by 0.3, 0.05 and −0.2 of the level.
uniform sampler2D Src;
uniform float fAlpha;
uniform float fLevels;

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    vec3 c = clamp(s.rgb + vec3(0.3, 0.05, -0.2) * fLevels, 0.0, 1.0);
    gl_FragColor = mix(s, vec4(c, s.a), fAlpha);
}
