#pragma once
// Tests' stand-in for the key editor's key operations at a frame (keys stand at their position ×
// the span, rounded): constant parameters never need a key, linear ones except on their first
// and last key, free ones always; a missing key is added with the value, switching a constant or
// linear parameter to free keys. Installed while a KeyPointOpsScope lives.

#include <cmath>
#include <cstdint>
#include <memory>

#include "model/objectbase/KeyPointOps.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"

namespace qc::objtest {

class CTestKeyPointOps : public IKeyPointOps {
public:
    int FindKeyPointAtFrame(int frame, int duration, const CBaseParameter* parameter,
                            bool* exact) const override {
        *exact = false;
        if (const auto* p = dynamic_cast<const CParameterComplexLong*>(parameter))
            return Find(*p, frame, duration, exact);
        if (const auto* p = dynamic_cast<const CParameterComplexDouble*>(parameter))
            return Find(*p, frame, duration, exact);
        return -1;
    }
    void NeedsKeyPointAtTime(int frame, int duration, const CBaseParameter* parameter,
                             bool* needed) const override {
        const int mode = parameter->GetChangingMode();
        if (mode == 0)
            return;
        if (mode == 1) {
            bool exact = false;
            const int i = FindKeyPointAtFrame(frame, duration, parameter, &exact);
            if (exact && (i == 0 || i == parameter->GetKeyPointCount() - 1))
                return;
        }
        *needed = true;
    }
    void AddKeyPointIfMissing(int frame, int duration, CBaseParameter* parameter,
                              double value) const override {
        if (auto* p = dynamic_cast<CParameterComplexLong*>(parameter))
            Add(*p, frame, duration, std::int32_t(std::lround(value)));
        else if (auto* p = dynamic_cast<CParameterComplexDouble*>(parameter))
            Add(*p, frame, duration, value);
    }

private:
    template <class P> static int Find(const P& p, int frame, int duration, bool* exact) {
        for (int i = 0; i < p.GetKeyPointCount(); ++i) {
            const int at = int(std::lround(p.GetPoints()[std::size_t(i)]->m_Position * duration));
            if (at == frame) {
                *exact = true;
                return i;
            }
            if (at > frame)
                return i;
        }
        return -1;
    }
    template <class P, class V> static void Add(P& p, int frame, int duration, V value) {
        if (p.GetChangingMode() < 2)
            p.SetChangingMode(2, true);
        bool exact = false;
        const int i = Find(p, frame, duration, &exact);
        if (exact || i < 0)
            return;
        p.GetPoints().insert(p.GetPoints().begin() + i, std::make_unique<typename P::KeyPoint>(
                                                            double(frame) / duration, value));
        p.RecalcCurves();
    }
};

struct KeyPointOpsScope {
    CTestKeyPointOps ops;
    IKeyPointOps* previous = SetKeyPointOps(&ops);
    ~KeyPointOpsScope() { SetKeyPointOps(previous); }
    KeyPointOpsScope() = default;
    KeyPointOpsScope(const KeyPointOpsScope&) = delete;
    KeyPointOpsScope& operator=(const KeyPointOpsScope&) = delete;
};

} // namespace qc::objtest
