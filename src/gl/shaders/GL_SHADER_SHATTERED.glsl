#version 120
// One pass of a shard of the shattered transition. fMode 0 draws a face: the picture tinted towards
// v3Color by fAlphaBack (0 on the top face, the back opacity on the reverse side); fMode 1 draws a
// side wall: the picture brightened by v2SA_SBr.y and tinted towards v3Color by v2SA_SBr.x. The
// alpha is the picture's times fAlpha (the fade).
uniform sampler2D Src;
uniform float fMode;
uniform float fAlpha;
uniform float fAlphaBack;
uniform vec2 v2SA_SBr;
uniform vec3 v3Color;

void main()
{
    vec4 c = texture2D(Src, gl_TexCoord[0].xy);
    vec4 side = vec4(mix(c.rgb * v2SA_SBr.y, v3Color, v2SA_SBr.x), c.a);
    vec4 back = vec4(mix(c.rgb, v3Color, fAlphaBack), c.a);
    vec4 result = mix(back, side, fMode);
    gl_FragColor = vec4(result.rgb, result.a * fAlpha);
}
