#version 120
// The picture mixed towards its flipped copy by the strength: iMode 0 upside down, 1 left to
// right, 2 both.
uniform sampler2D Src;
uniform float fAlpha;
uniform int iMode;

void main()
{
    vec2 uv = gl_TexCoord[0].xy;
    vec2 flipped = iMode == 0 ? vec2(uv.x, 1.0 - uv.y)
                 : iMode == 1 ? vec2(1.0 - uv.x, uv.y) : vec2(1.0 - uv.x, 1.0 - uv.y);
    gl_FragColor = mix(texture2D(Src, uv), texture2D(Src, flipped), fAlpha);
}
