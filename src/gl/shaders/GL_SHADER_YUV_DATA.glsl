#version 120
// As GL_SHADER_YUV with the mode-2 table in a data texture 256 wide: rows Y, U and V.
uniform sampler2D Src;
uniform sampler2D DataTexture;
uniform float fAlpha;
uniform int iMode;
uniform vec3 v3YUVMul;
uniform vec3 v3YUVOffset;

@HELPER:yuv@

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
