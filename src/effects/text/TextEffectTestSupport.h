#pragma once
// What the text effect tests share: effects owned by the test at a local frame, and parameters
// set to one value by their stored keys. Used only by tests.

#include <gtest/gtest.h>

#include <memory>

#include "effects/text/BaseTextEffect.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexLong.h"

namespace textfxtest {

template <class T> struct Released {
    void operator()(T* p) const {
        if (p)
            p->Release();
    }
};
template <class T> using Owned = std::unique_ptr<T, Released<T>>;

// An effect of `duration` frames (4 s at the default 25 fps for 101) at the given local frame.
template <class T> Owned<T> MakeEffect(int frame = 50, int duration = 101) {
    Owned<T> effect(new T());
    effect->SetStartAndDuration(0, duration, false);
    effect->SetEffectFrame(frame);
    return effect;
}

inline void SetConst(CBaseObject& effect, const char* key, std::int32_t value) {
    CBaseParameter* p = effect.FindParameter(key);
    ASSERT_NE(p, nullptr) << key;
    if (dynamic_cast<CParameterComplexLong*>(p))
        SetConstantValue(p, value);
    else if (auto* b = dynamic_cast<CParameterComplexBool*>(p))
        b->SetStartEndValues(value != 0, value != 0);
    else
        p->SetKeyValue(0, value);
}

} // namespace textfxtest
