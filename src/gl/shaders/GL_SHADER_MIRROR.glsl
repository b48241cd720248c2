#version 120
// A band along one edge replaced by the reflected rest of the picture, averaged along its lines
// over a window growing from 0 at the mirror line to 10 pixels at the edge. The active axis has
// (1, mirror line, squeeze) in its v3Params; v3Mirror.z is 1 when the band lies towards 0.
uniform sampler2D Src;
uniform vec3 v3ParamsH;
uniform vec3 v3ParamsV;
uniform vec3 v3Size;
uniform vec3 v3Mirror;

void main()
{
    vec2 p = gl_FragCoord.xy - 0.5;
    vec4 src = texture2D(Src, gl_TexCoord[0].xy);
    bool columns = v3ParamsH.x > 0.5;
    float pos = columns ? v3ParamsH.y : v3ParamsV.y;
    float s = columns ? v3ParamsH.z : v3ParamsV.z;
    float c = columns ? p.x : p.y;
    float size = columns ? v3Size.x : v3Size.y;
    bool towardsZero = v3Mirror.z > 0.5;
    if ((towardsZero && c > pos) || (!towardsZero && c < pos)) {
        gl_FragColor = src;
        return;
    }
    float band = towardsZero ? pos : size - pos;
    int n = int(abs(floor(10.0 * (pos - c) / band)));
    float m = pos + s * (pos - c);
    vec4 sum = vec4(0.0);
    for (int i = -10; i <= 10; ++i) {
        if (i < -n || i > n)
            continue;
        vec2 q = columns ? vec2(m, p.y + float(i)) : vec2(p.x + float(i), m);
        sum += texture2D(Src, (q + 0.5) / (v3Size.xy + 1.0));
    }
    gl_FragColor = mix(src, sum / float(2 * n + 1), v3Size.z);
}
