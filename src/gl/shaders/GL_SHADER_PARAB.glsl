#version 120
// x = (1 − 2c)² per channel: x forward (fMode 0), 1 − x inverted (fMode 1).
uniform sampler2D Src;
uniform float fAlpha;
uniform float fMode;

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    vec3 t = 1.0 - 2.0 * s.rgb;
    vec3 x = t * t;
    vec3 c = mix(vec3(fMode), vec3(1.0 - fMode), x);
    gl_FragColor = mix(s, vec4(clamp(c, 0.0, 1.0), s.a), fAlpha);
}
