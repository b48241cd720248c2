#version 120
// A whirlpool: a turn that grows with the distance while the radius shrinks with the turn.
// [3] the turn per pixel, [4] the width delta, [5], [6] the centre, [7] hard edges.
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
    vec2 p = gl_FragCoord.xy - 0.5;
    vec2 c = vec2(vecParams[5], vecParams[6]);
    float u = c.x - p.x, v = p.y - c.y;
    float t = vecParams[3] * sqrt(u * u + v * v);
    float m = 1.0 + t * vecParams[4];
    float U = u / m, V = v / m;
    vec2 q = vec2(c.x + (V * sin(t) - U * cos(t)), c.y + (V * cos(t) + U * sin(t)));
    gl_FragColor = mix(At(p), At(q) * Cover(q, vecParams[7]), vecParams[0]);
}
