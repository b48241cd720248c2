#version 120
// The picture's alpha pulled towards transparent by the strength.
uniform sampler2D Src;
uniform float fAlpha;

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    gl_FragColor = vec4(s.rgb, mix(s.a, 0.0, fAlpha));
}
