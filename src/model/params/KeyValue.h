#pragma once
// A value in stored units as a key of a key-framed number takes it: the double through its
// ClampValue, the integer through ClampToRange (rounded, halves away from zero, and kept inside its
// range when it has one).

#include <cstdint>
#include <utility>

#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"

inline double ToKeyValue(const CParameterComplexDouble& p, double v) {
    return p.ClampValue(v, false);
}

inline std::int32_t ToKeyValue(const CParameterComplexLong& p, double v) {
    return p.ClampToRange(v);
}

// The declared range (GetIntRange or GetDoubleRange) in stored units; 0..0 before one was set.
inline std::pair<double, double> GetDeclaredRange(const CParameterComplexLong& p) {
    int min = 0, max = 0;
    p.GetIntRange(&min, &max);
    return {min, max};
}

inline std::pair<double, double> GetDeclaredRange(const CParameterComplexDouble& p) {
    double min = 0, max = 0;
    p.GetDoubleRange(&min, &max);
    return {min, max};
}
