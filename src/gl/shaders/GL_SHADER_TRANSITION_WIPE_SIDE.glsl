#version 120
// Wipe sides: in every cell the shown part grows from one edge (v3Center.z 0: v3Size.z picks the
// axis, its selector v3Center.x or .y the low (1) or high (0) ramp) or from one corner
// (v3Center.z 1: iSwap and iSwap1 pick the ramps of x and y, multiplied). Ramp triples are
// (edge, bound, length) as in the doors program; mixed with the source by v3Offset.z.
uniform sampler2D Src;
uniform int iSwap;
uniform int iSwap1;
uniform vec3 v3Size;
uniform vec3 v3Center;
uniform vec3 v3Offset;
uniform vec3 v3ABtmX;
uniform vec3 v3ATopX;
uniform vec3 v3ABtmY;
uniform vec3 v3ATopY;

@HELPER:ramps@

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    vec2 p = mod(gl_FragCoord.xy - v3Offset.xy, v3Size.xy);
    float loX = rampLo(p.x, v3ABtmX), hiX = rampHi(p.x, v3ATopX);
    float loY = rampLo(p.y, v3ABtmY), hiY = rampHi(p.y, v3ATopY);
    float v;
    if (v3Center.z < 0.5) {
        v = v3Size.z < 0.5 ? (v3Center.x > 0.5 ? loX : hiX) : (v3Center.y > 0.5 ? loY : hiY);
    } else {
        v = (iSwap == 0 ? loX : hiX) * (iSwap1 == 0 ? loY : hiY);
    }
    vec4 r = v > 0.0 ? vec4(s.rgb, s.a * v) : vec4(0.0);
    gl_FragColor = mix(s, r, v3Offset.z);
}
