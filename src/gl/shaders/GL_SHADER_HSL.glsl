#version 120
// Hue turned by v3HSL.x (a fraction of the turn), saturation and lightness scaled; mode 1 scales
// the saturation by the hue curve's table instead.
uniform sampler2D Src;
uniform float fAlpha;
uniform int iMode;
uniform vec3 v3HSL;
uniform float vecParams[256];

@HELPER:hsl@

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    vec3 hsl = ToHsl(s.rgb);
    hsl.x = fract(hsl.x + v3HSL.x);
    if (iMode == 1)
        hsl.y *= vecParams[int(clamp(hsl.x * 255.0 / 256.0, 0.0, 1.0) * 255.0)];
    else
        hsl.y *= v3HSL.y;
    hsl.z *= v3HSL.z;
    hsl.yz = clamp(hsl.yz, 0.0, 1.0);
    vec4 c = vec4(clamp(FromHsl(hsl), 0.0, 1.0), s.a);
    gl_FragColor = mix(s, c, fAlpha);
}
