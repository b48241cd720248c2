#version 120
// The grey of the mode with v3Add (red twice the level, green the level) added.
uniform sampler2D Src;
uniform float fAlpha;
uniform int iMode;
uniform vec3 v3Add;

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
    vec3 c = clamp(vec3(Gray(s.rgb, iMode)) + v3Add, 0.0, 1.0);
    gl_FragColor = mix(s, vec4(c, s.a), fAlpha);
}
