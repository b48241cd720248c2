#version 120
// Echo of a moving picture: Src is the echo of the earlier frames, ExtraTexture the new image.
// The echo's alpha fades by fStrength; v3Mode = (add, maximum, blend) picks the combination.
uniform sampler2D Src;
uniform sampler2D ExtraTexture;
uniform float fStrength;
uniform vec3 v3Mode;

void main()
{
    vec4 s = texture2D(ExtraTexture, gl_TexCoord[0].xy);
    vec4 b = texture2D(Src, gl_TexCoord[0].xy);
    float f = max(0.0, b.a - fStrength);
    vec3 sp = s.rgb * mix(s.a, 1.0, v3Mode.z);
    vec3 bp = b.rgb * mix(f, 1.0, v3Mode.z);
    float alpha = (s.a + f) * v3Mode.x + max(s.a, f) * v3Mode.y + s.a * v3Mode.z;
    vec3 colour = (sp + bp) * v3Mode.x + max(sp, bp) * v3Mode.y + mix(s.rgb, b.rgb, f) * v3Mode.z;
    if (v3Mode.z == 0.0)
        colour = alpha > 0.0 ? colour / alpha : vec3(0.0);
    gl_FragColor = vec4(clamp(colour, 0.0, 1.0), clamp(alpha, 0.0, 1.0));
}
