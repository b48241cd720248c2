#version 120
// One direction of a box blur: the mean of iX samples starting at the position minus v3Sub.xy in
// steps of v3Res.xy, mixed with the unblurred sample by fAlpha. Mode 0 works in texture
// coordinates; mode 1 in pixels of a result grown by v2Borders around a source of v2Res0 pixels,
// whose samples outside the source are transparent.
uniform sampler2D Src;
uniform int iX;
uniform int iMode;
uniform float fAlpha;
uniform vec3 v3Res;
uniform vec3 v3Sub;
uniform vec2 v2Res0;
uniform vec2 v2Borders;

vec4 Sample(vec2 p)
{
    if (iMode != 1)
        return texture2D(Src, p);
    vec2 q = (p - v2Borders) / v2Res0;
    vec4 c = texture2D(Src, clamp(q, 0.0, 1.0));
    if (q.x < 0.0 || q.x > 1.0 || q.y < 0.0 || q.y > 1.0)
        c.a = 0.0;
    return c;
}

void main()
{
    vec2 p = iMode == 1 ? gl_FragCoord.xy : gl_TexCoord[0].xy;
    vec2 q = p - v3Sub.xy;
    vec4 sum = vec4(0.0);
    for (int i = 0; i < iX; ++i) {
        sum += Sample(q);
        q += v3Res.xy;
    }
    vec4 blurred = clamp(sum / float(max(iX, 1)), 0.0, 1.0);
    gl_FragColor = mix(Sample(p), blurred, fAlpha);
}
