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

// "CenterX"/"CenterY": a key-framed percentage of the rectangle (-10000..10000, shown to a
// hundredth, stepped by a tenth).
constexpr qc::params::ParamDeclaration RelativeCentre(const char* key, int textId,
                                                      const char* caption) {
    return qc::params::KeyedReal(key, 50.0)
        .Range(-10000.0, 10000.0)
        .ShownDivider(100)
        .DividerRatio(1000, 0.1)
        .Texts(textId, caption)
        .Unit("%")
        .ValueType("Common.CoordType1")
        .Edit(7);
}

// The coordinate types: parameters (0) or a bound tracking point (10).
inline constexpr qc::params::ParamChoice kCoordinateTypes[] = {
    qc::params::ChoiceKey("Common.CoordType1", 0), qc::params::ChoiceKey("Common.CoordType3", 10)};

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
inline constexpr qc::params::ParamDeclaration Auto =
    qc::params::ProcessingMode(kProcessingAuto);

} // namespace rows

} // namespace qc::effects
