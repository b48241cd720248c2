/*
 * Draws raindrops and wet trails running over a picture, bending and blurring what lies behind
 * them in a single GPU pass. The parameter table fills a RainValues for the current frame, and
 * DrawAdjustments scales those raw numbers into the uniforms that the GLSL text reads. Motion
 * comes from the frame number plus a stored random offset, m_Random, so a given frame draws the
 * same drops again after saving, loading or copying. The table, the uniform names and the shader
 * text depend on each other, so a change to one usually needs a matching change in the others. The
 * grid methods only grey out rows that the chosen modes don't use.
 */
#include "effects/light/RaindropsEffect.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/objectkinds/ObjectKinds.h"
#include "gl/device/OpenGL.h"
#include "model/objectbase/ModelInterfaces.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/TickClock.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using namespace qc::effects::light;

namespace {

// The shared section of the extra values of several effects.
const FMTID kExtraSection = {
    0x43DEA78B, 0xEF8D, 0x40CA, {0x81, 0x35, 0x7D, 0xF2, 0xE6, 0x22, 0xCE, 0x9B}};

// DrawAdjustments treats a value other than 1 as type 2, matching the shader, whose else branch
// draws the sliding drops.
constexpr std::array kTypes{EnumItem("Layered drops", 1, "GLWDR.Type1"),
                            EnumItem("Sliding drops", 2, "GLWDR.Type2")};
constexpr std::array kBlurTypes{EnumItem("None", 0, "GLWDR.BType0"),
                                EnumItem("Radial blur", 1, "GLWDR.BType1"),
                                EnumItem("Scattered blur", 2, "GLWDR.BType2")};
// Each step doubles the directions or samples of the blur: 4, 8, 16 and 32. The shader loops stop
// at 32, so a higher quality needs longer loops there as well.
constexpr std::array kQualities{
    EnumItem("Low", 0, "GLWDR.BQuality0"), EnumItem("Medium", 1, "GLWDR.BQuality1"),
    EnumItem("High", 2, "GLWDR.BQuality2"), EnumItem("Best", 3, "GLWDR.BQuality3")};
// The digit at the end of a text key isn't the stored value: Off is 0 but uses Back1. The same
// holds for kPost, where value 1 uses Postprocess2. Code and saved values go by the number in the
// middle.
constexpr std::array kBack{EnumItem("Off", 0, "GLWDR.Back1"), EnumItem("On", 1, "GLWDR.Back0")};
constexpr std::array kPost{EnumItem("Off", 0, "GLWDR.Postprocess0"),
                           EnumItem("Sharp part", 1, "GLWDR.Postprocess2"),
                           EnumItem("Blurred part", 2, "GLWDR.Postprocess1")};

// Value and limits are in raw row units. The divider doesn't relieve DrawAdjustments of scaling:
// it applies its own factors, so a blur radius of 40 becomes 4 there through its 0.1.
constexpr Param Long(const char* key, const char* caption, std::int32_t value, std::int32_t lo,
                     std::int32_t hi, int divider, const char* unit, const char* text,
                     const char* parent = nullptr) {
    return Param{key, ParamKind::Long, caption, value, lo, hi, divider, unit, text, 0, parent};
}
constexpr Param Enum(const char* key, const char* caption, std::int32_t value,
                     std::span<const qc::params::ParamChoice> items, const char* text,
                     const char* parent = nullptr) {
    return Param{key, ParamKind::Enum, caption, value,   0, 0,   0, nullptr, text,
                 0,   parent,          items,   nullptr, 0, true};
}

// Numbers here are still in row units, for example 1000 for a full intensity. Array index 0, 1, 2
// is the colour channel and must agree with the index given to Into in the table.
struct RainValues {
    int type = 0, blurType = 0, blurQuality = 0, smallDrops = 0, adjust = 0;
    bool continuousTrail = false;
    double blurRadius = 0, visibility = 0, trail = 0, frozen = 0, dropIntensity = 0, dropZoom = 0;
    double dropSpeed = 0, smallIntensity = 0, smallZoom = 0, smallSpeed = 0;
    double multiply[3] = {}, add[3] = {}; // red, green, blue
};

// Each Into ties a row to the RainValues field that Evaluate fills, so a new setting needs both a
// row and a field. Rows for small drops share their text keys with the main drops, such as
// GLWDR.Int1, but have their own row keys. The random offset has no row, which is why Load, Save
// and Copy handle it separately.
constexpr std::array kParams{
    Declaration(Category("GLWDR_Scene", "Raindrops effect settings", "GLWDR.Settings", 1)),
    Into<&RainValues::type>(Enum("GLWDR_Type", "Effect type", 2, kTypes, "GLWDR.Types")),
    Into<&RainValues::blurType>(Enum("GLWDR_BlurType", "Blur type", 2, kBlurTypes, "GLWDR.BTypes")),
    Into<&RainValues::blurQuality>(Enum("GLWDR_BlurQuality", "Blur quality", 0, kQualities,
                                        "GLWDR.BQuality", "GLWDR_BlurType")),
    Into<&RainValues::blurRadius>(
        Long("GLWDR_BlurR", "Blur Radius", 40, 0, 1000, 10, "%", "GLWDR.BlurR", "GLWDR_BlurType")),
    Into<&RainValues::visibility>(
        Long("GLWDR_Strength", "Droplets visibility", 60, 0, 1000, 100, nullptr, "GLWDR.Strength")),
    Into<&RainValues::trail>(
        Long("GLWDR_TrailInt", "Trail intensity", 1000, 0, 2000, 10, "%", "GLWDR.TtailInt")),
    Into<&RainValues::continuousTrail>(Param{"GLWDR_ShowTrail", ParamKind::Bool, "Continuous trail",
                                             0, 0, 0, 0, nullptr, "GLWDR.CTrail"}),
    Into<&RainValues::frozen>(Long("GLWDR_Edgy", "Frozen", 0, 0, 1000, 10, "%", "GLWDR.Edgy")),
    Into<&RainValues::dropIntensity>(
        Long("GLWDR_Int1", "Drops intensity", 1000, 0, 2000, 10, "%", "GLWDR.Int1")),
    Into<&RainValues::dropZoom>(
        Long("GLWDR_Zoom1", "Drops scale", 1000, 0, 2000, 10, "%", "GLWDR.Zoom1")),
    Into<&RainValues::dropSpeed>(
        Long("GLWDR_Time1", "Drops time speed", 1000, 0, 50000, 10, nullptr, "GLWDR.Time1")),
    Into<&RainValues::smallDrops>(
        Enum("GLWDR_BackType", "Small drops", 1, kBack, "GLWDR.BackType")),
    Into<&RainValues::smallIntensity>(Long("GLWDR_Int3", "Drops intensity", 1000, 0, 2000, 10, "%",
                                           "GLWDR.Int1", "GLWDR_BackType")),
    Into<&RainValues::smallZoom>(Long("GLWDR_Zoom3", "Drops scale", 1000, 0, 2000, 10, "%",
                                      "GLWDR.Zoom1", "GLWDR_BackType")),
    Into<&RainValues::smallSpeed>(Long("GLWDR_Time3", "Drops time speed", 1000, 0, 50000, 10,
                                       nullptr, "GLWDR.Time1", "GLWDR_BackType")),
    Declaration(Button("GLWDR_GenerateMap", "Generate another map", 28815)),
    Into<&RainValues::adjust>(
        Enum("GLWDR_PostProcess", "Adjust image", 0, kPost, "GLWDR.Postprocess")),
    Into<&RainValues::multiply, 0>(Long("GLWDR_RedMul", "Red value scale", 90, 0, 10000, 100,
                                        nullptr, "GLWDR.RedMul", "GLWDR_PostProcess")),
    Into<&RainValues::add, 0>(Long("GLWDR_RedAdd", "Red value increase by", 0, 0, 255, 1, nullptr,
                                   "GLWDR.RedAdd", "GLWDR_PostProcess")),
    Into<&RainValues::multiply, 1>(Long("GLWDR_GreenMul", "Green value scale", 95, 0, 10000, 100,
                                        nullptr, "GLWDR.GreenMul", "GLWDR_PostProcess")),
    Into<&RainValues::add, 1>(Long("GLWDR_GreenAdd", "Green value increase by", 0, 0, 255, 1,
                                   nullptr, "GLWDR.GreenAdd", "GLWDR_PostProcess")),
    Into<&RainValues::multiply, 2>(Long("GLWDR_BlueMul", "Blue value scale", 100, 0, 10000, 100,
                                        nullptr, "GLWDR.BlueMul", "GLWDR_PostProcess")),
    Into<&RainValues::add, 2>(Long("GLWDR_BlueAdd", "Blue value increase by", 0, 0, 255, 1, nullptr,
                                   "GLWDR.BlueAdd", "GLWDR_PostProcess")),
};
// Being consteval, the search by key is done while compiling, and callers end up with a fixed
// reference into kParams.
consteval const qc::params::ParamDeclaration& Row(std::string_view key) {
    return RowOf(kParams, key);
}

constexpr const qc::params::ParamDeclaration* kColourItems[6] = {
    &Row("GLWDR_RedMul"),   &Row("GLWDR_RedAdd"),  &Row("GLWDR_GreenMul"),
    &Row("GLWDR_GreenAdd"), &Row("GLWDR_BlueMul"), &Row("GLWDR_BlueAdd")};

// The text starts with #version right after the opening bracket because GLSL allows nothing but
// blanks and comments before that directive. Both headers must define SS, which the body uses
// throughout.
const char* const kHeaderNew = R"GLSL(#version 120
// Raindrops, header for OpenGL 3.0 and later: the built-in smoothstep.
#define SS smoothstep
)GLSL";

// The body often passes the larger edge first to get 1 inside a shape and 0 outside. For SS(0.4,
// 0.0, 0.1), t is 0.75 and the result is 0.84375; at a distance of 0.4 or more it is 0. Equal
// edges would divide by zero, so callers must keep them apart.
const char* const kHeaderOld = R"GLSL(#version 120
// Raindrops, header for older drivers: a smoothstep that is also defined for reversed edges.
float SS(float e1, float e2, float v)
{
    float t = clamp((v - e1) / (e2 - e1), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}
)GLSL";

// Each type yields an offset for the lookup and a lod that is near 1 on fogged glass and falls
// towards 0 in drops and trails, which therefore look sharp. Type 1 builds a height mask and gets
// the offset from its differences over steps of 0.001, so Drops runs three times per pixel. Type 2
// gets the offset directly from the position inside the drop. The for loops have constant bounds
// and leave early by v3BlurQuality, whose first component is therefore at most 32.
const char* const kBody = R"GLSL(
uniform sampler2D Src;
uniform sampler2D Noise;
uniform int iShaderType;
uniform int iBlurType;
uniform int iBackType;
uniform vec3 v3BlurQuality;
uniform vec2 v2Res;
uniform vec3 v3R_T_D;
uniform vec3 v3TI_TL_EG;
uniform vec3 v3Int;
uniform vec3 v3Zoom;
uniform vec3 v3TC;
uniform vec2 v2PPParam;
uniform vec3 v3PPMul;
uniform vec3 v3PPAdd;
uniform vec3 v3PPMul1;
uniform vec3 v3PPAdd1;
const float TWO_PI = 6.28318530718;

vec4 NoiseAt(vec2 uv) { return texture2D(Noise, fract(uv)); }

vec3 v3Rnd(float p)
{
    vec3 q = fract(vec3(p) * vec3(0.1031, 0.11369, 0.13787));
    q += dot(q, q.yzx + 19.19);
    return fract(vec3((q.x + q.y) * q.z, (q.x + q.z) * q.y, (q.y + q.z) * q.x));
}

float Rnd(vec2 v)
{
    v = fract(v * vec2(123.34, 345.45));
    v += dot(v, v + 34.345);
    return fract(v.x * v.y);
}

float STFunc(float b, float t) { return SS(0.0, b, t) * SS(1.0, b, t); }

vec2 DropFunc1(vec2 uv, float time)
{
    vec2 uvo = uv;
    uv.y += time * 0.75;
    uv.y += fract(sin(floor(uv.x * 2.0) * 12345.564) * 7658.76);
    vec2 n = floor(uv * vec2(12.0, 2.0)) * vec2(35.2, 2376.1);
    vec3 R = v3Rnd(n.x + n.y);
    vec2 f = fract(uv * vec2(12.0, 2.0)) - vec2(0.5, 0.0);
    float x = R.x - 0.5;
    float y = uvo.y * 20.0;
    x += sin(y + sin(y)) * (0.5 - abs(x)) * (R.z - 0.5);
    x *= 0.58;
    y = (STFunc(0.89, fract(time + R.z)) - 0.5) * 0.9 + 0.5;
    float drop = SS(0.4, 0.0, length((f - vec2(x, y)) * vec2(1.0, 6.0)));
    float r2 = SS(1.0, y, f.y);
    float r = sqrt(r2);
    float trail = SS(0.23 * r, 0.15 * r2, abs(f.x - x));
    float front = SS(-0.02, 0.02, f.y - y);
    trail = trail * front * r2 * v3TI_TL_EG.x;
    y = fract(uvo.y * 10.0) + (f.y - 0.5);
    float droplets = SS(0.3, 0.0, length(f - vec2(x, y)));
    return vec2(drop + droplets * r * front, trail);
}

float StaticDrops1(vec2 uv, float t)
{
    uv *= 40.0;
    vec2 id = floor(uv);
    uv = fract(uv) - 0.5;
    vec3 R = v3Rnd(id.x * 107.45 + id.y * 3543.654);
    vec2 p = (R.xy - 0.5) * 0.7;
    float fade = STFunc(0.025, fract(t + R.z));
    return SS(0.3, 0.0, length(uv - p)) * fract(R.z * 10.0) * fade;
}

vec2 Drops(vec2 uv, vec3 tc, float l0, float l1, float l2)
{
    float s = 0.0;
    if (iBackType != 0)
        s = StaticDrops1(uv, tc.x) * v3Zoom.x * l0;
    vec2 m1 = DropFunc1(uv, tc.y) * l1 * v3Zoom.y;
    vec2 m2 = DropFunc1(uv * 1.85, tc.z) * l2 * v3Zoom.z;
    if (v3TI_TL_EG.z > 0.0) {
        vec4 N = NoiseAt(uv);
        s = mix(s, N.x * N.y, v3TI_TL_EG.z);
        m1 = mix(m1, N.zy * v3TI_TL_EG.z, v3TI_TL_EG.z);
    }
    float c = SS(0.3, 1.0, m1.x + m2.x + s) * v3R_T_D.z;
    return vec2(c, max(m1.y * l0, m2.y * l1));
}

vec3 DropFunc2(vec2 uv, float time)
{
    vec4 N = NoiseAt(uv);
    float zoom = v3Zoom.z;
    uv.y += time * 0.25;
    vec2 cell = floor(uv);
    vec2 f = fract(uv) - 0.5;
    float r = Rnd(cell);
    time += r * 6.2831 + NoiseAt(cell).z * 6.2831;
    float w = gl_TexCoord[0].y * v3R_T_D.x;
    float dx = (r - 0.5) * 0.8;
    float sw = sin(w);
    float sw2 = sw * sw;
    dx += (0.4 - abs(dx)) * sin(3.0 * w) * sw2 * sw2 * sw2 * 0.45;
    float dy = -sin(time + sin(time + cos(time) * 0.5)) * 0.45;
    dy -= (f.x - dx) * (f.x - dx);
    vec2 d = mix(vec2(dx, dy), vec2(dx, dy) * N.yz, v3TI_TL_EG.z);
    dx = d.x;
    dy = d.y;
    vec2 pd = (f - vec2(dx, dy)) / vec2(2.0, 1.0) / zoom;
    float drop = SS(0.05, 0.03, length(pd));
    vec2 pp = (f - vec2(dx, time * 0.5)) / vec2(2.0, 1.0) / zoom;
    pp.y = (fract(pp.y * 4.0) - 0.5) / v3TI_TL_EG.y;
    float path = SS(0.03, 0.01, length(pp));
    float fog = SS(-0.05, 0.05, pd.y) * SS(0.5, dy, f.y);
    path = path * SS(0.5, dy, pd.y) * fog;
    fog = fog * SS(0.05, 0.02, abs(pd.x)) * v3TI_TL_EG.x;
    return vec3(drop * pd + path * pp, fog);
}

vec3 StaticDrops(vec2 uv, float time, float e1, float e2)
{
    vec2 f = fract(uv) - 0.5;
    float r = Rnd(floor(uv));
    float dx = sin(r) - 0.5;
    float dy = dx;
    dy -= (f.x - dx) * (f.x - dx);
    float k = SS(0.6, -0.6, sin(r));
    dx -= f.y * k - dy * (0.8 - k);
    vec2 pd = (f - vec2(dx, dy)) / vec2(2.0, 1.0);
    float drop = SS(e1, e2, length(pd));
    return mix(drop * vec3(pd.x, pd.y, pd.y), vec3(0.0), fract(v3R_T_D.y + r) * v3TC.z);
}

vec4 RadialBlur(vec2 q, float radius)
{
    vec2 Rr = radius / v2Res;
    vec4 N = NoiseAt(q);
    vec2 seed = vec2(N.x, N.z);
    vec4 sum = texture2D(Src, q);
    float count = 1.0;
    float stepAngle = TWO_PI / v3BlurQuality.x;
    for (int a = 0; a < 32; ++a) {
        if (float(a) >= v3BlurQuality.x)
            break;
        float d = float(a) * stepAngle;
        for (int j = 1; j <= 4; ++j) {
            float i = float(j) * v3BlurQuality.y;
            if (i > 1.00001)
                break;
            sum += texture2D(Src, q + vec2(cos(d), sin(d)) * Rr * i * Rnd(seed));
            seed.x += sin(i);
            seed.y += sin(2.0 * i);
            count += 1.0;
        }
    }
    return sum / count;
}

vec4 ScatteredBlur(vec2 q, vec2 uv, float amount)
{
    float alpha = Rnd(uv) * TWO_PI;
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 32; ++i) {
        if (float(i) >= v3BlurQuality.x)
            break;
        vec2 b = vec2(sin(alpha), cos(alpha)) * amount * v3BlurQuality.z *
                 sqrt(fract(sin(float(i + 1) * 533.0) * 5424.0));
        b.x /= v3R_T_D.x;
        sum += texture2D(Src, q + b);
        alpha += v3BlurQuality.y;
    }
    return sum / v3BlurQuality.x;
}

void main()
{
    vec2 uvo = gl_TexCoord[0].xy;
    vec2 uv = uvo;
    uv.x *= v3R_T_D.x;
    vec2 offset = vec2(0.0);
    float lod = 0.0;
    if (iShaderType == 1) {
        vec2 ct = Drops(uv, v3TC, v3Int.x, v3Int.y, v3Int.z);
        float cx = Drops(uv + vec2(0.001, 0.0), v3TC, v3Int.x, v3Int.y, v3Int.z).x;
        float cy = Drops(uv + vec2(0.0, 0.001), v3TC, v3Int.x, v3Int.y, v3Int.z).x;
        offset = vec2(cx - ct.x, cy - ct.x);
        lod = 1.0 - (ct.x + ct.y);
    } else {
        float size = v3Int.y * 10.0 / v3R_T_D.x;
        uv = uv * size * vec2(2.0, 1.0);
        vec2 uv0 = uv;
        vec3 h = 0.5 * v3TC;
        uv.y += h.y;
        vec3 r = DropFunc2(uv, v3TC.y) + DropFunc2(uv * 1.11, v3TC.y * 1.34);
        if (iBackType != 0) {
            uv0.y += h.x * 0.01;
            uv0 = uv0 * v3Int.x;
            r.xy += StaticDrops(uv0, v3TC.x, v3Zoom.x, 0.05).xy * v3Int.x * 0.1;
        }
        offset = r.xy * v3R_T_D.z;
        lod = 1.0 - r.z;
    }
    offset *= v2PPParam.y;
    lod *= v2PPParam.y;
    vec4 blurred;
    if (iBlurType == 1)
        blurred = RadialBlur(uvo + offset, v3BlurQuality.z * lod);
    else if (iBlurType == 2)
        blurred = ScatteredBlur(uvo + offset, uv, lod);
    else
        blurred = texture2D(Src, uvo + offset);
    if (v2PPParam.x <= 0.0) {
        gl_FragColor = blurred;
        return;
    }
    blurred.rgb = blurred.rgb * v3PPMul + v3PPAdd;
    vec4 sharp = texture2D(Src, uvo + offset);
    sharp.rgb = sharp.rgb * v3PPMul1 + v3PPAdd1;
    gl_FragColor = mix(sharp, blurred, lod);
}
)GLSL";

} // namespace

// The version is major times ten plus minor, so 3.0 arrives as 30 and takes the built-in
// smoothstep, while 2.1 arrives as 21 and takes the written-out one.
std::string CGLWaterDropEffect::ProgramText(int version) {
    return std::string(version >= 30 ? kHeaderNew : kHeaderOld) + kBody;
}

// Turns the frame into shader time, with the random offset acting as a number of frames to start
// ahead. With random 500, frame 25, rate 25 and type 1, the phase is 525 and the result 0.3 * 525
// * 1000 / 25 * 0.0015 = 9.45; type 2 gives 18.9. Wrapping the phase at 108000 keeps the time
// small enough for float precision in the shader, at the price of a jump back at the wrap.
float CGLWaterDropEffect::AnimationTime(std::int32_t random, int frame, double rate, int type) {
    const double k = type == 1 ? 0.3 : 0.6;
    std::int64_t phase = (std::int64_t(random) + frame) % 108000;
    // The remainder keeps the sign of the sum in C++, and a loaded offset may be negative: -5
    // becomes 107995. The sum is taken in 64 bits so that it can't overflow.
    if (phase < 0)
        phase += 108000;
    // Written as a negated comparison so that NaN is caught too, along with zero and negative
    // rates.
    if (!(rate > 0) || !std::isfinite(rate))
        rate = 25;
    return float(k * double(phase) * 1000 / rate * 0.0015);
}

const ObjectClass CGLWaterDropEffect::kClass{.id = 1702,
                                             .name = "CGLWaterDropEffect",
                                             .kind = {.flags = 0x400A,
                                                      .command = 35402,
                                                      .name = "Raindrops",
                                                      .icon = 5,
                                                      .color1 = 0x9F9EF0,
                                                      .order = 113},
                                             .placement = EffectPlacement::Whole};

// The offset moves the drops in time rather than in place: two effects with different offsets show
// the same endless pattern at different moments.
CGLWaterDropEffect::CGLWaterDropEffect() {
    InitClass(kClass);
    DeclareEffect(kParams);
    m_Random = std::int32_t(qc::pixel::TickCountMs() % 1000);
}

// A copy keeps the source's offset and so looks the same. If the source is of another class, the
// cast gives null and this object's own offset stays.
void CGLWaterDropEffect::Copy(const CDiagramEntity* source, int flags) {
    CLightEffect::Copy(source, flags);
    if (const auto* other = dynamic_cast<const CGLWaterDropEffect*>(source))
        m_Random = other->m_Random;
}

// Without the section or the value, the offset chosen in the constructor stays, so the effect
// still draws but with its own phase. The return value is true whatever the base class reports.
bool CGLWaterDropEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CLightEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kExtraSection);
    if (!section.IsPropertiesFailed()) {
        std::int32_t value = m_Random;
        if (section.ReadInt("RandValue", &value))
            m_Random = value;
        section.CloseProperties();
    }
    return true;
}

// The offset is written as unsigned with its bits unchanged, so -1 is stored as 4294967295 and
// turns back into -1 when Load reads it as a signed number.
bool CGLWaterDropEffect::Save(CStorageWriter& storage, CSaveContext* context) {
    CPropertiesWriter section = storage.CreateProperties(kExtraSection);
    if (!section.IsPropertiesFailed())
        section.UpdatePropertiesResult(section.WriteUInt("RandValue", std::uint32_t(m_Random)));
    // The base result is merged with that of the section, and the outcome is taken before the
    // section is closed.
    const bool result = section.UpdatePropertiesResult(CLightEffect::Save(storage, context));
    section.CloseProperties();
    return result;
}

// Renders source into the effect's own image. Each early exit releases that image, so a picture
// from an earlier frame can't remain when there is no device, no area or a failed pass.
void CGLWaterDropEffect::DrawAdjustments(CBufferedImage& source) {
    CBufferedImage& own = GetBufferedImage();
    if (!DeviceAvailable()) {
        own.Release();
        return;
    }
    const PreparedPicture& result = Result();
    // Sizes are fixed point with 12 fraction bits: 7864320 >> 12 is 1920. The check below also
    // protects the later division W / H.
    const int W = result.Width >> 12, H = result.Height >> 12;
    if (W <= 0 || H <= 0) {
        own.Release();
        return;
    }
    qc::opengl::COpenGL* device = qc::opengl::GetRunningDevice();
    // Without a running device object the version counts as 2.1, which selects the header with its
    // own smoothstep.
    const int version = device ? device->MajorVersion() * 10 + device->MinorVersion() : 21;
    std::string text = ProgramText(version);
    const RainValues values = Evaluate<RainValues>({kParams}, CurrentFrame());
    const int type = values.type == 1 ? 1 : 2;
    const int blurType = std::clamp(values.blurType, 0, 2);
    const int back = values.smallDrops != 0 ? 1 : 0;
    // S is the number of directions, and step the spacing of the rings as a part of the radius.
    // These starting values serve High, which falls to the default case. The radial blur adds
    // rings while j * step is at most 1, so Low and Medium have one ring, High two and Best three:
    // 5, 9, 33 and 97 samples with the centre.
    float S = 16, step = 0.5f;
    switch (values.blurQuality) {
    case 0:
        S = 4, step = 1;
        break;
    case 1:
        S = 8, step = 0.6666667f;
        break;
    case 3:
        S = 32, step = 0.33333334f;
        break;
    default:
        break;
    }
    // The scattered blur reads step as an angle instead, turning by it after each sample. With S =
    // 16 that is 22.5 degrees, so the samples cover one full turn.
    if (blurType == 2)
        step = 6.2831855f / S;
    // The units differ by blur type. The radial blur divides by the resolution, so the default 40
    // means 24 pixels; the scattered blur works in texture coordinates, where 40 means 0.028 of
    // the picture's height.
    const float radius = float(values.blurRadius * 0.1 * (blurType == 2 ? 0.007 : 6));
    double rate = 25;
    if (const IProject* project = GetProject())
        rate = project->GetFrameRate();
    const float T = AnimationTime(m_Random, CurrentFrame(), rate, type);
    float visibility = float(values.visibility * 0.01);
    if (blurType == 2)
        visibility *= 2;
    float trail = float(values.trail * 0.001 * 0.5);
    // The lower limit leaves a trace of noise in the drops even at 0. Type 2 halves the value
    // after the limit, so its range is 0.005 to 0.5.
    float frozen = std::max(0.01f, float(values.frozen * 0.001));
    if (type == 2) {
        trail *= 2;
        frozen *= 0.5f;
    }
    const float smallInt = float(values.smallIntensity);
    const float dropInt = float(values.dropIntensity);
    const float smallZoom = float(values.smallZoom);
    const float dropZoom = float(values.dropZoom);
    float l0, l1, l2;
    // The l values weight the layers of type 1. At the defaults they are 0.75, 0.8 and 0.525; the
    // second drop layer, l2, also depends on the small drops' intensity and fades with it.
    if (type == 1) {
        l0 = 0.5f * smallInt * 0.0015f;
        l1 = dropInt * 0.001f * 0.8f;
        l2 = dropInt * 0.001f * 0.35f * smallInt * 0.0015f;
    } else {
        // Here the shader uses l0 and l1 as grid densities rather than weights. The default l1 of
        // 0.5 gives 20 * 0.5 = 10 columns of cells across the picture, whatever its proportions.
        l0 = 4 * smallInt * 0.0015f;
        l1 = l2 = dropInt * 0.001f * 0.5f;
    }
    if (smallZoom == 0)
        l0 = 0;
    // In type 2 a density of zero would collapse all coordinates to one point, hence the lower
    // limits. They must follow the line that sets l0 to 0.
    l0 = std::max(l0, 0.0001f);
    l1 = std::max(l1, 0.0001f);
    l2 = std::max(l2, 0.0001f);
    const float z1 = std::max(0.0001f, dropZoom * 0.001f);
    float z0, z2;
    // In type 1 these factors multiply the drop masks, not the coordinates, so they change how
    // strongly drops show. In type 2, z2 is a true size that the shader divides by, and must not
    // be zero.
    if (type == 1) {
        z0 = std::max(0.0001f, smallZoom * 0.001f);
        z2 = z1;
    } else {
        // For type 2, z0 is the outer edge of a small drop, whose inner edge is fixed at 0.05 in
        // the shader. The defaults give 6 * 0.25 * 0.1 = 0.15. Small results are squeezed to just
        // above 0.05: 0.01 becomes 0.0502.
        float v = l0 * 0.25f * smallZoom * 0.001f * 0.1f;
        if (v < 0.06f)
            v = 0.06f - (0.01f - 0.02f * v);
        // The lower bound of 0.0501 keeps this edge apart from the inner one at 0.05; equal edges
        // would make SS divide by zero.
        v = std::min(std::max(v, 0.0501f), 0.2f);
        z0 = std::max(0.0001f, v);
        z2 = z1 * l1 * 1.5f * 1.4f;
    }
    const float dropSpeed = float(values.dropSpeed);
    const float smallSpeed = float(values.smallSpeed);
    const float t1 = T * dropSpeed * 0.001f;
    float t0, t2;
    if (type == 1) {
        t0 = T * 0.001f * smallSpeed;
        t2 = t1;
    } else {
        float s = smallSpeed * 0.01f;
        // Above 10 the speed grows with the square, and the two formulas meet at 10. A row value
        // of 1000 gives 10, while 2000 gives 20 and then 40.
        if (s > 10)
            s = s * 0.1f * s;
        t0 = T * s;
        // In type 2 this is a switch, not a time: the shader multiplies the fading of small drops
        // by it. At speed 0 they neither glide nor fade.
        t2 = smallSpeed != 0 ? 1.0f : 0.0f;
    }
    const int adjust = values.adjust;
    // Opacity isn't a blend with the source here. It scales the offset, the blur and the colour
    // change, so at 0 the shader returns the source picture. A row value of 90 at opacity 0.5
    // gives a factor of 0.95.
    const float op = float(KernelContext().opacity);
    float m[3], a[3];
    for (int c = 0; c < 3; ++c) {
        m[c] = float((values.multiply[c] * 0.01 - 1) * op + 1);
        a[c] = float(values.add[c] / 255 * op);
    }
    qc::effects::ShaderPass pass = MakePass(1073, nullptr, &text);
    // These names must match the uniforms in kBody exactly. In the vectors below, entries for vec2
    // uniforms pad the third number and end with a component count of 2.
    pass.ints = {{"iShaderType", type}, {"iBlurType", blurType}, {"iBackType", back}};
    auto& v = pass.vectors;
    v.push_back({"v3BlurQuality", S, step, radius});
    v.push_back({"v2Res", float(W), float(H), 0, 2});
    v.push_back({"v3R_T_D", float(W) / float(H), T, visibility});
    // The second number divides the height of the beads in a sliding trail. With 8 they span up to
    // 0.0625, beyond the path's radius of 0.03, and look separate; with 118 they span about 0.004
    // and merge into a line.
    v.push_back({"v3TI_TL_EG", trail, values.continuousTrail ? 118.0f : 8.0f, frozen});
    v.push_back({"v3Int", l0, l1, l2});
    v.push_back({"v3Zoom", z0, z1, z2});
    v.push_back({"v3TC", t0, t1, t2});
    // A negative first number makes the shader return before any colour change, but the second
    // still scales offset and blur.
    v.push_back({"v2PPParam", adjust == 0 ? -1.0f : 1.0f, op, 0, 2});
    // The plain names colour the blurred sample and those ending in 1 the sharp one; the shader
    // then mixes the two by lod. The side not chosen gets factor 1 and addend 0. With adjustment
    // off, neither set is read.
    if (adjust == 2) {
        v.push_back({"v3PPMul", m[0], m[1], m[2]});
        v.push_back({"v3PPAdd", a[0], a[1], a[2]});
        v.push_back({"v3PPMul1", 1, 1, 1});
        v.push_back({"v3PPAdd1", 0, 0, 0});
    } else {
        v.push_back({"v3PPMul", 1, 1, 1});
        v.push_back({"v3PPAdd", 0, 0, 0});
        v.push_back({"v3PPMul1", m[0], m[1], m[2]});
        v.push_back({"v3PPAdd1", a[0], a[1], a[2]});
    }
    if (RunPass(pass, source, own, W, H) != 0) {
        own.Release();
        return;
    }
    own.SetOpaque(source.IsOpaque());
}

// The frame number moves the drops through AnimationTime even when no row has changing values, so
// a nonzero speed alone makes the effect animated. A hidden effect leaves the answer to the base
// class.
bool CGLWaterDropEffect::IsAnimatedAt(int time) const {
    if (IsVisible()) {
        if (FirstKeyOf(&Row("GLWDR_Time1")) != 0 || FirstKeyOf(&Row("GLWDR_Time3")) != 0)
            return true;
    }
    return CLightEffect::IsAnimatedAt(time);
}

// Greys rows by the modes at the current frame. This affects the grid alone: DrawAdjustments still
// reads the values. The continuous trail is greyed for type 1 because its number is used just by
// the sliding drops.
void CGLWaterDropEffect::UpdateItems() {
    const RainValues values = Evaluate<RainValues>({kParams}, CurrentFrame());
    SetRowReadOnly(&Row("GLWDR_BlurR"), values.blurType == 0);
    SetRowReadOnly(&Row("GLWDR_BlurQuality"), values.blurType == 0);
    SetRowReadOnly(&Row("GLWDR_ShowTrail"), values.type == 1);
    for (const auto* row : {&Row("GLWDR_Int3"), &Row("GLWDR_Zoom3"), &Row("GLWDR_Time3")})
        SetRowReadOnly(row, values.smallDrops == 0);
    for (const auto* row : kColourItems)
        SetRowReadOnly(row, values.adjust == 0);
}

// The base class fills the grid first, so the read-only states are set on rows already there.
void CGLWaterDropEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CLightEffect::FillPropertyGrid(context);
    UpdateItems();
}

// The button stores no value of its own; it picks a new offset and drops the cached picture, which
// was drawn with the old one. The row states are refreshed after each change, since any of the
// mode lists may have been the one edited.
bool CGLWaterDropEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool result = CLightEffect::OnPropertyChanged(item);
    if (Is(item, Row("GLWDR_GenerateMap"))) {
        m_Random = std::int32_t(qc::pixel::TickCountMs() % 1000);
        InvalidateCache();
    }
    UpdateItems();
    return result;
}
