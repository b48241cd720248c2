#version 120
// Maximal: the per-channel maximum (alpha included) of iLevel x iLevel samples starting at the
// position minus v3Res.yz in steps of v2Sub, mixed with the source by v3Res.x.
uniform sampler2D Src;
uniform int iLevel;
uniform vec3 v3Res;
uniform vec2 v2Sub;

void main()
{
    vec2 uv = gl_TexCoord[0].xy;
    vec4 s = texture2D(Src, uv);
    vec4 c = s;
    vec2 start = uv - v3Res.yz;
    for (int y = 0; y < iLevel; ++y)
        for (int x = 0; x < iLevel; ++x)
            c = max(c, texture2D(Src, start + vec2(float(x), float(y)) * v2Sub));
    gl_FragColor = mix(s, c, v3Res.x);
}
