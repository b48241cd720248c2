/*
 * Warps the parent's picture with one of twelve distortions and offers the handles and property
 * rows to edit them. For a frame, the declared rows are evaluated into one settings value, the
 * centre or the circle's geometry is derived from it, and the shader path or the CPU path draws
 * with the same numbers. Drawing also remembers the bound point, the circle and the parent's
 * rectangle it used, and the animation check compares against these to decide on a redraw. In the
 * editor one set of handle points serves hit testing, dragging and marker drawing, so their hit
 * codes must stay in step. The random warps depend on a saved seed, which keeps their pattern the
 * same from frame to frame unless the dynamic switch is on.
 */
#include "effects/geometry/DistortEffect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <numbers>

#include "base/objectkinds/ObjectKinds.h"
#include "base/processingmode/ProcessingMode.h"
#include "effects/base/AdjustmentDraw.h"
#include "effects/base/CanvasMarkers.h"
#include "effects/base/EffectRows.h"
#include "effects/geometry/GeometryDraw.h"
#include "model/objectbase/KeyPointOps.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "model/params/EffectHelpers.h"
#include "model/params/GridItem.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/core/ImageView.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/TickClock.h"
#include "pixel/kernels/geometry/DistortWarps.h"
#include "platform/ipp/IppImage.h"
#include "platform/win/Log.h"

namespace {

// Identifies the property section that holds the random seed. Load and Save have to use the same
// id, or a stored pattern is not found again.
const FMTID kSection = {
    0x89C12802, 0xA81A, 0x43A0, {0x91, 0x53, 0xF6, 0x64, 0x85, 0x5D, 0x73, 0x59}};

// The single-precision pi of the circle's angles, used in double arithmetic.
constexpr double kPiF = double(3.14159265358979f);
constexpr double kTwoPiF = 2 * kPiF;
constexpr double kDegree = std::numbers::pi / 180;

// Folds an angle in radians into one turn starting at 0. The floor also handles negative angles:
// minus a quarter turn gives floor(-0.25) = -1, so one full turn is added and three quarters of a
// turn come out.
double Wrap(double a) {
    return a - std::floor(a / kTwoPiF) * kTwoPiF;
}

constexpr const char* kDegrees = "\xC2\xB0";

// A parameter has a grid item only while the grid shows it, so this does nothing for a missing
// parameter or an unfilled grid.
void Hide(CBaseParameter* p, bool hidden) {
    if (p && p->GetGridItem())
        p->GetGridItem()->SetHidden(hidden);
}

// Reads the first key, which is enough for the rows without key frames, such as the type and the
// bindings. The fallback covers a missing parameter, and callers pass -1 where 0 would be a valid
// choice.
int FirstKey(const CBaseParameter* p, int fallback = 0) {
    if (!p)
        return fallback;
    std::int32_t v = fallback;
    p->GetKeyValue(0, &v);
    return v;
}

// The farthest corner from (gx, gy) in a W x H picture, each extent truncated first.
double FarthestCorner(double gx, double gy, int W, int H) {
    // For (30.5, 10) in a 100 x 50 picture the extents are 69.5, cut to 69, and 40, which gives a
    // distance of about 79.8.
    const double fx = std::trunc(std::max(gx, W - gx)), fy = std::trunc(std::max(gy, H - gy));
    return std::sqrt(fx * fx + fy * fy);
}

// The GL programs by warp.
struct Program {
    int type;
    std::int16_t id;
    const char* name;
};
// This table is also the list of valid types: WarpOf turns a type without a row here into 1. Type
// 13 is missing on purpose of the lookup, since it exists only as a kernel kind for the square
// twirl in DrawCpu.
constexpr std::array kPrograms{
    Program{1, 1059, "GL_SHADER_REMAP_ROTATE"},  Program{11, 1060, "GL_SHADER_REMAP_SWIRL_INTEL"},
    Program{3, 1061, "GL_SHADER_REMAP_SWIRL"},   Program{12, 1062, "GL_SHADER_REMAP_TWIRL"},
    Program{10, 1063, "GL_SHADER_REMAP_POLAR"},  Program{5, 1064, "GL_SHADER_REMAP_WAVE"},
    Program{7, 1065, "GL_SHADER_REMAP_ZWAVE"},   Program{4, 1066, "GL_SHADER_REMAP_EXPLODE"},
    Program{2, 1067, "GL_SHADER_REMAP_FISHEYE"}, Program{6, 1068, "GL_SHADER_REMAP_LENSE"},
    Program{8, 1069, "GL_SHADER_REMAP_ZDROP"},   Program{14, 1070, "GL_SHADER_REMAP_CIRCLE"}};

using namespace qc::params;
using Settings = CDistortEffect::Settings;

// The stored value is what the code switches on. It is one more than the number in the language
// key, except for the last entry, where both are 14, so neither can be derived from the other
// blindly.
constexpr ParamChoice kTypes[] = {
    ChoiceKey("DistortEffect.Type0", 1),  ChoiceKey("DistortEffect.Type10", 11),
    ChoiceKey("DistortEffect.Type2", 3),  ChoiceKey("DistortEffect.Type11", 12),
    ChoiceKey("DistortEffect.Type9", 10), ChoiceKey("DistortEffect.Type4", 5),
    ChoiceKey("DistortEffect.Type6", 7),  ChoiceKey("DistortEffect.Type3", 4),
    ChoiceKey("DistortEffect.Type1", 2),  ChoiceKey("DistortEffect.Type5", 6),
    ChoiceKey("DistortEffect.Type7", 8),  ChoiceKey("DistortEffect.Type14", 14)};
constexpr ParamChoice kAngles[] = {ChoiceKey("Angles.AngleRandom", 0),
                                   ChoiceKey("Angles.Angle90", 1), ChoiceKey("Angles.Angle180", 2),
                                   ChoiceKey("Angles.Angle270", 3)};
// Evaluate accepts exactly these three stored values; a new mode has to be added there as well, or
// it falls back to 2.
constexpr ParamChoice kModes[] = {ChoiceId(26072, 1), ChoiceId(26073, 2), ChoiceId(26074, 4)};

// A key-framed whole value with its texts by language key or (textKey null) by string id, its
// divider (1: none) and unit.
constexpr ParamDeclaration Number(const char* key, const char* textKey, int id, const char* caption,
                                  std::int32_t value, std::int32_t lo, std::int32_t hi, int divider,
                                  const char* unit) {
    // Values are kept as whole numbers multiplied by the divider: a swirl angle of 3 with divider
    // 100 is 0.03 degrees. The drawing code divides by the same number itself, so changing a
    // divider here means changing the formulas in both drawing paths and in the handles.
    const ParamDeclaration d = Keyed(key, value).Range(lo, hi);
    return (textKey ? d.TextKey(textKey, caption) : d.Texts(id, caption))
        .Divider(divider > 1 ? divider : 0)
        .Unit(unit)
        .Edit(7);
}
using qc::effects::BindingChoice;
using qc::effects::CoordinateChoice;

// clang-format off
constexpr ParamDeclaration kDistort[] = {
    Category("DistortSettings").TextKey("DistortEffect.Settings", "Distort effect settings"),
    ProcessingMode(kProcessingAuto),
    Choice("Type", 1).Texts(20301, "Type").Choices(kTypes).Into<&Settings::storedType>(),
    Choice("Angle", 0).TextKey("Angles.Angle", "Angle").Choices(kAngles)
        .Into<&Settings::angleChoice>(),
    Number("CellSize", nullptr, 20340, "Cell size", 16, 1, 16384, 1, "px")
        .Into<&Settings::cellSize>(),
    Number("SwirlAngle", "Angles.AngleDelta", 0, "Angle delta", 3, -9000, 9000, 100, kDegrees)
        .Into<&Settings::swirlAngle>(),
    Number("SwirlZoom", nullptr, 26649, "Zoom", 0, -10000, 10000, 10, "%")
        .Into<&Settings::swirlZoom>(),
    Number("TwirlAngle", "Angles.AngleDelta", 0, "Angle delta", 30, -90000, 90000, 1000, kDegrees)
        .Into<&Settings::twirlAngle>(),
    Number("TwirlZoom", nullptr, 26649, "Zoom", 0, -10000, 10000, 10, "%")
        .Into<&Settings::twirlZoom>(),
    KeyedSwitch("TwirlSquare", false).TextKey("DistortEffect.Square", "Square")
        .Into<&Settings::twirlSquare>(),
    Number("FishEyeRadius", "Common.Radius", 0, "Radius", 10000, 0, 100000, 100, "%")
        .Into<&Settings::fishRadius>(),
    Number("FishEyeDistortion", "Distortion.Distortion", 0, "Distortion", 100, 1, 20000, 100, "%")
        .Into<&Settings::fishDistortion>(),
    Number("FishEyeDistortionX", "Distortion.XDistortion", 0, "Distortion X", 100, 1, 20000, 100,
           nullptr).Into<&Settings::fishDistortionX>(),
    Number("FishEyeDistortionY", "Distortion.YDistortion", 0, "Distortion Y", 100, 1, 20000, 100,
           nullptr).Into<&Settings::fishDistortionY>(),
    Number("WhirpoolAngle", "Angles.AngleDelta", 0, "Angle delta", 30, -90000, 90000, 1000,
           kDegrees).Into<&Settings::whirlAngle>(),
    Number("WhirpoolCoef", "Common.WidthDelta", 0, "Width delta", 0, 0, 10000, 100, nullptr)
        .Into<&Settings::whirlCoef>(),
    Number("ExplodeShift", "Common.ShiftSize", 0, "Shift", 10, 0, 1000, 1, "px")
        .Into<&Settings::explodeShift>(),
    Number("WaveFrequency", nullptr, 20047, "Frequency", 100, 0, 10000, 10, "%")
        .Into<&Settings::waveFrequency>(),
    Number("WaveAmplitude", "Common.Amplitude", 0, "Amplitude", 100, 0, 10000, 10, "%")
        .Into<&Settings::waveAmplitude>(),
    Number("WavePhase", "Common.Phase", 0, "Phase", 0, 0, 3600, 10, kDegrees)
        .Into<&Settings::wavePhase>(),
    Number("WaveAngle", "Angles.Angle", 0, "Angle", 0, 0, 3600, 10, kDegrees)
        .Into<&Settings::waveAngle>(),
    Number("PolarStartAngle", "Angles.Angle", 0, "Angle", 0, 0, 3600, 10, kDegrees)
        .Into<&Settings::polarStart>(),
    Number("PolarMaxRadius", "Common.MaxRadius", 0, "Max radius", 0, 0, 10000, 1, "px")
        .Into<&Settings::polarMaxRadius>(),
    Number("PolarAngleDeltaCW", "Angles.AngleDeltaCW", 0, "Angle delta CW", 100, -1800, 1800, 10,
           kDegrees).Into<&Settings::polarCW>(),
    Switch("PolarOneAngle", false).TextKey("DistortEffect.OneAngle", "Use one angle")
        .Into<&Settings::polarOneAngle>(),
    Number("PolarWidth", "Common.Width", 0, "Width", 100, 0, 10000, 1, "px")
        .Into<&Settings::polarWidth>(),
    Number("PolarAngleDeltaCCW", "Angles.AngleDeltaCCW", 0, "Angle delta CCW", 200, -1800, 1800,
           10, kDegrees).Into<&Settings::polarCCW>(),
    Switch("PolarUseRandom", true).TextKey("Common.UseRandom", "Use randomization")
        .Into<&Settings::polarRandom>(),
    Number("LenseZDistance", "Common.ZDistance", 0, "Z axis distance", 0, 0, 10000, 1, "px")
        .Into<&Settings::lensDistance>(),
    Number("LenseRadius1", "Common.Radius", 0, "Radius", 0, 0, 10000, 1, "px")
        .Into<&Settings::lensRadius>(),
    Number("ZWaveFrequency", nullptr, 20047, "Frequency", 100, 0, 10000, 10, "%")
        .Into<&Settings::zWaveFrequency>(),
    Number("ZWavePhase", "Common.Phase", 0, "Phase", 100, 0, 3600, 10, kDegrees)
        .Into<&Settings::zWavePhase>(),
    Number("ZDropMinRadius", "Common.MinRadius", 0, "Min radius", 20, 0, 10000, 1, "px")
        .Into<&Settings::zDropMin>(),
    Number("ZDropMaxRadius", "Common.MaxRadius", 0, "Max radius", 0, 0, 10000, 1, "px")
        .Into<&Settings::zDropMax>(),
    Number("ZDropMaxWaveDistance", "DistortEffect.MaxWaveDistance", 0, "Max wave distance", 57, 1,
           10000, 10, "px").Into<&Settings::zDropDistance>(),
    Number("ZDropWaveDistanceDelta", nullptr, 28811, "Delta value", 500, 0, 1000, 10, "%")
        .Under("ZDropMaxWaveDistance").Into<&Settings::zDropDistanceDelta>(),
    Number("ZDropMaxWaveWidth", "DistortEffect.MaxWaveWidth", 0, "Max wave width", 400, 1, 10000,
           10, "px").Into<&Settings::zDropWidth>(),
    Number("ZDropWaveWidthDelta", nullptr, 28811, "Delta value", 1000, 0, 1000, 10, "%")
        .Under("ZDropMaxWaveWidth").Into<&Settings::zDropWidthDelta>(),
    Number("ZDropDistortion", "Distortion.Distortion", 0, "Distortion", 40, 1, 10000, 10, nullptr)
        .Into<&Settings::zDropDistortion>(),
    Number("CirlceStartAngle", "Angles.Angle", 0, "Angle", 0, 0, 3600, 10, kDegrees)
        .Into<&Settings::circleStart>(),
    KeyedSwitch("CircleLoop", true).TextKey("DistortEffect.Loop", "Reflect image")
        .Into<&Settings::circleLoop>(),
    CoordinateChoice("Distort_CoordType0", "DistortEffect.BindCoordStart", "Inner coordinate type")
        .Into<&Settings::coordType, 0>(),
    BindingChoice("Distort_BindTo0", "Distort_CoordType0").Into<&Settings::bindTo, 0>(),
    Number("CircleIRadius", "DistortEffect.InnerR", 0, "Circle inner radius", 3000, 0, 100000, 100,
           "%").Under("Distort_CoordType0").Into<&Settings::circleInner>(),
    Number("CircleSectorStart", "DistortEffect.SectorStart", 0, "Sector start anlge", 0, 0, 3600,
           10, kDegrees).Under("Distort_CoordType0").Into<&Settings::sectorStart>(),
    CoordinateChoice("Distort_CoordType1", "DistortEffect.BindCoordEnd", "Outer coordinate type")
        .Into<&Settings::coordType, 1>(),
    BindingChoice("Distort_BindTo1", "Distort_CoordType1").Into<&Settings::bindTo, 1>(),
    Number("CircleORadius", "DistortEffect.OuterR", 0, "Circle outer radius", 6500, 0, 100000, 100,
           "%").Under("Distort_CoordType1").Into<&Settings::circleOuter>(),
    Number("CircleSectorEnd", "DistortEffect.SectorEnd", 0, "Sector end anlge", 3600, 0, 3600, 10,
           kDegrees).Under("Distort_CoordType1").Into<&Settings::sectorEnd>(),
    Button("ShowCircleR", 0).TextKey("DistortEffect.ShowRadius", "Show radiuses").Checked(1),
    Button("ShowCircleA", 0).TextKey("DistortEffect.ShowAngles", "Show angles").Checked(0),
    KeyedSwitch("Dynamic", false).Texts(26462, "Dynamic").Into<&Settings::dynamic>(),
    Button("GenerateMap", 0).Texts(28815, "Generate another map"),
    Choice("Mode", 2).Texts(20327, "Interpolation mode").Choices(kModes).Into<&Settings::mode>(),
    Switch("UseAntiAliasing", true).TextKey("DistortEffect.Antialiasing", "Antialiasing")
        .Texts(26089, "Antialiasing").Into<&Settings::antiAliasing>(),
    CoordinateChoice("Distort_CoordType2", "Common.CenterCoordTypes", "Center coordinate type")
        .Into<&Settings::coordType, 2>(),
    BindingChoice("Distort_BindTo2", "Distort_CoordType2").Into<&Settings::bindTo, 2>(),
    qc::effects::RelativeCentre("CenterX", 26517, "Center X").Level(0).Under("Distort_CoordType2")
        .Into<&Settings::centerX>(),
    qc::effects::RelativeCentre("CenterY", 26518, "Center Y").Level(0).Under("Distort_CoordType2")
        .Into<&Settings::centerY>(),
    Button("ShowCenter", 0).Texts(20304, "Show center").Checked(1).Under("Distort_CoordType2"),
};
// clang-format on

// The row declared under the key (a missing key does not compile).
constexpr const ParamDeclaration& Row(std::string_view key) {
    for (const ParamDeclaration& row : kDistort)
        if (row.key == key)
            return row;
    // Reaching the throw during constant evaluation makes the expression invalid as a constant,
    // which is how a mistyped key in the references below stops the build.
    throw "no such row";
}
constexpr const ParamDeclaration& kType = Row("Type");
// The index means the same everywhere: 0 is the inner side of the circle, 1 the outer side and 2
// the centre. The coordinate rows below and the arrays in the settings follow this order.
constexpr const ParamDeclaration* const kBindings[] = {
    &Row("Distort_BindTo0"), &Row("Distort_BindTo1"), &Row("Distort_BindTo2")};
constexpr const ParamDeclaration* const kCoordinates[] = {
    &Row("Distort_CoordType0"), &Row("Distort_CoordType1"), &Row("Distort_CoordType2")};
constexpr const ParamDeclaration& kCenterX = Row("CenterX");
constexpr const ParamDeclaration& kCenterY = Row("CenterY");
constexpr const ParamDeclaration& kShowCenter = Row("ShowCenter");
constexpr const ParamDeclaration& kShowCircleR = Row("ShowCircleR");
constexpr const ParamDeclaration& kShowCircleA = Row("ShowCircleA");
constexpr const ParamDeclaration& kGenerateMap = Row("GenerateMap");

} // namespace

// ---- construction -------------------------------------------------------------------------------

const ObjectClass CDistortEffect::kClass{.id = 1311,
                                         .setFlags = 0x10800000,
                                         .name = "CDistortEffect",
                                         .kind = {.flags = 0x40A,
                                                  .command = 35251,
                                                  .name = "Distort",
                                                  .icon = 62,
                                                  .color1 = 0x8C9786,
                                                  .order = 87},
                                         .placement = EffectPlacement::Whole};

// The seed starts from the clock, so a new effect gets a pattern of its own; Load and Copy replace
// it with the stored or copied one. The mapper belongs to this object and is deleted in the
// destructor.
CDistortEffect::CDistortEffect() : m_Mapper(new qc::pixel::DistortMapper()) {
    InitClass(kClass);
    SetCanvasHandles(true);
    m_Seed = qc::pixel::TickCountMs();
    DeclareEffect(kDistort);
}

CDistortEffect::~CDistortEffect() {
    delete m_Mapper;
}

// ---- evaluation ---------------------------------------------------------------------------------

int CDistortEffect::WarpOf(int storedType) {
    for (const Program& p : kPrograms)
        if (p.type == storedType)
            return storedType;
    // An unknown stored type is drawn as the rotating cells, so the code behind Evaluate can rely
    // on a type that has a program.
    return 1;
}

bool CDistortEffect::Settings::Finite() const {
    // The values of every warp are checked, not just those of the selected one, so a single
    // infinite value in a hidden row is enough to stop the drawing. The check comes before the
    // values are converted to whole numbers.
    for (double v : {cellSize,           swirlAngle,     swirlZoom,       twirlAngle,
                     twirlZoom,          fishRadius,     fishDistortion,  fishDistortionX,
                     fishDistortionY,    whirlAngle,     whirlCoef,       explodeShift,
                     waveFrequency,      waveAmplitude,  wavePhase,       waveAngle,
                     polarStart,         polarMaxRadius, polarCW,         polarCCW,
                     polarWidth,         lensDistance,   lensRadius,      zWaveFrequency,
                     zWavePhase,         zDropMin,       zDropMax,        zDropDistance,
                     zDropDistanceDelta, zDropWidth,     zDropWidthDelta, zDropDistortion,
                     circleStart,        circleInner,    circleOuter,     sectorStart,
                     sectorEnd,          centerX,        centerY})
        if (!std::isfinite(v))
            return false;
    return true;
}

bool CDistortEffect::Settings::Random() const {
    // For these warps the seed changes the picture. The polar warp belongs to them only with its
    // randomization on. RowsHidden repeats the same condition for its rows and has to be kept in
    // step.
    return type == 1 || type == 4 || type == 8 || (type == 10 && polarRandom);
}

CDistortEffect::Settings CDistortEffect::Evaluate(int t) const {
    Settings s = EvaluateDeclared<Settings>(kDistort, t);
    // The stored type stays available beside the corrected one. The warp code uses the corrected
    // value, while the grid reads the stored one directly.
    s.type = WarpOf(s.storedType);
    if (s.mode != 1 && s.mode != 2 && s.mode != 4)
        s.mode = 2;
    return s;
}

std::optional<CPointD> CDistortEffect::BoundPoint(int index) const {
    // A negative target means that nothing is bound, and the result is empty. Callers decide what
    // that means: the centre falls back to the rectangle's middle, the circle to radius and angle
    // 0.
    const int target = FirstKey(Declared(*kBindings[index]), -1);
    if (target < 0)
        return std::nullopt;
    return GetBoundTrackingPoint(const_cast<CDistortEffect*>(this), target);
}

// Gives the length that stands for a radius of 100 %: 35 % of a diagonal. The parent's rectangle
// comes first, then the project's size, then the effect's own rectangle. For 1920 x 1080 the
// diagonal is about 2203 and the result about 771, so the default inner radius of 3000 (30 %) is
// about 231 pixels.
double CDistortEffect::ReferenceLength() const {
    double w = 0, h = 0;
    if (const CBaseObject* parent = GetParentObject()) {
        const RECT r = parent->GetRect();
        w = r.right - r.left;
        h = r.bottom - r.top;
    } else if (IProject* project = GetContainerProject(GetContainer())) {
        w = project->GetWidth();
        h = project->GetHeight();
    } else {
        const CRectD r = GetRectF();
        w = r.right - r.left;
        h = r.bottom - r.top;
    }
    return std::sqrt(w * w + h * h) * 0.35;
}

CDistortEffect::CircleGeometry CDistortEffect::ComputeCircle(const Settings& s, double zoom,
                                                             CPointD g) const {
    // The zoom goes into the length once here, so unbound radii come out in the pixels of the
    // drawn picture.
    const double D = ReferenceLength() * zoom;
    CircleGeometry c;
    auto side = [&](int index, double radius, double angle, float* r, float* a) {
        // A bound side takes both values from the tracking point: its distance and its direction
        // from the centre g. Half a turn is added to the direction, as for the typed angles, so
        // both kinds can be compared.
        if (s.coordType[index] == 10) {
            const auto p = BoundPoint(index);
            *r = p ? float(std::hypot(p->x - g.x, p->y - g.y)) : 0.0f;
            *a = p ? float(std::atan2(p->y - g.y, p->x - g.x) + kPiF) : 0.0f;
            return;
        }
        *r = float(radius / 10000 * D);
        *a = float(Wrap(angle / 10 * kPiF / 180 + kPiF));
    };
    // Typed angles are in tenths of a degree, shifted by half a turn and wrapped. The defaults 0
    // and 3600 therefore both end at half a turn, and these equal angles stand for a circle
    // without a cut sector.
    side(0, s.circleInner, s.sectorStart, &c.innerRadius, &c.innerAngle);
    side(1, s.circleOuter, s.sectorEnd, &c.outerRadius, &c.outerAngle);
    return c;
}

CPointD CDistortEffect::Centre(const Settings& s, double z, const PreparedPicture& input,
                               std::optional<CPointD>* bound) const {
    // The placement is in 1/4096 pixel. Subtracting it makes the centre relative to the input
    // picture and not to the scene.
    const double ox = input.X / 4096.0, oy = input.Y / 4096.0;
    const CRectD r = GetRectF();
    const double L = r.left * z, T = r.top * z, R = r.right * z, B = r.bottom * z;
    if (HasCentre(s.type) && s.coordType[2] == 10) {
        *bound = BoundPoint(2);
        // The vertical coordinate is mirrored within the rectangle by T + B - y, because the
        // picture's rows count upwards. With edges at 0 and 100 a point at 30 lands on 70. A
        // binding without a point uses the middle of the rectangle.
        if (*bound)
            return {(*bound)->x - std::floor(ox), (T + B) - (*bound)->y - std::floor(oy)};
        return {(L + R) / 2 - ox, (T + B) / 2 - oy};
    }
    // Rows count upwards from the picture's bottom row: 0 % is the top edge.
    return {L + s.centerX / 100 * (R - L) - ox, B + s.centerY / 100 * (T - B) - oy};
}

// ---- persistence --------------------------------------------------------------------------------

bool CDistortEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    // The section is optional: if it cannot be opened, loading still succeeds and the seed from
    // the constructor stays.
    CPropertiesReader section = storage.OpenProperties(kSection);
    if (section.IsPropertiesFailed())
        return true;
    // The seed is written unsigned and read signed; the cast back keeps all 32 bits, so large
    // seeds survive the round trip.
    std::int32_t seed = 0;
    if (section.ReadInt("RandValue", &seed))
        m_Seed = std::uint32_t(seed);
    section.CloseProperties();
    return true;
}

bool CDistortEffect::Save(CStorageWriter& storage, CSaveContext* context) {
    // The base class is saved even if the section could not be created, and its result is merged
    // into the section's before closing, so the returned value covers both.
    CPropertiesWriter section = storage.CreateProperties(kSection);
    if (!section.IsPropertiesFailed())
        section.UpdatePropertiesResult(section.WriteUInt("RandValue", m_Seed));
    const bool result = section.UpdatePropertiesResult(CAdjustmentsEffect::Save(storage, context));
    section.CloseProperties();
    return result;
}

void CDistortEffect::Copy(const CDiagramEntity* source, int flags) {
    // The seed is no declared parameter, so it has to be copied separately; without it a copy of a
    // random warp would show another pattern than its source.
    CAdjustmentsEffect::Copy(source, flags);
    if (const auto* other = dynamic_cast<const CDistortEffect*>(source); other && other != this)
        m_Seed = other->m_Seed;
}

// ---- grid ---------------------------------------------------------------------------------------

std::map<std::string, bool> CDistortEffect::RowsHidden() const {
    // Only computes which rows are hidden and does not touch the grid; UpdateRows applies the
    // answer. Later entries overwrite earlier ones, and the blocks at the end depend on that
    // order.
    std::map<std::string, bool> hidden;
    const int type = FirstKey(Declared(kType), -1);
    // Keys without a parameter are left out of the map, so callers have to look a key up before
    // using its value.
    auto set = [&](const char* key, bool value) {
        if (FindParameter(key))
            hidden[key] = value;
    };
    // The groups of the types.
    struct Group {
        int type;
        std::initializer_list<const char*> keys;
    };
    const Group groups[] = {
        {1, {"Angle", "CellSize"}},
        {3, {"SwirlAngle", "SwirlZoom"}},
        {2, {"FishEyeRadius", "FishEyeDistortion", "FishEyeDistortionX", "FishEyeDistortionY"}},
        {6, {"LenseZDistance", "LenseRadius1"}},
        {11, {"WhirpoolAngle", "WhirpoolCoef"}},
        {12, {"TwirlAngle", "TwirlSquare", "TwirlZoom"}},
        {5, {"WaveFrequency", "WaveAmplitude", "WavePhase", "WaveAngle"}},
        {4, {"ExplodeShift"}},
        {7, {"ZWaveFrequency", "ZWavePhase"}},
        {8,
         {"ZDropMinRadius", "ZDropMaxRadius", "ZDropMaxWaveDistance", "ZDropWaveDistanceDelta",
          "ZDropMaxWaveWidth", "ZDropWaveWidthDelta", "ZDropDistortion"}},
        {14,
         {"CircleIRadius", "CircleORadius", "CirlceStartAngle", "CircleSectorStart",
          "CircleSectorEnd", "CircleLoop", "ShowCircleR", "ShowCircleA"}},
        {10,
         {"PolarStartAngle", "PolarAngleDeltaCW", "PolarMaxRadius", "PolarOneAngle",
          "PolarUseRandom"}}};
    for (const Group& g : groups)
        for (const char* key : g.keys)
            set(key, type != g.type);
    // The polar ring rows.
    const bool rings = type == 10 && !FirstKey(Declared(Row("PolarOneAngle")));
    set("PolarWidth", !rings);
    set("PolarAngleDeltaCCW", !rings);
    // The random rows.
    const Settings s = Evaluate(qc::effects::geometry::CursorFrame(*this));
    // The type comes from the stored key, but the switches come from the settings at the cursor
    // frame, because Dynamic can change over time. While it is on, generating a new map would have
    // no lasting effect, so that button is hidden.
    const bool random = type == 1 || type == 4 || type == 8 || (type == 10 && s.polarRandom);
    set("Dynamic", !random);
    set("GenerateMap", !random || s.dynamic);
    // The binding rows.
    auto bound = [&](int i) { return FirstKey(Declared(*kCoordinates[i])) == 10; };
    // The coordinate type is shown for warps with a centre; then either the binding list or the
    // typed position appears, depending on whether the type is 10.
    const bool centre = HasCentre(type);
    set("Distort_CoordType2", !centre);
    set("Distort_BindTo2", !(centre && bound(2)));
    set("Distort_CoordType0", type != 14);
    set("Distort_CoordType1", type != 14);
    set("Distort_BindTo0", !(type == 14 && bound(0)));
    set("Distort_BindTo1", !(type == 14 && bound(1)));
    for (const char* key : {"ShowCenter", "CenterX", "CenterY"})
        set(key, !centre || bound(2));
    // Runs after the groups above, which have just shown all circle rows. A bound side takes its
    // radius and angle from the tracking point, so its typed rows disappear again; the angle
    // button goes only when both sides are bound.
    if (type == 14) {
        set("CircleSectorStart", bound(0));
        set("CircleIRadius", bound(0));
        set("CircleSectorEnd", bound(1));
        set("CircleORadius", bound(1));
        set("ShowCircleA", bound(0) && bound(1));
    }
    return hidden;
}

void CDistortEffect::UpdateRows() {
    // Has to run after the grid items exist and again after each change that RowsHidden depends
    // on, as OnPropertyChanged does.
    const std::map<std::string, bool> hidden = RowsHidden();
    for (const auto& [key, value] : hidden)
        Hide(FindParameter(key), value);
    // Shown binding lists are filled with the container's tracking points.
    for (int i = 0; i < 3; ++i) {
        const std::string key = "Distort_BindTo" + std::to_string(i);
        const auto it = hidden.find(key);
        auto* bind = dynamic_cast<CParameterEnum*>(Declared(*kBindings[i]));
        // Hidden lists are not filled. This is why a change of the coordinate type has to come
        // through here: the list that appears gets its tracking points at that moment.
        if (bind && it != hidden.end() && !it->second) {
            FillBindTargetEnum(GetContainer(), bind, false);
            if (bind->GetGridItem())
                bind->FillGridItem();
        }
    }
}

void CDistortEffect::FillPropertyGrid(const GridRefreshContext& context) {
    // The base class creates the rows first; hiding them and adding the buttons need their grid
    // items.
    CAdjustmentsEffect::FillPropertyGrid(context);
    UpdateRows();
    // The position buttons of the centre rows.
    if (CBaseParameter* x = Declared(kCenterX); x && x->GetGridItem())
        AddParamInplaceButton(x, 1003, 20302, 116);
    if (CBaseParameter* y = Declared(kCenterY); y && y->GetGridItem())
        AddParamInplaceButton(y, 1004, 20303, 116);
}

void CDistortEffect::ToggleShow(CBaseParameter* pressed, CBaseParameter* other) {
    // Radii and angles are never left switched on together by a press: turning one on turns the
    // other off. Pressing the active one again turns both off.
    pressed->SetChecked(pressed->GetChecked() ? 0 : 1);
    if (pressed->GetChecked() && other && other->GetChecked()) {
        other->SetChecked(0);
        other->UpdateGridItem();
    }
    pressed->UpdateGridItem();
}

bool CDistortEffect::OnPropertyChanged(CBaseParameter* item) {
    // The base class handles the change before the special rows are looked at, so the values read
    // below are already the new ones.
    const bool result = CAdjustmentsEffect::OnPropertyChanged(item);
    if (!item)
        return result;
    const std::string& key = item->GetKeyName();
    if (item == Declared(kShowCenter)) {
        item->SetChecked(item->GetChecked() ? 0 : 1);
    } else if (key == "Type" || key.starts_with("Distort_CoordType") || key == "PolarOneAngle" ||
               key == "PolarUseRandom" || key == "Dynamic") {
        UpdateRows();
    } else if (item == Declared(kGenerateMap)) {
        // A new seed alone would not show, since a finished frame may be reused; dropping the
        // cache makes the next drawing use the new pattern.
        m_Seed = qc::pixel::TickCountMs();
        InvalidateCache();
    } else if (item == Declared(kShowCircleR)) {
        ToggleShow(item, Declared(kShowCircleA));
    } else if (item == Declared(kShowCircleA)) {
        ToggleShow(item, Declared(kShowCircleR));
    }
    return result;
}

// ---- rendering ----------------------------------------------------------------------------------

void CDistortEffect::DrawAdjustments(CBufferedImage& source) {
    CBufferedImage& own = GetBufferedImage();
    PreparedPicture& result = Result();
    // The placement as it came in is kept, because the circle enlarges it before anything is
    // drawn. It is put back at the end if no frame comes out.
    const PreparedPicture input = result;
    const int t = CurrentFrame();
    const Settings s = Evaluate(t);
    m_Last = {};
    const double z = GetZoom();
    const double cellZoomed = s.cellSize * z;
    // The cell follows the zoom: 16 pixels at zoom 0.5 become 8. Limiting the value first keeps
    // the rounding within the range of an int, and an infinite product becomes 0, which the next
    // check rejects for the cell warp.
    const int cell =
        std::isfinite(cellZoomed) ? int(std::lround(std::clamp(cellZoomed, -1e9, 1e9))) : 0;
    // Nothing is drawn for infinite values, zero opacity, an empty source or cells under 2 pixels.
    // The effect's own picture is released and the placement stays as it came in.
    if (!s.Finite() || !std::isfinite(z) || KernelContext().opacity16 == 0 ||
        (s.type == 1 && cell < 2) || source.Width() <= 0 || source.Height() <= 0) {
        own.Release();
        return;
    }
    std::optional<CPointD> bound;
    CPointD g = Centre(s, z, input, &bound);
    // Remembered for IsAnimatedAt, which asks for a new frame as soon as the tracking point
    // differs from the one used here. An empty value is stored as well, so gaining or losing the
    // point also counts.
    m_CachedBound = bound;
    CircleGeometry circle;
    CPointD offset{0, 0}; // the source's place inside the circle's square (rows from the top)
    if (s.type == 14) {
        if (const CBaseObject* parent = GetParentObject())
            m_ParentRect = parent->GetRectF();
        // The circle ignores the typed centre and turns about the middle of the input. This value
        // is in scene pixels, unlike the picture-relative one it replaces, so that bound points
        // can be measured against it.
        g = {(input.Width / 2 + input.X) / 4096.0, (input.Height / 2 + input.Y) / 4096.0};
        circle = ComputeCircle(s, z, g);
        m_CachedCircle = circle;
        const double big = std::max(circle.innerRadius, circle.outerRadius);
        // Written as a negated comparison so that a radius that is not a number is rejected too.
        if (!(big <= 16384)) { // a square too large to make
            own.Release();
            return;
        }
        // The square reaches k + 1 pixels to each side of the input's middle. A largest radius of
        // 100 gives k = 200 and a side of 8192 * 200 + 8192 units, which is 402 pixels.
        const std::int32_t k = std::int32_t(std::lround(2 * big));
        result.X = input.X + input.Width / 2 - 4096 * k - 4096;
        result.Y = input.Y + input.Height / 2 - 4096 * k - 4096;
        result.Width = result.Height = 8192 * k + 8192;
        offset = {std::floor((input.X - result.X) / 4096.0),
                  std::floor((input.Y - result.Y) / 4096.0)};
    }
    // With Dynamic on each drawing takes the clock and looks different; otherwise the saved seed
    // repeats the same pattern on every frame. The value is fixed once here so that the shader and
    // the CPU path work from the same one.
    const std::uint32_t seed = s.dynamic ? qc::pixel::TickCountMs() : m_Seed;
    m_Last.seed = seed;
    // The device callback reports success with 0, and any other value counts as not drawn by the
    // device. The target is asked to be cleared first, because some warps do not write every
    // pixel.
    const auto drawn = qc::effects::DrawAdjustment(
        *this, source,
        {.className = "CDistortEffect",
         .glName = "CDistortEffect effect",
         .gl = [&](CBufferedImage&, std::int32_t, std::int32_t) -> std::int32_t {
             const std::int32_t r = DrawGpu(source, s, z, g, circle, seed, cell, offset);
             m_Last.gpu = r == 0;
             return r;
         },
         .cpuOrNothing =
             [&](const int*, qc::pixel::EffectKernelParams&) {
                 return DrawCpu(source, s, z, g, circle, seed, cell, offset);
             },
         .clearTarget = true,
         .opaque = 0});
    // Without a drawn frame the input's placement has to return, or the unchanged picture would be
    // stretched over the enlarged square of the circle.
    if (!qc::effects::DrewFrame(drawn))
        result = input;
}

std::int32_t CDistortEffect::DrawGpu(CBufferedImage& source, const Settings& s, double z, CPointD g,
                                     const CircleGeometry& circle, std::uint32_t seed, int cell,
                                     CPointD offset) {
    // The shift by 12 turns 1/4096 pixel into whole pixels. Target and source size are kept apart
    // because the circle draws into a larger square.
    const int W = Result().Width >> 12, H = Result().Height >> 12;
    const int Ws = source.Width(), Hs = source.Height();
    // Several warps divide by the zoom, so a zoom of 0 is replaced by 1.
    const double zp = z == 0 ? 1 : z;
    // All programs share one table of 30 values. The first three are the opacity and the last
    // column and row; what the others mean depends on the warp, so a slot can only be moved
    // together with its program.
    std::vector<float> vec(30, 0.0f);
    vec[0] = float(KernelContext().opacity);
    vec[1] = float(W - 1);
    vec[2] = float(H - 1);
    // The switch is passed inverted: 1 means that anti-aliasing is off.
    const float e = s.antiAliasing ? 0.0f : 1.0f;
    // Only the low byte of the seed counts here, giving values from 1.33 to 52.33. Two seeds that
    // differ by 256 therefore give the same pattern on the device, while the CPU path receives the
    // whole seed.
    const float sigma = float(seed % 256) / 5 + 1.33f;
    switch (s.type) {
    case 1:
        // -1 asks for a random turn per cell, 1 to 3 are fixed choices. The CPU path passes the
        // same numbers.
        vec[3] = s.angleChoice == 0 ? -1.0f : float(s.angleChoice & 3);
        vec[4] = float(std::min(cell, Ws));
        vec[5] = float(seed % 256);
        break;
    case 2: {
        // The radius is a share of half the shorter side: at 100 % a 100 x 50 picture gets 25
        // pixels.
        const double radius = float(std::min(W, H)) * 0.5f * float(s.fishRadius / 10000);
        const double d = s.fishDistortion / 100;
        if (!(radius != 0))
            return qc::effects::kNoRunningDevice; // the CPU path draws nothing either
        vec[3] = float(std::clamp(g.x, 0.0, double(W)));
        vec[4] = float(std::clamp(g.y, 0.0, double(H)));
        vec[5] = float(radius);
        // With the default distortions of 100 the last factor is 100 * 1 / 100 = 1, so a 100 x 50
        // picture with radius 25 gives 100 / 25 * 0.5 = 2 here and 1 for the height.
        vec[6] = float(W / radius * 0.5 * (s.fishDistortionX * d / 100));
        vec[7] = float(H / radius * 0.5 * (s.fishDistortionY * d / 100));
        vec[8] = e;
        break;
    }
    case 3: {
        const float a = float(s.swirlAngle / 100 * kDegree);
        // Zoom times angle becomes a scale that stays positive: 1 gives 1 / (1 + 1) = 0.5 and -1
        // gives 1 + 1 = 2. At 0 both branches meet at 1, so there is no jump when the sign
        // changes.
        const float g2 = float(s.swirlZoom / 10) * a;
        vec[3] = float(a / zp);
        vec[4] = g2 > 0 ? 1 / (1 + g2) : 1 - g2;
        vec[5] = float(W) * 0.5f;
        vec[6] = float(H) * 0.5f;
        vec[7] = e;
        break;
    }
    case 11: {
        const float b = float(s.whirlAngle / 1000 * kDegree / zp);
        vec[3] = b;
        // The width change follows the sign of the angle, and a negative coefficient counts as 0,
        // so turning the other way mirrors the shape.
        vec[4] = std::max(0.0f, float(s.whirlCoef / 100)) * (b < 0 ? -1.0f : 1.0f);
        vec[5] = float(W) * 0.5f;
        vec[6] = float(H) * 0.5f;
        vec[7] = e;
        break;
    }
    case 12: {
        const float a = float(s.twirlAngle / 1000 * kDegree);
        // The sign is opposite to that of the swirl above: a positive product of zoom and angle
        // makes C negative and the scale larger than 1.
        const float C = -float(s.twirlZoom / 10) * a;
        const float k = std::fabs(C > 0 ? 1 / (C + 1) : 1 - C);
        vec[3] = float(a / zp);
        vec[4] = k;
        vec[5] = float(W) * 0.5f;
        vec[6] = float(H) * 0.5f;
        vec[7] = e;
        vec[8] = std::max(vec[5], vec[6]);
        float mx = 1, my = 1;
        // Without the square option the shorter side is scaled down: 200 x 100 gives 1 and 0.5,
        // which makes the area follow the picture's shape. With the option both factors stay 1.
        if (!s.twirlSquare) {
            if (H < W)
                my = std::min(1.0f, float(H) / float(W));
            else
                mx = std::min(1.0f, float(W) / float(H));
        }
        vec[9] = mx;
        vec[10] = my;
        break;
    }
    case 10: {
        // The distance from the middle is cut to whole pixels: with W = 100 and a centre at 60.7
        // the result is 50 + 10 = 60. The CPU path gets the same cut through int(cx), and both
        // have to agree for the rings to lie in the same place.
        vec[3] = float(W) * 0.5f + float(int(g.x - W / 2.0));
        vec[4] = float(H) * 0.5f + float(int(g.y - H / 2.0));
        // A maximum radius of 0 stands for reaching the farthest corner, so the whole picture is
        // covered.
        const double rmax = s.polarMaxRadius * z;
        vec[5] = rmax > 0 ? float(rmax)
                          : float(std::sqrt(std::pow(std::max(vec[3], W - vec[3]), 2.0f) +
                                            std::pow(std::max(vec[4], H - vec[4]), 2.0f)));
        vec[6] = float(s.polarStart / 10 * kDegree);
        vec[7] = float(s.polarCW / 10 * kDegree);
        vec[8] = float(s.polarCCW / 10 * kDegree);
        vec[9] = float(s.polarWidth * z);
        vec[27] = sigma;
        vec[28] = s.polarRandom ? 1.0f : 0.0f;
        vec[29] = s.polarOneAngle ? 1.0f : 0.0f;
        break;
    }
    case 5: {
        const float theta = float(s.waveAngle / 10 * kDegree);
        vec[3] = float(W) * 0.5f;
        vec[4] = float(H) * 0.5f;
        vec[5] = theta;
        vec[6] = float(s.waveFrequency / 10) * 10 / float(W) / 6.2831855f;
        // The phase is doubled in both drawing paths: a typed 90 degrees, stored as 900, shifts
        // the wave by 180.
        vec[7] = float(2 * s.wavePhase / 10 * kDegree);
        // The amplitude is a percentage of the height: the default 100 means 10 %, which is 20
        // pixels in a picture 200 high.
        vec[8] = float(H) * float(s.waveAmplitude / 10) * 0.01f;
        vec[9] = e;
        vec[28] = std::sin(theta);
        vec[29] = std::cos(theta);
        break;
    }
    case 7: {
        const float phase = float(2 * s.zWavePhase / 10 * kDegree);
        // The lower limit keeps the division finite when the zoom is 0.
        vec[3] = float(3.14159265359 * double(phase) * 0.001 / std::max(1e-7, z));
        vec[4] = float(s.zWaveFrequency / 10) * 170.902640355296f * 0.01f / float(W);
        vec[5] = 0.05f * float(H);
        vec[6] = e;
        break;
    }
    case 4:
        vec[3] = float(s.explodeShift * z);
        vec[4] = sigma;
        break;
    case 6: {
        // A radius below a millionth of a pixel, such as the default 0, means that the lens
        // reaches the farthest corner. The CPU path uses the same limit in rmax.
        const double R =
            s.lensRadius * z < 1e-6 ? FarthestCorner(g.x, g.y, W, H) : s.lensRadius * z;
        vec[3] = float(R);
        vec[4] = float(s.lensDistance);
        vec[5] = e;
        vec[7] = float(g.x);
        vec[8] = float(g.y);
        break;
    }
    case 8: {
        const float gx = float(W) * 0.5f + float(int(g.x - W / 2.0));
        const float gy = float(H) * 0.5f + float(int(g.y - H / 2.0));
        const float m = float(s.zDropMin * z);
        const float fx = std::max(gx, float(W) - gx), fy = std::max(gy, float(H) - gy);
        const float reach = std::sqrt(fx * fx + fy * fy);
        const float M = s.zDropMax * z > 0 ? float(s.zDropMax * z) : reach;
        const float delta = float(s.zDropDistance * z / 10);
        // Counts the rings that fit between the two radii. In a 200 x 200 picture with the default
        // values and a central point the reach is 141.4, so (141.4 - 20) / 5.7 gives 21 rings. A
        // distance of 0 gives none.
        const float count = delta > 0 ? std::trunc((M - m) / delta) : 0;
        if (!(count >= 1))
            // No ring fits: the CPU path leaves the picture as it is.
            return qc::effects::kNoRunningDevice;
        // Rings beyond the farthest corner cannot be seen, so the number is limited to those
        // within reach plus two. With a maximum radius of 1000 the same picture needs 23 rings and
        // not 171. The table receives the last index, one less.
        const float reachable = std::min(count, std::max(1.0f, (reach - m) / delta + 2));
        const float omega = float(s.zDropWidth * z / 10);
        // Distance and width are each passed as a smallest value and the random range above it.
        // The default distance of 5.7 pixels with a variation of 50 % gives 2.85 for both; the
        // default width with 100 % starts at 0 and ranges over the full 40 pixels.
        vec[3] = delta - float((1 - s.zDropDistanceDelta / 1000) * delta);
        vec[4] = 1000 * float(s.zDropDistortion / 10);
        vec[5] = gx;
        vec[6] = gy;
        vec[7] = m;
        vec[8] = delta;
        vec[9] = std::trunc(reachable) - 1;
        vec[10] = omega - float((1 - s.zDropWidthDelta / 1000) * omega);
        vec[11] = float((1 - s.zDropWidthDelta / 1000) * omega);
        vec[12] = float((1 - s.zDropDistanceDelta / 1000) * delta);
        vec[29] = sigma;
        break;
    }
    case 14: {
        const float rin = circle.innerRadius, rout = circle.outerRadius;
        const float a0 = float(Wrap(s.circleStart / 10 * kPiF / 180 + kPiF));
        vec[3] = float(W) * 0.5f;
        // The sector angles are subtracted from a full turn because the program counts rows from
        // the bottom, which reverses the direction of rotation. The start angle is added
        // afterwards.
        vec[4] = float(H) * 0.5f;
        vec[5] = a0;
        vec[6] = float(kTwoPiF) - circle.outerAngle + a0;
        vec[7] = float(kTwoPiF) - circle.innerAngle + a0;
        vec[8] = std::min(rin, rout);
        // Angles closer than 0.00001 count as equal, which turns the sector off. This covers the
        // defaults 0 and 360 degrees, which wrap to the same value apart from rounding.
        vec[9] = std::fabs(circle.outerAngle - circle.innerAngle) >= 1e-5f ? 1.0f : 0.0f;
        vec[10] = s.circleLoop ? 1.0f : 0.0f;
        // The signed difference is kept while the smaller radius goes into slot 8, so swapping
        // inner and outer radius turns the picture inside out instead of failing.
        vec[11] = rout - rin;
        vec[13] = float(Ws - 1);
        vec[14] = float(Hs - 1);
        vec[15] = float(Ws);
        vec[16] = float(Hs);
        vec[17] = circle.innerAngle <= circle.outerAngle ? 1.0f : 0.0f;
        // The offset counts rows from the top; the program counts them from the bottom.
        vec[20] = float(offset.x);
        // With a square 402 high and a source 151 high the offset from the top is 125, so 402 -
        // 125 - 151 = 126 rows lie below the source.
        vec[21] = float(H - offset.y - Hs);
        vec[29] = e;
        break;
    }
    default:
        return qc::effects::kNoRunningDevice;
    }
    // The search finds a row for each type that gets here, since the default branch has already
    // returned for the rest. A new case in the switch needs a row in the table as well.
    const auto program = std::find_if(kPrograms.begin(), kPrograms.end(),
                                      [&](const Program& p) { return p.type == s.type; });
    m_Last.programId = program->id;
    // The cached shader text belongs to one program only. It is emptied when the warp changes, or
    // the new warp would be paired with the text of the previous one.
    if (m_LastProgram != program->id) {
        m_ShaderText.clear();
        m_LastProgram = program->id;
    }
    qc::effects::ShaderPass pass;
    pass.programId = program->id;
    pass.resourceName = program->name;
    pass.cachedText = &m_ShaderText;
    pass.withAlpha = false;
    pass.table = &vec;
    pass.tableRows = 1;
    // The cells are copied in quarter turns or random turns without blending between neighbours,
    // and mode 1 asks for the same for the other warps.
    pass.linearFilter = s.type != 1 && s.mode != 1;
    // The remaining values every program reads: the source size and the anti-aliasing switch.
    pass.vectors = {{"v2SrcSize", float(Ws), float(Hs), 0, 2}};
    return qc::effects::RunShaderPass(pass, source, GetBufferedImage(), W, H);
}

bool CDistortEffect::DrawCpu(CBufferedImage& source, const Settings& s, double z, CPointD g,
                             const CircleGeometry& circle, std::uint32_t seed, int cell,
                             CPointD offset) {
    CBufferedImage& own = GetBufferedImage();
    const int W = Result().Width >> 12, H = Result().Height >> 12;
    // The warps write straight into this picture, so drawing is refused unless it already has the
    // size of the result's placement.
    if (!own.GetBits() || own.Width() != W || own.Height() != H)
        return false;
    const std::uint8_t* from = source.GetBits();
    std::uint8_t* to = own.GetBits();
    const int Ws = source.Width(), Hs = source.Height();
    qc::pixel::DistortImages images{from, to, W, H, source.Stride(), own.Stride(), Ws, Hs};
    // The interpolation mode sits in the low bits and anti-aliasing in the highest one: the
    // defaults give 0x80000002.
    std::uint32_t flags = std::uint32_t(s.mode);
    if (s.antiAliasing)
        flags |= 0x80000000u;
    m_Last.flags = flags;
    const double zp = z == 0 ? 1 : z;
    // Some kernels take the centre as a distance from the target's middle, others as a position in
    // the picture. Both forms come from the same g.
    const double cx = g.x - W / 2.0, cy = g.y - H / 2.0;
    auto rmax = [&](double r) { return r >= 0.000001 ? r : FarthestCorner(g.x, g.y, W, H); };
    qc::pixel::DistortParameters p;
    int kind = s.type;
    switch (s.type) {
    case 1:
        // The cell is limited to the picture's width, and the complete seed is handed over.
        p.cells = {s.angleChoice == 0 ? -1 : (s.angleChoice & 3), std::min(cell, W),
                   std::int32_t(seed)};
        break;
    case 2: {
        const double d = s.fishDistortion / 100;
        p.fishEye = {float(s.fishRadius / 10000), float(s.fishDistortionX * d / 100),
                     float(s.fishDistortionY * d / 100), float(g.x), float(g.y)};
        break;
    }
    case 3:
        p.swirl = {float(s.swirlAngle / 100 * kDegree), float(s.swirlZoom / 10), float(zp)};
        break;
    case 4:
        p.explode = {float(s.explodeShift * z), std::int32_t(seed)};
        break;
    case 5:
        p.wave = {float(s.waveFrequency / 10), float(s.waveAmplitude / 10),
                  float(2 * s.wavePhase / 10 * kDegree), float(s.waveAngle / 10 * kDegree)};
        break;
    case 6:
        // Only the lens area is replaced: the rest keeps the picture.
        if (Ws == W && Hs == H)
            for (int y = 0; y < H; ++y)
                std::memcpy(to + std::intptr_t(y) * own.Stride(),
                            from + std::intptr_t(y) * source.Stride(), size_t(W) * 4);
        p.lens = {float(g.x), float(g.y), float(rmax(s.lensRadius * z)), float(s.lensDistance)};
        break;
    case 7:
        p.zWave = {float(s.zWaveFrequency / 10), float(2 * s.zWavePhase / 10 * kDegree), float(z)};
        break;
    case 8: {
        // The second distance and width are the smallest allowed ones: a variation of 500 (50 %)
        // turns 5.7 into 2.85. The kernel gets minimum and maximum here, where the shader gets
        // minimum and range.
        const double delta = s.zDropDistance * z / 10, omega = s.zDropWidth * z / 10;
        p.zDrop = {float(s.zDropMax * z),
                   float(s.zDropMin * z),
                   float(delta),
                   float((1 - s.zDropDistanceDelta / 1000) * delta),
                   float(omega),
                   float((1 - s.zDropWidthDelta / 1000) * omega),
                   float(s.zDropDistortion / 10),
                   std::int32_t(seed),
                   int(cx),
                   int(cy)};
        break;
    }
    case 10:
        p.polar = {float(s.polarStart / 10 * kDegree),
                   float(s.polarCW / 10 * kDegree),
                   float(s.polarCCW / 10 * kDegree),
                   float(s.polarMaxRadius * z),
                   float(s.polarWidth * z),
                   int(cx),
                   int(cy),
                   s.polarOneAngle,
                   s.polarRandom,
                   std::int32_t(seed)};
        break;
    case 11:
        // The routine turns by minus this angle.
        p.whirlpool = {float(-s.whirlAngle / 1000 * kDegree), float(s.whirlCoef / 100), float(zp)};
        break;
    case 12:
        p.twirl = {float(s.twirlAngle / 1000 * kDegree), float(s.twirlZoom / 10), float(zp)};
        // The square twirl is no type of its own in the settings; the switch selects kernel kind
        // 13 with the same parameters.
        kind = s.twirlSquare ? 13 : 12;
        break;
    case 14:
        // As in the shader path, the smaller radius comes with the signed difference, and the
        // start angle gets the same half turn and wrapping as the sector angles.
        p.circle = {std::min(circle.innerRadius, circle.outerRadius),
                    circle.outerRadius - circle.innerRadius,
                    float(Wrap(s.circleStart / 10 * kPiF / 180 + kPiF)),
                    circle.innerAngle,
                    circle.outerAngle,
                    s.circleLoop};
        break;
    default:
        break;
    }
    // The status is recorded but does not make the method fail; only the ring warp reacts to it
    // further down.
    m_Last.kernelStatus = m_Mapper->Warp(images, p, kind, std::int32_t(flags));
    // The point operations walk rows from the lowest address with positive steps.
    std::int32_t fromStep = source.Stride(), toStep = own.Stride();
    const std::uint8_t* fromLow = qc::pixel::GetLowestRow(from, Hs, fromStep);
    std::uint8_t* toLow = qc::pixel::GetLowestRow(to, H, toStep);
    // If the ring warp reports that it did not draw, for example because no ring fits, the source
    // is copied so that the frame shows the plain picture and not the cleared target.
    if (s.type == 8 && m_Last.kernelStatus != 0 && Ws == W && Hs == H)
        qc::ipp::CopyC4(fromLow, fromStep, toLow, toStep, {W, H});
    const std::uint8_t a = std::uint8_t(std::clamp(KernelContext().opacity8, 0, 255));
    // At full opacity the warped picture is the result as it stands. Otherwise it is mixed with
    // the source below: an opacity of 128 gives the source a weight of 127.
    if (a == 255)
        return true;
    // Apart from the circle, source and target share their origin, so one call mixes the common
    // area.
    if (s.type != 14) {
        qc::ipp::AlphaCompPlusC4(fromLow, fromStep, std::uint8_t(255 - a), toLow, toStep, a, toLow,
                                 toStep, {std::min(W, Ws), std::min(H, Hs)});
        return true;
    }
    // The circle's square: the source placed at its offset, transparent elsewhere.
    static const std::uint8_t kClear[4] = {0, 0, 0, 0};
    for (int y = 0; y < H; ++y) {
        std::uint8_t* row = to + std::intptr_t(y) * own.Stride();
        // Moves the row into the source's coordinates. With an offset of 125 the rows 0 to 124
        // give a negative number and are mixed with transparent pixels, as are those past the
        // source's end.
        const int sy = y - int(offset.y);
        for (int x = 0; x < W; ++x) {
            const int sx = x - int(offset.x);
            const std::uint8_t* under = sx >= 0 && sx < Ws && sy >= 0 && sy < Hs
                                            ? from + std::intptr_t(sy) * source.Stride() + sx * 4
                                            : kClear;
            qc::ipp::AlphaCompPlusC4(under, 4, std::uint8_t(255 - a), row + x * 4, 4, a,
                                     row + x * 4, 4, {1, 1});
        }
    }
    return true;
}

bool CDistortEffect::IsAnimatedAt(int time) const {
    if (!IsVisible())
        return CAdjustmentsEffect::IsAnimatedAt(time);
    const Settings s = Evaluate(time);
    if (s.type != 14) {
        if (HasCentre(s.type) && s.coordType[2] == 10) {
            // Compares with the point of the last drawing. A bound centre can move without any key
            // frame of this effect, so the base class alone would not notice.
            if (BoundPoint(2) != m_CachedBound)
                return true;
        }
        // A dynamic pattern has to change on every frame, even if no value does.
        if (s.Random() && s.dynamic)
            return true;
        return CAdjustmentsEffect::IsAnimatedAt(time);
    }
    // The radii are percentages of a length taken from the parent, so a parent that changes its
    // size changes the circle too. Without a remembered rectangle a drawing is due in any case.
    if (const CBaseObject* parent = GetParentObject()) {
        if (!m_ParentRect || !(*m_ParentRect == parent->GetRectF()))
            return true;
    }
    if (!GetContainer())
        return CAdjustmentsEffect::IsAnimatedAt(time);
    const PreparedPicture& last = GetPreparedPicture();
    // The last placement is the enlarged square, but it was laid symmetrically around the input,
    // so its middle is still the centre that the drawing used.
    const CPointD g{(last.Width / 2 + last.X) / 4096.0, (last.Height / 2 + last.Y) / 4096.0};
    // The geometry is worked out again only when a tracking point is involved or nothing has been
    // drawn yet; in the latter case the answer is yes whatever comes out. With both sides typed
    // the base class decides.
    if (s.coordType[0] == 10 || s.coordType[1] == 10 || !m_CachedCircle) {
        const CircleGeometry c = ComputeCircle(s, GetZoom(), m_CachedCircle ? g : CPointD{0, 0});
        if (!m_CachedCircle || !(c == *m_CachedCircle))
            return true;
    }
    return CAdjustmentsEffect::IsAnimatedAt(time);
}

// ---- handles ------------------------------------------------------------------------------------

struct CDistortEffect::HandleSet {
    // An empty point means that the handle is neither hit nor offered for dragging. The radii and
    // angles below are filled for the circle even if no handle is shown, because the marker
    // drawing needs them.
    std::optional<CPointD> centre, inner, outer, sectorStart, sectorEnd;
    CPointD c;
    double rin = 0, rout = 0, ain = 0, aout = 0;
};

// The points come out in the coordinates of the given rectangle, so rectangle and zoom have to
// belong together: hit testing and drawing pass the canvas with its zoom, HandlePoint passes the
// scene rectangle with 1.
CDistortEffect::HandleSet CDistortEffect::Handles(const CRectD& r, double zoom) const {
    HandleSet h;
    const Settings s = Evaluate(qc::effects::geometry::CursorFrame(*this));
    h.c = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    const CBaseParameter* show = Declared(kShowCenter);
    // The centre has a handle only while its position is typed and its button is checked. The
    // percentages run downwards from the top here, unlike in Centre, which works in rows counted
    // from the bottom.
    if (HasCentre(s.type) && s.coordType[2] == 0 && show && show->GetChecked() &&
        Declared(kCenterX) && Declared(kCenterY))
        h.centre = CPointD{r.left + s.centerX / 100 * (r.right - r.left),
                           r.top + s.centerY / 100 * (r.bottom - r.top)};
    if (s.type != 14)
        return h;
    const CBaseParameter* showR = Declared(kShowCircleR);
    const CBaseParameter* showA = Declared(kShowCircleA);
    const bool radii = showR && showR->GetChecked(), angles = showA && showA->GetChecked();
    const double D = ReferenceLength() * zoom;
    // Uses the same formulas as ComputeCircle, so the handles lie on the circle that is drawn; a
    // change in one has to be made in the other.
    h.rin = s.circleInner / 10000 * D;
    h.rout = s.circleOuter / 10000 * D;
    h.ain = Wrap(s.sectorStart / 10 * kPiF / 180 + kPiF);
    h.aout = Wrap(s.sectorEnd / 10 * kPiF / 180 + kPiF);
    // Bound points give their distance and angle (the canvas point of the tracking point).
    auto polar = [&](int index, double* radius, double* angle) {
        const auto p = BoundPoint(index);
        const CPointD q = p ? *p : h.c;
        *radius = std::hypot(q.x - h.c.x, q.y - h.c.y);
        *angle = std::atan2(q.y - h.c.y, q.x - h.c.x) + kPiF;
    };
    const bool innerBound = s.coordType[0] == 10, outerBound = s.coordType[1] == 10;
    if (innerBound && angles)
        polar(0, &h.rin, &h.ain);
    if (outerBound && radii)
        polar(1, &h.rout, &h.aout);
    const double d = std::fabs(h.rin - h.rout);
    // The inner handle lies to the right of the centre and the outer one above it, so they stay
    // apart even when both radii are equal. A bound side gets no handle, since its value is not
    // typed.
    if (radii) {
        if (!innerBound)
            h.inner = CPointD{h.c.x + h.rin, h.c.y};
        if (!outerBound)
            h.outer = CPointD{h.c.x, h.c.y - h.rout};
    } else if (angles) {
        // The sector handles are moved a quarter of the ring inwards from each edge: radii of 100
        // and 200 put them at 125 and 175. The minus signs undo the half turn in the angles, so a
        // sector of 0 degrees points to the right.
        const double ri = std::min(h.rin, h.rout) + d / 4, ro = std::max(h.rin, h.rout) - d / 4;
        if (!innerBound)
            h.sectorStart = CPointD{h.c.x - std::cos(h.ain) * ri, h.c.y - std::sin(h.ain) * ri};
        if (!outerBound)
            h.sectorEnd = CPointD{h.c.x - std::cos(h.aout) * ro, h.c.y - std::sin(h.aout) * ro};
    }
    return h;
}

// Returns 1 for the centre, 20 and 30 for the inner and outer radius, 200 and 300 for the sector's
// start and end, or -1. The first match wins when handles overlap. Cursor, dragging and
// HandlePoint rely on the same codes.
int CDistortEffect::GetHandleHitCode(CPointD point, const CRectD& objectRect) {
    const HandleSet h = Handles(objectRect, GetZoom());
    auto hit = [&](const std::optional<CPointD>& at) {
        return at && qc::effects::geometry::CentreHitCode(*this, point, *at) == 1;
    };
    if (hit(h.centre))
        return 1;
    if (hit(h.inner))
        return 20;
    if (hit(h.outer))
        return 30;
    if (hit(h.sectorStart))
        return 200;
    if (hit(h.sectorEnd))
        return 300;
    return -1;
}

int CDistortEffect::GetHitCodeInRect(POINT point, const RECT& rect,
                                     const IDiagramEditor* /*editor*/) const {
    return qc::effects::geometry::GetEffectHitCode(const_cast<CDistortEffect&>(*this), point, rect);
}

EntityCursor CDistortEffect::GetCursor(int hitCode, int subIndex,
                                       const IDiagramEditor* editor) const {
    if (hitCode == 20)
        return {CursorKind::SizeWE, 0};
    if (hitCode == 30)
        return {CursorKind::SizeNS, 0};
    if (hitCode == 200 || hitCode == 300) {
        const Settings s = Evaluate(qc::effects::geometry::CursorFrame(*this));
        // The cursor is picked from eight directions. A sector of 90 degrees gives -90, which
        // becomes 270, and 270 / 45 = 6 selects 316. The remainder by 8 is needed because 350
        // degrees rounds to 8 and has to return to the first.
        double a = -(hitCode == 200 ? s.sectorStart : s.sectorEnd) / 10;
        if (!std::isfinite(a))
            return {CursorKind::SizeAll, 0};
        a = std::fmod(a, 360.0);
        if (a < 0)
            a += 360;
        return {CursorKind::Resource, 310 + int(std::lround(a / 45)) % 8};
    }
    return CAdjustmentsEffect::GetCursor(hitCode, subIndex, editor);
}

void CDistortEffect::BeginHandleDrag(int hitCode) {
    // Remembers the value at the cursor and the original value of each key. DragHandleTo measures
    // each step from these and not from the previous step, so it must be called after this, and
    // rounding errors do not add up.
    m_DragStart = m_DragStartY = 0;
    const int t = qc::effects::geometry::CursorFrame(*this), n = GetDuration();
    auto remember = [&](const char* key, double* slot) {
        CBaseParameter* p = FindParameter(key);
        if (!p)
            return;
        if (auto* d = dynamic_cast<CParameterComplexDouble*>(p)) {
            *slot = GetDoubleParamValueAt(d, t, n);
            d->RememberKeyValues();
        } else if (auto* l = dynamic_cast<CParameterComplexLong*>(p)) {
            *slot = GetLongParamValueAt(l, t, n);
            for (auto& key : l->GetPoints())
                key->m_DragOrigin = key->m_Value;
        }
    };
    switch (hitCode) {
    case 1:
        remember("CenterX", &m_DragStart);
        remember("CenterY", &m_DragStartY);
        break;
    case 20:
        remember("CircleIRadius", &m_DragStart);
        break;
    case 30:
        remember("CircleORadius", &m_DragStart);
        break;
    case 200:
        remember("CircleSectorStart", &m_DragStart);
        break;
    case 300:
        remember("CircleSectorEnd", &m_DragStart);
        break;
    default:
        break;
    }
}

void CDistortEffect::DragHandleTo(int hitCode, double x, double y) {
    // The centre consists of two values and goes to the shared helper; the other handles each
    // change a single whole value below.
    if (hitCode == 1) {
        CBaseParameter* px = Declared(kCenterX);
        CBaseParameter* py = Declared(kCenterY);
        if (px && py)
            qc::effects::geometry::DragCentre(*this, px, py, m_DragStart, m_DragStartY, true, x, y);
        return;
    }
    const char* key = hitCode == 20    ? "CircleIRadius"
                      : hitCode == 30  ? "CircleORadius"
                      : hitCode == 200 ? "CircleSectorStart"
                      : hitCode == 300 ? "CircleSectorEnd"
                                       : nullptr;
    CBaseParameter* p = key ? FindParameter(key) : nullptr;
    if (!p)
        return;
    const CRectD r = GetRectF();
    const CPointD c{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // The tiny addition prevents a division by zero when the reference length is 0.
    const double D = ReferenceLength() + 0.000000001;
    double value = 0;
    if (hitCode == 20) {
        // The inner radius is measured to the right of the centre, where its handle lies, and the
        // outer one upwards. With a length of 500 a pointer 150 to the right gives 3000, which is
        // 30 %.
        value = (x - c.x) / D * 10000;
    } else if (hitCode == 30) {
        value = (c.y - y) / D * 10000;
    } else {
        // A pointer straight below the centre gives atan2(-d, 0) = -90 degrees, plus 180 is 90,
        // stored as 900. One exactly to the right gives 3600 and not 0, so a sector's end can be
        // dragged to the full circle.
        double a = std::atan2(c.y - y, c.x - x) + std::numbers::pi;
        if (a < 0)
            a += 2 * std::numbers::pi;
        value = a * 180 / std::numbers::pi * 10;
    }
    if (!std::isfinite(value))
        return;
    // Limiting before rounding keeps the conversion to int defined for a pointer far away or a
    // very small reference length.
    const int v = int(std::lround(std::clamp(value, -1e9, 1e9)));
    const int t = qc::effects::geometry::CursorFrame(*this);
    const int n = GetDuration();
    // The last frame is at least 1, so an effect of one frame still has a usable time range for
    // its keys.
    const int last = n < 2 ? 1 : n - 1;
    const int start = int(std::lround(m_DragStart));
    // If a key is needed at the cursor, it is created with the value from the start of the drag
    // before the new value is set, so the curve does not jump because of the insertion.
    if (IKeyPointOps* ops = GetKeyPointOps()) {
        bool needed = false;
        ops->NeedsKeyPointAtTime(t, last, p, &needed);
        if (needed)
            ops->AddKeyPointIfMissing(t, last, p, m_DragStart);
    }
    // Passes the new value together with the change since the drag began and the starting value,
    // so keys can be moved by the total difference.
    SetKeyValueAtTimeInt(t, last, p, v, v - start, start);
    // The curve is recalculated first, because the grid, the container and the next frame read
    // values from it.
    p->RecalcCurves();
    p->UpdateGridItem();
    if (IObjectsContainer* container = GetContainer())
        container->OnParametersChanged(this, {p});
    InvalidateCache();
}

std::optional<CPointD> CDistortEffect::HandlePoint(int hitCode) const {
    // Uses the scene rectangle at zoom 1, because these points are compared with the scene
    // coordinates in which DragHandleTo receives the pointer.
    const HandleSet h = Handles(GetRectF(), 1.0);
    switch (hitCode) {
    case 1:
        return h.centre;
    case 20:
        return h.inner;
    case 30:
        return h.outer;
    case 200:
        return h.sectorStart;
    case 300:
        return h.sectorEnd;
    default:
        return std::nullopt;
    }
}

void CDistortEffect::PostDrawServiceInRect(void* context, const CRectD& rect) {
    // The untyped context has to be a picture; nothing else may be passed. Markers appear only
    // while the effect is selected.
    auto* image = static_cast<CBufferedImage*>(context);
    if (!image || !IsSelected())
        return;
    const Settings s = Evaluate(qc::effects::geometry::CursorFrame(*this));
    const SIZE marker = GetSelectionMarkerSize();
    const double hx = marker.cx / 2.0, hy = marker.cy / 2.0;
    auto square = [&](CPointD p) { return CRectD{p.x - hx, p.y - hy, p.x + hx, p.y + hy}; };
    // Round markers are half the size of the square ones. Round ones stand for handles that can be
    // dragged, square ones for tracking points.
    auto round = [&](CPointD p) {
        return CRectD{p.x - hx / 2, p.y - hy / 2, p.x + hx / 2, p.y + hy / 2};
    };
    std::vector<CRectD> squares, circles;
    std::vector<std::vector<CPointD>> lines, arcs;
    const double zoom = GetZoom();
    const HandleSet h = Handles(rect, zoom);
    const CBaseParameter* show = Declared(kShowCenter);
    if (HasCentre(s.type) && show && show->GetChecked()) {
        if (s.coordType[2] != 10 && h.centre)
            circles.push_back(round(*h.centre));
        else if (s.coordType[2] == 10 && s.bindTo[2] >= 0)
            if (const auto p = BoundPoint(2))
                squares.push_back(square(*p));
    }
    if (s.type == 14) {
        const CBaseParameter* showR = Declared(kShowCircleR);
        const CBaseParameter* showA = Declared(kShowCircleA);
        const bool radii = showR && showR->GetChecked(), angles = showA && showA->GetChecked();
        for (int i = 0; i < 2; ++i) {
            // A bound side is marked while radii or angles are shown. Without a point the marker
            // lies on the centre, and the connecting line is left out if no target is chosen.
            if (s.coordType[i] != 10 || !(radii || angles))
                continue;
            const auto p = BoundPoint(i);
            const CPointD q = p ? *p : h.c;
            if (s.bindTo[i] >= 0)
                lines.push_back({h.c, q});
            squares.push_back(square(q));
        }
        const double d = std::fabs(h.rin - h.rout);
        if (radii) {
            // The line stops one marker width before the handle: a radius of 100 and a marker of 8
            // end it at 92, so it does not run through the marker.
            if (s.coordType[0] != 10)
                lines.push_back({h.c, {h.c.x + h.rin - marker.cx, h.c.y}});
            if (s.coordType[1] != 10)
                lines.push_back({h.c, {h.c.x, h.c.y - h.rout + marker.cy}});
        }
        if (angles) {
            // Draws the arc from 0 to the sector's angle slightly inside the handle's radius, but
            // not smaller than the given minimum, so it stays visible for tiny circles.
            auto arc = [&](double r, double minimum, double sector) {
                const double radius = std::max(minimum, r - 2);
                std::vector<CPointD> points;
                // Uses one more segment than there are full steps of 5.625 degrees, and at least
                // two: 100 degrees give 17 + 1 = 18. A sector of 0 still gets points, all in the
                // same place.
                const int steps = std::max(2, int(std::fabs(sector) / (kPiF / 32)) + 1);
                for (int k = 0; k <= steps; ++k) {
                    const double a = sector * k / steps;
                    points.push_back({h.c.x + radius * std::cos(a), h.c.y + radius * std::sin(a)});
                }
                arcs.push_back(std::move(points));
                // Adding half a turn and then subtracting the cosine and sine leads to the same
                // point that Handles computes, so the marker lies where the pointer hits it.
                const double e = sector + kPiF;
                circles.push_back(round({h.c.x - std::cos(e) * r, h.c.y - std::sin(e) * r}));
            };
            if (s.coordType[0] != 10)
                arc(std::min(h.rin, h.rout) + d / 4, 5, s.sectorStart / 10 * kPiF / 180);
            if (s.coordType[1] != 10)
                arc(std::max(h.rin, h.rout) - d / 4, 15, s.sectorEnd / 10 * kPiF / 180);
        }
    }
    DrawMarkerOutlines(*image, squares, circles);
    DrawMarkerPolylines(*image, lines, 1.0);
    DrawMarkerPolylines(*image, arcs, 5.0);
}

// Returns the targets of the inner side, the outer side and the centre in that order, with -1 for
// an unbound one. SetSubSelection expects the same order.
std::vector<std::int32_t> CDistortEffect::GetSubSelection(bool want) const {
    if (!want)
        return {};
    return {FirstKey(Declared(*kBindings[0]), -1), FirstKey(Declared(*kBindings[1]), -1),
            FirstKey(Declared(*kBindings[2]), -1)};
}

void CDistortEffect::SetSubSelection(const std::vector<std::int32_t>& ids, bool apply) {
    if (!apply)
        return;
    // A list with fewer than three ids is not applied in part: all three bindings are cleared to
    // -1. Ids beyond the third are ignored.
    for (int i = 0; i < 3; ++i)
        if (CBaseParameter* p = Declared(*kBindings[i]))
            p->SetKeyValue(0, ids.size() < 3 ? std::int32_t(-1) : ids[size_t(i)]);
}
