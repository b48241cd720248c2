#version 120
// The picture scaled over the output, in two draws. iDrawMode 1: the picture (v3SizeS0.xy) inside
// a transparent frame one pixel wide (v3SizeS.xy). iDrawMode 2, from that framed copy: output
// pixel p (texture rows) shows the copy's texel p * (v3MapX.y, v3MapY.y) + (v3MapX.x, v3MapY.x),
// which puts the copy's corner pixels on the output's as the processor draws it; iMode 1 and 2 one texel (nearest or linear by the job's filtering), 4 bicubic over
// 4 x 4 texels (Mitchell-Netravali, B = C = 1/3), 8 the mean of four linear samples a quarter
// texel around the point, 16 Lanczos with three lobes over 6 x 6 texels; weights normalised.
uniform sampler2D Src;
uniform int iMode;
uniform int iDrawMode;
uniform vec3 v3SizeS;
uniform vec3 v3SizeS0;
uniform vec3 v3MapX;
uniform vec3 v3MapY;

float Mitchell(float x)
{
    const float B = 1.0 / 3.0;
    const float C = 1.0 / 3.0;
    x = abs(x);
    if (x < 1.0)
        return ((12.0 - 9.0 * B - 6.0 * C) * x * x * x + (-18.0 + 12.0 * B + 6.0 * C) * x * x +
                (6.0 - 2.0 * B)) / 6.0;
    if (x < 2.0)
        return ((-B - 6.0 * C) * x * x * x + (6.0 * B + 30.0 * C) * x * x +
                (-12.0 * B - 48.0 * C) * x + (8.0 * B + 24.0 * C)) / 6.0;
    return 0.0;
}

float Lanczos(float x)
{
    x = abs(x);
    if (x < 1e-5)
        return 1.0;
    if (x >= 3.0)
        return 0.0;
    float px = 3.14159265 * x;
    return 3.0 * sin(px) * sin(px / 3.0) / (px * px);
}

vec4 Taps(vec2 t, int radius, bool lanczos)
{
    vec2 size = v3SizeS.xy;
    vec2 base = floor(t);
    vec2 f = t - base;
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int j = 1 - radius; j <= radius; ++j)
        for (int i = 1 - radius; i <= radius; ++i) {
            float w = lanczos ? Lanczos(float(i) - f.x) * Lanczos(float(j) - f.y)
                              : Mitchell(float(i) - f.x) * Mitchell(float(j) - f.y);
            vec2 at = clamp(base + vec2(float(i), float(j)), vec2(0.0), size - 1.0);
            sum += w * texture2D(Src, (at + 0.5) / size);
            total += w;
        }
    return total != 0.0 ? sum / total : sum;
}

void main()
{
    if (iDrawMode == 1) {
        vec2 p = gl_FragCoord.xy - 1.0;
        vec4 c = texture2D(Src, p / v3SizeS0.xy);
        if (any(lessThan(p, vec2(0.0))) || any(greaterThan(p, v3SizeS0.xy)))
            c.a = 0.0;
        gl_FragColor = c;
        return;
    }
    vec2 f = floor(gl_FragCoord.xy);
    vec2 t = f * vec2(v3MapX.y, v3MapY.y) + vec2(v3MapX.x, v3MapY.x);
    vec2 uv = (t + 0.5) / v3SizeS.xy;
    vec2 step = 1.0 / v3SizeS.xy;
    if (iMode == 4)
        gl_FragColor = clamp(Taps(t, 2, false), 0.0, 1.0);
    else if (iMode == 16)
        gl_FragColor = clamp(Taps(t, 3, true), 0.0, 1.0);
    else if (iMode == 8)
        gl_FragColor = 0.25 * (texture2D(Src, uv + vec2(-0.25, -0.25) * step) +
                               texture2D(Src, uv + vec2(0.25, -0.25) * step) +
                               texture2D(Src, uv + vec2(-0.25, 0.25) * step) +
                               texture2D(Src, uv + vec2(0.25, 0.25) * step));
    else
        gl_FragColor = texture2D(Src, uv);
}
