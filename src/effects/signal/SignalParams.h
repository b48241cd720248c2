#pragma once
// Reading the signal effects' switches and lists: the value of a parameter's first key point.

#include <cstdint>

#include "model/params/BaseParameter.h"

namespace qc::effects::signal {

inline int FirstKey(const CBaseParameter* p, int fallback = 0) {
    if (!p)
        return fallback;
    std::int32_t v = fallback;
    p->GetKeyValue(0, &v);
    return v;
}

} // namespace qc::effects::signal
