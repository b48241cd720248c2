/*
 * Draws an aura that darkens or blurs the picture outside an ellipse, and over it a set of
 * drifting, fading flares, on the GL device. The parameter tables feed BokehValues; MakeFrameBlock
 * turns these into pixel measures, GenerateFlares works out the flares of the current moment, and
 * DrawAdjustments runs one shader pass whose callback, RenderFlares, draws the aura quad and then
 * a quad per flare. The callback reads m_Block, m_Flares, m_AuraMode and m_AuraStrength, so these
 * must be filled before the pass runs. Seed, parameters and time fix the flares without any
 * earlier frame, and the seed is copied and saved with the effect.
 */
#include "effects/light/BokehGlareEffect.h"

#include <epoxy/gl.h>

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

// Holds the seed under "RandValue", apart from the declared parameters. With another id, saved
// effects would come back with a different flare pattern.
const FMTID kExtraSection = {
    0x43DEA78B, 0xEF8D, 0x40CA, {0x81, 0x35, 0x7D, 0xF2, 0xE6, 0x22, 0xCE, 0x9B}};

// MakeFrameBlock adds 1 to these values to get the shader's iDrawAll, because 0 selects the flare
// branch there. "None" thus becomes pass 1, which still darkens outside the ellipse.
constexpr std::array kAuraItems{EnumItem("None", 0, "GLFlareRadial.ModeNone"),
                                EnumItem("Radial blur", 1, "GLFlareRadial.ModeRBlur"),
                                EnumItem("Blur", 2, "GLFlareRadial.ModeBlur"),
                                EnumItem("Motion", 3, "GLFlareRadial.ModeMotion")};
// Serves two rows: the orbit of the flares round the centre and the turning of a flare about
// itself.
constexpr std::array kRotationItems{EnumItem("None", 0, "GLFlareRadial.RotateNone"),
                                    EnumItem("CW", 1, "GLFlareRadial.RotateCW"),
                                    EnumItem("CCW", 2, "GLFlareRadial.RotateCCW"),
                                    EnumItem("Random", 3, "GLFlareRadial.RotateRandom")};
// The values go to the shader as iShape, so they must match its branches. The star rows count for
// value 3 alone.
constexpr std::array kShapeItems{EnumItem("Hexagon", 0, "GLFlareRadial.ShapeHex"),
                                 EnumItem("Circle", 1, "GLFlareRadial.ShapeCircle"),
                                 EnumItem("Heart", 2, "GLFlareRadial.ShapeHearth"),
                                 EnumItem("Star", 3, "GLFlareRadial.ShapeNStar")};
// Passed on as iFillType, which sets how brightness falls with the distance k from the fill
// centre: not at all, by k to the power 1.5, by k, or by 2k.
constexpr std::array kFillItems{EnumItem("Solid", 0, "GLFlareRadial.FillSolid"),
                                EnumItem("Smooth", 1, "GLFlareRadial.FillSmooth"),
                                EnumItem("Center", 2, "GLFlareRadial.FillCenter"),
                                EnumItem("Point", 3, "GLFlareRadial.FillPoint")};
// Selects the factor for the picture under a flare in RenderFlares: its own alpha for 0, one minus
// the flare's alpha for 1.
constexpr std::array kBlendItems{EnumItem("Destination", 0), EnumItem("Source", 1)};

// Values, limits and defaults are whole numbers in stored units, with the divider beside them:
// 7000 with divider 100 is 70 %. The factors in MakeFrameBlock count on the stored units, so a
// changed divider needs a look there too.
constexpr Param L(const char* key, const char* caption, std::int32_t value, std::int32_t lo,
                  std::int32_t hi, int divider, const char* unit, const char* text,
                  const char* parent = nullptr, int unitId = 0) {
    return Param{key, ParamKind::Long, caption, value,   lo, hi,    divider, unit, text,
                 0,   parent,          {},      nullptr, 0,  false, unitId};
}
constexpr Param E(const char* key, const char* caption, std::int32_t value,
                  std::span<const qc::params::ParamChoice> items, const char* text,
                  const char* parent = nullptr) {
    return Param{key, ParamKind::Enum, caption, value,   0, 0,   0, nullptr, text,
                 0,   parent,          items,   nullptr, 0, true};
}

// Filled by Evaluate through the Into bindings in kTail. The numbers are in stored units;
// MakeFrameBlock and DrawAdjustments bring them to scale.
struct BokehValues {
    int aura = 0, rotation = 0, shape = 0, fill = 0, selfRotation = 0, blend = 0;
    int startInvisible = 0, randomColour = 0;
    double radiusX = 0, radiusY = 0, auraStrength = 0, dark = 0, darkSmoothness = 0, amount = 0;
    double minSpread = 0, maxSpread = 0, rotateMin = 0, rotateMax = 0, minFlare = 0, maxFlare = 0;
    double minLifetime = 0, maxLifetime = 0, minPower = 0, maxPower = 0, colourDeviation = 0;
    double starPoints = 0, starOuter = 0, starInner = 0, fade = 0, sharpness = 0, selfMin = 0;
    double selfMax = 0;
    std::uint32_t colour = 0;
};

constexpr std::array kHead{
    Declaration(Category("GLFlareRSettings_Scene", "Bokeh glare effect settings",
                         "GLFlareRadial.Settings", 1, true)),
};

constexpr CenterKeys kCenter{"GLFlareR_Polar",    "FlareR_BindTo", "GLFlareR_Angle",
                             "GLFlareR_Distance", "GLFlareR_X",    "GLFlareR_Y",
                             "GLFlareRShowCenter"};
constexpr CenterRows kCenterRows{
    {"Center position angle", "Center position distance", "Center X", "Center Y"},
    {"GLFlareRadial.Angle", "GLFlareRadial.Distance", "GLFlareRadial.PosX", "GLFlareRadial.PosY"},
    {32500, 0, 5000, 5000},
    256};
constexpr auto kCentre = CenterDeclaration(kCenter, kCenterRows);
constexpr const qc::params::ParamDeclaration& kShowCenter = RowOf(kCentre, kCenter.show);

// Most "max" rows are upper ends, from which MakeFrameBlock subtracts the minimum.
// GLFlareR_MaxDelta is different: it is the width of the range itself, so the defaults 700 and
// 1400 spread flares from 7 % to just under 21 % of the reference length.
constexpr std::array kTail{
    Into<&BokehValues::aura>(
        E("GLFlareR_FX", "Apply aura effect", 2, kAuraItems, "GLFlareRadial.FXModes")),
    Into<&BokehValues::radiusX>(L("GLFlareR_RadiusX", "Radius X (% width)", 7000, 1, 1000000, 100,
                                  "%", "GLFlareRadial.RadiusX", "GLFlareR_FX")),
    Into<&BokehValues::radiusY>(L("GLFlareR_RadiusY", "Radius Y (% height)", 7000, 1, 1000000, 100,
                                  "%", "GLFlareRadial.RadiusY", "GLFlareR_FX")),
    Into<&BokehValues::auraStrength>(L("GLFlareR_FXStrength", "Aura strength", 10, 0, 100, 10,
                                       nullptr, "GLFlareRadial.FXStrength", "GLFlareR_FX")),
    Into<&BokehValues::dark>(L("GLFlareR_FXDark", "Darken aura", 0, 0, 100, 1, "%",
                               "GLFlareRadial.DarkenAura", "GLFlareR_FX")),
    Into<&BokehValues::darkSmoothness>(L("GLFlareR_FXDarkStrength", "Darken smoothness", 100, 0,
                                         100, 1, "%", "GLFlareRadial.DarkenStrength",
                                         "GLFlareR_FX")),
    Into<&BokehValues::amount>(
        L("GLFlareR_MinAmount", "Flares amount", 32, 0, 1000, 1, nullptr, "GLFlareRadial.Amount")),
    Into<&BokehValues::minSpread>(L("GLFlareR_MinDelta", "Minimum spread (% width)", 700, -10000,
                                    10000, 100, "%", "GLFlareRadial.MinDelta")),
    Into<&BokehValues::maxSpread>(L("GLFlareR_MaxDelta", "Spread delta (% width)", 1400, -10000,
                                    10000, 100, "%", "GLFlareRadial.MaxDelta")),
    Declaration(Button("GLFlareR_GenerateMap", "Generate another map", 28815)),
    Into<&BokehValues::rotation>(
        E("GLFlareR_Rotation", "Rotation type", 0, kRotationItems, "GLFlareRadial.RotationModes")),
    Into<&BokehValues::rotateMin>(L("GLFlareR_RotateMin", "Minimum rotation speed", 10, 0, 5000, 10,
                                    nullptr, "GLFlareRadial.RSpeedMin", "GLFlareR_Rotation")),
    Into<&BokehValues::rotateMax>(L("GLFlareR_RotateMax", "Maximum rotation speed", 20, 0, 5000, 10,
                                    nullptr, "GLFlareRadial.RSpeedMax", "GLFlareR_Rotation")),
    Declaration(
        Category("GLFlareRSettings_Flare", "Flare settings", "GLFlareRadial.FlareSettings", 0)),
    Into<&BokehValues::minFlare>(L("GLFlareR_MinFlare", "Minimum flare size (% width)", 1400, 0,
                                   20000, 100, "%", "GLFlareRadial.MinFlare")),
    Into<&BokehValues::maxFlare>(L("GLFlareR_MaxFlare", "Maximum flare size (% width)", 2100, 0,
                                   20000, 100, "%", "GLFlareRadial.MaxFlare")),
    Into<&BokehValues::minLifetime>(L("GLFlareR_MinTTL", "Min TTL", 50, 1, 10000, 10, nullptr,
                                      "GLFlareRadial.MinTTL", nullptr, 20073)),
    Into<&BokehValues::maxLifetime>(L("GLFlareR_MaxTTL", "Max TTL", 100, 1, 10000, 10, nullptr,
                                      "GLFlareRadial.MaxTTL", nullptr, 20073)),
    Into<&BokehValues::minPower>(L("GLFlareR_MinPower", "Flare min power", 0, 0, 100, 1, "%",
                                   "GLFlareRadial.MinFlarePower")),
    Into<&BokehValues::maxPower>(L("GLFlareR_MaxPower", "Flare max power", 75, 0, 100, 1, "%",
                                   "GLFlareRadial.MaxFlarePower")),
    Into<&BokehValues::startInvisible>(Param{"GLFlareR_ZeroStart", ParamKind::Bool,
                                             "Start invisible", 0, 0, 0, 0, nullptr,
                                             "GLFlareRadial.ZeroStart"}),
    Into<&BokehValues::randomColour>(Param{"GLFlareR_RandomColor",
                                           ParamKind::Bool,
                                           "Use random color",
                                           1,
                                           0,
                                           0,
                                           0,
                                           nullptr,
                                           "GLFlareRadial.RandomColor",
                                           0,
                                           nullptr,
                                           {},
                                           nullptr,
                                           0,
                                           true}),
    Into<&BokehValues::colour>(Param{"GLFlareR_Color", ParamKind::Colour, "Flares color", 11983871,
                                     0, 0, 0, nullptr, "GLFlareRadial.Color", 0,
                                     "GLFlareR_RandomColor"}),
    Into<&BokehValues::colourDeviation>(L("GLFlareR_ColorDev", "Color deviation", 50, 0, 100, 1,
                                          "%", "GLFlareRadial.ColorDev", "GLFlareR_RandomColor")),
    Into<&BokehValues::shape>(
        E("GLFlareR_Shape", "Shape type", 0, kShapeItems, "GLFlareRadial.Shape")),
    Into<&BokehValues::starPoints>(L("GLFlareR_StarN", "Star points amount", 5, 3, 16, 1, nullptr,
                                     "GLFlareRadial.StarN", "GLFlareR_Shape")),
    Into<&BokehValues::starOuter>(L("GLFlareR_StarOuter", "Star outer radius", 1000, 0, 1000, 10,
                                    "%", "GLFlareRadial.StarOuter", "GLFlareR_Shape")),
    Into<&BokehValues::starInner>(L("GLFlareR_StarInner", "Star inner radius", 340, 0, 1000, 10,
                                    "%", "GLFlareRadial.StarInner", "GLFlareR_Shape")),
    Into<&BokehValues::fill>(
        E("GLFlareR_Fill", "Fill type", 1, kFillItems, "GLFlareRadial.FillModes")),
    Into<&BokehValues::fade>(L("GLFlareR_Fade", "Fade strength", 15, 0, 100, 1, "%",
                               "GLFlareRadial.FadeStrength", "GLFlareR_Fill")),
    Into<&BokehValues::sharpness>(L("GLFlareR_Sharp", "Flare sharpness", 100, 0, 100, 1, "%",
                                    "GLFlareRadial.FadeSharp", "GLFlareR_Fill")),
    Into<&BokehValues::selfRotation>(E("GLFlareR_SelfRotation", "Flare rotation type", 0,
                                       kRotationItems, "GLFlareRadial.SelfRotationModes")),
    Into<&BokehValues::selfMin>(L("GLFlareR_SelfRotateMin", "Minimum rotation speed", 10, 0, 5000,
                                  10, nullptr, "GLFlareRadial.RSpeedMin", "GLFlareR_SelfRotation")),
    Into<&BokehValues::selfMax>(L("GLFlareR_SelfRotateMax", "Maximum rotation speed", 20, 0, 5000,
                                  10, nullptr, "GLFlareRadial.RSpeedMax", "GLFlareR_SelfRotation")),
    Into<&BokehValues::blend>(Param{"GLFlareR_Blend", ParamKind::Enum, "Blend", 0, 0, 0, 0, nullptr,
                                    nullptr, 26162, nullptr, kBlendItems, nullptr, 0, true}),
};
// The rows by key.
consteval const qc::params::ParamDeclaration& Row(std::string_view key) {
    // Runs during compilation, so a lookup costs nothing while drawing. It searches kTail alone;
    // the centre rows are reached through kShowCenter and Center().
    return RowOf(kTail, key);
}

constexpr float kPiF = 3.1415927410125732f;

// One step of a linear congruential generator; the unsigned product wraps at 2^32 on purpose. Its
// low bits repeat after short periods, so the callers take the top bits. Other constants would
// change the pattern of saved effects.
inline std::uint32_t Next(std::uint32_t s) {
    return 1664525u * s + 1013904223u;
}
// The top 8 bits as a fraction from 0 to 255/256; 1 is never reached.
inline float Byte8(std::uint32_t x) {
    return float(x >> 24) / 256.0f;
}
// A coarser fraction from the top 6 bits, in 64 steps from 0 to 63/64.
inline float Bits6(std::uint32_t x) {
    return float(x >> 26) / 64.0f;
}
// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
inline std::int32_t RoundI(float v) {
    return v < 0 ? -std::int32_t(-v + 0.5f) : std::int32_t(v + 0.5f);
}

// Both jobs share one program, so RenderFlares can go from the aura to the flares by changing
// uniforms alone. The fixed loop limits cover the parameter range: the strength reaches 10, so
// pass 2 takes up to 5 * 10 = 50 samples, and pass 3 repeats up to 7 times out of 64. In the flare
// branch, h > 0 means inside the shape.
const char* const kProgram = R"GLSL(#version 120
// Bokeh glare: the aura pass (iDrawAll >= 1) treats the picture outside an ellipse around the
// centre; the flare pass (iDrawAll 0) draws one flare shape into its quad.
uniform sampler2D Src;
uniform sampler2D Noise;
uniform vec2 v2Res;
uniform float fMinRes;
uniform float fResCoeff;
uniform float fTransparency;
uniform int iDrawAll;
uniform vec3 v3Color;
uniform vec3 v3Ellipse;
uniform int iFillType;
uniform int iRepeat;
uniform float fFXStrength;
uniform vec3 v3Coeffs;
uniform vec3 v3CoeffsBlur;
uniform vec2 v2Step;
uniform vec2 v2Pos;
uniform vec3 v3Fade;
uniform int iShape;
uniform vec3 v3ShapeData;
uniform vec3 v3Darken;

float Hex(vec2 v) { return max(dot(v, vec2(0.5, 0.8660254)), v.x) - 0.8; }

vec4 G(vec2 p, vec2 v, float t)
{
    float wc = v3Coeffs.y;
    float ws = v3Coeffs.z;
    if (t < 40.0) {
        float e = 1.0 - clamp(t * 0.025, 0.1, 1.0);
        wc = e + v3Coeffs.y;
        ws = v3Coeffs.z - e / 2.0;
    }
    return texture2D(Src, p) * wc + (texture2D(Src, p + v) + texture2D(Src, p - v)) * ws;
}

void main()
{
    vec2 p = gl_TexCoord[0].xy;
    if (iDrawAll == 0) {
        vec2 q = p * v2Res;
        vec2 c = p - 0.5;
        float h = 0.0;
        if (iShape == 0) {
            h = 1.0 - Hex(abs((2.0 * q - v2Res) / fMinRes)) * 100.0;
        } else if (iShape == 1) {
            h = 0.5 - length(c);
        } else if (iShape == 2) {
            vec2 P = (2.0 * q - v2Res) / fMinRes * 1.8;
            P.y -= 1.25;
            float rho = max(length(P), 1e-6);
            vec2 n = P / rho;
            h = -(rho - ((n.y * pow(abs(n.x), 0.85)) / (n.y + 1.6) - 1.5 * n.y + 1.5));
        } else {
            vec2 P = vec2(c.x, -c.y);
            float A = v3ShapeData.x;
            float a = atan(P.x, P.y) + 3.141592;
            float rho = length(P);
            a = mod(a, A) / A;
            if (a >= 0.5)
                a = 1.0 - a;
            vec3 p0 = vec3(v3ShapeData.z, 0.0, 0.0);
            vec3 p1 = v3ShapeData.y * vec3(cos(A / 2.0), sin(A / 2.0), 0.0);
            vec3 d1 = rho * vec3(cos(a), sin(a), 0.0) - p0;
            h = clamp(cross(p1 - p0, d1).z, 0.0, 0.002) * 500.0;
        }
        c.x -= v3Fade.y;
        c.y += v3Fade.x;
        c *= v3Fade.z;
        if (h > 0.0) {
            float k = 0.0;
            if (iFillType != 0) {
                k = length(c);
                if (iFillType == 1)
                    k = sqrt(k * k * k);
                else if (iFillType == 3)
                    k = 2.0 * k;
            }
            gl_FragColor = vec4(v3Color, 1.0) * (0.9 - k) * fTransparency;
        } else {
            gl_FragColor = vec4(0.0);
        }
        return;
    }
    vec4 s = texture2D(Src, p);
    vec2 u = (p - 0.5) * v2Res - v2Pos;
    u.x *= fResCoeff;
    float beta = atan(u.x, u.y);
    float cb = cos(beta), sb = sin(beta);
    float edge = v3Ellipse.x / sqrt(v3Ellipse.y * cb * cb + v3Ellipse.z * sb * sb);
    float t = length(u) - edge;
    if (t < 0.0) {
        gl_FragColor = s;
        return;
    }
    float g = 1.0 - v3Darken.x * clamp(t * v3Darken.y, 0.0, 1.0);
    if (iDrawAll == 1) {
        gl_FragColor = vec4(s.rgb * g, s.a);
    } else if (iDrawAll == 2) {
        int n = int(clamp(t * 0.25, 1.0, 5.0 * v3Coeffs.x));
        vec2 d = p - 0.5;
        vec2 stepV = abs(d.x) * v2Res.x > abs(d.y) * v2Res.y ? vec2(sign(d.x) / v2Res.x, 0.0)
                                                               : vec2(0.0, sign(d.y) / v2Res.y);
        vec4 sum = vec4(0.0);
        for (int i = 0; i < 50; ++i) {
            if (i >= n)
                break;
            sum += texture2D(Src, p - stepV * float(i));
        }
        sum /= float(max(n, 1));
        gl_FragColor = vec4(mix(s.rgb, sum.rgb * g, v3Darken.z), s.a);
    } else if (iDrawAll == 3) {
        vec4 sum = vec4(0.0);
        vec2 off = v3CoeffsBlur.yz;
        for (int i = 1; i <= 64; ++i) {
            if (i > iRepeat)
                break;
            sum += G(p, vec2(off.x, 0.0), t) * v3CoeffsBlur.x;
            sum += G(p, vec2(0.0, off.y), t) * v3CoeffsBlur.x;
            off += v2Step;
        }
        gl_FragColor = vec4(mix(s.rgb, sum.rgb * g, v3Darken.z), s.a);
    } else {
        vec4 m = G(p, v3CoeffsBlur.xy, t);
        gl_FragColor = vec4(mix(s.rgb, m.rgb * g, v3Darken.z), s.a);
    }
}
)GLSL";

} // namespace

const char* CGLFlareRadialEffect::ProgramText() {
    return kProgram;
}

const ObjectClass CGLFlareRadialEffect::kClass{.id = 1701,
                                               .setFlags = 0x10000000,
                                               .name = "CGLFlareRadialEffect",
                                               .kind = {.flags = 0x400A,
                                                        .command = 35401,
                                                        .name = "BokehGlare",
                                                        .icon = 5,
                                                        .color1 = 0x9F9EF0,
                                                        .order = 112},
                                               .placement = EffectPlacement::Whole};

CGLFlareRadialEffect::CGLFlareRadialEffect() : CEffectMember(true) {
    InitClass(kClass);
    SetCanvasHandles(true);
    // The clock gives a new effect its own pattern. Copy and Load put the stored seed in its
    // place.
    m_Seed = qc::pixel::TickCountMs();
    DeclareEffect(kHead);
    DeclareEffect(kCentre);
    DeclareEffect(kTail);
    SetCenter(CenterOf(kCentre));
    // The centre handle starts out shown; OnPropertyChanged turns it on and off.
    if (CBaseParameter* show = Declared(kShowCenter))
        show->SetChecked(1);
}

// The seed isn't a declared parameter, so it is carried over here; without this a copy would show
// other flares than its source. A source of another class leaves the seed alone.
void CGLFlareRadialEffect::Copy(const CDiagramEntity* source, int flags) {
    CLightEffect::Copy(source, flags);
    if (const auto* other = dynamic_cast<const CGLFlareRadialEffect*>(source))
        m_Seed = other->m_Seed;
}

bool CGLFlareRadialEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CLightEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kExtraSection);
    if (!section.IsPropertiesFailed()) {
        // Starts from the present seed, so a missing section or value keeps the one from the
        // constructor. The signed read and the unsigned write in Save agree bit for bit:
        // 4294967295 is read as -1 and cast back.
        std::int32_t value = std::int32_t(m_Seed);
        if (section.ReadInt("RandValue", &value))
            m_Seed = std::uint32_t(value);
        section.CloseProperties();
    }
    return true;
}

bool CGLFlareRadialEffect::Save(CStorageWriter& storage, CSaveContext* context) {
    // A section that can't be created doesn't stop the base's save below. The outcomes of both
    // writes pass through the section, which must stay open until the combined result has been
    // taken.
    CPropertiesWriter section = storage.CreateProperties(kExtraSection);
    if (!section.IsPropertiesFailed())
        section.UpdatePropertiesResult(section.WriteUInt("RandValue", m_Seed));
    const bool result = section.UpdatePropertiesResult(CLightEffect::Save(storage, context));
    section.CloseProperties();
    return result;
}

// When the value was taken as a bound point, the blend also changes to "Source". The value is
// emptied in either case.
void CGLFlareRadialEffect::SetProperty(const std::string& name, PropertyValue& value) {
    if (SetToBoundPoint(name, value))
        SetFirstKey(Declared(Row("GLFlareR_Blend")), 1);
    value = std::monostate{};
}

// Rebuilds the list for time t in milliseconds. The random chain starts from m_Seed on each call,
// so frames can be drawn in any order and a repeated frame gives the same flares. Only flares that
// can touch the output are stored.
void CGLFlareRadialEffect::GenerateFlares(std::int32_t t, const FlareParams& P, int count) {
    m_Flares.clear();
    std::uint32_t s = Next(m_Seed);
    float speedMin = 0, speedRange = 0;
    // Without orbiting both speeds stay 0, so the sign d below has no effect. A stored speed of 10
    // arrives as 0.1 and gives 0.0063 per 10 ms of age, about 0.063 radian or a hundredth of a
    // turn per second.
    if (P.rotation != 0) {
        speedMin = P.minOrbit * kPiF * 0.02f;
        speedRange = P.orbitRange * kPiF * 0.02f;
    }
    // These variables place the starting angles o by halving the gaps: 0, pi, pi/2, 3pi/2, pi/4,
    // 5pi/4, 3pi/4, 7pi/4 for the first eight flares. Even a small count is thus spread round the
    // whole circle. Here r is the divisor of the current round, g the odd numerator and l the
    // limit that ends the round.
    float o = 0;
    int g = 1;
    bool alternate = false;
    int l = 2;
    double r = 1.0;
    const float w = P.width, h = P.height;
    for (int k = 0; k < count; ++k) {
        // This chain doesn't depend on the time, so a flare keeps its lifetime T from one rebirth
        // to the next.
        s = Next(Next(s));
        const std::uint32_t u = s;
        // At least 1, since T divides below.
        const std::int32_t T =
            std::max<std::int32_t>(1, P.minLifetime + RoundI(Byte8(u) * float(P.lifetimeRange)));
        // n counts the lives already finished and N is the age in the present one: t = 12000 with
        // T = 5000 gives n = 2 and N = 2000.
        const std::int32_t n = t / T, N = t % T;
        // Mixing in n gives the flare a new size, place and colour at each rebirth, while within
        // one life the values hold still. The unsigned arithmetic may wrap.
        const std::uint32_t B = std::uint32_t(n) * 1777u + u + (u >> 4);
        std::uint32_t c[10];
        // Ten linked draws with fixed uses. Taking them by index keeps one property from shifting
        // another when an option leaves a draw unused.
        c[0] = B;
        for (int i = 1; i <= 9; ++i)
            c[i] = Next(c[i - 1]);
        // S is the side of the flare in pixels, fw and fh the same side as a share of the output.
        // Kx and Ky are therefore both S / 2 for a non-empty output.
        const float S = Byte8(c[1]) * P.sizeRange + P.minSize;
        const float fw = w > 0 ? S / w : 0, fh = h > 0 ? S / h : 0;
        const float Kx = fw * (w / 2), Ky = fh * (h / 2);
        const float m = std::min(Kx, Ky);
        // Adds 1/256 to 64/256 radian to the even angle, so the flares don't stand in a perfect
        // ring.
        const float I = o + float(64 - int(c[2] >> 26)) / 256.0f;
        // Across and down use separate draws, so the flares scatter round the ellipse instead of
        // lying on it.
        const float Lx = Bits6(c[3]) * P.spreadRange + P.minSpread;
        const float Ly = Bits6(c[4]) * P.spreadRange + P.minSpread;
        const float v = Byte8(c[5]) * speedRange + speedMin;
        // Gives 1 for value 1 and -1 for value 2. The result for 3 is replaced just below.
        float d = float(3 - 2 * int(P.rotation));
        if (P.rotation == 3) {
            // Taken from the main chain, not from c, so the direction survives a rebirth. The
            // extra step also moves the flares that follow, so this type shows a different pattern
            // from the others.
            s = Next(s);
            d = (s >> 31) == 0 ? 1.0f : -1.0f;
        }
        const float phi = v * (float(N) * 0.01f * d) + I;
        // Runs from 0 at birth to nearly pi at the end of the life, so its sine rises from 0 and
        // falls back.
        const float U = float(N) * kPiF / float(T);
        // x and y are the top left corner of the flare, hence the subtraction of half its size.
        // The orbit is widened by a quarter of the side, so larger flares sit a little further
        // out.
        const float x = (Kx * 0.5f + P.radiusX + Lx) * std::cos(phi) + P.centerX - Kx;
        const float y = (Ky * 0.5f + P.radiusY + Ly) * std::sin(phi) + P.centerY - Ky;
        // m is half the side, so -2 * m is where a flare has just left the left or top edge.
        // Skipping it here is harmless to the rest, as the main chain has already been advanced.
        if (x >= -2 * m && x < w + m && y >= -2 * m && y < h + m) {
            FlareRecord f;
            f.seed = B;
            f.lifetime = T;
            float alpha = U;
            // Starts the flare partway up its brightness curve. With T = 1000 and a draw of 0.5, V
            // is 250 and alpha begins at 250 / 1250 * pi, a sine of about 0.59 instead of 0; it
            // still ends close to pi.
            if (!P.startInvisible) {
                const float V = Byte8(c[7]) * (float(T) * 0.5f);
                const std::int32_t Wl = RoundI(V);
                f.lifetime = T + Wl;
                alpha = (float(N) + V) / float(T + Wl) * kPiF;
            }
            f.x = x;
            f.y = y;
            f.power = (std::sin(alpha) * P.powerRange + P.minPower) * P.level;
            f.width = fw;
            f.height = fh;
            if (P.randomColour) {
                // Different multiples of one draw set the channels apart, and U makes the colour
                // wander during the life. The absolute value keeps them within 0 to 1.
                const float R8 = Byte8(c[8]);
                f.red = std::fabs(std::sin(R8 + U));
                f.green = std::fabs(std::sin(R8 * 2.75f + U));
                f.blue = std::fabs(std::sin(R8 * 4.28f + U));
            } else {
                // The shift follows the sine of the age, so a flare begins in the chosen colour
                // and strays furthest in mid-life. Red and blue are lowered and green is raised:
                // with deviation 0.5, a draw of 0.5 and sine 1, red 200 goes to 150 and green 200
                // to 250.
                const float q = std::sin(U), R9 = Byte8(c[9]), R8 = Byte8(c[8]);
                const float dev = P.colourDeviation;
                f.red = (float(P.red) - dev * float(P.red) * q * R9) / 255.0f;
                f.green = (float(P.green) * dev * q * R9 + float(P.green)) / 255.0f;
                f.blue = (float(P.blue) - float(P.blue) * dev * q * R8) / 255.0f;
            }
            // Dividing by the larger of sine and cosine puts the fill centre on a square instead
            // of a circle, in keeping with the square quad. A strength of 0.15 gives 0.105 on the
            // longer axis at 0 and at 45 degrees alike, before the ratio is applied.
            const float fade =
                P.fade /
                std::max(std::max(std::fabs(std::sin(phi)), std::fabs(std::cos(phi))), 1e-6f) *
                0.7f;
            // The shader subtracts fadeY from its x and adds fadeX to its y, so the sine belongs
            // to the vertical axis although it is stored as fadeX.
            f.fadeX = fade * std::sin(phi) * P.ratio;
            f.fadeY = fade * std::cos(phi);
            // 0 leaves the flare upright. The random sign comes from c, so unlike the orbit
            // direction it may change at a rebirth.
            float e = 0;
            if (P.selfRotation == 1)
                e = -2;
            else if (P.selfRotation == 2)
                e = 2;
            else if (P.selfRotation == 3)
                e = (c[6] >> 31) == 0 ? 2.0f : -2.0f;
            const float Q = P.randomColour ? U : std::sin(U);
            f.rotation = (fade * P.selfRange + P.minSelf) * Q * e;
            m_Flares.push_back(f);
        }
        // Alternates between an angle and the one opposite it. The numerator moves on once the
        // angle has passed pi, that is, after the opposite one has been used.
        const double Pn = double(g) / r * kPi + (alternate ? kPi : 0.0);
        o = float(Pn);
        if (Pn > kPi)
            g += 2;
        alternate = !alternate;
        // The round is used up: the divisor and the limit double, and the next flare starts at pi
        // / r, midway between angles already taken.
        if (g >= l) {
            r *= 2;
            g = 1;
            l *= 2;
            alternate = true;
            o = float(kPi / r);
        }
    }
}

// Turns the stored values into what the generator and the callback use: pixels, milliseconds and
// fractions. w and h are the output size in whole pixels and must be positive, as the ratio
// divides by h.
FlareParams CGLFlareRadialEffect::MakeFrameBlock(int w, int h) {
    FlareParams P;
    const BokehValues values = Evaluate<BokehValues>({kTail}, CurrentFrame());
    const PreparedPicture& result = Result();
    const CenterPosition c =
        GetCenterPosition({double(result.X >> 12), double(result.Y >> 12)}, false);
    const double z = GetZoom();
    double refW = 0, refH = 0;
    if (const CBaseObject* parent = GetParentObject()) {
        const CRectD r = parent->GetRectF();
        refW = r.right - r.left;
        refH = r.bottom - r.top;
        // Remembered so that IsAnimatedAt can tell when the parent has been moved or resized since
        // this calculation.
        m_LastParentRect = r;
    } else if (const IProject* project = GetProject()) {
        refW = project->GetWidth();
        refH = project->GetHeight();
        m_LastParentRect = CRectD{0, 0, refW, refH};
    }
    const CRectD er = GetRectF();
    double D = 0, E = 0;
    // D and E are the offset from the middle of the output. Type 1 gives it directly and just
    // needs the zoom, type 10 gives a point in the output, and otherwise the point is in percent
    // of the effect's rectangle, where 50 means no offset.
    if (c.type == 1) {
        D = z * c.a;
        E = z * c.b;
    } else if (c.type == 10) {
        D = c.a - w * 0.5;
        E = c.b - h * 0.5;
    } else {
        D = (er.right - er.left) * (c.a * 0.01 - 0.5) * z;
        E = (er.bottom - er.top) * (c.b * 0.01 - 0.5) * z;
    }
    // A position that isn't a finite number falls back to the middle, since it would otherwise
    // spread to each flare.
    if (!std::isfinite(D) || !std::isfinite(E))
        D = E = 0;
    P.centerX = float(w * 0.5 + D);
    P.centerY = float(h * 0.5 + E);
    // Squared in 64 bits, so large sizes don't overflow.
    const std::int64_t iw = std::int64_t(refW), ih = std::int64_t(refH);
    const double diag = std::sqrt(double(iw * iw + ih * ih));
    // The common reference length for radii, spread and flare sizes, so equal percentages give
    // equal pixels in both directions. It is half the side for a square parent; for 1920 x 1080 at
    // zoom 1 it is about 779, and a radius of 7000 becomes 0.7 * 779 = 545 pixels.
    const float H = float(diag * z * 0.5 * 0.70710677);
    auto part = [H](double v) { return float(v * 0.01 * H * 0.01); };
    P.radiusX = part(values.radiusX);
    P.radiusY = part(values.radiusY);
    P.minSpread = part(values.minSpread);
    P.spreadRange = part(values.maxSpread);
    P.width = float(w);
    P.height = float(h);
    P.ratio = float(w) / float(h);
    P.minSize = part(values.minFlare);
    // A maximum below the minimum gives a range of 0, so the minimum wins. The lifetime, power and
    // speed ranges below follow the same rule.
    P.sizeRange = std::max(part(values.maxFlare) - P.minSize, 0.0f);
    // Stored tenths of a second become milliseconds: 50 gives 5000.
    P.minLifetime = RoundHalfAway(values.minLifetime * 100);
    P.lifetimeRange = std::max(RoundHalfAway(values.maxLifetime * 100) - P.minLifetime, 0);
    P.minPower = float(values.minPower * 0.01);
    P.powerRange = std::max(float(values.maxPower * 0.01) - P.minPower, 0.0f);
    P.startInvisible = values.startInvisible;
    // Clamped before the shift, so the result stays within the shader's passes 1 to 4.
    P.auraMode = std::uint8_t(std::clamp(values.aura, 0, 3) + 1);
    P.auraStrength = float(values.auraStrength * 0.1);
    P.randomColour = values.randomColour;
    const std::uint32_t colour = values.colour;
    // Red sits in the lowest byte: the default 11983871 splits into 255, 219 and 182.
    P.red = std::uint8_t(colour & 0xFF);
    P.green = std::uint8_t((colour >> 8) & 0xFF);
    P.blue = std::uint8_t((colour >> 16) & 0xFF);
    P.colourDeviation = float(values.colourDeviation * 0.01);
    P.fade = float(values.fade * 0.01);
    // Multiplies the distance from the fill centre in the shader: 100 % gives 1 and 0 % gives 3.5,
    // which makes the fill fade over a shorter way.
    P.sharpness = float((1 - values.sharpness * 0.01) * 2.5 + 1);
    P.rotation = std::uint8_t(std::clamp(values.rotation, 0, 3));
    P.minOrbit = float(values.rotateMin * 0.01);
    P.orbitRange = std::max(float(values.rotateMax * 0.01) - P.minOrbit, 0.0f);
    P.selfRotation = std::uint8_t(std::clamp(values.selfRotation, 0, 3));
    P.minSelf = float(values.selfMin * 0.01);
    P.selfRange = std::max(float(values.selfMax * 0.01) - P.minSelf, 0.0f);
    P.destinationAlpha = values.blend == 0 ? 1 : 0;
    P.level = float(KernelContext().opacity);
    return P;
}

void CGLFlareRadialEffect::DrawAdjustments(CBufferedImage& source) {
    CBufferedImage& own = GetBufferedImage();
    // There is no CPU drawing for this effect. Releasing the image keeps an earlier frame from
    // being shown in its place.
    if (!DeviceAvailable()) {
        own.Release();
        return;
    }
    const PreparedPicture& result = Result();
    const int w = result.Width >> 12, h = result.Height >> 12;
    if (w <= 0 || h <= 0) {
        own.Release();
        return;
    }
    // Kept in a member because the callback gets no parameters of its own.
    m_Block = MakeFrameBlock(w, h);
    const BokehValues values = Evaluate<BokehValues>({kTail}, CurrentFrame());
    const FlareParams& P = m_Block;
    const float k = float(w) / float(h);
    const float RX = P.radiusX, RY = P.radiusY;
    int shape = std::clamp(values.shape, 0, 3);
    float shapeData[3] = {0, 0, 0};
    // For a star: the angle of one point, then the inner and outer radius as a share of the quad.
    // Five points give 1.2566 radian, and an outer radius of 1000 gives 0.51, just past the quad's
    // edge at 0.5.
    if (shape == 3) {
        const double n = std::clamp(values.starPoints, 3.0, 16.0);
        shapeData[0] = float(6.2831855 / n);
        shapeData[1] = float(values.starInner * 0.001 * 0.51);
        shapeData[2] = float(values.starOuter * 0.001 * 0.51);
    }
    const double smooth = values.darkSmoothness;
    m_AuraStrength = P.auraStrength;
    m_AuraMode = P.auraMode;
    std::string text = kProgram;
    qc::effects::ShaderPass pass = MakePass(1072, nullptr, &text);
    pass.useTransform = true;
    // The values here and in the vectors below are starting values. RenderFlares sets iDrawAll
    // and, depending on the aura, the coefficients anew while it draws.
    pass.ints = {{"iDrawAll", 1},
                 {"iFillType", std::clamp(values.fill, 0, 3)},
                 {"iRepeat", 1},
                 {"iShape", shape}};
    pass.floats = {{"fMinRes", float(std::min(w, h))}, {"fTransparency", 1.0f}, {"fResCoeff", k}};
    const CenterPosition c{};
    (void)c;
    // v3Ellipse holds the terms of the ellipse's polar equation with x stretched by k. The shader
    // stretches its x by fResCoeff, the same k, so in true pixels the half axes are RX and RY;
    // change both or neither. v2Pos has its y negated because the shader's y runs upward. The
    // inverse of the smoothness makes darkening reach full strength that many pixels outside the
    // edge, and its lower bound avoids a division by zero.
    pass.vectors = {
        {"v3Ellipse", k * RX * RY, k * k * RX * RX, RY * RY},
        {"v2Pos", P.centerX - float(w) * 0.5f, -(P.centerY - float(h) * 0.5f), 0, 2},
        {"v2Res", float(w), float(h), 0, 2},
        {"v3Color", 0, 0, 0},
        {"v3Coeffs", 0, 0, 0},
        {"v3CoeffsBlur", 0, 0, 0},
        {"v2Step", 0, 0, 0, 2},
        {"v3Fade", 0, 0, 0},
        {"v3ShapeData", shapeData[0], shapeData[1], shapeData[2]},
        {"v3Darken", float(values.dark * 0.01), smooth < 2 ? 1.0f : float(1 / smooth), P.level},
    };
    double rate = 25;
    if (const IProject* project = GetProject())
        rate = project->GetFrameRate();
    // Written so that a NaN rate is caught as well; it would fail a plain test for rate <= 0.
    if (!(rate > 0) || !std::isfinite(rate))
        rate = 25;
    // Frames become milliseconds, the unit of the lifetimes: frame 50 at 25 per second is 2000.
    const std::int32_t t = RoundHalfAway(CurrentFrame() * 1000.0 / rate);
    // Has to come before RunPass, whose callback draws the list.
    GenerateFlares(t, P, int(values.amount));
    pass.callback = [this](qc::opengl::QueueItem* job, qc::opengl::openglFrameBuffer* fb) {
        return RenderFlares(job, fb);
    };
    // On any failure the image is released, so a half-drawn one isn't passed on.
    if (RunPass(pass, source, own, w, h) != 0) {
        own.Release();
        return;
    }
    own.SetOpaque(source.IsOpaque());
}

std::int32_t CGLFlareRadialEffect::RenderFlares(qc::opengl::QueueItem* job,
                                                qc::opengl::openglFrameBuffer*) {
    qc::opengl::COpenGL* device = qc::opengl::GetRunningDevice();
    // A non-zero return reports that nothing was drawn.
    if (!job || !device || !job->shaderEntry)
        return 20;
    qc::opengl::ShaderEntry* entry = job->shaderEntry;
    const GLuint program = entry->program;
    auto loc = [program](const char* name) { return glGetUniformLocation(program, name); };
    const float w = m_Block.width, h = m_Block.height;
    glClearColor(0, 0, 0, 0);
    // The aura quad is drawn with blending on, so the target must be empty or its old content
    // would show through.
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    // With the destination's alpha as factor, a flare is added to an opaque picture at full
    // strength and brightens it. The other factor lays the flare over the picture and covers it by
    // the flare's alpha.
    glBlendFunc(GL_SRC_ALPHA, m_Block.destinationAlpha ? GL_DST_ALPHA : GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program);
    // The aura covers the whole output, so its quad isn't moved or scaled.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glUniformMatrix4fv(loc("matTransform"), 1, GL_FALSE, identity);
    const float c = m_AuraStrength;
    const int m = m_AuraMode;
    // Pass 1 uses no coefficients, and pass 2 needs the strength alone, for its number of samples.
    if (m <= 2) {
        glUniform3f(loc("v3Coeffs"), c, 0, 0);
    } else {
        // The middle weight and the two outer ones add up to 1, which keeps the brightness.
        // Strength 1 gives 0.6 and twice 0.2; from 3.75 up the middle stays at 0.05.
        const float delta = std::max(0.05f, 0.8f - c / 5);
        glUniform3f(loc("v3Coeffs"), c, delta, (1 - delta) * 0.5f);
        if (m == 3) {
            // Each repeat adds a horizontal and a vertical sample group, so the weight 0.5 / (b +
            // 1) makes the total 1 again. Strength 10 gives b = 6 and 7 repeats, each reaching a
            // third of the first offset further.
            const int b = std::uint8_t(int(c * 0.5f) + 1);
            glUniform1i(loc("iRepeat"), b + 1);
            glUniform3f(loc("v3CoeffsBlur"), 0.5f / float(b + 1), 1.3333334f / w, 1.3333334f / h);
            glUniform2f(loc("v2Step"), 1.3333334f / w / 3, 1.3333334f / h / 3);
        } else {
            // Samples left and right alone, which smears the picture sideways: strength 1 reaches
            // 2 * (1 + 1) = 4 pixels.
            glUniform3f(loc("v3CoeffsBlur"), 2 / w * (c + 1), 0, 0);
        }
    }
    // At strength 0 there is nothing to blur, so pass 1 is drawn, which still darkens.
    m_LastAuraPass = c != 0 ? m : 1;
    glUniform1i(loc("iDrawAll"), m_LastAuraPass);
    glUniform1f(loc("fMinRes"), std::min(w, h));
    device->DrawQuad(entry);
    m_LastQuads = 1;
    // From here on the same program draws flares. This must follow the aura quad, which the flares
    // are blended onto.
    glUniform1i(loc("iDrawAll"), 0);
    for (const FlareRecord& f : m_Flares) {
        const float sw = f.width, sh = f.height, th = f.rotation;
        // Turns the top left corner in pixels into the quad's centre in clip space from -1 to 1,
        // with y flipped because it runs upward there. In an output 1000 wide, a corner at 450 and
        // a width of 0.1 give 0.9 + 0.1 - 1 = 0, the middle.
        const float tx = f.x / (w / 2) + sw - 1, ty = 1 - f.y / (h / 2) - sh;
        // Stored by columns, as OpenGL expects without transposing. The quad is turned first and
        // scaled to its share of the output afterwards, so a rotated flare isn't skewed when the
        // output isn't square.
        const float matrix[16] = {std::cos(th) * sw,
                                  std::sin(th) * sh,
                                  0,
                                  0,
                                  -std::sin(th) * sw,
                                  std::cos(th) * sh,
                                  0,
                                  0,
                                  0,
                                  0,
                                  1,
                                  0,
                                  tx,
                                  ty,
                                  -0.1f,
                                  1};
        glUniformMatrix4fv(loc("matTransform"), 1, GL_FALSE, matrix);
        // The shape is measured against the flare's own pixel size here, not the output size that
        // the aura used.
        glUniform2f(loc("v2Res"), w * sw, h * sh);
        glUniform1f(loc("fMinRes"), std::min(w * sw, h * sh));
        glUniform1f(loc("fTransparency"), f.power);
        glUniform3f(loc("v3Color"), f.red, f.green, f.blue);
        glUniform3f(loc("v3Fade"), f.fadeX, f.fadeY, m_Block.sharpness);
        device->DrawQuad(entry);
        ++m_LastQuads;
    }
    // Switched off again so that later drawing on the device isn't blended by accident.
    glDisable(GL_BLEND);
    return 0;
}

// While visible, the flares move with time, so the answer is true whatever the parameters are.
bool CGLFlareRadialEffect::IsAnimatedAt(int time) const {
    if (!IsVisible())
        return CLightEffect::IsAnimatedAt(time);
    if (const CBaseObject* parent = GetParentObject()) {
        const CRectD r = parent->GetRectF();
        // The sizes depend on the parent's rectangle, which isn't a parameter of this effect, so a
        // change is noticed here and the cached picture dropped. Negated equality also counts NaN
        // as a change, and an empty record, before the first drawing, does too.
        if (!m_LastParentRect || !(r.left == m_LastParentRect->left) ||
            !(r.top == m_LastParentRect->top) || !(r.right == m_LastParentRect->right) ||
            !(r.bottom == m_LastParentRect->bottom))
            const_cast<CGLFlareRadialEffect*>(this)->InvalidateCache();
    }
    return true;
}

// Locks the rows that have no effect at the current frame. The darkening rows stay open even with
// the aura off, since pass 1 uses them.
void CGLFlareRadialEffect::UpdateItems() {
    const BokehValues values = Evaluate<BokehValues>({kTail}, CurrentFrame());
    SetRowReadOnly(&Row("GLFlareR_FXStrength"), values.aura == 0);
    const bool random = values.randomColour != 0;
    SetRowReadOnly(&Row("GLFlareR_Color"), random);
    SetRowReadOnly(&Row("GLFlareR_ColorDev"), random);
    SetRowReadOnly(&Row("GLFlareR_Fade"), values.fill == 0);
    SetRowReadOnly(&Row("GLFlareR_Sharp"), values.fill == 0);
    SetRowReadOnly(&Row("GLFlareR_RotateMin"), values.rotation == 0);
    SetRowReadOnly(&Row("GLFlareR_RotateMax"), values.rotation == 0);
    SetRowReadOnly(&Row("GLFlareR_SelfRotateMin"), values.selfRotation == 0);
    SetRowReadOnly(&Row("GLFlareR_SelfRotateMax"), values.selfRotation == 0);
    for (const auto* row :
         {&Row("GLFlareR_StarN"), &Row("GLFlareR_StarOuter"), &Row("GLFlareR_StarInner")})
        SetRowReadOnly(row, values.shape != 3);
}

void CGLFlareRadialEffect::FillPropertyGrid(const GridRefreshContext& context) {
    // The base fills the grid first; the row states are applied on top of that.
    CLightEffect::FillPropertyGrid(context);
    UpdateItems();
    UpdateCoordinateItems(false);
}

bool CGLFlareRadialEffect::OnPropertyChanged(CBaseParameter* item) {
    bool result = CLightEffect::OnPropertyChanged(item);
    if (Is(item, kShowCenter))
        item->SetChecked(item->GetChecked() ? 0 : 1);
    else if (Is(item, Row("GLFlareR_GenerateMap"))) {
        // The seed isn't a parameter, so nothing else would discard the cached picture made with
        // the old one.
        m_Seed = qc::pixel::TickCountMs();
        InvalidateCache();
    } else if (Is(item, *Center().type))
        UpdateCoordinateItems(true);
    else if (Is(item, Row("GLFlareR_RandomColor")))
        result = true;
    // Runs after any change, since one choice can lock or free other rows, as the shape does for
    // the star rows.
    UpdateItems();
    return result;
}
