#version 120
// The picture slanted by the output-to-source mapping in vecParams[0..5] (rows counted from the
// top), transparent outside the source, mixed with the unchanged picture by v3SizeS.z.
uniform sampler2D Src;
uniform vec3 v3SizeS;
uniform vec3 v3SizeSp1;
uniform float vecParams[7];

void main()
{
    vec2 size = v3SizeS.xy;
    float x = gl_FragCoord.x;
    float y = size.y - gl_FragCoord.y + 0.5;
    vec2 s = vec2(vecParams[0] * x + vecParams[1] * y + vecParams[2],
                  vecParams[3] * x + vecParams[4] * y + vecParams[5]);
    vec4 c = texture2D(Src, s / size);
    if (any(lessThan(s, vec2(0.0))) || any(greaterThan(s, size)))
        c.a = 0.0;
    gl_FragColor = mix(texture2D(Src, gl_TexCoord[0].xy), c, v3SizeS.z);
}
