#version 120
// As GL_SHADER_YUV with the mode-2 table in a data texture 256 wide: rows Y, U and V.
uniform sampler2D Src;
uniform sampler2D DataTexture;
uniform float fAlpha;
uniform int iMode;
uniform vec3 v3YUVMul;
uniform vec3 v3YUVOffset;

vec3 ToYuv(vec3 c)
{
    float y = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
    return clamp(vec3(y, 0.492 * (c.b - y) + 0.5, 0.877 * (c.r - y) + 0.5), 0.0, 1.0);
}

vec3 FromYuv(vec3 yuv)
{
    float u = yuv.y - 0.5, v = yuv.z - 0.5;
    return clamp(vec3(yuv.x + 1.13983 * v, yuv.x - 0.39465 * u - 0.58060 * v, yuv.x + 2.03211 * u), 0.0, 1.0);
}

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    vec3 yuv = ToYuv(s.rgb);
    if (iMode == 2) {
        vec3 x = (floor(yuv * 255.0 + 0.5) + 0.5) / 256.0;
        yuv = vec3(texture2D(DataTexture, vec2(x.x, 0.5 / 3.0)).r, texture2D(DataTexture, vec2(x.y, 1.5 / 3.0)).r,
                   texture2D(DataTexture, vec2(x.z, 2.5 / 3.0)).r);
    } else if (iMode == 1) {
        yuv = clamp(yuv * v3YUVMul + v3YUVOffset, 0.0, 1.0);
    } else {
        yuv = clamp(yuv + v3YUVOffset, 0.0, 1.0);
    }
    gl_FragColor = mix(s, vec4(FromYuv(yuv), s.a), fAlpha);
}
