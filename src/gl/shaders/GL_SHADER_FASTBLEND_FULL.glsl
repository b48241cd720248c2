#version 120
// Fast blend of a source as large as the target over all of it, opacity fAlpha.
uniform sampler2D Src;
uniform sampler2D DataTexture;
uniform float fAlpha;

void main()
{
    vec4 t = texture2D(DataTexture, gl_TexCoord[0].xy);
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    float a = s.a * fAlpha;
    vec3 rgb = mix(t.rgb, s.rgb, a);
    float alpha = mix(t.a, 1.0, a);
    gl_FragColor = vec4(alpha > 0.0 ? clamp(rgb / alpha, 0.0, 1.0) : vec3(0.0), alpha);
}
