#version 120
// A rectangle reaching outside the picture stretched over the output, in two draws. iDrawMode 1:
// the picture inside a frame one pixel wide that is transparent (v3SizeS.xy the picture's size,
// the target v3SizeSp1.xy). iDrawMode 2, from that framed copy: v3C0 and v3C1 map an output pixel
// (texture row order) to the picture's pixel it shows; mixed with the unchanged picture by
// v3SizeS.z.
uniform sampler2D Src;
uniform int iDrawMode;
uniform vec3 v3SizeSm1;
uniform vec3 v3SizeSp1;
uniform vec3 v3SizeS;
uniform vec3 v3C0;
uniform vec3 v3C1;

void main()
{
    if (iDrawMode == 1) {
        vec2 p = gl_FragCoord.xy - 1.0;
        vec4 c = texture2D(Src, p / v3SizeS.xy);
        if (any(lessThan(p, vec2(0.0))) || any(greaterThan(p, v3SizeS.xy)))
            c.a = 0.0;
        gl_FragColor = c;
        return;
    }
    vec3 q = vec3(floor(gl_FragCoord.xy), 1.0);
    vec2 s = vec2(dot(v3C0, q), dot(v3C1, q)) + 1.0;
    vec4 c = texture2D(Src, (s + 0.5) / v3SizeSp1.xy);
    vec2 own = (floor(gl_FragCoord.xy) + 1.5) / v3SizeSp1.xy;
    gl_FragColor = mix(texture2D(Src, own), c, v3SizeS.z);
}
