#pragma once
// Test fixtures of the geometric effects: an effect shown under a drawable of a test container,
// drawn at frame 10 on a picture, and pixel access by rows counted from the top.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "effects/base/EffectTestSupport.h"
#include "model/objectbase/EffectMember.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "pixel/image/BufferedImage.h"

namespace qc::geomtest {

template <class Effect> struct Run {
    qc::objtest::CTestContainer container;
    Effect* effect = new Effect();
    explicit Run(int mode = 1, int strength = 100) {
        qc::effecttest::AttachShown(container, effect);
        qc::effects::SetStartEndValues(effect->StrengthParameter(), strength, strength);
        SetMode(mode);
    }
    // The processing mode, for the effects that have one.
    void SetMode(int mode) {
        if (CParameterEnum* p = effect->ProcessingModeParameter())
            p->SetKeyValue(0, mode);
    }
    void SetFirst(const char* key, std::int32_t value) {
        effect->FindParameter(key)->SetKeyValue(0, value);
    }
    // Draws the picture placed at (0, 0); the result is what the effect hands on.
    PreparedPicture At(CBufferedImage& image) {
        container.CurrentTime = 10;
        effect->ApplyFilter(
            nullptr, {},
            PreparedPicture{&image, 0, 0, image.Width() * 4096, image.Height() * 4096, 0});
        return effect->GetPreparedPicture();
    }
};

inline std::uint8_t* Px(CBufferedImage& image, int x, int y) {
    return image.Pixels() + std::intptr_t(y) * image.Stride() + x * 4;
}

// An opaque picture whose every pixel differs from its neighbours: B = x, G = y, R = x ^ y.
inline void FillPattern(CBufferedImage& image, int width, int height, bool opaque = true) {
    ASSERT_TRUE(image.Create(width, height, 32, false));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = Px(image, x, y);
            p[0] = std::uint8_t(x * 3);
            p[1] = std::uint8_t(y * 5);
            p[2] = std::uint8_t((x * 3) ^ (y * 7));
            p[3] = opaque ? 255 : std::uint8_t(128 + (x + y) % 100);
        }
    image.SetOpaque(opaque);
}

// A smooth opaque picture (the two paths interpolate alike only where neighbours are close).
inline void FillGradient(CBufferedImage& image, int w, int h) {
    ASSERT_TRUE(image.Create(w, h, 32, false));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = Px(image, x, y);
            p[0] = std::uint8_t(x * 2);
            p[1] = std::uint8_t(y * 3);
            p[2] = 128;
            p[3] = 255;
        }
    image.SetOpaque(true);
}

// The largest channel difference between two pictures of one size, optionally leaving a border.
inline int WorstDifference(CBufferedImage& a, CBufferedImage& b, int border = 0) {
    int worst = 0;
    for (int y = border; y < a.Height() - border; ++y)
        for (int x = border; x < a.Width() - border; ++x)
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(int(Px(a, x, y)[c]) - int(Px(b, x, y)[c])));
    return worst;
}

} // namespace qc::geomtest
