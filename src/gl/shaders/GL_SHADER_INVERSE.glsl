#version 120
// Each colour channel reflected about the threshold: v3T − c, clamped.
uniform sampler2D Src;
uniform float fAlpha;
uniform vec3 v3T;

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    gl_FragColor = mix(s, vec4(clamp(v3T - s.rgb, 0.0, 1.0), s.a), fAlpha);
}
