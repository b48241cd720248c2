#version 120
// As GL_SHADER_HSL with the hue curve's table in a data texture of 256 x 1 (a quarter of the
// factor, scaled back by v3HSL.y x 4).
uniform sampler2D Src;
uniform sampler2D DataTexture;
uniform float fAlpha;
uniform int iMode;
uniform vec3 v3HSL;

vec3 ToHsl(vec3 c)
{
    float lo = min(c.r, min(c.g, c.b)), hi = max(c.r, max(c.g, c.b));
    float d = hi - lo, l = (hi + lo) / 2.0;
    if (d == 0.0)
        return vec3(0.0, 0.0, l);
    float s = l < 0.5 ? d / (hi + lo) : d / (2.0 - hi - lo);
    vec3 t = (hi - c) / 6.0 / d + 0.5;
    float h;
    if (c.r == hi)
        h = t.b - t.g;
    else if (c.g == hi)
        h = t.r - t.b + 1.0 / 3.0;
    else
        h = t.g - t.r + 2.0 / 3.0;
    return vec3(fract(h), s, l);
}

vec3 FromHsl(vec3 hsl)
{
    float s = hsl.y, l = hsl.z;
    if (s == 0.0)
        return vec3(l);
    float q = l < 0.5 ? l * (1.0 + s) : l + s - s * l;
    float p = 2.0 * l - q;
    float f = fract(hsl.x);
    vec3 k = clamp(vec3(abs(6.0 * f - 3.0) - 1.0, 2.0 - abs(6.0 * f - 2.0), 2.0 - abs(6.0 * f - 4.0)), 0.0, 1.0);
    return p + (q - p) * k;
}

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
