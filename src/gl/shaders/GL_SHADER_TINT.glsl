#version 120
// The colour balance moved towards magenta (fLevels > 0) or green (< 0), mixed by the strength.
uniform sampler2D Src;
uniform float fAlpha;
uniform float fLevels;

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    vec3 gain = vec3(1.0 + 18.0 / 128.0 * fLevels, 1.0 - 7.0 / 128.0 * fLevels,
                     1.0 + 14.0 / 128.0 * fLevels);
    vec4 tinted = vec4(clamp(s.rgb * gain, 0.0, 1.0), s.a);
    gl_FragColor = mix(s, tinted, fAlpha);
}
