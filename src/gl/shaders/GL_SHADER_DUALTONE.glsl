#version 120
// Each pixel recoloured by its HLS lightness through the 256-entry table (rows red, green, blue
// and alpha of the data texture): the table colour replaces the pixel by the entry's alpha, the
// pixel keeps its own alpha, and the result is mixed with the source by fAlpha.
uniform sampler2D Src;
uniform sampler2D DataTexture;
uniform float fAlpha;

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    float l = (max(s.r, max(s.g, s.b)) + min(s.r, min(s.g, s.b))) / 2.0;
    float x = (floor(l * 255.0 + 0.5) + 0.5) / 256.0;
    vec4 t = vec4(texture2D(DataTexture, vec2(x, 0.125)).r, texture2D(DataTexture, vec2(x, 0.375)).r,
                  texture2D(DataTexture, vec2(x, 0.625)).r, texture2D(DataTexture, vec2(x, 0.875)).r);
    vec4 c = vec4(mix(s.rgb, t.rgb, t.a), s.a);
    gl_FragColor = mix(s, c, fAlpha);
}
