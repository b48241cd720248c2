#version 120
// Stroke meshes: every fragment takes the colour interpolated between the triangle's vertices.
void main()
{
    gl_FragColor = gl_Color;
}
