#version 120
uniform sampler2D Src;
uniform float fAlpha;
// One stretch table for the three colours, looked up by each 8-bit value; alpha kept.
uniform float vecParams[256];

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    ivec3 i = ivec3(s.rgb * 255.0 + 0.5);
    vec3 c = vec3(vecParams[i.r], vecParams[i.g], vecParams[i.b]);
    gl_FragColor = mix(s, vec4(clamp(c, 0.0, 1.0), s.a), fAlpha);
}
