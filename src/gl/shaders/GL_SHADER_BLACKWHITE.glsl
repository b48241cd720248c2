#version 120
// White where the grey of the mode (in 8-bit steps) reaches fLevel (the level + 1), else black.
uniform sampler2D Src;
uniform float fAlpha;
uniform int iMode;
uniform float fLevel;

@HELPER:gray@

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    // A small bias keeps whole 8-bit steps whole after the float conversion.
    float w = floor(Gray(s.rgb, iMode) * 255.0 + 0.001);
    vec3 c = w >= fLevel ? vec3(1.0) : vec3(0.0);
    gl_FragColor = mix(s, vec4(c, s.a), fAlpha);
}
