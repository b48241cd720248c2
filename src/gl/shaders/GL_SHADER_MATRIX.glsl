#version 120
// Falling glyph columns in up to three layers over the picture. Each layer divides the frame into
// cells holding a procedural rune or a glyph of the atlas; bright trails fall down the columns.
// v3Modes picks the mix: glyphs over the picture, the picture through the glyphs, or the picture
// with the glyphs cut out.
uniform sampler2D Src;
uniform sampler2D DataTexture;
uniform vec3 v3CellsTime[3];
uniform vec3 v3FallHighl[3];
uniform vec3 v3SpChOp[3];
uniform vec3 v3Color[3];
uniform vec3 v3Runes[3];
uniform vec3 v3Start;
uniform vec3 v3LenRowCol;
uniform vec3 v3Modes;
uniform float fAlpha;

float rand(vec2 p)
{
    return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453);
}

vec4 hash4(vec2 v)
{
    vec4 q = vec4(dot(v, vec2(127.1, 311.7)), dot(v, vec2(269.5, 183.3)),
                  dot(v, vec2(113.5, 271.9)), dot(v, vec2(246.1, 124.6)));
    return fract(sin(q) * 43758.5453123);
}

float rune_line(vec2 p, vec2 a, vec2 b)
{
    vec2 pa = p - a, ba = b - a;
    float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
    return 1.5 * length(pa - ba * h);
}

float rune(vec2 U, vec2 seed, float h, float v)
{
    seed.x += floor(rand(seed + vec2(0.3375, 0.56843)) * mod(v, 1000.0));
    float d = 100000.0;
    for (int j = 0; j < 4; j++) {
        vec4 a = hash4(seed);
        seed += 1.0;
        if (j == 0)
            a.y = 0.0;
        else if (j == 1)
            a.x = 0.999;
        else if (j == 2)
            a.x = 0.0;
        else
            a.y = 0.999;
        a = (floor(a * vec4(2.0, 3.0, 2.0, 3.0)) + 0.5) / vec4(2.0, 3.0, 2.0, 3.0);
        if (a.xy != a.zw)
            d = min(d, rune_line(U, a.xy, a.zw + 0.001));
    }
    return smoothstep(0.1, 0.0, d) + h * smoothstep(0.4, 0.0, d);
}

float symbol(vec2 U, vec2 seed, float v, vec3 runes, float h)
{
    float g = (seed.y * runes.y + seed.x) / max(runes.z, 1.0);
    seed.x += floor(rand(seed + vec2(0.3375, 0.56843)) * mod(v, 1000.0));
    g += rand(seed);
    float n = v3LenRowCol.x, columns = max(v3LenRowCol.y, 1.0), rows = max(v3LenRowCol.z, 1.0);
    float k = floor(fract(g) * n);
    vec2 cell = vec2(mod(k, columns), floor(k / columns));
    float s = texture2D(DataTexture, (cell + U) / vec2(columns, rows)).r;
    return s + s * pow(1.5, abs(h)) * h;
}

float fallerSpeed(float x, float j, float z)
{
    return mod(cos(x * 363.435 + j * 234.323), 0.1) + 0.3 * z;
}

// The glyph value c and the trail value b of one layer at the fragment.
vec2 layer(vec3 cellsTime, vec3 fallHighl, vec3 spChOp, vec3 runes, float start, vec2 frag,
           vec2 uv)
{
    vec2 size = max(cellsTime.xy, vec2(1e-6));
    vec2 pix = mod(frag, size) / size;
    vec2 cell = floor(frag / size);
    float t = cellsTime.z;
    float m = t * spChOp.y;
    float c = runes.x > 0.0 ? symbol(pix, cell, m, runes, fallHighl.z)
                            : rune(pix, cell, fallHighl.z, m);
    float L = fallHighl.y, z = spChOp.x;
    float b = 0.0;
    for (int j = 0; j < 1024; j++) {
        if (float(j) >= fallHighl.x)
            break;
        float fj = float(j);
        float f = L - cell.y * 0.05 - mod((t * z + fj * 3534.34) * fallerSpeed(cell.x, fj, z), L);
        if (f >= 0.0 && f < 1.0)
            b += f;
    }
    float o = min(1.0, 1.0 - start - rand(vec2(uv.x, uv.x)));
    if (uv.y + o < 1.0)
        b = 0.0;
    b *= spChOp.z;
    return vec2(c, b);
}

void main()
{
    vec2 uv = gl_TexCoord[0].xy;
    vec2 frag = gl_FragCoord.xy;
    vec4 S = texture2D(Src, uv);
    vec2 l0 = layer(v3CellsTime[0], v3FallHighl[0], v3SpChOp[0], v3Runes[0], v3Start.x, frag, uv);
    vec2 l1 = layer(v3CellsTime[1], v3FallHighl[1], v3SpChOp[1], v3Runes[1], v3Start.y, frag, uv);
    vec2 l2 = layer(v3CellsTime[2], v3FallHighl[2], v3SpChOp[2], v3Runes[2], v3Start.z, frag, uv);
    vec4 D = vec4(v3Color[0] * l0.x * l0.y + v3Color[1] * l1.x * l1.y + v3Color[2] * l2.x * l2.y,
                  S.a);
    float w = l0.x * l0.y + l1.x * l1.y + l2.x * l2.y;
    vec4 T1 = mix(D, S, 1.0 - w);
    vec4 result = mix(S, T1, v3Modes.x);
    result = mix(result, mix(vec4(0.0), S, w), v3Modes.y);
    result = mix(result, mix(S, vec4(0.0), w), v3Modes.z);
    gl_FragColor = mix(S, result, fAlpha);
}
