#version 120
// Simple page turn: every cell folds its corner away along a diagonal. c is the pixel's distance
// from the folding corner along both axes (v2MulXY turns the cell position into it, the corner
// being (v3Size.z, v3Res.z)); below T = v3ATL.z the corner has folded away, within T on both axes
// the pixel lies under the flap and shows the source reflected across the fold. The result's
// alpha is scaled by the strength.
uniform sampler2D Src;
uniform float fAlpha;
uniform vec2 v2MulXY;
uniform vec3 v3Size;
uniform vec3 v3Res;
uniform vec3 v3ATL;

void main()
{
    vec2 p = gl_FragCoord.xy - 0.5;
    vec2 corner = vec2(v3Size.z, v3Res.z);
    vec2 inCell = mod(p, v3Size.xy);
    vec2 c = corner - inCell * v2MulXY;
    float T = v3ATL.z;
    vec4 r;
    if (c.x + c.y < T) {
        r = vec4(0.0);
    } else if (c.x < T && c.y < T) {
        vec2 flap = vec2(T - c.y, T - c.x);
        vec2 pos = corner - flap * v2MulXY + (p - inCell);
        if (pos.x < 0.0 || pos.y < 0.0 || pos.x >= v3Res.x || pos.y >= v3Res.y)
            r = vec4(0.0);
        else
            r = texture2D(Src, (pos + 0.5) / v3Res.xy);
    } else {
        r = texture2D(Src, gl_TexCoord[0].xy);
    }
    gl_FragColor = vec4(r.rgb, r.a * fAlpha);
}
