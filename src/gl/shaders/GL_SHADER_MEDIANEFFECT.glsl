#version 120
// Median: the colour channels of the (2 iLevel + 1)-pixel square window around the pixel, each
// kept sorted in up to 121 entries; the entry at iMedian is the colour, alpha is the source's.
// Mixed with the source by v3Params.z.
uniform sampler2D Src;
uniform int iMedian;
uniform int iLevel;
uniform vec3 v3Params;
uniform vec2 v2Step;

void main()
{
    vec2 uv = gl_TexCoord[0].xy;
    vec4 s = texture2D(Src, uv);
    float r[121];
    float g[121];
    float b[121];
    int n = 0;
    for (int y = -iLevel; y <= iLevel; ++y)
        for (int x = -iLevel; x <= iLevel; ++x) {
            vec3 c = texture2D(Src, uv + vec2(float(x), float(y)) * v2Step).rgb;
            int i = n;
            while (i > 0 && r[i - 1] > c.r) {
                r[i] = r[i - 1];
                --i;
            }
            r[i] = c.r;
            i = n;
            while (i > 0 && g[i - 1] > c.g) {
                g[i] = g[i - 1];
                --i;
            }
            g[i] = c.g;
            i = n;
            while (i > 0 && b[i - 1] > c.b) {
                b[i] = b[i - 1];
                --i;
            }
            b[i] = c.b;
            ++n;
        }
    vec4 m = vec4(r[iMedian], g[iMedian], b[iMedian], s.a);
    gl_FragColor = mix(s, m, v3Params.z);
}
