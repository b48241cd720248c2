#version 120
// Hue turned by v3HSV.x, saturation and value scaled; mode 1 scales the saturation by the hue
// curve's table (already multiplied by the saturation).
uniform sampler2D Src;
uniform float fAlpha;
uniform int iMode;
uniform vec3 v3HSV;
uniform float vecParams[256];

vec3 ToHsv(vec3 c)
{
    vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    vec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g));
    vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
    float d = q.x - min(q.w, q.y);
    float e = 1.0e-10;
    return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + e)), d / (q.x + e), q.x);
}

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    vec3 hsv = ToHsv(s.rgb);
    hsv.x = fract(hsv.x + v3HSV.x);
    if (iMode == 1)
        hsv.y *= vecParams[int(hsv.x * 255.0 + 0.5)];
    else
        hsv.y *= v3HSV.y;
    hsv.z *= v3HSV.z;
    hsv.yz = clamp(hsv.yz, 0.0, 1.0);
    vec3 rgb = hsv.z * mix(vec3(1.0), clamp(abs(fract(hsv.x + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0) - 1.0, 0.0, 1.0), hsv.y);
    gl_FragColor = mix(s, vec4(clamp(rgb, 0.0, 1.0), s.a), fAlpha);
}
