#version 120
// Upload and resize of a video frame: the frame's rows arrive from its bottom row up, as canvas
// textures hold them. The viewport is the frame's place in the target (the device has cleared the
// rest to the background colour), and the texture's filtering (nearest or linear) resizes it.
uniform sampler2D Src;

void main()
{
    gl_FragColor = texture2D(Src, gl_TexCoord[0].xy);
}
