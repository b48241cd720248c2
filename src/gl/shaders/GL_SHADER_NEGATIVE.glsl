#version 120
// Each colour channel through the table of (255 − i) / 255.
uniform sampler2D Src;
uniform float fAlpha;
uniform float vecParams[256];

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    ivec3 i = ivec3(s.rgb * 255.0 + 0.5);
    vec3 c = vec3(vecParams[i.r], vecParams[i.g], vecParams[i.b]);
    gl_FragColor = mix(s, vec4(c, s.a), fAlpha);
}
