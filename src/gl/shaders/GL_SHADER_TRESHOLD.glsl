#version 120
// Channels above their GT level or below their LT level (alpha included) clamped or replaced,
// after an optional grey conversion (iGray > −1). vecParams holds four columns of (red, green,
// blue, alpha): GT levels, LT levels, GT values, LT values.
uniform sampler2D Src;
uniform float fAlpha;
uniform int iMode;
uniform int iGray;
uniform float vecParams[16];

@HELPER:gray@

vec4 Column(int k)
{
    return vec4(vecParams[4 * k], vecParams[4 * k + 1], vecParams[4 * k + 2], vecParams[4 * k + 3]);
}

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    vec4 c = s;
    if (iGray > -1)
        c.rgb = vec3(Gray(s.rgb, iGray));
    vec4 levelGT = Column(0), levelLT = Column(1), valueGT = Column(2), valueLT = Column(3);
    // Compared in 8-bit steps, as the bytes of the CPU path.
    vec4 b = floor(c * 255.0 + 0.5), gt = floor(levelGT * 255.0 + 0.5), lt = floor(levelLT * 255.0 + 0.5);
    vec4 greater = vec4(greaterThan(b, gt)), less = vec4(lessThan(b, lt));
    if (iMode == 0) {
        c = mix(c, levelGT, greater);
        c = mix(c, levelLT, less);
    } else if (iMode == 1) {
        c = mix(c, valueGT, greater);
        c = mix(c, valueLT, less);
    } else if (iMode == 2) {
        c = mix(c, levelGT, greater);
    } else if (iMode == 3) {
        c = mix(c, valueGT, greater);
    } else if (iMode == 4) {
        c = mix(c, levelLT, less);
    } else if (iMode == 5) {
        c = mix(c, valueLT, less);
    }
    gl_FragColor = mix(s, clamp(c, 0.0, 1.0), fAlpha);
}
