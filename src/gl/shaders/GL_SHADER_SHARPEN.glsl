#version 120
// Sharpen: a 3 x 3 convolution, the outer rows weighted by v3Row and the middle row by v3DataRow
// (left, centre, right), one texel apart (v2Res); the source's alpha; mixed by fAlpha.
uniform sampler2D Src;
uniform float fAlpha;
uniform vec3 v3Row;
uniform vec3 v3DataRow;
uniform vec2 v2Res;

vec3 At(vec2 uv, float x, float y)
{
    return texture2D(Src, uv + vec2(x, y) * v2Res).rgb;
}

void main()
{
    vec2 uv = gl_TexCoord[0].xy;
    vec4 s = texture2D(Src, uv);
    vec3 c = v3Row.x * At(uv, -1.0, -1.0) + v3Row.y * At(uv, 0.0, -1.0) + v3Row.z * At(uv, 1.0, -1.0)
           + v3DataRow.x * At(uv, -1.0, 0.0) + v3DataRow.y * s.rgb + v3DataRow.z * At(uv, 1.0, 0.0)
           + v3Row.x * At(uv, -1.0, 1.0) + v3Row.y * At(uv, 0.0, 1.0) + v3Row.z * At(uv, 1.0, 1.0);
    gl_FragColor = mix(s, vec4(clamp(c, 0.0, 1.0), s.a), fAlpha);
}
