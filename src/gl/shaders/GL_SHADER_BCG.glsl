#version 120
uniform sampler2D Src;
uniform float fAlpha;
// Brightness (x, of full scale), contrast (y) about the middle and gamma (z), as fractions of the
// full effect; alpha kept, mixed by the strength.
uniform vec3 v3BrCnGm;

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    vec3 t = (s.rgb + v3BrCnGm.x) * 255.0;
    float c = v3BrCnGm.y;
    float k = c <= 0.0 ? 1.0 + c : pow(255.0, c);
    t = (t - 127.5) * k + 127.5;
    float g = v3BrCnGm.z;
    float e = g <= 0.0 ? 1.0 / max(0.01, 1.0 + g) : 1.0 / pow(255.0, g);
    t = (255.0 / pow(255.0, e)) * pow(max(t, vec3(0.0)), vec3(e));
    gl_FragColor = mix(s, vec4(clamp(t / 255.0, 0.0, 1.0), s.a), fAlpha);
}
