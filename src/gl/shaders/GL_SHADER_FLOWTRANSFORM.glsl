#version 120
// The flow transition: each pixel samples the picture displaced by a flow vector read from the
// map (the noise texture or a chosen image) while the picture fades out. v3TimeInvTFade = (s
// distortion, g = 1 - level, h fade-out factor), v3Params = (map offset, map scale, transparency
// switch), v3Params2 = (stripe switch, stripe periods x and y).
uniform sampler2D Src;
uniform sampler2D Noise;
uniform vec3 v3TimeInvTFade;
uniform vec3 v3Params;
uniform vec3 v3Params2;
uniform float fAlpha;

void main()
{
    vec2 uv = gl_TexCoord[0].xy;
    vec4 n = texture2D(Noise, uv * v3Params.y + vec2(v3Params.x, v3Params.x));
    vec2 v = vec2(n.r * 2.0 - 1.0, n.g * 2.0 - 1.0) * v3TimeInvTFade.x;
    vec2 q = fract((gl_FragCoord.xy + 0.5) / max(v3Params2.yz, vec2(1e-6))) * 4.0 - 1.0;
    v = mix(v, q * v, v3Params2.x);
    vec2 p = uv - v;
    vec4 c = texture2D(Src, p);
    c.a *= v3TimeInvTFade.z;
    if (v3Params.z > 0.0 && (p.x < 0.0 || p.y < 0.0 || p.x > 1.0 || p.y > 1.0))
        c.a *= 1.0 - distance(p, vec2(0.5, 0.5));
    gl_FragColor = mix(texture2D(Src, uv), c, fAlpha);
}
