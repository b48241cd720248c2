#version 120
// Transparency checkerboard in a rectangle (window coordinates v3XYA.xy to v3WHS.xy) with cells of
// v3WHS.z pixels counted from the rectangle's top left; the rest of the image is kept.
uniform sampler2D Src;
uniform vec3 v3Color1;
uniform vec3 v3Color2;
uniform vec3 v3XYA;
uniform vec3 v3WHS;

void main()
{
    vec2 f = gl_FragCoord.xy;
    if (any(lessThan(f, v3XYA.xy)) || any(greaterThan(f, v3WHS.xy))) {
        gl_FragColor = texture2D(Src, gl_TexCoord[0].xy);
        return;
    }
    vec2 p = f - vec2(v3XYA.x, v3WHS.y);
    vec2 q = v3WHS.z - mod(p, 2.0 * v3WHS.z);
    gl_FragColor = q.x * q.y < 0.0 ? vec4(v3Color2, v3XYA.z) : vec4(v3Color1, v3XYA.z);
}
