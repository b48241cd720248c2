#version 120
// Ripple rings around the centre between two radii, each of a random width and place.
// [3] the spread of the ring distance, [4] 1000 x the distortion, [5], [6] the centre, [7] the
// first radius, [8] the ring distance, [9] the last ring, [10] the spread of the width, [11] the
// least width, [12] the least distance, [29] the noise offset.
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

void main()
{
    vec2 p = gl_FragCoord.xy - 0.5;
    vec2 g = vec2(vecParams[5], vecParams[6]);
    vec2 e = p - g;
    float d = length(e);
    float at = (d - vecParams[7]) / vecParams[8];
    float k = at > 0.0 ? min(floor(at), vecParams[9]) : 0.0;
    vec4 N = texture2D(Noise, vec2(k * vecParams[29], k + vecParams[29]) / 128.0);
    float halfWidth = (vecParams[10] * N.x + vecParams[11]) * 0.5;
    float b = vecParams[7] + k * vecParams[8];
    float o = vecParams[3] * N.y + vecParams[12] + b + 2.0 * halfWidth;
    float radius = min(b + vecParams[8], o) - halfWidth;
    float l = d - radius;
    vec2 q = p;
    if (abs(l) <= halfWidth) {
        float theta = atan(e.x, e.y);
        float u = l / 1000.0 * l;
        float d2 = l / 1000.0 * (sqrt(vecParams[4] * vecParams[4] - u * u) + sqrt(1000000.0 - u * u)) +
                   radius;
        q = g + d2 * vec2(sin(theta), cos(theta));
    }
    q = clamp(q, vec2(0.0), vec2(vecParams[1], vecParams[2]));
    gl_FragColor = mix(At(p), At(q), vecParams[0]);
}
