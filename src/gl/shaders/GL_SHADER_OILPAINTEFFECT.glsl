#version 120
// Oil paint: over iRadius2 x iRadius2 pixels from the position minus v2Sub, each sample's level is
// its mean colour times iIntensity (at most fIntensityMax); the most frequent level (the lowest on
// a tie) gives the mean colour of its samples. Alpha is the source's; mixed by fAlpha.
uniform sampler2D Src;
uniform float fAlpha;
uniform int iIntensity;
uniform int iRadius2;
uniform float fIntensityMax;
uniform vec2 v2Res;
uniform vec2 v2Sub;

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    int counts[256];
    vec3 sums[256];
    for (int i = 0; i < 256; ++i) {
        counts[i] = 0;
        sums[i] = vec3(0.0);
    }
    vec2 start = floor(gl_FragCoord.xy - v2Sub) + 0.5;
    for (int y = 0; y < iRadius2; ++y)
        for (int x = 0; x < iRadius2; ++x) {
            vec3 c = texture2D(Src, (start + vec2(float(x), float(y))) / v2Res).rgb;
            float level = min((c.r + c.g + c.b) / 3.0 * float(iIntensity), fIntensityMax);
            int k = int(clamp(level, 0.0, 255.0));
            counts[k] += 1;
            sums[k] += c;
        }
    int best = 0;
    for (int i = 1; i < 256; ++i)
        if (counts[i] > counts[best])
            best = i;
    vec3 colour = counts[best] > 0 ? sums[best] / float(counts[best]) : s.rgb;
    gl_FragColor = mix(s, vec4(colour, s.a), fAlpha);
}
