#pragma once
// Reading the segmentation effect's parameters: first-key values of switches, lists and colours.

#include <cstdint>

#include "model/params/BaseParameter.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexColor.h"

namespace qc::effects::ai {

// The value of the parameter's first key point (a bool as 0 or 1, a colour as its value).
inline std::int32_t FirstKeyValue(const CBaseParameter* p, std::int32_t fallback = 0) {
    if (!p)
        return fallback;
    if (const auto* b = dynamic_cast<const CParameterComplexBool*>(p)) {
        bool v = false;
        b->GetKeyValue(0, &v);
        return v ? 1 : 0;
    }
    if (const auto* c = dynamic_cast<const CParameterComplexColor*>(p)) {
        std::uint32_t v = 0;
        c->GetKeyValue(0, &v);
        return std::int32_t(v);
    }
    std::int32_t v = fallback;
    p->GetKeyValue(0, &v);
    return v;
}

} // namespace qc::effects::ai
