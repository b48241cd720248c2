#version 120
// Upload and resize of a video frame: the frame's rows arrive top-down, so the texture's first row
// is the picture's top; the target's rows run bottom-up. The viewport is the frame's place in the
// target (the device clears the rest to the background colour), and the texture's filtering
// (nearest or linear) does the resizing.
uniform sampler2D Src;

void main()
{
    vec2 t = gl_TexCoord[0].xy;
    gl_FragColor = texture2D(Src, vec2(t.x, 1.0 - t.y));
}
