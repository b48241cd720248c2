#version 120
// Emboss: the difference of the pixels half a distance either side of this one along the light's
// direction (v3Step.xy in pixels, rows in the texture's order), each place cut toward zero and kept
// inside the picture (v2Res) as the processor takes it, times the amount v3Step.z around mid
// grey; the source's alpha; mixed by fAlpha.
uniform sampler2D Src;
uniform float fAlpha;
uniform vec3 v3Step;
uniform vec2 v2Res;

vec2 Place(vec2 v)
{
    return clamp(sign(v) * floor(abs(v)), vec2(0.0), v2Res - 1.0) + 0.5;
}

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    vec2 p = floor(gl_FragCoord.xy);
    vec3 A = texture2D(Src, Place(p + v3Step.xy) / v2Res).rgb;
    vec3 B = texture2D(Src, Place(p - v3Step.xy) / v2Res).rgb;
    vec3 c = clamp(0.5 + ((A + (1.0 - B)) / 2.0 - 0.5) * v3Step.z, 0.0, 1.0);
    gl_FragColor = mix(s, vec4(c, s.a), fAlpha);
}
