#version 120
uniform sampler2D Src;
uniform float fAlpha;
// Mode 0: offsets; 1: multipliers and offsets; 2: the (red, green, blue) table of 256 triples.
uniform int iMode;
uniform vec3 v3RGBMul;
uniform vec3 v3RGBOffset;
uniform vec3 vecParams[256];

void main()
{
    vec4 s = texture2D(Src, gl_TexCoord[0].xy);
    vec3 c;
    if (iMode == 2) {
        ivec3 i = ivec3(s.rgb * 255.0 + 0.5);
        c = vec3(vecParams[i.r].r, vecParams[i.g].g, vecParams[i.b].b);
    } else if (iMode == 1) {
        c = s.rgb * v3RGBMul + v3RGBOffset;
    } else {
        c = s.rgb + v3RGBOffset;
    }
    gl_FragColor = mix(s, vec4(clamp(c, 0.0, 1.0), s.a), fAlpha);
}
