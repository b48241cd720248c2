#version 120
// Background remover by key colours (iMode 0: vecParams[0 .. iColors - 1] as Y, U, V) or by
// every entry of a mask table (iMode 1: DataTexture, iColors wide, v3Step.z high). A texel whose
// YUV lies within v3Min of the key colours on every component becomes transparent; with iAlpha
// 1 or 2 a soft edge from the differences averaged over an iKernel window. iAlpha -1: unchanged.
uniform sampler2D Src;
uniform sampler2D DataTexture;
uniform int iAlpha;
uniform int iKernel;
uniform int iMode;
uniform int iColors;
uniform vec3 v3Min;
uniform vec3 v3Max;
uniform vec3 v3StepK;
uniform vec3 v3Alpha;
uniform vec3 v3Step;
uniform vec3 vecParams[256];

vec3 Yuv(vec3 c)
{
    return clamp(vec3(0.298996 * c.r + 0.587006 * c.g + 0.113998 * c.b,
                      -0.168732 * c.r - 0.331268 * c.g + 0.5 * c.b + 0.5,
                      0.5 * c.r - 0.418686 * c.g - 0.081314 * c.b + 0.5), 0.0, 1.0);
}

vec3 Difference(vec3 c)
{
    vec3 yuv = Yuv(c);
    vec3 d = vec3(100.0);
    if (iMode == 0) {
        for (int i = 0; i < 256; ++i) {
            if (i >= iColors)
                break;
            d = min(d, abs(yuv - vecParams[i]));
        }
    } else {
        int rows = int(v3Step.z);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < iColors; ++x) {
                vec3 k = texture2D(DataTexture, vec2((float(x) + 0.5) * v3Step.x,
                                                     (float(y) + 0.5) * v3Step.y)).rgb;
                d = min(d, abs(yuv - k));
            }
    }
    return d;
}

void main()
{
    vec2 t = gl_TexCoord[0].xy;
    vec4 s = texture2D(Src, t);
    if (iAlpha < 0) {
        gl_FragColor = s;
        return;
    }
    vec4 r = s;
    vec3 d = Difference(s.rgb);
    if (all(lessThanEqual(d, v3Min))) {
        r.a = 0.0;
    } else if (iAlpha > 0) {
        vec2 first = t - v3StepK.xy * v3StepK.z;
        vec3 sum = vec3(0.0);
        for (int j = 0; j < 63; ++j) {
            if (j >= iKernel)
                break;
            for (int i = 0; i < 63; ++i) {
                if (i >= iKernel)
                    break;
                sum += Difference(texture2D(Src, first + vec2(float(i) * v3StepK.x,
                                                              -float(j) * v3StepK.y)).rgb);
            }
        }
        vec3 D = sum / float(iKernel * iKernel);
        if (all(lessThanEqual(D, v3Max))) {
            float f = length(D.yz);
            if (iAlpha == 1)
                r.a *= f >= v3Alpha.y ? 1.0 : 0.0;
            else
                r.a = clamp(r.a * (f - v3Alpha.y) / v3Alpha.x, 0.0, 1.0);
        }
    }
    gl_FragColor = mix(s, r, v3Alpha.z);
}
