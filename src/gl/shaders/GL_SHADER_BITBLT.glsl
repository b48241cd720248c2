#version 120
// Copy of the source into part of the target, mixed with the target by the opacity v3XYA.z.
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
    gl_FragColor = mix(t, s, v3XYA.z);
}
