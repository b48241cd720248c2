#version 120
// Background remover by an HSL range, one program for every pass (iMode):
//   0  key pass: alpha 0 inside the inner box of (hue, saturation, lightness) around the key,
//      scaled down in the band up to the outer box (iNotNeedFlag 1: no band); colour kept
//   1  minimum, 2 maximum of Src over a square of 2 iNotNeedFlag + 1 texels from t - v3MaxInt.xy,
//      v3DeltaLeft.xy apart
//   3  median of the alphas of that square: entry iMedian of the alphas in descending order
//   4  box blur along one direction: 2 iNotNeedFlag + 1 alphas from t - v3MaxInt.xy, v3MaxExt.xy
//      apart, over v3MaxInt.z
//   else  final pass: the source (Src0) with the mask's alpha (iMedian 1: limited by the source's)
//      mixed in by v3Params.z; 99 shows the alpha as a grey picture
uniform sampler2D Src;
uniform sampler2D Src0;
uniform int iNotNeedFlag;
uniform int iMode;
uniform int iMedian;
uniform float fContrast;
uniform vec3 v3Params;
uniform vec3 v3MinInt;
uniform vec3 v3MaxInt;
uniform vec3 v3MinExt;
uniform vec3 v3MaxExt;
uniform vec3 v3DeltaLeft;
uniform vec3 v3DeltaRight;

bool inside(vec3 v, vec3 lo, vec3 hi)
{
    return all(greaterThanEqual(v, lo)) && all(lessThanEqual(v, hi));
}

float wrap(float h)
{
    return h >= 1.0000001 ? h - 1.0 : h;
}

vec4 keyPass(vec2 t)
{
    vec4 c0 = texture2D(Src, t);
    float a = c0.a;
    vec3 c = clamp(0.5 + (c0.rgb - 0.5) * fContrast, 0.0, 1.0);
    float m1 = min(c.r, min(c.g, c.b)), m2 = max(c.r, max(c.g, c.b));
    float d = m2 - m1, l = (m1 + m2) / 2.0, h = 0.0, s = 0.0;
    if (d != 0.0) {
        s = l < 0.5 ? d / (m1 + m2) : d / (2.0 - m1 - m2);
        vec3 q = (m2 - c) / 6.0 / d;
        if (abs(c.r - m2) < 0.00196)
            h = q.b - q.g;
        else if (abs(c.g - m2) < 0.00196)
            h = q.r - q.b + 1.0 / 3.0;
        else
            h = q.g - q.r + 2.0 / 3.0;
        h = fract(h);
    }
    h = clamp(h, 0.0, 1.0);
    s = clamp(s, 0.0, 1.0);
    l = clamp(l, 0.0, 1.0);
    vec3 vin = vec3(wrap(h + v3Params.x), s, l);
    vec3 vout = vec3(wrap(h + v3Params.y), s, l);
    if (inside(vin, v3MinInt, v3MaxInt)) {
        a = 0.0;
    } else if (iNotNeedFlag == 0 && inside(vout, v3MinExt, v3MaxExt)) {
        vec3 below = (v3MinInt - vin) * v3DeltaLeft;
        vec3 above = max(vin - v3MaxInt, 0.0) * v3DeltaRight;
        a *= length(mix(above, below, vec3(lessThan(vin, v3MinInt))));
    }
    return vec4(c0.rgb, a);
}

void main()
{
    vec2 t = gl_TexCoord[0].xy;
    int n = 2 * iNotNeedFlag + 1;
    if (iMode == 0) {
        gl_FragColor = keyPass(t);
    } else if (iMode == 1 || iMode == 2) {
        vec2 first = t - v3MaxInt.xy;
        vec4 r = texture2D(Src, first);
        for (int j = 0; j < 101; ++j) {
            if (j >= n)
                break;
            for (int i = 0; i < 101; ++i) {
                if (i >= n)
                    break;
                vec4 c = texture2D(Src, first + vec2(float(i), float(j)) * v3DeltaLeft.xy);
                r = iMode == 1 ? min(r, c) : max(r, c);
            }
        }
        gl_FragColor = r;
    } else if (iMode == 3) {
        float sorted[121];
        int count = 0;
        vec2 first = t - v3MaxInt.xy;
        for (int j = 0; j < 11; ++j) {
            if (j >= n)
                break;
            for (int i = 0; i < 11; ++i) {
                if (i >= n)
                    break;
                float v = texture2D(Src, first + vec2(float(i), float(j)) * v3DeltaLeft.xy).a;
                // Insertion into the descending list.
                int at = count;
                for (int k = 120; k > 0; --k) {
                    if (k > count)
                        continue;
                    if (sorted[k - 1] < v) {
                        sorted[k] = sorted[k - 1];
                        at = k - 1;
                    } else {
                        break;
                    }
                }
                sorted[at] = v;
                ++count;
            }
        }
        float m = 0.0;
        for (int k = 0; k < 121; ++k)
            if (k == iMedian)
                m = sorted[k];
        gl_FragColor = vec4(texture2D(Src, t).rgb, m);
    } else if (iMode == 4) {
        vec2 first = t - v3MaxInt.xy;
        float sum = 0.0;
        for (int i = 0; i < 101; ++i) {
            if (i >= n)
                break;
            sum += texture2D(Src, first + float(i) * v3MaxExt.xy).a;
        }
        gl_FragColor = vec4(texture2D(Src, t).rgb, sum / v3MaxInt.z);
    } else {
        vec4 source = texture2D(Src0, t);
        float mask = texture2D(Src, t).a;
        float A = iMedian == 1 ? min(source.a, mask) : mask;
        float alpha = mix(source.a, A, v3Params.z);
        gl_FragColor = iMode == 99 ? vec4(alpha, alpha, alpha, 1.0) : vec4(source.rgb, alpha);
    }
}
