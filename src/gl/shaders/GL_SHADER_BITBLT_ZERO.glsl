#version 120
// Copy of the source into part of the target; everything outside the drawn rectangle becomes
// transparent black.
uniform sampler2D Src;
uniform vec3 v3XYA;
uniform vec3 v3WHx;
uniform vec3 v3Mul;

void main()
{
    vec2 p = gl_FragCoord.xy - 0.5;
    if (any(lessThan(p, v3XYA.xy)) || any(greaterThan(p, v3WHx.xy))) {
        gl_FragColor = vec4(0.0);
        return;
    }
    gl_FragColor = texture2D(Src, (p - v3XYA.xy) / max(v3Mul.xy, vec2(1.0)));
}
