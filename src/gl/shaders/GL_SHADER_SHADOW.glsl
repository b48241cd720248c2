#version 120
// Drop shadow in two passes over the output (pixels counted from the bottom). iMode 0: inside the
// shadow rectangle a horizontal blur of the source's alpha in the shadow colour, with the weights
// of the CPU's recursive Gaussian (sigma half the radius) for the offsets 0..127 in
// vecParams[10..137], over twice the radius. iMode 1: a
// vertical Gaussian of that pass (DataTexture), the noise, the intensity and the strength, then
// the source composed over the shadow at v3SrcXY.
// vecParams: shadow left, right, top, bottom, the source's corner inside the shadow (x, y),
// output width, height, noise strength, noise scale, then the weights.
uniform sampler2D Src;
uniform sampler2D DataTexture;
uniform sampler2D Noise;
uniform float fAlpha;
uniform vec3 v3Color;
uniform int iX;
uniform int iMode;
uniform float vecParams[138];
uniform vec3 v3Res;
uniform vec3 v3SrcXY;

float Weight(int i)
{
    return vecParams[10 + (i < 0 ? -i : i)];
}

int Reach()
{
    return 2 * iX < 127 ? 2 * iX : 127;
}

void main()
{
    vec2 f = gl_FragCoord.xy;
    vec2 lo = vec2(vecParams[0], vecParams[2]);
    vec2 hi = vec2(vecParams[1], vecParams[3]);
    vec2 corner = vec2(vecParams[4], vecParams[5]);
    vec2 size = vec2(vecParams[6], vecParams[7]);
    bool inside = f.x >= lo.x && f.x < hi.x && f.y >= lo.y && f.y < hi.y;
    if (iMode == 0) {
        if (!inside) {
            gl_FragColor = vec4(0.0);
            return;
        }
        vec2 p = f - corner;
        float sum = 0.0, weights = 0.0;
        for (int i = -500; i <= 500; ++i) {
            if (i < -Reach())
                continue;
            if (i > Reach())
                break;
            float w = Weight(i);
            vec2 q = p + vec2(float(i), 0.0);
            float a = 0.0;
            if (q.x >= 0.0 && q.x < v3Res.x && q.y >= 0.0 && q.y < v3Res.y)
                a = texture2D(Src, q / v3Res.xy).a;
            sum += a * w;
            weights += w;
        }
        gl_FragColor = vec4(v3Color, sum);
        return;
    }
    vec4 shadow = vec4(v3Color, 0.0);
    if (inside) {
        float sum = 0.0, weights = 0.0;
        for (int i = -500; i <= 500; ++i) {
            if (i < -Reach())
                continue;
            if (i > Reach())
                break;
            float w = Weight(i);
            vec2 q = f + vec2(0.0, float(i));
            vec2 rel = q - lo;
            float a = 0.0;
            if (rel.x >= 0.0 && rel.x < size.x && rel.y >= 0.0 && rel.y < size.y)
                a = texture2D(DataTexture, q / size).a;
            sum += a * w;
            weights += w;
        }
        float a = sum;
        if (vecParams[8] > 0.0) {
            vec2 n = (f - lo) / (hi - lo) * vec2(vecParams[9], vecParams[9] * 1.371);
            if (texture2D(Noise, n).g < vecParams[8])
                a = 0.0;
        }
        a = clamp(a + a * v3SrcXY.z, 0.0, 1.0);
        shadow.a = a * fAlpha;
    }
    vec2 s = f - v3SrcXY.xy;
    if (s.x >= 0.0 && s.x < v3Res.x && s.y >= 0.0 && s.y < v3Res.y) {
        vec4 src = texture2D(Src, s / v3Res.xy);
        float a = src.a + shadow.a * (1.0 - src.a);
        vec3 c = src.rgb * src.a + shadow.rgb * shadow.a * (1.0 - src.a);
        gl_FragColor = a > 0.0 ? vec4(c / a, a) : vec4(0.0);
    } else {
        gl_FragColor = inside ? shadow : vec4(0.0);
    }
}
