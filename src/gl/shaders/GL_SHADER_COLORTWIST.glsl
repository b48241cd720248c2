#version 120
uniform sampler2D Src;
uniform float fAlpha;
// Each output (blue .x, green .y, red .z) = the inputs weighted by their vectors plus a constant.
uniform vec3 v3Blue;
uniform vec3 v3Green;
uniform vec3 v3Red;
uniform vec3 v3C;

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    vec3 bgr = v3Blue * s.b + v3Green * s.g + v3Red * s.r + v3C;
    gl_FragColor = mix(s, vec4(clamp(bgr.zyx, 0.0, 1.0), s.a), fAlpha);
}
