#version 120
// Rings around the centre, each turned by its own angle; outside the picture mirrored.
// [3], [4] the centre, [5] the largest radius, [6] the start angle, [7], [8] the clockwise and
// counter-clockwise steps, [9] the ring width, [27] the noise offset, [28] random, [29] one angle.
// Every pixel p of the output (x right, y up from the bottom row) shows the source at the point q the warp
// maps it to; the points are those of the processor's warps, so both give the same picture.
// vecParams[0] is the strength the warped picture is mixed in with, [1] and [2] the output's
// width and height less one.
uniform sampler2D Src;
uniform float vecParams[30];
uniform vec2 v2SrcSize;
uniform sampler2D Noise;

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

float Mirror(float v, float size)
{
    v = abs(v);
    return v > size - 1.0 ? 2.0 * size - 2.0 - v : v;
}

void main()
{
    vec2 p = gl_FragCoord.xy - 0.5;
    vec2 g = vec2(vecParams[3], vecParams[4]);
    vec2 e = p - g;
    float d = length(e);
    vec2 q = p;
    if (d < vecParams[5]) {
        float ring = vecParams[9] > 0.0 ? floor(d / vecParams[9]) : 0.0;
        float step = mod(ring, 2.0) != 0.0 ? vecParams[7] : vecParams[8];
        float turned = atan(e.y, e.x);
        float sigma = vecParams[27];
        float N = texture2D(Noise, (p + 0.5) / (vec2(vecParams[1], vecParams[2]) + 1.0) * sigma +
                                   sigma).x;
        bool one = vecParams[29] > 0.0, random = vecParams[28] > 0.0;
        if (one && !random)
            turned += ring * vecParams[7] + vecParams[6];
        else if (one)
            turned += N * vecParams[7] + vecParams[6];
        else if (!random)
            turned += vecParams[6] + step;
        else
            turned += N * (vecParams[6] + step);
        q = g + d * vec2(cos(turned), sin(turned));
    }
    q = vec2(Mirror(q.x, v2SrcSize.x), Mirror(q.y, v2SrcSize.y));
    gl_FragColor = mix(At(p), At(q), vecParams[0]);
}
