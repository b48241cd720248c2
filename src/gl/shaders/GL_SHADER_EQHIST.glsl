#version 120
uniform sampler2D Src;
uniform float fAlpha;
// Lightness through the cumulative table, hue and saturation kept; alpha kept.
uniform float vecParams[256];

vec3 ToHsl(vec3 c)
{
    float lo = min(c.r, min(c.g, c.b)), hi = max(c.r, max(c.g, c.b)), d = hi - lo;
    float l = (hi + lo) / 2.0;
    if (d == 0.0)
        return vec3(0.0, 0.0, l);
    float s = l < 0.5 ? d / (hi + lo) : d / (2.0 - hi - lo);
    vec3 t = (vec3(hi) - c) / 6.0 / d + 0.5;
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
    float l = hsl.z, s = hsl.y;
    if (s == 0.0)
        return vec3(l);
    float q = l < 0.5 ? l * (1.0 + s) : l + s - s * l;
    float p = 2.0 * l - q;
    float f = fract(hsl.x);
    vec3 k = clamp(vec3(abs(6.0 * f - 3.0) - 1.0, 2.0 - abs(6.0 * f - 2.0),
                        2.0 - abs(6.0 * f - 4.0)), 0.0, 1.0);
    return p + (q - p) * k;
}

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    vec3 hsl = ToHsl(s.rgb);
    // The table is indexed by the 8-bit lightness, (max + min) / 2 rounded half up as the CPU
    // conversion does (a level sum is a multiple of one half: 0.75 keeps it clear of rounding).
    float hi = max(s.r, max(s.g, s.b)), lo = min(s.r, min(s.g, s.b));
    // The new lightness is whole levels too, cut as the CPU table is.
    hsl.z = floor(vecParams[int(floor((hi + lo) * 127.5 + 0.75))] * 255.0 + 0.001) / 255.0;
    gl_FragColor = mix(s, vec4(clamp(FromHsl(hsl), 0.0, 1.0), s.a), fAlpha);
}
