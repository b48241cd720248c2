#version 120
// Wipe from the cell centre: a box, diamond, circle or cross grows or shrinks about the centre of
// every cell (v3Center.xy, the cells offset by v3Offset.xy). The x coordinate is the distance to
// the centre measured by v3Coords (|dx|, |dx| + |dy| or the squared radius), the y coordinate
// |dy|. Box and cross (v3Size.z 0) take the larger (v3Select.y 1) or smaller of the two low
// ramps; the diamond takes the high ramp of x, the circle (v3Coords.z 1) the low ramp of x,
// inverted when v3Select.z is 1. Mixed with the source by the strength (v3Offset.z).
uniform sampler2D Src;
uniform vec3 v3Size;
uniform vec3 v3Center;
uniform vec3 v3Offset;
uniform vec3 v3Coords;
uniform vec3 v3Select;
uniform vec3 v3ABtmX;
uniform vec3 v3ATopX;
uniform vec3 v3ABtmY;

@HELPER:ramps@

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    vec2 p = mod(gl_FragCoord.xy - v3Offset.xy, v3Size.xy);
    vec2 d = abs(v3Center.xy - p);
    float x = dot(vec3(d.x, d.y, d.x * d.x + d.y * d.y), v3Coords);
    float v;
    if (v3Size.z < 0.5) {
        float ax = rampLo(x, v3ABtmX), ay = rampLo(d.y, v3ABtmY);
        v = v3Select.y > 0.5 ? max(ax, ay) : min(ax, ay);
    } else if (v3Coords.z < 0.5) {
        v = rampHi(x, v3ATopX);
    } else {
        v = rampLo(x, v3ABtmX);
        if (v3Select.z > 0.5)
            v = 1.0 - v;
    }
    vec4 r = v > 0.0 ? vec4(s.rgb, s.a * v) : vec4(0.0);
    gl_FragColor = mix(s, r, v3Offset.z);
}
