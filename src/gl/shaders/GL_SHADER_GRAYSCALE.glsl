#version 120
uniform sampler2D Src;
uniform float fAlpha;
// Grey by mode: 0 the mean, 1 the mid-range, else a luminance; alpha kept, mixed by the strength.
uniform int iMode;

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    float g;
    if (iMode == 0)
        g = (s.r + s.g + s.b) / 3.0;
    else if (iMode == 1)
        g = (max(s.r, max(s.g, s.b)) + min(s.r, min(s.g, s.b))) / 2.0;
    else
        g = 0.2109375 * s.r + 0.71484375 * s.g + 0.07421875 * s.b;
    gl_FragColor = mix(s, vec4(g, g, g, s.a), fAlpha);
}
