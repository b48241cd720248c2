#version 120
// Chess transition: cells of one colour of the board fade in the first half (fSelect 0), the
// others in the second; the alpha is replaced by the cell's level, then mixed with the source by
// the strength. v3CellLv = (cell width, cell height, level of the fading cells).
uniform sampler2D Src;
uniform float fAlpha;
uniform float fSelect;
uniform vec3 v3CellLv;

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    vec2 cell = floor(gl_FragCoord.xy / v3CellLv.xy);
    bool even = mod(mod(cell.x, 2.0) + mod(cell.y, 2.0), 2.0) < 0.5;
    float a = fSelect < 0.5 ? (even ? 1.0 : v3CellLv.z) : (even ? v3CellLv.z : 0.0);
    gl_FragColor = mix(s, vec4(s.rgb, a), fAlpha);
}
