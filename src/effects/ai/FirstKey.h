#pragma once
// The first key value of a number, enumeration or switch of the AI effects (the value of the
// parameters that are read once, not at a frame).

#include <cstdint>

#include "model/params/BaseParameter.h"
#include "model/params/ParameterComplexBool.h"

namespace qc::effects::ai {

inline std::int32_t FirstKey(const CBaseParameter* p, std::int32_t fallback) {
    if (!p)
        return fallback;
    if (dynamic_cast<const CParameterComplexBool*>(p)) {
        bool on = fallback != 0;
        p->GetKeyValue(0, &on);
        return on ? 1 : 0;
    }
    std::int32_t v = fallback;
    p->GetKeyValue(0, &v);
    return v;
}

} // namespace qc::effects::ai
