#version 120
// Fade FX transition: each cell cut into 8 x 8 bands; the pattern (vecParams, row 0 first) marks
// the bands that fade by the second factor, the others fade by the first. v3Params = (strength,
// 0, first factor), v3Size = (cell width, cell height, second factor).
uniform sampler2D Src;
uniform vec3 v3Params;
uniform vec3 v3Size;
uniform float vecParams[64];

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    vec2 band = floor(mod(gl_FragCoord.xy, v3Size.xy) * 8.0 / v3Size.xy);
    int index = int(clamp(band.x + 8.0 * band.y, 0.0, 63.0));
    float m = vecParams[index];
    vec4 r = vec4(s.rgb, s.a * mix(v3Params.z, v3Size.z, m));
    gl_FragColor = mix(s, r, v3Params.x);
}
