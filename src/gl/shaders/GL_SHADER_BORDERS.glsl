#version 120
// Bands along the picture's edges: faded to transparent (iType 1), a solid colour (0), or a
// gradient from the colour towards a lighter (2) or darker (3) variant at the inner edge. Band
// limits in whole pixels: left L, bottom B, right R, top T, band width b; the strength in
// v3BordersRT.z. With v3Stretch.z = 1 the picture is scaled into the inner rectangle.
uniform sampler2D Src;
uniform int iType;
uniform vec3 v3BordersLB;
uniform vec3 v3BordersRT;
uniform vec3 v3Color;
uniform vec3 v3Stretch;
uniform vec2 v2Offset;

void main()
{
    vec2 tc = gl_TexCoord[0].xy;
    vec4 plain = texture2D(Src, tc);
    float b = v3BordersLB.z;
    if (b <= 0.0) {
        gl_FragColor = plain;
        return;
    }
    vec4 p = v3Stretch.z > 0.5 ? texture2D(Src, v3Stretch.xy * (tc - v2Offset)) : plain;
    // Whole-pixel position (0 at the left column and the bottom row).
    vec2 i = floor(gl_FragCoord.xy);
    float d = 0.0;
    bool inBand = false;
    if (i.x < v3BordersLB.x) { d = max(d, v3BordersLB.x - i.x); inBand = true; }
    if (i.y < v3BordersLB.y) { d = max(d, v3BordersLB.y - i.y); inBand = true; }
    if (i.x >= v3BordersRT.x) { d = max(d, i.x - v3BordersRT.x + 1.0); inBand = true; }
    if (i.y >= v3BordersRT.y) { d = max(d, i.y - v3BordersRT.y + 1.0); inBand = true; }
    vec4 r = p;
    if (inBand) {
        float fA = clamp(1.0 - d / b, 0.0, 1.0);
        if (iType == 0)
            r = vec4(v3Color, 1.0);
        else if (iType == 2)
            r = vec4(mix(v3Color, min(v3Color + 128.0 / 255.0, 1.0), fA), 1.0);
        else if (iType == 3)
            r = vec4(mix(v3Color, max(v3Color - 128.0 / 255.0, 0.0), fA), 1.0);
        else
            r = vec4(p.rgb, floor(p.a * 255.0 * fA + 0.0001) / 255.0);
    }
    gl_FragColor = mix(v3Stretch.z > 0.5 ? plain : p, r, v3BordersRT.z);
}
