#version 120
// Wipe clock: in every cell the angle of the pixel about the cell centre (v3Center.xy), measured
// from the start angle v3Offset.x in the direction v3Offset.y, is compared with ramp triples of
// angles (edge, bound, length). One hand (v3Center.z 0): shown up to the edge, fading out to the
// bound. Two hands (v3Center.z 1): one half of the cell (x at most the centre, or with v3Select.x
// y at least the centre) takes the low ramp of v3ABtmX, the other the high ramp of v3ATopX, kept
// as it is when v3Size.z is 1 and inverted when 0 (with v3Select.y the second half the other
// way). Three hands
// (v3Coords.z 1): the thirds split at v3Coords.xy take v3ABtmX, v3ATopX and v3ABtmY. Mixed with
// the source by the strength (v3Offset.z).
uniform sampler2D Src;
uniform vec3 v3Size;
uniform vec3 v3Center;
uniform vec3 v3Offset;
uniform vec3 v3Coords;
uniform vec3 v3Select;
uniform vec3 v3ABtmX;
uniform vec3 v3ATopX;
uniform vec3 v3ABtmY;

const float TWO_PI = 6.28318530718;

@HELPER:ramps@

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    vec2 p = mod(gl_FragCoord.xy, v3Size.xy);
    vec2 d = p - v3Center.xy;
    float angle = mod(TWO_PI + (atan(d.y, d.x) - v3Offset.x) * v3Offset.y, TWO_PI);
    float v;
    if (v3Coords.z > 0.5) {
        vec3 t = angle < v3Coords.x ? v3ABtmX : angle < v3Coords.y ? v3ATopX : v3ABtmY;
        v = rampHi(angle, t);
    } else if (v3Center.z < 0.5) {
        v = rampHi(angle, v3ABtmX);
    } else {
        bool check = v3Select.x > 0.5 ? p.y >= v3Center.y : p.x <= v3Center.x;
        v = check ? rampLo(angle, v3ABtmX) : rampHi(angle, v3ATopX);
        float keep = v3Select.y > 0.5 ? (check ? v3Size.z : 1.0 - v3Size.z) : v3Size.z;
        if (keep < 0.5)
            v = 1.0 - v;
    }
    vec4 r = v > 0.0 ? vec4(s.rgb, s.a * v) : vec4(0.0);
    gl_FragColor = mix(s, r, v3Offset.z);
}
