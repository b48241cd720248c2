#version 120
// Copy of a source as large as the target over all of it.
uniform sampler2D Src;
uniform float fAlpha;

void main()
{
    gl_FragColor = texture2D(Src, gl_TexCoord[0].xy);
}
