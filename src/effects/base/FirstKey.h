#pragma once
// The value of a parameter's first key point, for the values effects read once rather than at a
// frame: a switch as 0 or 1, a key-framed colour as its value, every other kind as its integer;
// `fallback` without a parameter.

#include <cstdint>

#include "model/params/BaseParameter.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexColor.h"

namespace qc::effects {

inline std::int32_t FirstKey(const CBaseParameter* p, std::int32_t fallback = 0) {
    if (!p)
        return fallback;
    if (const auto* on = dynamic_cast<const CParameterComplexBool*>(p)) {
        bool v = fallback != 0;
        on->GetKeyValue(0, &v);
        return v ? 1 : 0;
    }
    if (const auto* colour = dynamic_cast<const CParameterComplexColor*>(p)) {
        std::uint32_t v = 0;
        colour->GetKeyValue(0, &v);
        return std::int32_t(v);
    }
    std::int32_t v = fallback;
    p->GetKeyValue(0, &v);
    return v;
}

} // namespace qc::effects
