#version 120
// Wipe strips. v3Center.z 0: the pixel's position scaled by v3Offset.xy is cut into cells of
// v3Size.xy; v3Size.z 1 takes the y ramps (the high one in even cell columns, the low one in odd
// ones: half-cell strips opening alternately from the bottom and the top), 0 the x ramps by row
// parity. v3Center.z 1: random one-pixel strips a cell long, each shown with the chance
// v3Center.x, seeded by v3Offset.xy (v3Size.z 1 vertical strips, 0 horizontal). Mixed with the
// source by the strength (fAlpha). v3Select.z 1: the checker, on the position scaled by
// v3Offset.xy: every odd row of cells shifted by v3Select.x (v3Size.z 0; the x ramp grows from
// the left with iSwap 1, from the right with 0) or every odd column by v3Select.y (v3Size.z 1;
// the y ramp grows from the bottom with iSwap 1, from the top with 0).
uniform sampler2D Src;
uniform float fAlpha;
uniform vec3 v3Size;
uniform vec3 v3Center;
uniform vec3 v3Offset;
uniform vec3 v3Select;
uniform int iSwap;
uniform vec3 v3ABtmX;
uniform vec3 v3ATopX;
uniform vec3 v3ABtmY;
uniform vec3 v3ATopY;

@HELPER:ramps@

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    vec2 pixel = floor(gl_FragCoord.xy);
    float v;
    if (v3Select.z > 0.5) {
        vec2 scaled = gl_FragCoord.xy * v3Offset.xy;
        vec2 cell = floor(scaled / v3Size.xy);
        if (v3Size.z < 0.5) {
            if (mod(cell.y, 2.0) > 0.5)
                scaled.x += v3Select.x;
            float px = mod(scaled.x, v3Size.x);
            v = iSwap == 1 ? rampHi(px, v3ATopX) : rampLo(px, v3ABtmX);
        } else {
            if (mod(cell.x, 2.0) > 0.5)
                scaled.y += v3Select.y;
            float py = mod(scaled.y, v3Size.y);
            v = iSwap == 1 ? rampHi(py, v3ATopY) : rampLo(py, v3ABtmY);
        }
    } else if (v3Center.z < 0.5) {
        vec2 scaled = gl_FragCoord.xy * v3Offset.xy;
        vec2 cell = floor(scaled / v3Size.xy);
        vec2 p = mod(scaled, v3Size.xy);
        if (v3Size.z > 0.5)
            v = mod(cell.x, 2.0) < 0.5 ? rampHi(p.y, v3ATopY) : rampLo(p.y, v3ABtmY);
        else
            v = mod(cell.y, 2.0) < 0.5 ? rampHi(p.x, v3ATopX) : rampLo(p.x, v3ABtmX);
    } else {
        vec2 cell = floor(pixel / v3Size.xy);
        float along = v3Size.z > 0.5 ? pixel.x : pixel.y;
        vec2 seed = cell * v3Offset.xy + v3Offset.xy + vec2(along);
        float rnd = fract(sin(dot(seed, vec2(12.9898, 78.233))) * 43758.5453);
        v = rnd < v3Center.x ? 1.0 : 0.0;
    }
    vec4 r = v > 0.0 ? vec4(s.rgb, s.a * v) : vec4(0.0);
    gl_FragColor = mix(s, r, fAlpha);
}
