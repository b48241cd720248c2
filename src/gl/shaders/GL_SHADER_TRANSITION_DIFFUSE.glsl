#version 120
// Diffuse FX transition: in every cell the pixels within the shown share along the kind's axis
// stay, the others vanish, with a random ragged edge between them. v3CellFr = (cell width, cell
// height, shown share), v3LvSel = (shown length M, cell length N, axis: 0 x, 1 y), v3Values =
// (1/N, 1/M, 1/(N - M) or 0), v3Sz = (offset x, offset y, seed).
uniform sampler2D Src;
uniform float fAlpha;
uniform vec3 v3CellFr;
uniform vec3 v3LvSel;
uniform vec3 v3Values;
uniform vec3 v3Sz;

void main()
{
    vec2 uv = gl_TexCoord[0].xy;
    vec4 s = texture2D(Src, uv);
    vec2 r = mod(gl_FragCoord.xy + 1.0, v3CellFr.xy + 1.0);
    float n = v3LvSel.z < 0.5 ? abs(v3Sz.x + r.x) : abs(v3Sz.y + r.y);
    float M = v3LvSel.x, N = v3LvSel.y;
    float a = n * (v3Values.x - v3Values.y) + 1.0;
    float b = (N - n) * (v3Values.x - v3Values.z) + 1.0 + 1.0 / 255.0;
    float rnd = fract(sin(dot(uv + v3CellFr.z + v3Sz.z, vec2(12.9898, 78.233))) * 43758.5453);
    float inside = n <= M ? 1.0 : 0.0;
    float t = inside > 0.5 ? a : b;
    float keep = rnd >= t ? 1.0 - inside : inside;
    gl_FragColor = mix(s, s * keep, fAlpha);
}
