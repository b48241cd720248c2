#version 120
// Page curl: the picture turns as a page around a cylinder from the type's corner. The pixel is
// mirrored into the turning frame (v3MulRes.xy, v3Mul.xy) and scaled by 1 / W (u); d = u . dir
// is its distance along the turning direction. Below E - R the page lies flat (an inner shadow
// darkens it towards the fold); between E - R and E + R the pixel sees the cylinder: the back of
// the page where the curled part still lies on the page, else its front, each showing the source
// at the unrolled position; elsewhere the page has gone and a shadow falls beyond the fold.
//   v3Res     (W, H, 0)
//   v3Params  (R, shadow size So, shadow start i)
//   v3Params2 (inner shadow size Si, inner shadow intensity, 0.5)
//   v3MoveTo  (direction x, y, fold position E)
//   v3MulRes  (mirror x, y, bright zone start B)
//   v3Mul     (sign x, y, bright zone intensity)
uniform sampler2D Src;
uniform float fAlpha;
uniform vec3 v3Res;
uniform vec3 v3Params;
uniform vec3 v3Params2;
uniform vec3 v3MoveTo;
uniform vec3 v3MulRes;
uniform vec3 v3Mul;

const float PI = 3.14159265;

// The source at a turning-frame position.
vec4 at(vec2 u)
{
    vec2 p = (v3Res.xy * v3MulRes.xy - u * v3Res.x) * v3Mul.xy;
    return texture2D(Src, p / v3Res.xy);
}

void main()
{
    vec2 p = gl_FragCoord.xy;
    vec2 u = (v3Res.xy * v3MulRes.xy - p * v3Mul.xy) / v3Res.x;
    vec2 dir = v3MoveTo.xy;
    float E = v3MoveTo.z, R = v3Params.x;
    float d = dot(u, dir);
    // Where the page ends along the direction.
    vec2 size = vec2(1.0, v3Res.y / v3Res.x);
    float tx = dir.x > 0.000001 ? (size.x - u.x) / dir.x : 1000000.0;
    float ty = dir.y > 0.000001 ? (size.y - u.y) / dir.y : 1000000.0;
    float end = d + min(tx, ty);
    if (d < E - R) {
        vec4 c = at(u);
        float inner = v3Params2.y;
        float reach = max(R * v3Params2.x, 0.000001);
        c.rgb *= mix(1.0 - inner, 1.0, clamp((E - R - d) / reach, 0.0, 1.0));
        gl_FragColor = c;
        return;
    }
    if (d <= E + R) {
        float th = asin(clamp((d - E) / R, -1.0, 1.0));
        float back = E - R + R * (1.5 * PI - th);
        float front = E - R + R * (th + 0.5 * PI);
        if (back <= end) {
            vec4 c = at(u + dir * (back - d));
            float zone = smoothstep(v3MulRes.z, 1.0, 0.5 + 0.5 * cos(th));
            c.rgb = mix(c.rgb, vec3(1.0), clamp(v3Mul.z * 0.25 * zone, 0.0, 1.0));
            gl_FragColor = c;
            return;
        }
        if (front <= end) {
            vec4 c = at(u + dir * (front - d));
            c.rgb *= 0.5 + 0.5 * cos(th);
            gl_FragColor = c;
            return;
        }
    }
    float so = v3Params.y;
    float shadow = so > 0.0 ? 1.0 - smoothstep(v3Params.z, 1.0, ((d - E) / R) / so) : 0.0;
    gl_FragColor = vec4(0.0, 0.0, 0.0, d > E ? shadow : 0.0);
}
