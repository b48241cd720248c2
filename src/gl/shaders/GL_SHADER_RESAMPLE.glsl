#version 120
// The picture repeated as smaller copies of itself about a centre: an output pixel (column x,
// row i counted from the top) shows the source at c + (p - c) * v3Coefs.xy, folded back into the
// picture with a period of its size less one: mirrored every other period on the axes of the
// mode v3Coefs.z (0 vertical, 1 horizontal, 2 both, 3 neither), repeated on the others. v3Params
// holds the centre (x, y from the top) and the strength, v3Size the size and 1 when the texture's
// rows run upwards.
uniform sampler2D Src;
uniform vec3 v3Params;
uniform vec3 v3Size;
uniform vec3 v3Coefs;

float Mirrored(float v, float size)
{
    float p = size - 1.0;
    if (p <= 0.0)
        return 0.0;
    v = mod(abs(v), 2.0 * p);
    return v > p ? 2.0 * p - v : v;
}

float Repeated(float v, float size)
{
    float p = size - 1.0;
    if (p <= 0.0)
        return 0.0;
    if (v > p) {
        float r = mod(v, p);
        return r == 0.0 ? p : r;
    }
    return v < 0.0 ? mod(v, p) : v;
}

void main()
{
    vec2 f = floor(gl_FragCoord.xy);
    float i = v3Size.z > 0.5 ? v3Size.y - 1.0 - f.y : f.y;
    float x = v3Params.x + (f.x - v3Params.x) * v3Coefs.x;
    float y = v3Params.y + (i - v3Params.y) * v3Coefs.y;
    int m = int(v3Coefs.z + 0.5);
    x = (m == 1 || m == 2) ? Mirrored(x, v3Size.x) : Repeated(x, v3Size.x);
    y = (m == 0 || m == 2) ? Mirrored(y, v3Size.y) : Repeated(y, v3Size.y);
    vec2 s = floor(vec2(x, y));
    vec4 c = vec4(0.0);
    if (s.x >= 0.0 && s.x < v3Size.x && s.y >= 0.0 && s.y < v3Size.y) {
        float row = v3Size.z > 0.5 ? v3Size.y - 1.0 - s.y : s.y;
        c = texture2D(Src, (vec2(s.x, row) + 0.5) / v3Size.xy);
    }
    gl_FragColor = mix(texture2D(Src, gl_TexCoord[0].xy), c, v3Params.z);
}
