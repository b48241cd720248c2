#version 120
// One direction of a Gaussian blur: taps -iX..iX along v2Sub weighted by exp(-k^2 / (2 v3Res.z))
// (v3Res.z is the variance), mixed with the unblurred sample by v3Res.y. Mode 0 works in texture
// coordinates; mode 1 in pixels of a result grown by v2Borders around a source of v2Res0 pixels,
// whose samples outside the source are transparent.
uniform sampler2D Src;
uniform int iX;
uniform int iMode;
uniform vec3 v3Res;
uniform vec2 v2Sub;
uniform vec2 v2Res0;
uniform vec2 v2Borders;

vec4 Sample(vec2 p)
{
    if (iMode != 1)
        return texture2D(Src, p);
    vec2 q = (p - v2Borders) / v2Res0;
    vec4 c = texture2D(Src, clamp(q, 0.0, 1.0));
    if (q.x < 0.0 || q.x > 1.0 || q.y < 0.0 || q.y > 1.0)
        c.a = 0.0;
    return c;
}

void main()
{
    vec2 p = iMode == 1 ? gl_FragCoord.xy : gl_TexCoord[0].xy;
    float variance = max(v3Res.z, 0.000001);
    vec4 sum = vec4(0.0);
    float weights = 0.0;
    for (int k = -iX; k <= iX; ++k) {
        float w = exp(-float(k * k) / (2.0 * variance));
        sum += w * Sample(p + float(k) * v2Sub);
        weights += w;
    }
    vec4 blurred = clamp(sum / weights, 0.0, 1.0);
    gl_FragColor = mix(Sample(p), blurred, v3Res.y);
}
