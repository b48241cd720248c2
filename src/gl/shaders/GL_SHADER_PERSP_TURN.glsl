#version 120
// The picture turned by the output-to-source perspective mapping in vecParams[0..8], rows counted
// from the top; transparent outside the source, with a one-pixel soft edge across the turning
// axis unless vecParams[9] is set; mixed with the unchanged picture by v3SizeS.z.
uniform sampler2D Src;
uniform vec3 v3SizeS;
uniform vec3 v3SizeSp1;
uniform float vecParams[10];

void main()
{
    vec2 size = v3SizeS.xy;
    float x = gl_FragCoord.x;
    float y = size.y - (gl_FragCoord.y - 0.5);
    float f = vecParams[6] * x + vecParams[7] * y + vecParams[8];
    vec2 q = vec2(vecParams[0] * x + vecParams[1] * y + vecParams[2],
                  vecParams[3] * x + vecParams[4] * y + vecParams[5]) / f;
    vec4 c = texture2D(Src, q / size);
    bool inside = q.x >= 0.0 && q.x <= size.x && q.y >= 0.0 && q.y <= size.y;
    if (!inside) {
        float a = 0.0;
        bool band = q.x >= -1.0 && q.y >= -1.0 && q.x <= v3SizeSp1.x && q.y <= v3SizeSp1.y;
        if (band && vecParams[9] == 0.0) {
            if (v3SizeSp1.z > 0.0)
                a = (q.x < 0.0 || q.x > size.x) ? 0.0 : (q.y > 0.0 ? 1.0 - fract(q.y) : fract(q.y));
            else
                a = (q.y < 0.0 || q.y > size.y) ? 0.0 : (q.x > 0.0 ? 1.0 - fract(q.x) : fract(q.x));
        }
        c.a = a;
    }
    gl_FragColor = mix(texture2D(Src, gl_TexCoord[0].xy), c, v3SizeS.z);
}
