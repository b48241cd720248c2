#version 120
// God rays, smooth mode: each pixel adds up premultiplied samples taken on the line towards the
// light centre v3PosStr.xy with a weight that decays by 0.985 per step; the samples may jitter
// (v3Params.z) and each channel may collect only the samples of its window [v3RGB, v3RGB1]
// (chromatic shift v3MulA.x). The result is mixed with the source by the strength v3MulA.z.
uniform sampler2D Src;
uniform vec3 v3PosStr;
uniform vec3 v3Params;
uniform vec3 v3RGB;
uniform vec3 v3RGB1;
uniform vec3 v3MulA;
uniform int iSteps;

void main()
{
    vec2 p = gl_TexCoord[0].xy;
    vec2 L = v3PosStr.xy;
    float S = v3PosStr.z;
    float w = v3Params.x;
    float k = v3Params.y;
    float n = v3Params.z;
    vec4 src = texture2D(Src, p);
    vec4 c = vec4(src.rgb * src.a, src.a) * w;
    vec2 delta = (p - L) / float(iSteps);
    float r = fract(sin(dot(p + fract(p), vec2(12.9898, 78.233))) * 43758.5453);
    vec2 t = p + k * delta * (1.0 + n * (0.5 - r));
    float g = 1.0;
    for (int i = 0; i < 200; ++i) {
        if (i >= iSteps)
            break;
        t -= k * delta * 0.1;
        vec4 q = texture2D(Src, t);
        q.rgb *= q.a;
        q *= 0.4 * S * g * w;
        float fi = float(i);
        vec3 m = step(v3RGB, vec3(fi)) * step(vec3(fi), v3RGB1);
        c.rgb += mix(q.rgb, q.rgb * m, v3MulA.x);
        c.a = 1.0 - (1.0 - c.a) * (1.0 - q.a);
        g *= 0.985;
    }
    c.rgb *= 1.5 - sqrt(length(t - L));
    if (c.a > 0.0)
        c.rgb /= c.a;
    gl_FragColor = mix(src, c, v3MulA.z);
}
