#version 120
// A sine displacement along one direction.
// [3], [4] the centre, [5] the direction, [6] the frequency per pixel, [7] the phase, [8] the
// height, [9] hard edges, [28], [29] the direction's sine and cosine.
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
    vec2 d = p - vec2(vecParams[3], vecParams[4]);
    float phi = atan(d.x, d.y) - vecParams[5];
    float g = sin(length(d) * sin(phi) * vecParams[6] + vecParams[7]) * vecParams[8];
    vec2 q = p + g * vec2(vecParams[28], vecParams[29]);
    gl_FragColor = mix(At(p), At(q) * Cover(q, vecParams[9]), vecParams[0]);
}
