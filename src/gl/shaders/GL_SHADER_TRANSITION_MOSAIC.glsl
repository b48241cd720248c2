#version 120
// Mosaic transition: each cell cut into 8 x 8 tiles whose alpha factors (vecParams, the bottom
// row of tiles first) scale the picture's alpha; then mixed with the source by the strength.
// v3Size = (cell width, cell height, strength).
uniform sampler2D Src;
uniform vec3 v3Size;
uniform float vecParams[64];

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    vec2 tile = floor(mod(gl_FragCoord.xy, v3Size.xy) / v3Size.xy * 8.0);
    int index = int(clamp(tile.x + 8.0 * tile.y, 0.0, 63.0));
    vec4 r = vec4(s.rgb, s.a * vecParams[index]);
    gl_FragColor = mix(s, r, v3Size.z);
}
