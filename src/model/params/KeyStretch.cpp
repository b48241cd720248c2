/*
 * Moves the inner keys of a parameter in place when its duration changes, through one template
 * that thin wrappers instantiate for each key-framed kind. Positions are fractions of the
 * duration, so the ratio oldDuration / newDuration converts positions and handle widths alike, and
 * the curves are rebuilt once at the end.
 */
#include "model/params/KeyStretch.h"

#include <type_traits>

#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"

namespace {

template <class Key> void ScaleIncoming(Key& k, double d) {
    // For key types without handles the body compiles to nothing; dy is a value offset and does
    // not depend on the duration.
    if constexpr (std::is_base_of_v<CParameterCPPoint, Key>)
        if (k.IsHandle1Set())
            k.SetHandle1(k.GetHandle1().dx * d, k.GetHandle1().dy);
}

template <class Key> void ScaleOutgoing(Key& k, double d) {
    if constexpr (std::is_base_of_v<CParameterCPPoint, Key>)
        if (k.IsHandle2Set())
            k.SetHandle2(k.GetHandle2().dx * d, k.GetHandle2().dy);
}

template <class Param> void StretchKeys(Param& p, int oldDuration, int newDuration) {
    const int mode = p.GetStretchMode();
    // A duration of no frames has no positions to keep.
    if (mode == 1 || oldDuration <= 0 || newDuration <= 0)
        return;
    auto& keys = p.GetPoints();
    const double d = static_cast<double>(oldDuration) / newDuration;
    // The first and last keys stay in place, so only their inward handles are scaled.
    if (!keys.empty()) {
        if (mode == 0) {
            ScaleOutgoing(*keys.front(), d);
            if (keys.size() >= 2)
                ScaleIncoming(*keys.back(), d);
        } else {
            ScaleIncoming(*keys.back(), d);
            if (keys.size() >= 2)
                ScaleOutgoing(*keys.front(), d);
        }
    }
    for (std::size_t i = 1; i + 1 < keys.size();) {
        auto& k = *keys[i];
        const double p0 = k.m_Position;
        // From 100 to 200 frames, a key at 0.5 goes to 0.25 in mode 0 and to 0.75 otherwise.
        const double np =
            mode == 0 ? p0 * d : (newDuration - (oldDuration - p0 * oldDuration)) / newDuration;
        if (mode == 0 ? np >= 1 : np <= 0) {
            // The next key slides into slot i, so i must not advance.
            keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        k.m_Position = np;
        ScaleIncoming(k, d);
        ScaleOutgoing(k, d);
        ++i;
    }
    p.RecalcCurves();
}

} // namespace

void StretchComplexLongKeys(CParameterComplexLong& p, int o, int n) {
    StretchKeys(p, o, n);
}
void StretchComplexDoubleKeys(CParameterComplexDouble& p, int o, int n) {
    StretchKeys(p, o, n);
}
void StretchComplexColorKeys(CParameterComplexColor& p, int o, int n) {
    StretchKeys(p, o, n);
}
void StretchComplexBoolKeys(CParameterComplexBool& p, int o, int n) {
    StretchKeys(p, o, n);
}
