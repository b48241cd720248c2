#version 120
// The paper burn transition: a front of layered noise runs across the picture from the
// direction's side; the burnt area turns transparent black behind an outer fire rim (v3Color)
// and an inner glow (v3Color2). vecParams holds the frame's values (level, aspect, spot scale,
// fill, fire width, octaves, direction, rims, speed-up, inversion, fade-in, map offset, blending,
// darkening).
uniform sampler2D Src;
uniform sampler2D Noise;
uniform vec3 v3Color;
uniform vec3 v3Color2;
uniform vec3 v3Direction;
uniform float vecParams[18];
uniform float fAlpha;

#define LAYER_MULTIPLIER 2.1121

float LayeredNoise(vec2 u)
{
    u.y *= vecParams[1];
    float sum = 0.0, norm = 0.0;
    float limit = pow(LAYER_MULTIPLIER, vecParams[5]);
    float i = 1.0;
    for (int k = 0; k < 64; k++) {
        if (i >= limit)
            break;
        sum += texture2D(Noise, vec2(vecParams[15], vecParams[15]) + u * i).r / i;
        norm += 1.0 / i;
        i *= LAYER_MULTIPLIER;
    }
    return norm > 0.0 ? sum / norm : 0.0;
}

void main()
{
    vec2 uv = gl_TexCoord[0].xy;
    vec4 S = texture2D(Src, uv);
    float w = vecParams[4];
    float d = (v3Direction.z - uv.x * v3Direction.x) * (vecParams[6] - uv.y * v3Direction.y);
    d = d + vecParams[11] * d + vecParams[11];
    float m = LayeredNoise(uv * vecParams[2]) * d;
    float a = (1.0 - vecParams[14]) + vecParams[3];
    float r1 = (1.0 - smoothstep(0.0, w * vecParams[7], abs(a - m - w * vecParams[8]))) *
               vecParams[14];
    float r2 = (1.0 - smoothstep(0.0, w * vecParams[9], abs(a - m - w * vecParams[10]))) *
               vecParams[14];
    r2 = r2 * r2;
    float k = vecParams[12] - vecParams[13] * smoothstep(a - w, a, m);
    vec4 I = mix(S, vec4(0.0), k);
    vec3 C = I.rgb * vecParams[16] + r2 * v3Color + r1 * v3Color2;
    I.rgb = mix(I.rgb, C, r1 + r2 + vecParams[16]);
    I.rgb = mix(I.rgb, min(v3Color, I.rgb), r1 * vecParams[17]);
    I.a += r1;
    gl_FragColor = mix(S, I, fAlpha);
}
