#version 120
// Source over a target with alpha (straight alpha on both sides) in part of the target:
// a = source alpha * opacity, d = target alpha * (1 - a), alpha = a + d.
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
    float a = s.a * v3XYA.z;
    float d = t.a * (1.0 - a);
    float alpha = a + d;
    gl_FragColor = vec4(alpha > 0.0 ? clamp((s.rgb * a + t.rgb * d) / alpha, 0.0, 1.0) : vec3(0.0),
                        alpha);
}
