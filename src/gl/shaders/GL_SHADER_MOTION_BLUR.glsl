#version 120
// Motion blur in pixels: mode 1 along v2Sub (iCount samples), mode 2 along an arc around v2First
// (v3Params.z radians), mode 3 along the ray towards v2First scaled by v3Params.z. Samples outside
// the v2Res0-pixel source are transparent; colours are weighted by alpha. With v3Borders.z the
// result is grown and the source sits at v3Borders.xy. Mixed with the source by v3Params.y.
uniform sampler2D Src;
uniform int iCount;
uniform int iMode;
uniform vec3 v3Params;
uniform vec2 v2Sub;
uniform vec2 v2First;
uniform vec2 v2Res0;
uniform vec3 v3Borders;

float Inside(vec2 q)
{
    return (q.x >= 0.0 && q.x < v2Res0.x && q.y >= 0.0 && q.y < v2Res0.y) ? 1.0 : 0.0;
}

vec3 colours = vec3(0.0);
float alphas = 0.0;

void Add(vec2 q, float weight)
{
    vec4 c = texture2D(Src, q / v2Res0);
    float a = c.a * weight;
    colours += c.rgb * a;
    alphas += a;
}

void main()
{
    vec2 P = gl_FragCoord.xy;
    float alpha = 0.0;
    // The linear walk starts one step ahead of the pixel, as the CPU kernel's window does.
    if (iMode == 1 && v3Params.x == 0.0) {
        vec2 q = P - v2Sub;
        for (int i = 0; i < iCount; ++i) {
            Add(q, Inside(q));
            q += v2Sub;
        }
        alpha = alphas / max(v3Params.z, 1.0);
    } else if (iMode == 1) {
        vec2 q = P - v3Borders.xy - v2Sub;
        float f0 = Inside(q);
        float f2 = 0.0;
        float steps = 0.0;
        for (int i = 0; i < iCount; ++i) {
            float f = Inside(q);
            if (f > 0.0) {
                Add(q, 1.0);
                f2 = f;
            }
            steps += 1.0;
            q += v2Sub;
            if (Inside(q) == 0.0 && f0 + f2 >= 1.0)
                break;
        }
        alpha = alphas / max(steps, 1.0);
    } else if (iMode == 2) {
        vec2 d = P - v2First;
        float r = length(d);
        float n = max(3.0, r * v3Params.x);
        if (n > 100.0)
            n = 100.0 + sqrt(n - 100.0);
        int N = int(n);
        float theta = abs(d.x) <= abs(d.y) ? 1.5707963 - atan(d.x, d.y) : atan(d.y, d.x);
        for (int i = 0; i < N; ++i) {
            vec2 q = v2First + r * vec2(cos(theta), sin(theta)) - v3Borders.xy;
            Add(q, Inside(q));
            theta -= v3Params.z / float(N);
        }
        alpha = alphas / float(N);
    } else {
        vec2 E = v2First + (P - v2First) * v3Params.z;
        vec2 D = E - P;
        int N = int(max(3.0, length(D)));
        vec2 q = P - v3Borders.xy;
        float f0 = 0.0;
        float steps = 0.0;
        for (int i = 0; i < N; ++i) {
            Add(q, Inside(q));
            steps += 1.0;
            q += D / float(N);
            f0 += Inside(q);
            if (Inside(q) == 0.0 && f0 >= 1.0)
                break;
        }
        alpha = alphas / max(steps, 1.0);
    }
    vec4 blurred = clamp(vec4(colours / (alphas > 0.0 ? alphas : 1.0), alpha), 0.0, 1.0);
    if (v3Borders.z > 0.0) {
        vec2 q = P - v3Borders.xy;
        vec4 s = texture2D(Src, q / v2Res0);
        gl_FragColor = Inside(q) > 0.0 ? mix(s, blurred, v3Params.y)
                                       : vec4(blurred.rgb, blurred.a * v3Params.y);
    } else {
        gl_FragColor = mix(texture2D(Src, gl_TexCoord[0].xy), blurred, v3Params.y);
    }
}
