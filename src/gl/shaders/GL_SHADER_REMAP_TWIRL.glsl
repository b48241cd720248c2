#version 120
// A turn strongest at the centre that fades out at the edge circle (an ellipse filling the
// frame unless square). [3] the turn, [4] the zoom factor, [5], [6] the centre, [7] hard edges,
// [8] the edge radius, [9], [10] the stretch on x and y.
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

float Blend(float t)
{
    t = clamp(t, 0.0, 1.0);
    return t <= 0.5 ? t : (3.0 - 2.0 * t) * t * t;
}

void main()
{
    vec2 p = gl_FragCoord.xy - 0.5;
    vec2 c = vec2(vecParams[5], vecParams[6]);
    float mx = vecParams[9], my = vecParams[10], R = vecParams[8];
    float dx = (p.x - c.x) / mx, dy = (p.y - c.y) / my;
    float theta = atan(dx, dy);
    float d = sqrt(dx * dx + dy * dy);
    float w = Blend(min(1.0, d / R));
    float turned = theta - (1.0 - w) * vecParams[3] * (R - d);
    vec2 q = c + d * vecParams[4] * vec2(mx * sin(turned), my * cos(turned));
    gl_FragColor = mix(At(p), At(q) * Cover(q, vecParams[7]), vecParams[0]);
}
