#version 120
// A rectangle of the picture stretched over the output: v3C0 and v3C1 map an output pixel (in the
// texture's row order) to the source pixel it shows; the result is mixed with the unchanged
// picture by v3SizeS.z. v3SizeS.xy is the source's size.
uniform sampler2D Src;
uniform int iDrawMode;
uniform vec3 v3SizeSm1;
uniform vec3 v3SizeSp1;
uniform vec3 v3SizeS;
uniform vec3 v3C0;
uniform vec3 v3C1;

void main()
{
    vec3 q = vec3(floor(gl_FragCoord.xy), 1.0);
    vec2 s = vec2(dot(v3C0, q), dot(v3C1, q));
    vec4 c = texture2D(Src, (s + 0.5) / v3SizeS.xy);
    gl_FragColor = mix(texture2D(Src, gl_TexCoord[0].xy), c, v3SizeS.z);
}
