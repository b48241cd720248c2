#version 120
// Sub-pixel pre-pass: each pixel of the drawn rectangle mixes four neighbouring source texels with
// the bilinear weights v3XYA[0]; at the rectangle's edges the texels that lie outside the source
// lose their alpha (edge factors v3XYA[1].x across, v3WHx.w along y: 0 on a fractional axis).
// uv = (position - v3Mul.zw) / v3Mul.xy, one texel being 1 / v3Mul.xy.
uniform sampler2D Src;
uniform vec4 v3XYA[2];
uniform vec4 v3WHx;
uniform vec4 v3Mul;

void main()
{
    vec2 p = gl_FragCoord.xy - 0.5;
    vec2 m = max(v3Mul.xy, vec2(1.0));
    vec2 texel = 1.0 / m;
    vec2 uv = (p - v3Mul.zw) / m;
    vec4 R = texture2D(Src, uv);
    vec4 Lf = texture2D(Src, uv - vec2(texel.x, 0.0));
    vec4 Lu = texture2D(Src, uv + vec2(-texel.x, texel.y));
    vec4 Ru = texture2D(Src, uv + vec2(0.0, texel.y));
    // Each edge scales the pair of texels that lies beyond it, so corners lose both.
    if (p.y <= v3WHx.z) {
        Lf.a *= v3WHx.w;
        R.a *= v3WHx.w;
    }
    if (p.x <= v3Mul.z) {
        Lf.a *= v3XYA[1].x;
        Lu.a *= v3XYA[1].x;
    }
    if (p.y >= v3WHx.y) {
        Lu.a *= v3WHx.w;
        Ru.a *= v3WHx.w;
    }
    if (p.x >= v3WHx.x) {
        R.a *= v3XYA[1].x;
        Ru.a *= v3XYA[1].x;
    }
    gl_FragColor = Lf * v3XYA[0].x + R * v3XYA[0].y + Lu * v3XYA[0].z + Ru * v3XYA[0].w;
}
