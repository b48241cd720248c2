#pragma once
// Rows several effect families declare alike: a centre coordinate in percent of the effect's
// rectangle and the choice between coordinates and a bound tracking point.

#include "model/params/ParamDeclaration.h"

namespace qc::effects {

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

} // namespace qc::effects
