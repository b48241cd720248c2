#version 120
// Blend mode 24 (exclusion): difference with less contrast.
// Inside the drawn rectangle (v3XYA.xy to v3WHx.xy, inclusive) both colours are premultiplied by
// their alpha, the source is scaled by the opacity v3XYA.z, the mode composes them and the colour
// is divided back by the result alpha. Outside the target is kept.
uniform sampler2D Src;
uniform sampler2D DataTexture;
uniform vec3 v3XYA;
uniform vec3 v3WHx;
uniform vec3 v3Mul;

void main()
{
    vec2 p = gl_FragCoord.xy - 0.5;
    vec4 t = texture2D(DataTexture, gl_TexCoord[0].xy);
    if (any(lessThan(p, v3XYA.xy)) || any(greaterThan(p, v3WHx.xy))) {
        gl_FragColor = t;
        return;
    }
    vec4 s = texture2D(Src, (p - v3XYA.xy) / max(v3Mul.xy, vec2(1.0)));
    float o = v3XYA.z;
    float Da = t.a;
    vec3 D = t.rgb * Da;
    float Sa0 = s.a;
    vec3 S0 = s.rgb * Sa0;
    float Sa = Sa0 * o;
    vec3 S = S0 * o;
    vec3 R;
    float Ra;
    R = S + D - 2.0 * S * D;
    Ra = Da + Sa - Da * Sa;
    R = clamp(R, 0.0, 1.0);
    Ra = clamp(Ra, 0.0, 1.0);
    gl_FragColor = Ra > 0.0 ? vec4(clamp(R / Ra, 0.0, 1.0), Ra) : vec4(0.0);
}
