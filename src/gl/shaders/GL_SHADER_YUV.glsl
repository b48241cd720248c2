#version 120
// Y, U and V offset (mode 0), scaled and offset (mode 1) or through the table of 256 (Y, U, V)
// triples (mode 2).
uniform sampler2D Src;
uniform float fAlpha;
uniform int iMode;
uniform vec3 v3YUVMul;
uniform vec3 v3YUVOffset;
uniform vec3 vecParams[256];

@HELPER:yuv@

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    vec3 yuv = ToYuv(s.rgb);
    if (iMode == 2) {
        ivec3 i = ivec3(yuv * 255.0 + 0.5);
        yuv = vec3(vecParams[i.x].x, vecParams[i.y].y, vecParams[i.z].z);
    } else if (iMode == 1) {
        yuv = clamp(yuv * v3YUVMul + v3YUVOffset, 0.0, 1.0);
    } else {
        yuv = clamp(yuv + v3YUVOffset, 0.0, 1.0);
    }
    gl_FragColor = mix(s, vec4(FromYuv(yuv), s.a), fAlpha);
}
