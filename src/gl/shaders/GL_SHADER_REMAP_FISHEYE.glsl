#version 120
// A disc around the centre magnified to the whole frame; outside it nothing.
// [3], [4] the centre, [5] the disc's radius, [6], [7] the stretch on x and y, [8] hard edges.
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
    vec2 g = vec2(vecParams[3], vecParams[4]);
    float e = vecParams[5];
    vec2 d = p - g;
    float r = length(d);
    vec4 warped = vec4(0.0);
    if (r <= e) {
        float phi = atan(d.y, d.x);
        float rho = (r + e - sqrt(e * e - r * r)) * 0.5;
        vec2 q = clamp(g + vec2(vecParams[6], vecParams[7]) * rho * vec2(cos(phi), sin(phi)),
                       vec2(0.0), vec2(vecParams[1], vecParams[2]));
        warped = At(q) * Cover(q, vecParams[8]);
    }
    gl_FragColor = mix(At(p), warped, vecParams[0]);
}
