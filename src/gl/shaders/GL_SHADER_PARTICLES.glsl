#version 120
// One sprite half of a particle (or, with v3Corr = (1, 1, 0), the frame itself): the texture read
// at the coordinate scaled by (v3Corr.x, v3Corr.y) and moved by (v3Corr.z, 0), its alpha scaled by
// the effect's opacity.
uniform sampler2D Src;
uniform vec3 v3Corr;
uniform float fAlpha;

void main()
{
    vec2 t = gl_TexCoord[0].xy * v3Corr.xy + vec2(v3Corr.z, 0.0);
    vec4 s = texture2D(Src, t);
    gl_FragColor = vec4(s.rgb, s.a * fAlpha);
}
