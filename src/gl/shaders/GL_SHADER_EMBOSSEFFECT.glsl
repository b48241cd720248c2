#version 120
// Emboss: the difference of two samples half a distance either side of the pixel along the light's
// direction (v3Step.xy in pixels), times the amount v3Step.z around mid grey; the source's alpha;
// mixed by fAlpha.
uniform sampler2D Src;
uniform float fAlpha;
uniform vec3 v3Step;
uniform vec2 v2Res;

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    vec2 p = floor(gl_FragCoord.xy) + 0.5;
    vec2 a = floor(vec2(p.x + v3Step.x, p.y - v3Step.y)) + 0.5;
    vec2 b = floor(vec2(p.x - v3Step.x, p.y + v3Step.y)) + 0.5;
    vec3 A = texture2D(Src, a / v2Res).rgb;
    vec3 B = texture2D(Src, b / v2Res).rgb;
    vec3 c = clamp(0.5 + ((A + (1.0 - B)) / 2.0 - 0.5) * v3Step.z, 0.0, 1.0);
    gl_FragColor = mix(s, vec4(c, s.a), fAlpha);
}
