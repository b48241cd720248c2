#version 120
// Blend mode 02 (dst): the target is kept everywhere.
uniform sampler2D DataTexture;

void main()
{
    gl_FragColor = texture2D(DataTexture, gl_TexCoord[0].xy);
}
