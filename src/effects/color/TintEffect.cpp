/*
 * Tints a picture by one animated level, through a shader or the CPU kernel. The kTint table
 * declares that level, and the constructor, the property setter and the evaluation all work from
 * it. For each draw LevelAt evaluates and bounds the level at the current frame, and
 * DrawAdjustments gives it to both paths in their own scales.
 */
#include "effects/color/TintEffect.h"

#include <algorithm>
#include <cmath>

#include "base/objectkinds/ObjectKinds.h"
#include "effects/base/AdjustmentDraw.h"
#include "model/params/EffectHelpers.h"
#include "pixel/kernels/EffectsDrawHelper.h"

using namespace qc::params;

namespace {

// Identifies the section where older projects keep BegLevel and EndLevel, so it must stay equal to
// the stored id.
const FMTID kLegacySection = {
    0x94B096EE, 0x09B1, 0x456E, {0xAF, 0x4F, 0x71, 0xBF, 0x21, 0xF0, 0x2C, 0xAE}};
struct TintValues {
    double level = 0;
};
// clang-format off
constexpr ParamDeclaration kTint[] = {
    Category("TintSettings").Texts(26412, "Tint effect settings"),
    ProcessingMode(kProcessingAuto),
    Keyed("Levels", 0).Range(-10000, 10000).Texts(26413, "Tint levels").Divider(100, 10).Edit(7)
        .Legacy("BegLevel", "EndLevel").Into<&TintValues::level>(),
};
// clang-format on
constexpr const ParamDeclaration& kLevels = RowOf(kTint, "Levels");

} // namespace

const ObjectClass CTintEffect::kClass{.id = 1127,
                                      .setFlags = 0x800000,
                                      .name = "CTintEffect",
                                      .kind = {.flags = 0x10A,
                                               .command = 35356,
                                               .nameString = 26418,
                                               .name = "Tint",
                                               .icon = 2,
                                               .color1 = 0x75DBFF,
                                               .order = 52},
                                      .placement = EffectPlacement::Whole};

CTintEffect::CTintEffect() {
    InitClass(kClass);
    DeclareEffect(kTint, &kLegacySection);
}

void CTintEffect::SetProperty(const std::string& name, PropertyValue& value) {
    if (name == "Levels") {
        std::int32_t level = 0;
        // Doubles are bounded before the cast, since a value beyond int32 would be undefined, and
        // fractions are cut: 12.9 gives 12. Any other type stores 0.
        if (const auto* i = std::get_if<std::int32_t>(&value))
            level = *i;
        else if (const auto* d = std::get_if<double>(&value))
            level = static_cast<std::int32_t>(std::clamp(*d, -1e9, 1e9));
        qc::effects::SetStartEndValues(Declared(kLevels), level, level);
    }
    // Names that are ignored have their value cleared too.
    value = std::monostate{};
}

double CTintEffect::LevelAt(int frame) const {
    const double level = EvaluateDeclared<TintValues>(kTint, frame).level;
    // NaN is tested first because std::clamp would let it through; 12500 becomes 10000.
    return std::isnan(level) ? 0.0 : std::clamp(level, -10000.0, 10000.0);
}

void CTintEffect::DrawAdjustments(CBufferedImage& source) {
    const double level = LevelAt(CurrentFrame());
    auto pass = qc::effects::EffectPass(*this, 1093, "GL_SHADER_TINT", &m_ShaderText);
    // The shader takes a fraction and the kernel the level itself: 2500 is passed as 0.25 and as
    // 2500.
    pass.floats = {{"fLevels", float(level / 10000)}};
    qc::effects::DrawAdjustment(*this, source,
                                {"CTintEffect", "Tint effect", &pass,
                                 [&](const int* threads, qc::pixel::EffectKernelParams& kernel) {
                                     qc::pixel::CEffectsDrawHelper::AdjustTint(threads, kernel,
                                                                               level);
                                 }});
}
