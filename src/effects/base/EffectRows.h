#pragma once
// Rows several effect families declare alike: a key-framed whole value in a range, a centre
// coordinate in percent of the effect's rectangle and the choice between coordinates and a bound
// tracking point.

#include <cstdint>
#include <span>

#include "model/params/EffectHelpers.h"
#include "model/params/ParamDeclaration.h"

namespace qc::effects {

// A key-framed whole value in lo..hi with its texts, unit and divider (0: none); the members add
// their edit flags, flags and clamping.
constexpr qc::params::ParamDeclaration KeyedInRange(const char* key, std::int32_t value,
                                                    std::int32_t lo, std::int32_t hi, int textId,
                                                    const char* caption, const char* unit = nullptr,
                                                    int divider = 0) {
    return qc::params::Keyed(key, value)
        .Range(lo, hi)
        .Texts(textId, caption)
        .Unit(unit)
        .Divider(divider);
}

// A centre coordinate ("CenterX"/"CenterY"): a key-framed percentage of the rectangle
// (-10000..10000, 50 at first, divider 1000) of the coordinate type "Common.CoordType1", shown
// at its shown divider and stepped by the ratio of the divider; the members add their level and
// parent row.
constexpr qc::params::ParamDeclaration PercentCentre(const char* key, int textId,
                                                     const char* caption, int shownDivider,
                                                     double stepRatio) {
    return qc::params::KeyedReal(key, 50.0)
        .Range(-10000.0, 10000.0)
        .ShownDivider(shownDivider)
        .DividerRatio(1000, stepRatio)
        .Texts(textId, caption)
        .Unit("%")
        .ValueType("Common.CoordType1")
        .Edit(7);
}

// The centre shown to a hundredth, stepped by a tenth.
constexpr qc::params::ParamDeclaration RelativeCentre(const char* key, int textId,
                                                      const char* caption) {
    return PercentCentre(key, textId, caption, 100, 0.1);
}

// The coordinate types: parameters (0) or a bound tracking point (10).
inline constexpr qc::params::ParamChoice kCoordinateTypes[] = {
    qc::params::ChoiceKey("Common.CoordType1", 0), qc::params::ChoiceKey("Common.CoordType3", 10)};

// How a point is given, by its parameters (0) or bound to a tracking point (10): a choice that
// opens expanded over the point's rows.
constexpr qc::params::ParamDeclaration CoordinateChoice(const char* key, const char* textKey,
                                                        const char* caption) {
    return qc::params::Choice(key, 0)
        .TextKey(textKey, caption)
        .Choices(kCoordinateTypes)
        .Expanded();
}
// The tracking point a point is bound to (-1: none; the container's points fill its list), under
// the point's coordinate choice.
constexpr qc::params::ParamDeclaration BindingChoice(const char* key, const char* coordinates) {
    return qc::params::Choice(key, -1)
        .TextKey("Common.BindCoordTo", "Binding with point")
        .Flags(kParamFlagObjectReference)
        .Under(coordinates);
}

// The colour families' rows: a member's settings heading, its key-framed levels (shown with the
// spin and key buttons, evaluated inside their range), a choice with its texts, and the processing
// mode that follows the application setting.
namespace rows {

constexpr qc::params::ParamDeclaration Settings(const char* key, int textId, const char* caption) {
    return qc::params::Category(key).Texts(textId, caption);
}
constexpr qc::params::ParamDeclaration Level(const char* key, int textId, const char* caption,
                                             std::int32_t value, std::int32_t lo, std::int32_t hi,
                                             int divider = 0, const char* unit = nullptr) {
    return KeyedInRange(key, value, lo, hi, textId, caption, unit, divider).Edit(7).Clamped();
}
constexpr qc::params::ParamDeclaration Mode(const char* key, int textId, const char* caption,
                                            std::int32_t value,
                                            std::span<const qc::params::ParamChoice> choices) {
    return qc::params::Choice(key, value).Texts(textId, caption).Choices(choices);
}
inline constexpr qc::params::ParamDeclaration Auto = qc::params::ProcessingMode(kProcessingAuto);

} // namespace rows

} // namespace qc::effects
