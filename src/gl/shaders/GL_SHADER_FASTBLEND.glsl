#version 120
// Fast blend of the source onto part of the target: a = source alpha * opacity; the colour moves
// from the target towards the source by a, the alpha towards 1, and the colour is divided by that
// alpha. Outside the drawn rectangle (v3XYA.xy to v3WHx.xy) the target is kept.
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
    vec3 rgb = mix(t.rgb, s.rgb, a);
    float alpha = mix(t.a, 1.0, a);
    gl_FragColor = vec4(alpha > 0.0 ? clamp(rgb / alpha, 0.0, 1.0) : vec3(0.0), alpha);
}
