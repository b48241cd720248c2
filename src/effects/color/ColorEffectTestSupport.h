#pragma once
// What the colour effects' tests share: setting a parameter at both ends, running an effect
// attached under a drawable at frame 10 with a strength and a processing mode, and small pictures.

#include <array>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "effects/base/EffectTestSupport.h"
#include "effects/base/VisualEffect.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "pixel/image/BufferedImage.h"

namespace qc::colortest {

using namespace qc::objtest;

inline void Set(CBaseObject& e, const char* key, int value) {
    CBaseParameter* p = e.FindParameter(key);
    ASSERT_NE(p, nullptr) << key;
    if (dynamic_cast<CParameterComplexLong*>(p))
        qc::effects::SetStartEndValues(p, value, value);
    else
        p->SetKeyValue(0, std::int32_t(value));
}

// Runs the effect (owned by the run) at frame 10 on the image with a strength and a mode.
struct EffectRun {
    CTestContainer container;
    CAdjustmentsEffect* effect;
    EffectRun(CAdjustmentsEffect* e, int strength = 100, int mode = 1) : effect(e) {
        qc::effecttest::AttachShown(container, effect);
        qc::effects::SetStartEndValues(effect->StrengthParameter(), strength, strength);
        if (CParameterEnum* modes = effect->ProcessingModeParameter())
            modes->SetKeyValue(0, std::int32_t(mode));
    }
    CBufferedImage* On(CBufferedImage& image) {
        container.CurrentTime = 10;
        effect->ApplyFilter(
            nullptr, {},
            PreparedPicture{&image, 0, 0, image.Width() * 4096, image.Height() * 4096, 0});
        return effect->GetPreparedPicture().Image;
    }
};

// A row of the given B, G, R values with alpha 200 (x = index into the list).
inline void Pixels(CBufferedImage& image, const std::vector<std::array<int, 3>>& bgr) {
    ASSERT_TRUE(image.Create(int(bgr.size()), 1, 32, false));
    for (std::size_t x = 0; x < bgr.size(); ++x)
        for (int c = 0; c < 4; ++c)
            image.Pixels()[x * 4 + c] = std::uint8_t(c < 3 ? bgr[x][c] : 200);
    image.SetOpaque(false);
}

inline void Ramp(CBufferedImage& image) {
    qc::effecttest::FillRamp(image);
}

inline std::vector<std::array<int, 3>> Grey(std::initializer_list<int> values) {
    std::vector<std::array<int, 3>> v;
    for (int x : values)
        v.push_back({x, x, x});
    return v;
}

using Factory = std::function<CAdjustmentsEffect*()>;
template <class T> Factory Make(std::vector<std::pair<const char*, int>> settings = {}) {
    return [settings] {
        auto* e = new T();
        for (auto [k, v] : settings)
            Set(*e, k, v);
        return e;
    };
}

using Picture = std::vector<std::uint8_t>;

// The picture's bytes row by row (B, G, R, A); empty without pixels.
inline Picture Bytes(CBufferedImage* image) {
    Picture out;
    if (!image || !image->GetBits())
        return out;
    for (int y = 0; y < image->Height(); ++y)
        out.insert(out.end(), image->GetBits() + y * image->Stride(),
                   image->GetBits() + y * image->Stride() + image->Width() * 4);
    return out;
}

inline Picture RampBytes() {
    CBufferedImage image;
    Ramp(image);
    return Bytes(&image);
}

} // namespace qc::colortest
