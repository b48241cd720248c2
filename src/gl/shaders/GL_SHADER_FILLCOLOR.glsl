#version 120
// Fill of a rectangle (window coordinates v3XYA.xy to v3WHx.xy) with (v3Color, v3XYA.z); the rest
// of the image is kept.
uniform sampler2D Src;
uniform vec3 v3Color;
uniform vec3 v3XYA;
uniform vec3 v3WHx;

void main()
{
    vec2 p = gl_FragCoord.xy;
    if (all(greaterThanEqual(p, v3XYA.xy)) && all(lessThanEqual(p, v3WHx.xy)))
        gl_FragColor = vec4(v3Color, v3XYA.z);
    else
        gl_FragColor = texture2D(Src, gl_TexCoord[0].xy);
}
