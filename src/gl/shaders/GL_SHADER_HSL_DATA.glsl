#version 120
// As GL_SHADER_HSL with the hue curve's table in a data texture of 256 x 1 (a quarter of the
// factor, scaled back by v3HSL.y x 4).
uniform sampler2D Src;
uniform sampler2D DataTexture;
uniform float fAlpha;
uniform int iMode;
uniform vec3 v3HSL;

@HELPER:hsl@

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    vec3 hsl = ToHsl(s.rgb);
    hsl.x = fract(hsl.x + v3HSL.x);
    if (iMode == 1)
    {
        // The entry the uniform table would use, read at its texel centre.
        float i = floor(clamp(hsl.x * 255.0 / 256.0, 0.0, 1.0) * 255.0);
        hsl.y *= texture2D(DataTexture, vec2((i + 0.5) / 256.0, 0.5)).r * v3HSL.y * 4.0;
    }
    else
        hsl.y *= v3HSL.y;
    hsl.z *= v3HSL.z;
    hsl.yz = clamp(hsl.yz, 0.0, 1.0);
    vec4 c = vec4(clamp(FromHsl(hsl), 0.0, 1.0), s.a);
    gl_FragColor = mix(s, c, fAlpha);
}
