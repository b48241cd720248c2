#version 120
// Noise: one random value for all colour channels (mono, v3Params.z > 0) or one per channel,
// scaled by v3RGBLevels and the level v3LvATr.x; alpha gains its own share (v3LvATr.y) and
// v3Params.x (1: opaque). v3Params.y seeds the pattern; mixed with the source by v3LvATr.z.
uniform sampler2D Src;
uniform vec3 v3RGBLevels;
uniform vec3 v3Params;
uniform vec3 v3LvATr;

float rand(vec2 p)
{
    return (fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453) * 0.001 - 0.0005) * v3LvATr.x;
}

void main()
{
    vec2 uv = gl_TexCoord[0].xy;
    vec4 s = texture2D(Src, uv);
    vec4 c = s;
    if (v3Params.z > 0.0) {
        float g = rand(uv + v3Params.y);
        c.rgb += g * v3RGBLevels;
        c.a += g * v3LvATr.y + v3Params.x;
    } else {
        vec2 q = uv + v3Params.y;
        float r = rand(q);
        float g = rand(q + vec2(r, r));
        float b = rand(q + vec2(g, r));
        float a = rand(q + vec2(b, g));
        c.rgb += vec3(r, g, b) * v3RGBLevels;
        c.a += a * v3LvATr.y + v3Params.x;
    }
    gl_FragColor = mix(s, clamp(c, 0.0, 1.0), v3LvATr.z);
}
