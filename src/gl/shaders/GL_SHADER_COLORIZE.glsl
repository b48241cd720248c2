#version 120
uniform sampler2D Src;
uniform float fAlpha;
// Mode 0: the grey tinted by the colour; otherwise each colour pulled towards it by fValue.
uniform int iMode;
uniform float fValue;
uniform vec3 v3RGB;

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    vec3 c;
    if (iMode == 0)
        c = (0.30078125 * s.r + 0.58984375 * s.g + 0.109375 * s.b) * v3RGB;
    else
        c = s.rgb + fValue * (v3RGB - s.rgb);
    gl_FragColor = mix(s, vec4(clamp(c, 0.0, 1.0), s.a), fAlpha);
}
