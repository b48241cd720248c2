#version 120
// A colour through a 3-D LUT of edge N held in a float data texture of W x H texels: grid point
// (r, g, b) is texel number r N² + g N + b, row by row. v3Lut = (N², N, 1), v3Mul = (W, H, N − 1).
// Mode 0 nearest, 1 trilinear, else tetrahedral.
uniform sampler2D Src;
uniform sampler2D DataTexture;
uniform float fAlpha;
uniform int iMode;
uniform int iLUT;
uniform vec3 v3Lut;
uniform vec3 v3Mul;

vec3 Grid(vec3 p)
{
    float i = dot(p, v3Lut);
    float row = floor((i + 0.5) / v3Mul.x);
    float column = i - row * v3Mul.x;
    return texture2D(DataTexture, vec2((column + 0.5) / v3Mul.x, (row + 0.5) / v3Mul.y)).rgb;
}

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    float m = v3Mul.z;
    vec3 x = s.rgb * m;
    vec3 c;
    if (iMode == 0) {
        c = Grid(floor(x + 0.5));
    } else {
        vec3 p = floor(x);
        vec3 q = min(floor(x + 1.0), vec3(m));
        vec3 d = x - p;
        if (iMode == 1) {
            vec3 c000 = Grid(p), c100 = Grid(vec3(q.r, p.g, p.b));
            vec3 c010 = Grid(vec3(p.r, q.g, p.b)), c110 = Grid(vec3(q.r, q.g, p.b));
            vec3 c001 = Grid(vec3(p.r, p.g, q.b)), c101 = Grid(vec3(q.r, p.g, q.b));
            vec3 c011 = Grid(vec3(p.r, q.g, q.b)), c111 = Grid(q);
            vec3 c00 = mix(c000, c100, d.r), c10 = mix(c010, c110, d.r);
            vec3 c01 = mix(c001, c101, d.r), c11 = mix(c011, c111, d.r);
            c = mix(mix(c00, c10, d.g), mix(c01, c11, d.g), d.b);
        } else {
            vec3 c1, c2;
            vec4 w;
            if (d.r > d.g) {
                if (d.g > d.b) {
                    c1 = vec3(q.r, p.g, p.b); c2 = vec3(q.r, q.g, p.b);
                    w = vec4(1.0 - d.r, d.r - d.g, d.g - d.b, d.b);
                } else if (d.r > d.b) {
                    c1 = vec3(q.r, p.g, p.b); c2 = vec3(q.r, p.g, q.b);
                    w = vec4(1.0 - d.r, d.r - d.b, d.b - d.g, d.g);
                } else {
                    c1 = vec3(p.r, p.g, q.b); c2 = vec3(q.r, p.g, q.b);
                    w = vec4(1.0 - d.b, d.b - d.r, d.r - d.g, d.g);
                }
            } else {
                if (d.b > d.g) {
                    c1 = vec3(p.r, p.g, q.b); c2 = vec3(p.r, q.g, q.b);
                    w = vec4(1.0 - d.b, d.b - d.g, d.g - d.r, d.r);
                } else if (d.b > d.r) {
                    c1 = vec3(p.r, q.g, p.b); c2 = vec3(p.r, q.g, q.b);
                    w = vec4(1.0 - d.g, d.g - d.b, d.b - d.r, d.r);
                } else {
                    c1 = vec3(p.r, q.g, p.b); c2 = vec3(q.r, q.g, p.b);
                    w = vec4(1.0 - d.g, d.g - d.r, d.r - d.b, d.b);
                }
            }
            c = w.x * Grid(p) + w.y * Grid(c1) + w.z * Grid(c2) + w.w * Grid(q);
        }
    }
    gl_FragColor = mix(s, vec4(clamp(c, 0.0, 1.0), s.a), fAlpha);
}
