/*
 * Slants the parent's picture into a parallelogram that stays inside the original frame. Quad
 * turns the angle into corner positions and Matrix turns those into the map from output pixels
 * back to source pixels. The GL route feeds that map to a shader, while the CPU route passes the
 * angle itself to the source image's SkewTo. Loading runs the base class first and then lets
 * values from an older section replace the angle and direction. An empty size or a non-finite
 * angle ends the draw with the effect's own buffer released.
 */
#include "effects/geometry/SkewEffect.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/objectkinds/ObjectKinds.h"
#include "base/processingmode/ProcessingMode.h"
#include "effects/base/AdjustmentDraw.h"
#include "model/objectbase/ObjectRendering.h"
#include "model/params/EffectHelpers.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexDouble.h"
#include "pixel/image/BufferedImage.h"
#include "platform/ipp/IppWarp.h"
#include "platform/win/Log.h"

namespace {

const FMTID kLegacySection = {
    0x15E199D2, 0x4E16, 0x4DAA, {0x8A, 0x86, 0x2A, 0xA9, 0x57, 0xA0, 0xC3, 0x44}};
struct SkewValues {
    bool vertical = false;
    double angle = 30;
    int interpolation = 2, antialiasing = 1;
};
// The offered values are 1, 2 and 4. The GL route distinguishes only 1, which turns linear
// filtering off, from the rest.
constexpr qc::params::ParamChoice kInterpolations[] = {
    qc::params::ChoiceId(26072, 1), qc::params::ChoiceId(26073, 2), qc::params::ChoiceId(26074, 4)};
constexpr qc::params::ParamChoice kAntialiasing[] = {qc::params::ChoiceId(26283, 0),
                                                     qc::params::ChoiceId(26284, 1)};
// clang-format off
constexpr qc::params::ParamDeclaration kSkew[] = {
    qc::params::Category("SkewSettings").Texts(26630, "Skew effect settings"),
    qc::params::ProcessingMode(kProcessingAuto),
    qc::params::KeyedSwitch("Vertical", false).Texts(26632, "Vertical")
        .Into<&SkewValues::vertical>(),
    qc::params::KeyedReal("Angles", 30.0).Range(-90.0, 90.0).Texts(26631, "Skew angles")
        .Unit("\xC2\xB0").DividerRatio(100, 0.1).ShownDivider(1).Edit(7)
        .Into<&SkewValues::angle>(),
    qc::params::Choice("Mode", 2).Texts(20327, "Interpolation").Choices(kInterpolations)
        .Into<&SkewValues::interpolation>(),
    qc::params::Choice("UseAntialiasing", 1).Texts(26089, "Antialiasing").Choices(kAntialiasing)
        .Into<&SkewValues::antialiasing>(),
};
// clang-format on
constexpr const qc::params::ParamDeclaration& kVertical = RowOf(kSkew, "Vertical");
// Found by key at compile time, so Load can reach the parameter without depending on the order of
// the rows in kSkew.
constexpr const qc::params::ParamDeclaration& kAngles = RowOf(kSkew, "Angles");

} // namespace

const ObjectClass CSkewEffect::kClass{.id = 1302,
                                      .setFlags = 0x800000,
                                      .name = "CSkewEffect",
                                      .kind = {.flags = 0x40A,
                                               .command = 35062,
                                               .nameString = 26639,
                                               .name = "Skew",
                                               .icon = 52,
                                               .color1 = 0x8C9786,
                                               .order = 80},
                                      .placement = EffectPlacement::Whole};

CSkewEffect::CSkewEffect() : CEffectMember(true) {
    InitClass(kClass);
    // The older section is read by Load (its angles as doubles or whole numbers).
    DeclareEffect(kSkew);
}

bool CSkewEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    // The older section is optional: when it cannot be opened, the values read by the base class
    // stand.
    CPropertiesReader section = storage.OpenProperties(kLegacySection);
    if (section.IsPropertiesFailed())
        return true;
    double begin = 0, end = 0;
    std::int32_t whole = 0;
    // The type of "BegAngle" selects the form of the section: first a double is tried, then a
    // whole number. If neither is there, the section goes to LoadLegacyParameters and the angle
    // and direction are not set here.
    if (section.ReadDouble("BegAngle", &begin)) {
        section.ReadDoubleDef("EndAngle", &end, 0);
    } else if (section.ReadInt("BegAngle", &whole)) {
        begin = whole;
        // Since whole still holds the start angle, a missing "EndAngle" has to be turned into 0
        // explicitly, which matches the default of the double form.
        end = section.ReadInt("EndAngle", &whole) ? whole : 0;
    } else {
        (void)LoadLegacyParameters(section);
        return true;
    }
    std::int32_t vertical = 0;
    section.ReadIntDef("Vertical", &vertical, 0);
    if (auto* angles = dynamic_cast<CParameterComplexDouble*>(Declared(kAngles)))
        angles->SetStartEndValues(begin, end);
    // The older section has one direction for the whole duration, so both ends get the same value.
    // Any non-zero number counts as vertical.
    if (auto* v = dynamic_cast<CParameterComplexBool*>(Declared(kVertical)))
        v->SetStartEndValues(vertical != 0, vertical != 0);
    return true;
}

// The angle acts as a share of 90 degrees, not through a tangent. For 100 x 100 at 30 degrees, c
// is 1/3 and both insets are 99.5 / 6 = 16.5833, so the horizontal form spans y from 16.5833 to
// 83.4167. In all four tables the source edge at y = 0 goes to the side with the larger y.
void CSkewEffect::Quad(double W, double H, double angle, bool vertical, double q[4][2]) {
    const double c = std::min(std::fabs(angle), 90.0) / 90;
    // Taking half a pixel off the side keeps the shape from collapsing: at 90 degrees e is (H -
    // 0.5) / 2, which leaves a height of H - 2e = 0.5, and the map can still be inverted.
    const double e = (H - 0.5) * c * 0.5, m = (W - 0.5) * c * 0.5;
    const bool positive = angle >= 0;
    const double horizontalPositive[4][2] = {{0, H - e}, {W - m, H - e}, {W, e}, {m, e}};
    const double horizontalNegative[4][2] = {{m, H - e}, {W, H - e}, {W - m, e}, {0, e}};
    const double verticalPositive[4][2] = {{m, H}, {W - m, H - e}, {W - m, 0}, {m, e}};
    const double verticalNegative[4][2] = {{m, H - e}, {W - m, H}, {W - m, e}, {m, 0}};
    const double(*from)[2] = vertical ? (positive ? verticalPositive : verticalNegative)
                                      : (positive ? horizontalPositive : horizontalNegative);
    for (int i = 0; i < 4; ++i)
        q[i][0] = from[i][0], q[i][1] = from[i][1];
}

int CSkewEffect::Matrix(std::int32_t width, std::int32_t height, double angle, bool vertical,
                        std::array<double, 6>* out) {
    // This must precede the threshold test, because NaN fails that comparison and would go on into
    // Quad. Infinity is refused too, not limited to 90.
    if (!std::isfinite(angle))
        return -1;
    // For an angle under 0.001 degrees or a side of one pixel the answer is 1 and *out is left
    // untouched, so callers must read the coefficients only after a 0.
    if (std::min(std::fabs(angle), 90.0) < 0.001 || width < 2 || height < 2)
        return 1;
    double quad[4][2];
    Quad(width, height, angle, vertical, quad);
    double a[2][3];
    if (qc::ipp::GetAffineTransform({0, 0, width, height}, quad, a) != qc::ipp::kStsNoErr)
        return -1;
    // The transform in a leads from source to output, but a shader asks which source pixel belongs
    // to an output pixel, so it is inverted: the 2 x 2 part through its determinant, and the
    // offset as minus that inverse times the old offset. A zero determinant gives zero
    // coefficients, not a division by zero.
    const double d = a[0][0] * a[1][1] - a[0][1] * a[1][0];
    const double r = d != 0 ? 1 / d : 0;
    const double b00 = a[1][1] * r, b01 = -a[0][1] * r, b10 = -a[1][0] * r, b11 = a[0][0] * r;
    *out = {b00, b01, -b00 * a[0][2] - a[1][2] * b01, b10, b11, -b10 * a[0][2] - a[1][2] * b11};
    return 0;
}

void CSkewEffect::DrawAdjustments(CBufferedImage& source) {
    const PreparedPicture& result = Result();
    // Sizes are in units of 1/4096 pixel; the shift drops any fraction.
    const std::int32_t width = result.Width >> 12, height = result.Height >> 12;
    CBufferedImage& own = GetBufferedImage();
    if (width <= 0 || height <= 0) {
        own.Release();
        return;
    }
    const SkewValues v = EvaluateDeclared<SkewValues>(kSkew, CurrentFrame());
    const double angle = v.angle;
    if (!std::isfinite(angle)) {
        own.Release();
        return;
    }
    const bool vertical = v.vertical;
    const std::int32_t interpolation = v.interpolation;
    const std::int32_t antialiasing = v.antialiasing;
    // Compared with exactly 0, not with Matrix's threshold: at 0.0005 degrees the pixels are
    // merely copied, yet the result is not marked opaque.
    const bool keepsOpaque = angle == 0 && source.IsOpaque();
    // Declared outside the lambda because the pass holds a pointer to it, so it has to live as
    // long as the draw.
    std::vector<float> table;
    const auto gl = [&](CBufferedImage& target, std::int32_t w, std::int32_t h) -> std::int32_t {
        std::array<double, 6> m{};
        // Uses the size handed to this route, since the coefficients depend on the target's width
        // and height.
        const int answer = Matrix(w, h, angle, vertical, &m);
        if (answer < 0) {
            QC_LOG_ERROR("Skew effect opengl version fail with matrix calc");
            return qc::effects::kNoRunningDevice;
        }
        // Six coefficients, x row before y row, then a seventh number that is 1 when antialiasing
        // is off.
        table = {float(m[0]),
                 float(m[1]),
                 float(m[2]),
                 float(m[3]),
                 float(m[4]),
                 float(m[5]),
                 antialiasing == 0 ? 1.f : 0.f};
        // An answer of 1 means no slant, so the plain copy shader runs, and it gets no table
        // below.
        qc::effects::ShaderPass pass =
            answer == 1 ? qc::effects::EffectPass(*this, 1055, "GL_SHADER_PASSTHROUGH", &m_CopyText)
                        : qc::effects::EffectPass(*this, 1056, "GL_SHADER_SKEW", &m_ShaderText);
        pass.vectors = {{"v3SizeS", float(w), float(h), pass.alpha},
                        {"v3SizeSp1", float(w + 1), float(h + 1), vertical ? 1.f : 0.f}};
        if (answer == 0) {
            pass.table = &table;
            pass.tableRows = 1;
        }
        pass.linearFilter = interpolation != 1;
        return qc::effects::RunShaderPass(pass, source, target, w, h);
    };
    (void)qc::effects::DrawAdjustment(
        *this, source,
        {.className = "CSkewEffect",
         .glName = "Skew effect",
         .cpu =
             [&](const int*, qc::pixel::EffectKernelParams& kernel) {
                 // Opacity becomes a whole number up to 255 with rounding: 0.5 gives 127.5 + 0.5,
                 // that is 128.
                 const std::int32_t a = std::int32_t(255 * kernel.opacity + 0.5);
                 (void)source.SkewTo(GetBufferedImage(), angle, vertical ? 1 : 0, interpolation,
                                     antialiasing, a, qc::objectbase::ObjectStripeOptions());
             },
         .gl = gl,
         .clearTarget = true,
         .sameSize = true,
         .opaque = keepsOpaque ? 1 : 0});
}
