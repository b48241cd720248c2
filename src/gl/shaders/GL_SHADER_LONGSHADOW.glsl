#version 120
// Long shadow passes over the output (pixels counted from the bottom). iMode 0: the source's
// alpha in the shadow colour (drawn into the source's rectangle). iMode 1: the copy of the output
// (DataTexture), drawn shifted for each extrusion step. iMode 2: one half of the recursive
// Gaussian (sigma half the radius) as a one-sided sum of the copy at the offsets 0, -1, -2, ...
// steps of v3Sub.xy with the half's own weights in vecParams, over four times the radius; the
// copy's clamped edges extend each line as the recursive filter does. Four such passes (left to
// right, right to left, then the two vertical ones) make the blur; only the last (v3Sub.z 1)
// goes on. iMode 3: the copy. The final pass (iMode 3, or the last 2) adds the noise, the
// strength and the source at v3Color.xy, mixed over by its alpha.
uniform sampler2D Src;
uniform sampler2D DataTexture;
uniform sampler2D Noise;
uniform float fAlpha;
uniform vec3 v3Color;
uniform int iX;
uniform int iMode;
uniform vec3 v3Sub;
uniform vec3 v3Noise;
uniform vec3 v3Res;
uniform float vecParams[128];

void main()
{
    vec2 p = gl_TexCoord[0].xy;
    if (iMode == 0) {
        gl_FragColor = vec4(v3Color, texture2D(Src, p).a);
        return;
    }
    if (iMode == 1) {
        gl_FragColor = texture2D(DataTexture, p);
        return;
    }
    vec4 c = texture2D(DataTexture, p);
    if (iMode == 2) {
        int reach = 4 * iX < 127 ? 4 * iX : 127;
        vec4 sum = vec4(0.0);
        for (int i = 0; i <= 127; ++i) {
            if (i > reach)
                break;
            sum += texture2D(DataTexture, p - float(i) * v3Sub.xy) * vecParams[i];
        }
        c = sum;
        if (v3Sub.z < 0.5) {
            gl_FragColor = c;
            return;
        }
    }
    if (v3Noise.x > 0.0) {
        vec2 n = p * v3Noise.y + (1.0 - v3Noise.y);
        n.y *= v3Noise.y * 1.371;
        if (texture2D(Noise, n).g < v3Noise.x)
            c.a = 0.0;
    }
    c.a *= fAlpha;
    vec2 s = gl_FragCoord.xy - v3Color.xy;
    if (s.x >= 0.0 && s.x < v3Res.x && s.y >= 0.0 && s.y < v3Res.y) {
        vec4 src = texture2D(Src, s / v3Res.xy);
        c.rgb = mix(c.rgb, src.rgb, src.a);
        c.a = mix(c.a, 1.0, src.a);
    }
    gl_FragColor = c;
}
