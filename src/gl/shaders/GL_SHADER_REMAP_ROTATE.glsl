#version 120
// A mosaic of square cells, each showing its own cell turned by 0, 90, 180 or 270 degrees.
// [3] the turn (-1: one at random per cell from the noise), [4] the cell side, [5] the seed's low byte.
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

// Mirrors v into lo .. hi at the edge it left.
float Fold(float v, float lo, float hi)
{
    if (hi <= lo)
        return lo;
    if (v > hi)
        v = 2.0 * hi - v;
    if (v < lo)
        v = 2.0 * lo - v;
    return clamp(v, lo, hi);
}

void main()
{
    vec2 p = floor(gl_FragCoord.xy);
    float W = vecParams[1] + 1.0, H = vecParams[2] + 1.0, n = vecParams[4];
    // The cells are laid from the picture's top row.
    float row = H - 1.0 - p.y;
    float wholeRows = floor(H / n), wholeColumns = floor(W / n);
    float cellRow = min(floor(row / n), wholeRows);
    float h = cellRow * n;
    bool band = cellRow == wholeRows;
    float bandEnd = band ? H : h + n;
    float cellColumn = floor(p.x / n);
    float c = cellColumn * n;
    if (cellColumn >= wholeColumns) {
        cellColumn = wholeColumns;
        c = W - n - 1.0;
    }
    float i = row - h, m = p.x - c;
    float sr = h + i, sc = c + m;
    float k = vecParams[3];
    if (k < 0.0)
        k = floor(3.0 * texture2D(Noise, (vec2(cellColumn, cellRow) * vecParams[5] + vecParams[5]) /
                                             256.0).r + 0.5);
    if (k == 1.0) {
        sr = h + m;
        sc = c + n - 1.0 - i;
    } else if (k == 2.0) {
        sr = h + n - 1.0 - i;
        sc = c + n - 1.0 - m;
    } else if (k == 3.0) {
        sr = h + n - 1.0 - m;
        sc = c + i;
    }
    if (sc > W - 1.0)
        sc = 2.0 * W - 1.0 - sc;
    sc = Fold(sc, 0.0, W - 1.0);
    sr = Fold(sr, band ? h : 0.0, min(bandEnd, H) - 1.0);
    gl_FragColor = mix(At(p), At(vec2(sc, H - 1.0 - sr)), vecParams[0]);
}
