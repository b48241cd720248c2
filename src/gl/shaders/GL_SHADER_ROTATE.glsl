#version 120
// The picture turned about its centre into the output's centre: v3CosSin holds the cosine and
// sine of the turn, v3SrcC the source's centre, v3SrcS its size and v3SrcS1 its size plus one.
// iMode 1 cuts the edges hard; the other modes fade them over one output pixel.
uniform sampler2D Src;
uniform int iMode;
uniform vec3 v3SrcC;
uniform vec3 v3SrcS;
uniform vec3 v3SrcS1;
uniform vec3 v3Center;
uniform vec3 v3CosSin;

void main()
{
    vec2 d = gl_FragCoord.xy - v3Center.xy;
    vec2 p = vec2(d.x * v3CosSin.x + d.y * v3CosSin.y, d.x * v3CosSin.z + d.y * v3CosSin.x) +
             v3SrcC.xy;
    vec4 c = texture2D(Src, p / v3SrcS.xy);
    if (iMode == 1) {
        if (any(lessThan(p, vec2(0.0))) || any(greaterThanEqual(p, v3SrcS.xy)))
            c.a = 0.0;
    } else {
        vec2 k = vec2(0.5) - vec2(0.5) / v3SrcS1.xy;
        vec2 q = abs(p / v3SrcS1.xy - k);
        float delta = -max(q.x - 0.5, q.y - 0.5);
        if (all(greaterThanEqual(q, k)))
            delta = -length(q - k);
        float w = fwidth(delta);
        c.a *= w > 0.0 ? clamp(delta / w, 0.0, 1.0) : (delta > 0.0 ? 1.0 : 0.0);
    }
    gl_FragColor = c;
}
