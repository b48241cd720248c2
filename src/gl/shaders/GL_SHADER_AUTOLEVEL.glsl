#version 120
uniform sampler2D Src;
uniform float fAlpha;
// Per-channel stretch tables as (red, green, blue) triples, looked up by each 8-bit value.
uniform vec3 vecParams[256];

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    ivec3 i = ivec3(s.rgb * 255.0 + 0.5);
    vec3 c = vec3(vecParams[i.r].r, vecParams[i.g].g, vecParams[i.b].b);
    gl_FragColor = mix(s, vec4(clamp(c, 0.0, 1.0), s.a), fAlpha);
}
