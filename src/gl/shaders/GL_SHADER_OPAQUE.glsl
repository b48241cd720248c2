#version 120
// The picture's alpha pulled towards opaque by the strength.
uniform sampler2D Src;
uniform float fAlpha;

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    gl_FragColor = vec4(s.rgb, mix(s.a, 1.0, fAlpha));
}
