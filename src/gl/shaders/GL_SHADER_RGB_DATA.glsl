#version 120
uniform sampler2D Src;
uniform float fAlpha;
// As GL_SHADER_RGB with the table in a data texture 256 wide: row 0 red, 1 green, 2 blue.
uniform sampler2D DataTexture;
uniform int iMode;
uniform vec3 v3RGBMul;
uniform vec3 v3RGBOffset;

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    vec3 c;
    if (iMode == 2) {
        vec3 v = (floor(s.rgb * 255.0 + 0.5) + 0.5) / 256.0;
        c = vec3(texture2D(DataTexture, vec2(v.r, 0.5 / 3.0)).r, texture2D(DataTexture, vec2(v.g, 1.5 / 3.0)).r,
                 texture2D(DataTexture, vec2(v.b, 2.5 / 3.0)).r);
    } else if (iMode == 1) {
        c = s.rgb * v3RGBMul + v3RGBOffset;
    } else {
        c = s.rgb + v3RGBOffset;
    }
    gl_FragColor = mix(s, vec4(clamp(c, 0.0, 1.0), s.a), fAlpha);
}
