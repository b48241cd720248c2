#version 120
// Wipe doors: in every cell (offset by v3Offset.xy) the shown band grows from the cell's middle
// or edges along one axis (v3Center.z 0; v3Size.z picks y), or two opposite corner regions grow
// (v3Center.z 1; iSwap picks the pair). Each axis has a low ramp (hidden up to bound, shown from
// edge) and a high ramp (shown up to edge, hidden from bound): triples (edge, bound, length).
// The result is mixed with the source by the strength (v3Offset.z).
uniform sampler2D Src;
uniform int iSwap;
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
        float doorX = p.x < v3Center.x ? loX : hiX;
        float doorY = p.y < v3Center.y ? loY : hiY;
        v = v3Size.z < 0.5 ? doorX : doorY;
    } else {
        float y1 = iSwap == 0 ? loY : hiY;
        float y2 = iSwap == 0 ? hiY : loY;
        v = max(loX * y1, hiX * y2);
    }
    vec4 r = v > 0.0 ? vec4(s.rgb, s.a * v) : vec4(0.0);
    gl_FragColor = mix(s, r, v3Offset.z);
}
