#version 120
// Diffuse: each pixel takes the source at a random offset of up to v2Params (texture units); the
// offsets come from the device's noise texture and the seed v2Rnd. Mixed by fAlpha.
uniform sampler2D Src;
uniform sampler2D Noise;
uniform float fAlpha;
uniform vec2 v2Params;
uniform vec2 v2Rnd;

float rand(vec2 co)
{
    return fract(sin(dot(co, vec2(12.9898, 78.233))) * 43758.5453);
}

void main()
{
    vec2 uv = gl_TexCoord[0].xy;
    vec4 s = texture2D(Src, uv);
    vec4 n = texture2D(Noise, uv * v2Rnd.x + uv);
    vec2 signs = vec2(rand(n.xy) <= 0.5 ? -1.0 : 1.0, rand(n.zw) <= 0.5 ? -1.0 : 1.0);
    vec4 m = texture2D(Noise, uv + rand(n.xy));
    vec2 q = uv + signs * vec2(rand(m.xy), rand(m.zw)) * v2Params;
    vec4 c = s;
    if ((q.x >= 0.0 && q.y >= 0.0) || (q.x <= 1.0 && q.y <= 1.0))
        c = texture2D(Src, q);
    gl_FragColor = mix(s, c, fAlpha);
}
