#version 120
// The picture with its alpha scaled by the strength.
uniform sampler2D Src;
uniform float fAlpha;

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    gl_FragColor = vec4(s.rgb, s.a * fAlpha);
}
