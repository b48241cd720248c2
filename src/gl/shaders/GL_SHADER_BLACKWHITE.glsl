#version 120
// White where the grey of the mode (in 8-bit steps) reaches fLevel (the level + 1), else black.
uniform sampler2D Src;
uniform float fAlpha;
uniform int iMode;
uniform float fLevel;

float Gray(vec3 c, int mode)
{
    if (mode == 0)
        return (c.r + c.g + c.b) / 3.0;
    if (mode == 1)
        return (max(c.r, max(c.g, c.b)) + min(c.r, min(c.g, c.b))) / 2.0;
    return 0.2109375 * c.r + 0.71484375 * c.g + 0.07421875 * c.b;
}

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    // A small bias keeps whole 8-bit steps whole after the float conversion.
    float w = floor(Gray(s.rgb, iMode) * 255.0 + 0.001);
    vec3 c = w >= fLevel ? vec3(1.0) : vec3(0.0);
    gl_FragColor = mix(s, vec4(c, s.a), fAlpha);
}
