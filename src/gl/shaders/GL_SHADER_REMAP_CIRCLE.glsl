#version 120
// The whole picture wrapped around a ring (or a sector of it) on a square output; the
// unwarped picture is the source placed at [20], [21] inside the square. [3], [4] the centre,
// [5] the start angle, [6], [7] the sector's ends, [8] the inner radius, [9] a sector (not the
// full ring), [10] reflect, [11] the thickness, [13], [14] the source's last column and row,
// [17] sector start <= end, [29] hard edges.
// Every pixel p of the output (x right, y up from the bottom row) shows the source at the point q the warp
// maps it to; the points are those of the processor's warps, so both give the same picture.
// vecParams[0] is the strength the warped picture is mixed in with, [1] and [2] the output's
// width and height less one.
uniform sampler2D Src;
uniform float vecParams[30];
uniform vec2 v2SrcSize;

// The source at a pixel position (texel centres at whole numbers).
vec4 At(vec2 q)
{
    return texture2D(Src, (q + 0.5) / v2SrcSize);
}

// How much of a source point is inside the picture: 1 inside; with smooth edges (hard 0) falling
// to 0 half a pixel outside, else 0 outside.
float Cover(vec2 q, float hard)
{
    vec2 d = max(max(-q, q - (v2SrcSize - 1.0)), vec2(0.0));
    float m = max(d.x, d.y);
    if (m <= 0.000001)
        return 1.0;
    return hard > 0.5 ? 0.0 : max(0.0, 1.0 - 2.0 * m);
}

void main()
{
    const float pi = 3.14159265358979;
    vec2 p = gl_FragCoord.xy - 0.5;
    vec2 e = p - vec2(vecParams[3], vecParams[4]);
    float theta = atan(e.y, e.x) + pi + vecParams[5];
    float T = vecParams[11], depth = abs(T);
    float B = length(e) - vecParams[8];
    bool drawn = B > -1.0 && (T > 0.0 ? B <= depth + 1.0 : B <= depth);
    float o = vecParams[6], rr = vecParams[7];
    if (drawn && vecParams[9] > 0.0)
        drawn = vecParams[17] > 0.0 ? (o <= theta && theta <= rr) : !(rr <= theta && theta <= o);
    vec4 warped = vec4(0.0);
    if (drawn) {
        float last = vecParams[13], Hs = vecParams[14] + 1.0;
        float t = theta - 2.0 * pi * floor(theta / (2.0 * pi));
        float x;
        if (vecParams[10] > 0.0) {
            x = t * last / pi;
            if (x > last)
                x = 2.0 * last - x;
        } else {
            x = t * last / (2.0 * pi);
            if (x > last)
                x -= last;
        }
        float rho = (Hs - 1.0) / depth;
        float y = T > 0.0 ? min(Hs, B * rho) : max(0.0, Hs - B * rho);
        vec2 q = vec2(x, y);
        warped = At(q) * Cover(q, vecParams[29]);
    }
    vec2 s = p - vec2(vecParams[20], vecParams[21]);
    vec4 unwarped = vec4(0.0);
    if (all(greaterThanEqual(s, vec2(0.0))) && all(lessThan(s, v2SrcSize)))
        unwarped = At(s);
    gl_FragColor = mix(unwarped, warped, vecParams[0]);
}
