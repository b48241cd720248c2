#version 120
// The built-in copy: every output texel is the input texel.
uniform sampler2D Src;

void main()
{
    gl_FragColor = texture2D(Src, gl_TexCoord[0].xy);
}
