#version 120
// The grey of the mode with v3Add (red twice the level, green the level) added.
uniform sampler2D Src;
uniform float fAlpha;
uniform int iMode;
uniform vec3 v3Add;

@HELPER:gray@

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    vec3 c = clamp(vec3(Gray(s.rgb, iMode)) + v3Add, 0.0, 1.0);
    gl_FragColor = mix(s, vec4(c, s.a), fAlpha);
}
