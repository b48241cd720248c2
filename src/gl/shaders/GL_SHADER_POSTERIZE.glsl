#version 120
// fL levels per channel: floor(0.5 + K c) limited to 0..K, over K.
uniform sampler2D Src;
uniform float fAlpha;
uniform float fL;
uniform float fK;

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    vec3 d = clamp(floor(0.5 + fK * s.rgb), 0.0, fK);
    gl_FragColor = mix(s, vec4(d / fK, s.a), fAlpha);
}
