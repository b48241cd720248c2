#version 120
// One brush stroke of the paint transition as alpha: the source with its alpha weighted by the
// stroke from p1.xy to p2.xy (soft round edge, the segment clamped to v3Params.x .. v3Params.y of
// its length); p2.z = 1 gives the source unchanged. p = (u × p1.z, v): the frame's aspect.
uniform sampler2D Src;
uniform vec3 p1;
uniform vec3 p2;
uniform vec3 v3Params;
uniform vec3 v3LineSize;

float drawLine(vec2 p, vec2 a, vec2 b, float r)
{
    vec2 ba = b - a;
    float t = clamp(dot(p - a, ba) / max(dot(ba, ba), 1e-12), v3Params.x, v3Params.y);
    return smoothstep(r, r * v3LineSize.y, length(p - a - ba * t) * v3LineSize.z);
}

void main()
{
    vec2 tc = gl_TexCoord[0].xy;
    vec2 p = vec2(tc.x * p1.z, tc.y);
    vec4 src = texture2D(Src, tc);
    float line = drawLine(p, p1.xy, p2.xy, v3LineSize.x);
    gl_FragColor = vec4(src.rgb, mix(src.a * line, src.a, p2.z));
}
