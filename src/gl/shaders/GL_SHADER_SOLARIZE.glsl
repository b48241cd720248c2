#version 120
// Mode 0: 0 gives 1, else fLevel / c − 1 clamped; other modes: 1 − c above the level.
uniform sampler2D Src;
uniform float fAlpha;
uniform int iMode;
uniform float fLevel;

float Solarize(float c)
{
    if (iMode == 0)
        return c == 0.0 ? 1.0 : clamp(fLevel / c - 1.0, 0.0, 1.0);
    // Compared in 8-bit steps, as the CPU's table.
    return floor(c * 255.0 + 0.5) > floor(fLevel * 255.0 + 0.5) ? 1.0 - c : c;
}

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    vec3 c = vec3(Solarize(s.r), Solarize(s.g), Solarize(s.b));
    gl_FragColor = mix(s, vec4(c, s.a), fAlpha);
}
