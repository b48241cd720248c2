/*
 * Reflects a picture into a band along one of its edges. The declared rows supply a type and a
 * key-framed level; DrawAdjustments evaluates them at the current frame, BandSize turns the level
 * into a number of lines, and DrawAdjustment receives both a shader pass and a processor kernel
 * for the same result. Load additionally accepts the settings of an older section, which replace
 * the values read by the base class.
 */
#include "effects/geometry/MirrorEffect.h"

#include <algorithm>
#include <cmath>

#include "base/objectkinds/ObjectKinds.h"
#include "base/processingmode/ProcessingMode.h"
#include "effects/base/AdjustmentDraw.h"
#include "model/params/EffectHelpers.h"
#include "model/params/ParameterComplexLong.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/EffectsDrawHelper.h"

namespace {

const FMTID kLegacySection = {
    0xF14E8EF1, 0x76B3, 0x4605, {0x8D, 0xA6, 0x7A, 0x4B, 0xB6, 0x83, 0xA2, 0x37}};
struct MirrorValues {
    double level = 4;
    int type = 8100;
};
// The list order is not the numeric order; the second argument is the value that is stored and
// drawn.
constexpr qc::params::ParamChoice kTypes[] = {
    qc::params::ChoiceId(26583, 8101), qc::params::ChoiceId(26584, 8100),
    qc::params::ChoiceId(26585, 8102), qc::params::ChoiceId(26586, 8103)};
// clang-format off
constexpr qc::params::ParamDeclaration kMirror[] = {
    qc::params::Category("MirrorSettings").Texts(26580, "Mirror effect settings"),
    qc::params::ProcessingMode(kProcessingAuto),
    qc::params::Choice("Type", 8100).Texts(26582, "Mirror type").Choices(kTypes)
        .Into<&MirrorValues::type>(),
    qc::params::Keyed("Levels", 4).Range(0, 100).Texts(26581, "Mirror levels").Unit("%").Edit(7)
        .Into<&MirrorValues::level>(),
};
// clang-format on
constexpr const qc::params::ParamDeclaration& kType = RowOf(kMirror, "Type");
constexpr const qc::params::ParamDeclaration& kLevels = RowOf(kMirror, "Levels");

} // namespace

const ObjectClass CMirrorEffect::kClass{.id = 1307,
                                        .setFlags = 0x800000,
                                        .name = "CMirrorEffect",
                                        .kind = {.flags = 0x40A,
                                                 .command = 35067,
                                                 .nameString = 26589,
                                                 .name = "Mirror",
                                                 .icon = 57,
                                                 .color1 = 0x8C9786,
                                                 .order = 85},
                                        .placement = EffectPlacement::Whole};

CMirrorEffect::CMirrorEffect() : CEffectMember(true) {
    InitClass(kClass);
    // The older section is read by Load: its type is taken only where it was written.
    DeclareEffect(kMirror);
}

bool CMirrorEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kLegacySection);
    if (section.IsPropertiesFailed())
        return true;
    std::int32_t begin = 0, end = 0, type = 8100;
    // The presence of BegLevel decides the format: without it the section is handed to
    // LoadLegacyParameters instead. A missing or failed section is not an error, so Load still
    // returns true.
    if (!section.ReadInt("BegLevel", &begin)) {
        (void)LoadLegacyParameters(section);
        return true;
    }
    section.ReadIntDef("EndLevel", &end, 0);
    if (CBaseParameter* p = Declared(kType); p && section.ReadInt("Type", &type))
        p->SetKeyValue(0, type);
    // The two old values become the ends of the key-framed level, so 10 and 40 give 25 halfway.
    qc::effects::SetStartEndValues(Declared(kLevels), begin, end);
    return true;
}

int CMirrorEffect::BandSize(int extent, double level) {
    // NaN is replaced before the clamp, which would let it through to the conversion to int.
    level = std::isnan(level) ? 0 : std::clamp(level, 0.0, 100.0);
    // Two lines are kept out of the band and the fraction is cut off: 102 lines at 50 percent give
    // 100 * 50 / 100 = 50, while 2 lines give 0 at any level.
    const int d = int((extent - 2) * level / 100);
    return d <= 0 || d >= extent - 1 ? 0 : d;
}

void CMirrorEffect::DrawAdjustments(CBufferedImage& source) {
    const PreparedPicture& result = Result();
    // Prepared sizes carry 12 fractional bits; the shift leaves whole pixels.
    const std::int32_t width = result.Width >> 12, height = result.Height >> 12;
    const MirrorValues v = EvaluateDeclared<MirrorValues>(kMirror, CurrentFrame());
    const double level = v.level;
    std::int32_t type = v.type;
    if (type < 8100 || type > 8103)
        type = 8100;
    const bool columns = type >= 8102;
    const int size = columns ? width : height;
    const int d = BandSize(size, level);
    // An empty band must not reach the mirror branch, where the scale divides by d.
    qc::effects::ShaderPass pass =
        d == 0 ? qc::effects::EffectPass(*this, 1055, "GL_SHADER_PASSTHROUGH", &m_CopyText)
               : qc::effects::EffectPass(*this, 1058, "GL_SHADER_MIRROR", &m_ShaderText);
    if (d != 0) {
        const bool nearZero = type == 8100 || type == 8102;
        const float pos = float(nearZero ? d : size - d - 1);
        // Remaining lines per band line: with size 102 and d 50 this is 51 / 50 = 1.02, so the
        // band squeezes the rest of the picture slightly.
        const float s = float(size - d - 1) / float(d);
        const float other = float(BandSize(columns ? height : width, level));
        const qc::effects::ShaderVector active{"", 1, pos, s}, idle{"", 0, 1, 1};
        // Inside this block v is the vertical shader vector and hides the evaluated values, which
        // is why level and type are copied out earlier. The axis that is not mirrored gets the
        // idle vector.
        qc::effects::ShaderVector h = columns ? active : idle, v = columns ? idle : active;
        h.name = "v3ParamsH";
        v.name = "v3ParamsV";
        pass.vectors = {
            h,
            v,
            {"v3Size", float(width - 1), float(height - 1), pass.alpha},
            {"v3Mirror", columns ? pos : other, columns ? other : pos, nearZero ? 1.f : 0.f}};
    }
    (void)qc::effects::DrawAdjustment(
        *this, source,
        {.className = "CMirrorEffect",
         .glName = "Mirror effect",
         .pass = &pass,
         .cpu =
             [level, type](const int* threads, qc::pixel::EffectKernelParams& kernel) {
                 // The kernel receives the percentage, not d, together with the type after its
                 // fallback to 8100.
                 qc::pixel::CEffectsDrawHelper::TransformMirror(threads, kernel, level, type);
             },
         .sameSize = true});
}
