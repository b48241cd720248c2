#version 120
// Source over a target with alpha over all of a target as large as the source, opacity fAlpha.
uniform sampler2D Src;
uniform sampler2D DataTexture;
uniform float fAlpha;

void main()
{
    vec4 t = texture2D(DataTexture, gl_TexCoord[0].xy);
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    float a = s.a * fAlpha;
    float d = t.a * (1.0 - a);
    float alpha = a + d;
    gl_FragColor = vec4(alpha > 0.0 ? clamp((s.rgb * a + t.rgb * d) / alpha, 0.0, 1.0) : vec3(0.0),
                        alpha);
}
