#version 120
// The rectangle of whole pixels at column v3LeftTop.x and row v3LeftTop.y (texture row order) of
// the picture, its edges faded in alpha when v3BAB.z is 1: the first column by v3LeftTop.z, the
// last by v3AlphaRightBottom.x, the first row by v3RightBottom.z, the last by
// v3AlphaRightBottom.y; a pixel on several edges takes their mean. v3SizeSm1.xy is the picture's
// size less one, v3SizeSm1.z and v3BAB.x the output's last column and row.
uniform sampler2D Src;
uniform vec3 v3SizeSm1;
uniform vec3 v3LeftTop;
uniform vec3 v3RightBottom;
uniform vec3 v3AlphaRightBottom;
uniform vec3 v3BAB;

void main()
{
    vec2 p = floor(gl_FragCoord.xy);
    vec4 c = texture2D(Src, (p + v3LeftTop.xy + 0.5) / (v3SizeSm1.xy + 1.0));
    if (v3BAB.z > 0.5) {
        float sum = 0.0;
        float n = 0.0;
        if (p.x < 0.5) { sum += v3LeftTop.z; n += 1.0; }
        if (p.x > v3SizeSm1.z - 0.5) { sum += v3AlphaRightBottom.x; n += 1.0; }
        if (p.y < 0.5) { sum += v3RightBottom.z; n += 1.0; }
        if (p.y > v3BAB.x - 0.5) { sum += v3AlphaRightBottom.y; n += 1.0; }
        if (n > 0.0)
            c.a = clamp(floor(c.a * 255.0 * sum / n + 0.5) / 255.0, 0.0, 1.0);
    }
    gl_FragColor = c;
}
