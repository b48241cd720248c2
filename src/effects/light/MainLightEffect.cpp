/*
 * Draws a glow with beams and four coloured ghost flares over a picture in one shader pass, and
 * keeps the matching property rows in step. Constant tables tie each parameter to a slot of a
 * value struct; the constructor declares them, and drawing, the animation check and the row
 * updates evaluate just the tables they need. The light's centre goes its own way through the base
 * class, which resolves it by coordinate type. Drawing remembers the last position of a bound
 * centre, and the animation check compares against it to notice that the point has moved.
 */
#include "effects/light/MainLightEffect.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "base/objectkinds/ObjectKinds.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/TickClock.h"

using namespace qc::effects::light;

namespace {

// Evaluate fills only the members whose tables it is given; the others keep the zero or false set
// here. A caller that reads a member must therefore pass the table which declares it.
struct FlareValues {
    bool parentAlpha = false, light = false, dynamicBeams = false, dynamicNoise = false;
    bool allFlares = false;
    double beamOffset = 0, density = 0, beamsStrength = 0, lightSize = 0;
    double flares = 0, lightIntensity = 0, noise = 0, area = 0;
    std::uint32_t colour = 0;
    bool enabled[4] = {};
    // Per flare and channel (flare × 3 + channel).
    double strength[12] = {}, distance[12] = {}, size[12] = {};
};

// The rows are split into head, centre, tail and flares because the centre's rows are generated.
// Declared in that order, they fall between the light category and the light's own switches.
constexpr std::array kHead{
    Into<&FlareValues::parentAlpha>(Param{"GLFlare_ParentAlpha", ParamKind::Bool,
                                          "Use source alpha", 1, 0, 0, 0, nullptr,
                                          "GLFlare.UseAlpha", 0, "AdjustmentsSettings"}),
    Declaration(
        Category("GLFlareSettings_Light", "Main light settings", "GLFlare.LightSettings", 1, true)),
};

constexpr CenterKeys kCenter{"GLFlare_Polar",    "Flare_BindTo", "GLFlare_Angle",
                             "GLFlare_Distance", "GLFlare_X",    "GLFlare_Y",
                             "GLFlareShowCenter"};
// The defaults are angle, distance, X and Y in hundredths, so 8000 and 2000 put the light at 80%
// of the width and 20% of the height, in the upper right.
constexpr CenterRows kCenterRows{
    {"Center light angle", "Center light distance", "Center light X", "Center light Y"},
    {"GLFlare.Angle", "GLFlare.Distance", "GLFlare.PosX", "GLFlare.PosY"},
    {32500, 10000, 8000, 2000},
    256};
constexpr auto kCentre = CenterDeclaration(kCenter, kCenterRows);
constexpr const qc::params::ParamDeclaration& kShowCenter = RowOf(kCentre, kCenter.show);

// The key after the text name is the row's parent, which nests the beam and size rows under the
// light switch. A parent key must match the key of a declared row exactly.
constexpr std::array kTail{
    Into<&FlareValues::light>(Param{"GLFlare_EnableLight",
                                    ParamKind::Bool,
                                    "Main light enabled",
                                    1,
                                    0,
                                    0,
                                    0,
                                    nullptr,
                                    "GLFlare.EnableLight",
                                    0,
                                    nullptr,
                                    {},
                                    nullptr,
                                    0,
                                    true}),
    Into<&FlareValues::dynamicBeams>(Param{"GLFlare_DynBeams", ParamKind::Bool,
                                           "Dynamic beams offset", 0, 0, 0, 0, nullptr,
                                           "GLFlare.DynamicBeams", 0, "GLFlare_EnableLight"}),
    Into<&FlareValues::beamOffset>(Param{"GLFlare_BeamOffset", ParamKind::Long, "Beams offset", 0,
                                         0, 10000, 100, "%", "GLFlare.BeamsOffset", 0,
                                         "GLFlare_EnableLight"}),
    Into<&FlareValues::density>(Param{"GLFlare_BeamsDensity", ParamKind::Long, "Beams density", 120,
                                      0, 1000, 10, "%", "GLFlare.BeamsDensity", 0,
                                      "GLFlare_EnableLight"}),
    Into<&FlareValues::beamsStrength>(Param{"GLFlare_BeamsStrength", ParamKind::Long,
                                            "Beams strength", 60, 0, 2000, 10, "%",
                                            "GLFlare.BeamsStrength", 0, "GLFlare_EnableLight"}),
    Into<&FlareValues::lightSize>(Param{"GLFlare_LightSize",
                                        ParamKind::Long,
                                        "Light size",
                                        100,
                                        0,
                                        5000,
                                        1,
                                        nullptr,
                                        "GLFlare.LightSize",
                                        0,
                                        "GLFlare_EnableLight",
                                        {},
                                        nullptr,
                                        0,
                                        false,
                                        20064}),
    Declaration(Category("GLFlareSettings_Common", "Lens flare effect settings",
                         "GLFlare.CommonSettings", 1, true)),
    Into<&FlareValues::flares>(Param{"GLFlare_FlareInt", ParamKind::Long, "Flares intensity", 100,
                                     0, 1000, 1, "%", "GLFlare.FlaresInt"}),
    Into<&FlareValues::lightIntensity>(Param{"GLFlare_LightInt", ParamKind::Long, "Light intensity",
                                             100, 0, 10000, 1, "%", "GLFlare.LightInt"}),
    Into<&FlareValues::noise>(Param{"GLFlare_NoiseLevel", ParamKind::Long, "Noise Level", 100, 0,
                                    1000, 10, "%", "GLFlare.NoiseLevel"}),
    Into<&FlareValues::dynamicNoise>(Param{"GLFlare_DynamicNoise", ParamKind::Bool,
                                           "Dynamic noise pattern", 0, 0, 0, 0, nullptr,
                                           "GLFlare.DynNoise"}),
    Into<&FlareValues::area>(Param{"GLFlare_Area", ParamKind::Long, "Visible area", 100, 0, 100, 1,
                                   "%", "GLFlare.Area"}),
    Into<&FlareValues::colour>(Param{"GLFlare_Color", ParamKind::Colour, "Light color", 11983871, 0,
                                     0, 0, nullptr, "GLFlare.Color"}),
    Into<&FlareValues::allFlares>(Param{"GLFlare_EnableAllFlares",
                                        ParamKind::Bool,
                                        "Flares enabled",
                                        1,
                                        0,
                                        0,
                                        0,
                                        nullptr,
                                        "GLFlare.EnableFlares",
                                        0,
                                        nullptr,
                                        {},
                                        nullptr,
                                        0,
                                        true}),
};
// The main light's settings, read-only while the light is off.
constexpr const qc::params::ParamDeclaration* kLightItems[] = {
    &RowOf(kTail, "GLFlare_DynBeams"), &RowOf(kTail, "GLFlare_BeamOffset"),
    &RowOf(kTail, "GLFlare_BeamsDensity"), &RowOf(kTail, "GLFlare_BeamsStrength"),
    &RowOf(kTail, "GLFlare_LightSize")};
// The handlers below name rows through these compile-time references, so the key strings are
// looked up here and not repeated there.
constexpr const auto& kEnableLight = RowOf(kTail, "GLFlare_EnableLight");
constexpr const auto& kDynamicBeams = RowOf(kTail, "GLFlare_DynBeams");
constexpr const auto& kBeamOffset = RowOf(kTail, "GLFlare_BeamOffset");
constexpr const auto& kAllFlares = RowOf(kTail, "GLFlare_EnableAllFlares");
constexpr const auto& kParentAlpha = RowOf(kHead, "GLFlare_ParentAlpha");

// The keys of the four ghost flares: the on switch and, per channel (red, green, blue), a
// category of power, distance and size.
struct FlareKeys {
    const char* enabled;
    const char* enabledText;
    const char* category[3];
    const char* caption[3];
    const char* strength[3];
    const char* distance[3];
    const char* size[3];
};
// The flare number is turned into text and joined with the neighbouring literals, so it must be
// written as a plain digit: 2 with the prefix "GLFlareSettings_" gives "GLFlareSettings_2r",
// "GLFlareSettings_2g" and "GLFlareSettings_2b".
#define QC_FLARE_CHANNELS(d, prefix)                                                               \
    { prefix #d "r", prefix #d "g", prefix #d "b" }
#define QC_FLARE_KEYS(d)                                                                           \
    FlareKeys {                                                                                    \
        "GLFlare_Enabled_" #d, "GLFlare.Enabled" #d, QC_FLARE_CHANNELS(d, "GLFlareSettings_"),     \
            {"Red" #d, "Green" #d, "Blue" #d}, QC_FLARE_CHANNELS(d, "GLFlare_Strength_"),          \
            QC_FLARE_CHANNELS(d, "GLFlare_Distance_"), QC_FLARE_CHANNELS(d, "GLFlare_Size_")       \
    }
constexpr FlareKeys kFlareKeys[4] = {QC_FLARE_KEYS(0), QC_FLARE_KEYS(1), QC_FLARE_KEYS(2),
                                     QC_FLARE_KEYS(3)};
#undef QC_FLARE_KEYS
#undef QC_FLARE_CHANNELS

constexpr const char* kChannelTexts[3] = {"GLFlare.Red", "GLFlare.Green", "GLFlare.Blue"};

// Channel C of flare D: its category, power, distance and size.
template <std::size_t D, std::size_t C>
constexpr std::array<qc::params::ParamDeclaration, 4> Channel() {
    const FlareKeys& k = kFlareKeys[D];
    // Slot of this channel in the per-channel arrays, needed as a constant because it is a
    // template argument. Flare 2, green gives 2 × 3 + 1 = 7, the same index that DrawAdjustments
    // computes.
    constexpr std::size_t I = D * 3 + C;
    // The category hangs under the flare's switch and the three values hang under the category.
    // Four rows per channel are part of the count in kFlareRows.
    return {
        Declaration(Param{k.category[C], ParamKind::Category, k.caption[C], 0, 0, 0, 0, nullptr,
                          kChannelTexts[C], 0, k.enabled}),
        Into<&FlareValues::strength, I>(Param{k.strength[C], ParamKind::Long, "flare power", 100, 0,
                                              10000, 1, "%", "GLFlare.ColorStrength", 0,
                                              k.category[C]}),
        Into<&FlareValues::distance, I>(Param{k.distance[C], ParamKind::Long, "flare distance", 100,
                                              -1000, 1000, 1, "%", "GLFlare.ColorDistance", 0,
                                              k.category[C]}),
        Into<&FlareValues::size, I>(Param{k.size[C], ParamKind::Long, "flare size", 100, 0, 10000,
                                          1, "%", "GLFlare.ColorSize", 0, k.category[C]}),
    };
}
// Flare D: its on switch and its three channels.
template <std::size_t D> constexpr auto Flare() {
    const std::array enabled{Into<&FlareValues::enabled, D>(
        Param{kFlareKeys[D].enabled, ParamKind::Bool, "Enable flare", 1, 0, 0, 0, nullptr,
              kFlareKeys[D].enabledText, 0, "GLFlare_EnableAllFlares"})};
    // The switch has to stay the first row of its flare: the grid updates and the edit handler
    // find it at the start of each block.
    return Join(enabled, Channel<D, 0>(), Channel<D, 1>(), Channel<D, 2>());
}
constexpr auto kFlares = Join(Flare<0>(), Flare<1>(), Flare<2>(), Flare<3>());
// One switch plus three channels of four rows. Flare d starts at row d × 13, so flare 2 has its
// switch at row 26 and its channels at rows 27 to 38. Change it together with Flare or Channel.
constexpr std::size_t kFlareRows = 13;

// The uniform names must match those set in DrawAdjustments. Positions are measured from the
// middle in units of the height, which keeps the glow round on wide pictures. Len and the limit on
// rho keep pow away from a zero base. A flare vector of zeros adds nothing: the first form gives 0
// / 33, the others max(0 - 1, 0).
const char* const kProgram = R"GLSL(#version 120
// Main light: a glow with beams around v2Pos and four ghost flares per channel, broken up by the
// noise texture, added to the source and mixed by the strength.
uniform sampler2D Src;
uniform sampler2D Noise;
uniform vec2 v2Res;
uniform float fResCoeff;
uniform vec2 v2Pos;
uniform float fDynamic;
uniform vec3 v3DensityAndStrength;
uniform vec3 v3Size;
uniform vec3 v3Red1;
uniform vec3 v3Green1;
uniform vec3 v3Blue1;
uniform vec3 v3Red2;
uniform vec3 v3Green2;
uniform vec3 v3Blue2;
uniform vec3 v3Red3;
uniform vec3 v3Green3;
uniform vec3 v3Blue3;
uniform vec3 v3Red4;
uniform vec3 v3Green4;
uniform vec3 v3Blue4;
uniform vec3 v3Power;
uniform vec3 v3Noise;
uniform vec3 v3Color;
uniform vec3 v3Transparency;

float N1(float t) { return texture2D(Noise, vec2(fract(t / 128.0), 0.0)).r; }
float N2(vec2 v) { return texture2D(Noise, fract(v / 128.0)).r; }
float Len(vec2 v) { return max(length(v), 1e-7); }

float Flare1(vec3 V, vec2 uvd, vec2 P) {
    return max(V.x / (1.0 + 32.0 * pow(Len(uvd + V.y * P), V.z)), 0.0);
}
float Flare2(vec3 V, vec2 u, vec2 P) { return max(V.x - pow(Len(u + V.y * P), V.z), 0.0); }
float Flare4(vec3 V, vec2 u, vec2 P) { return max(V.x - pow(Len(u - V.y * P), V.z), 0.0); }

void main()
{
    vec2 p = gl_TexCoord[0].xy;
    vec4 s = texture2D(Src, p);
    vec2 uv = p - 0.5;
    uv.x *= fResCoeff;
    vec2 P = v2Pos;
    vec2 uvd = uv * length(uv);
    vec2 m = uv - P;
    float rho = length(m);
    float a = atan(m.x, m.y);
    float delta = pow(max(rho, 1e-7), 0.1);
    float g = 1.0 / (16.0 * rho + 1.0);
    vec3 D = v3DensityAndStrength;
    float beams = sin(N1(sin(2.0 * a + fDynamic) * D.x - cos(3.0 * a + fDynamic)) * D.y) * D.z;
    float light = g * v3Size.z + g * (beams + delta * v3Size.x + v3Size.y);
    vec3 c = vec3(Flare1(v3Red1, uvd, P) * 0.25, Flare1(v3Green1, uvd, P) * 0.23,
                  Flare1(v3Blue1, uvd, P) * 0.21);
    vec2 u2 = 1.5 * uv - 0.5 * uvd;
    c += vec3(Flare2(v3Red2, u2, P), Flare2(v3Green2, u2, P), Flare2(v3Blue2, u2, P)) *
         vec3(6.0, 5.0, 3.0);
    vec2 u3 = 1.4 * uv - 0.4 * uvd;
    c += vec3(Flare2(v3Red3, u3, P), Flare2(v3Green3, u3, P), Flare2(v3Blue3, u3, P)) * 2.0;
    c += vec3(Flare4(v3Red4, u2, P), Flare4(v3Green4, u2, P), Flare4(v3Blue4, u2, P)) *
         vec3(6.0, 3.0, 5.0);
    c = c * v3Power.x - 0.05 * length(uvd);
    c = c + light * v3Power.y;
    vec3 colour = v3Color * c;
    colour = colour - (N2((p + v3Noise.x) * v2Res) * v3Noise.z + v3Noise.y);
    colour = max(colour, vec3(v3Power.z));
    float sum = colour.r + colour.g + colour.b;
    vec4 outColour;
    outColour.rgb = colour + mix(s.rgb, s.rgb * s.a, v3Transparency.y);
    outColour.a = s.a + v3Transparency.y * sum;
    gl_FragColor = mix(s, outColour, v3Transparency.x);
}
)GLSL";

// Gives a value from 0 up to 1, so a clock of 12.345 seconds becomes 0.345 and the pattern driven
// by it starts again each second.
float Fraction(float x) {
    return x - std::floor(x);
}

} // namespace

const char* CGLFlareEffect::ProgramText() {
    return kProgram;
}

const ObjectClass CGLFlareEffect::kClass{.id = 1700,
                                         .setFlags = 0x10000000,
                                         .name = "CGLFlareEffect",
                                         .kind = {.flags = 0x400A,
                                                  .command = 35400,
                                                  .name = "LensFlare",
                                                  .icon = 5,
                                                  .color1 = 0x9F9EF0,
                                                  .order = 111},
                                         .placement = EffectPlacement::Whole};

CGLFlareEffect::CGLFlareEffect() : CEffectMember(true) {
    InitClass(kClass);
    SetCanvasHandles(true);
    // SetCenter needs the centre rows, so it follows their declaration. The order of these calls
    // also sets the order in which the parameters are declared.
    DeclareEffect(kHead);
    DeclareEffect(kCentre);
    DeclareEffect(kTail);
    DeclareEffect(kFlares);
    SetCenter(CenterOf(kCentre));
    if (CBaseParameter* show = Declared(kShowCenter))
        show->SetChecked(1);
}

void CGLFlareEffect::SetProperty(const std::string& name, PropertyValue& value) {
    // Once the light is bound to a point, the source alpha option is switched off, so the light
    // can also add to the alpha and show where the source is transparent.
    if (SetToBoundPoint(name, value))
        SetFirstKey(Declared(kParentAlpha), 0);
    // The caller's value is cleared in any case, also when the name was not the binding, so it
    // cannot be used again after the call.
    value = std::monostate{};
}

void CGLFlareEffect::DrawAdjustments(CBufferedImage& source) {
    CBufferedImage& own = GetBufferedImage();
    // This and the other early exits release the effect's own picture, so that no result of an
    // earlier draw stays behind as the current one.
    if (!DeviceAvailable()) {
        own.Release();
        return;
    }
    const PreparedPicture& result = Result();
    // Sizes carry 12 fractional bits: 4096 is one pixel and 8191 still counts as one. The check
    // below also protects the later divisions by w and h.
    const int w = result.Width >> 12, h = result.Height >> 12;
    if (w <= 0 || h <= 0) {
        own.Release();
        return;
    }
    // The centre table is left out because FlareValues has no members for it; GetCenterPosition
    // supplies the centre.
    const FlareValues values = Evaluate<FlareValues>({kHead, kTail, kFlares}, CurrentFrame());
    const float k = float(w) / float(h);
    // The wall clock drives moving beams and noise, so two draws of the same frame can differ
    // while either switch is on.
    const float clock = Fraction(float(qc::pixel::TickCountMs()) * 0.001f);
    float dynamic = 0;
    if (values.dynamicBeams)
        dynamic = clock;
    else
        dynamic = float(values.beamOffset * kPi) * 0.001f;
    // The light's offset from the middle in units of the height, y up.
    const CenterPosition c =
        GetCenterPosition({double(result.X >> 12), double(result.Y >> 12)}, false);
    const double z = GetZoom();
    const CRectD r = GetRectF();
    double G = 0, F = 0;
    if (c.type == 1) {
        // Polar type: the position is already an offset from the middle and only needs the zoom.
        // With c.a = 100, zoom 1 and a width of 400, G is 0.25. The minus sign turns the downward
        // y of the picture into the upward y used here.
        G = c.a / w * z;
        F = -c.b / h * z;
    } else if (c.type == 10) {
        // Bound type: the position is in pixels from the picture's top left corner, so the middle
        // is subtracted and no zoom applies; 300 of 400 pixels gives 0.25. It is stored for
        // IsAnimatedAt to compare with.
        m_LastBound = {c.a, c.b};
        G = c.a / w - 0.5;
        F = 0.5 - c.b / h;
    } else {
        // Cartesian type: percentages of the object's rectangle, which can differ in size from the
        // picture. A rectangle 200 wide at zoom 2 in a picture 400 wide gives 200 × (0.8 - 0.5) ×
        // 2 / 400 = 0.3 for an X of 80%.
        G = (r.right - r.left) * (c.a * 0.01 - 0.5) * z / w;
        F = (r.bottom - r.top) * (0.5 - c.b * 0.01) * z / h;
    }
    // A position that is not finite would spread through the shader's sums to the whole picture,
    // so nothing is drawn instead.
    if (!std::isfinite(G) || !std::isfinite(F)) {
        own.Release();
        return;
    }
    std::string text = kProgram;
    qc::effects::ShaderPass pass = MakePass(1071, nullptr, &text);
    pass.floats = {{"fResCoeff", k}, {"fDynamic", dynamic}};
    auto& v = pass.vectors;
    // G is a share of the width, and multiplying by the aspect ratio turns it into units of the
    // height, as the shader does with uv.x. In a 400 × 200 picture 0.3 becomes 0.6.
    v.push_back({"v2Pos", float(k * G), float(F), 0, 2});
    if (values.light) {
        const float N = float(values.density * 0.025);
        // Subtracting 1 from the square below makes a strength of 0 give exactly no beams, while
        // 600 gives M = 1.15 and a factor of 0.3225.
        const float M = float(values.beamsStrength * 0.00025 + 1);
        // A size of 100 gives S = 0.8. The last part of v3Size grows as 2S and stops at 1, which
        // is reached at a size of 62.5.
        const float S = float(values.lightSize * 0.008);
        v.push_back({"v3DensityAndStrength", N, 4 * N, M * M - 1});
        v.push_back({"v3Size", 0.125f * S, S, std::min(1.0f, 2 * S)});
    } else {
        // With zeros in both vectors each term of the shader's light sum vanishes, so the flares
        // are drawn without the glow.
        v.push_back({"v3DensityAndStrength", 0, 0, 0});
        v.push_back({"v3Size", 0, 0, 0});
    }
    // Distance factors by flare and channel. They differ slightly between channels, which pulls
    // the colours apart: at distance 100 the first flare gets 0.8, 0.85 and 0.9 for red, green and
    // blue.
    static constexpr float kA[3][3] = {
        {0.008f, 0.0085f, 0.009f}, {0.004f, 0.0045f, 0.005f}, {0.002f, 0.004f, 0.006f}};
    static constexpr float kB[3] = {0.02f, 0.024f, 0.055f};
    // The last flare's own distance factors. The shader subtracts its offset where the others add
    // it, and U - 2UQ is negative for a distance of 100 (0.003 - 0.6 = -0.597 for red), so
    // positive distances again lie across the middle from the light.
    static constexpr float kU[3] = {0.003f, 0.00325f, 0.0035f};
    static const char* const kNames[4][3] = {{"v3Red1", "v3Green1", "v3Blue1"},
                                             {"v3Red2", "v3Green2", "v3Blue2"},
                                             {"v3Red3", "v3Green3", "v3Blue3"},
                                             {"v3Red4", "v3Green4", "v3Blue4"}};
    const bool all = values.allFlares;
    for (int d = 0; d < 4; ++d) {
        const bool on = all && values.enabled[d];
        for (int ch = 0; ch < 3; ++ch) {
            if (!on) {
                v.push_back({kNames[d][ch], 0, 0, 0});
                continue;
            }
            // The power is a brightness for the first flare, where 100 becomes 1. For the others
            // it is a threshold: the spot ends where the distance raised to V.z reaches it, so
            // more power also makes it wider. For the second flare at power and size 100, 0.01 and
            // 2.4 give a radius of about 0.147.
            const float P = float(values.strength[d * 3 + ch]);
            const float Q = float(values.distance[d * 3 + ch]);
            const float Z = float(values.size[d * 3 + ch]);
            if (d < 3)
                v.push_back(
                    {kNames[d][ch], P * (d == 0 ? 0.01f : 0.0001f), Q * kA[d][ch], Z * kB[d]});
            else
                v.push_back({kNames[d][ch], P * 0.0001f, kU[ch] - 2 * kU[ch] * Q, Z * 0.016f});
        }
    }
    // Lower limit of the light's colour in the shader: an area of 100 gives 0, so nothing is
    // darkened, and an area of 0 gives -50, so the light can take brightness away from the source.
    const float V = float((values.area - 100) * 0.5);
    v.push_back({"v3Power", float(values.flares * 0.013), float(values.lightIntensity * 0.01), V});
    v.push_back({"v2Res", float(w), float(h), 0, 2});
    // The logarithm is taken only above 0, because at 0 the product of zero and infinity would not
    // be a number. Above 990 the level jumps to 100000 and the noise term swamps the light; a
    // level of 100 gives about 0.0085 after squaring.
    float L = float(values.noise);
    float l = 0;
    if (L > 990) {
        L = 100000;
        l = std::log(100000.0f);
    } else if (L > 0) {
        l = std::log(L);
    }
    const float Wn = (L * l * 0.0002f) * (L * l * 0.0002f);
    // The first part shifts the noise lookup, so a fixed 0 keeps the pattern still. The second is
    // subtracted everywhere and grows with the square of the reduced area: an area of 0 adds 2500
    // × 0.00125 = 3.125.
    v.push_back({"v3Noise", values.dynamicNoise ? clock : 0.0f, V * V * 0.00125f + Wn, Wn});
    const std::uint32_t colour = values.colour;
    // Red is in the low byte. The factor is 1 / 182, so a channel can exceed 1: the default colour
    // 11983871 holds 255, 219 and 182 and becomes about 1.40, 1.20 and 1.0.
    v.push_back({"v3Color", float(colour & 0xFF) * 0.0054945f,
                 float((colour >> 8) & 0xFF) * 0.0054945f,
                 float((colour >> 16) & 0xFF) * 0.0054945f});
    // The first part mixes the result with the source. The second is 0 when the source alpha is
    // used, which keeps the alpha as it is; with 1 the source colour is multiplied by its alpha
    // and the light's sum is added to the alpha.
    v.push_back(
        {"v3Transparency", float(KernelContext().opacity), values.parentAlpha ? 0.0f : 1.0f, 0});
    const std::int32_t rc = RunPass(pass, source, own, w, h);
    if (rc != 0) {
        own.Release();
        return;
    }
    own.SetOpaque(source.IsOpaque());
}

bool CGLFlareEffect::IsAnimatedAt(int time) const {
    if (IsVisible()) {
        // The light and noise switches read below are all in the tail table, so the flares need
        // not be evaluated.
        const FlareValues values = Evaluate<FlareValues>({kTail}, CurrentFrame());
        if (FirstKeyOf(Center().type) == 10) {
            // Result is not a const method, hence the cast. The bound position must be resolved
            // against the same picture origin as in DrawAdjustments, or the comparison would
            // report movement that did not happen.
            const PreparedPicture& result = const_cast<CGLFlareEffect*>(this)->Result();
            const CenterPosition c =
                GetCenterPosition({double(result.X >> 12), double(result.Y >> 12)}, false);
            if (c.type != 10 || !(CPointD{c.a, c.b} == m_LastBound))
                return true;
        }
        // Moving beams count only while the light is on, since they are drawn as part of it.
        // Moving noise also affects the flares and is checked without the light switch.
        if (values.light && values.dynamicBeams)
            return true;
        if (values.dynamicNoise)
            return true;
    }
    return CLightEffect::IsAnimatedAt(time);
}

void CGLFlareEffect::UpdateLightItems() {
    // Read again from the parameters, so the same method serves both the fill and an edit.
    const bool off = !Evaluate<FlareValues>({kTail}, CurrentFrame()).light;
    for (const qc::params::ParamDeclaration* row : kLightItems)
        SetRowReadOnly(row, off);
}

void CGLFlareEffect::UpdateFlareItems() {
    const FlareValues values = Evaluate<FlareValues>({kTail, kFlares}, CurrentFrame());
    for (std::size_t d = 0; d < 4; ++d) {
        const qc::params::ParamDeclaration* rows = &kFlares[d * kFlareRows];
        // The flare's own switch depends only on the common one. Its other twelve rows need both,
        // so a flare that is off can still be turned on.
        SetRowReadOnly(&rows[0], !values.allFlares);
        const bool off = !values.allFlares || !values.enabled[d];
        for (std::size_t i = 1; i < kFlareRows; ++i)
            SetRowReadOnly(&rows[i], off);
    }
}

void CGLFlareEffect::FillPropertyGrid(const GridRefreshContext& context) {
    // The base class runs first because the updates below change the state of rows that the fill
    // has to create.
    CLightEffect::FillPropertyGrid(context);
    UpdateLightItems();
    UpdateFlareItems();
    UpdateCoordinateItems(false);
}

bool CGLFlareEffect::OnPropertyChanged(CBaseParameter* item) {
    // The base class handles the edit before the row updates, and its answer is returned unchanged
    // whichever branch runs. A null item ends the work after that call.
    const bool result = CLightEffect::OnPropertyChanged(item);
    if (!item)
        return result;
    // Tests the first row of each flare's block, which is its switch. Edits to power, distance or
    // size do not match and leave the row states alone.
    const auto flareSwitch = [this, item] {
        for (std::size_t d = 0; d < 4; ++d)
            if (Is(item, kFlares[d * kFlareRows]))
                return true;
        return false;
    };
    // The button has no value of its own to edit, so a report for it means a press and flips the
    // check state: 1 becomes 0, and 0 becomes 1.
    if (Is(item, kShowCenter))
        item->SetChecked(item->GetChecked() ? 0 : 1);
    else if (Is(item, kDynamicBeams))
        SetRowReadOnly(&kBeamOffset, Evaluate<FlareValues>({kTail}, CurrentFrame()).dynamicBeams);
    else if (Is(item, kEnableLight))
        UpdateLightItems();
    else if (Is(item, kAllFlares) || flareSwitch())
        UpdateFlareItems();
    else if (Is(item, *Center().type))
        UpdateCoordinateItems(true);
    return result;
}
