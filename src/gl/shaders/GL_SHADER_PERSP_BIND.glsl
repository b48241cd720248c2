#version 120
// The picture mapped onto the bound quad: each pixel's centre, normalised by v3SizeS.xy with rows
// from the bottom, goes through the output-to-source mapping in vecParams[0..8] (bilinear when
// v3SizeSp1.z is set, else perspective) to texture coordinates. Outside [0, 1] (perspective:
// [0.0005, 1]) the pixel is transparent, unless vecParams[9] lets the texture's wrap show.
uniform sampler2D Src;
uniform vec3 v3SizeS;
uniform vec3 v3SizeSp1;
uniform float vecParams[10];

float Inside(float v, float low)
{
    return (v >= low && v <= 1.0) ? 1.0 : 0.0;
}

void main()
{
    vec2 p = gl_FragCoord.xy / v3SizeS.xy;
    vec2 q;
    float low = 0.0;
    if (v3SizeSp1.z > 0.0) {
        q = vec2(p.x * vecParams[0] + p.y * vecParams[1] + vecParams[2] + p.x * p.y * vecParams[6],
                 p.x * vecParams[3] + p.y * vecParams[4] + vecParams[5] + p.x * p.y * vecParams[7]);
    } else {
        float m = 1.0 / (p.x * vecParams[0] + p.y * vecParams[1] + vecParams[2]);
        q = m * vec2(p.x * vecParams[3] + p.y * vecParams[4] + vecParams[5],
                     p.x * vecParams[6] + p.y * vecParams[7] + vecParams[8]);
        low = 0.0005;
    }
    float marks = (Inside(q.x, low) + vecParams[9]) * (Inside(q.y, low) + vecParams[9]);
    gl_FragColor = marks == 0.0 ? vec4(0.0) : texture2D(Src, q);
}
