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
#include "model/entities/EntityServices.h"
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
    void SetMode(int mode) {
        dynamic_cast<CParameterEnum*>(effect->FindParameter("EffectHWModes"))->SetKeyValue(0, mode);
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

// The menu service answering one command at the mouse position while installed.
struct MenuAnswer : IMenuService {
    int answer = 0;
    std::vector<MenuItem> shown;
    void TrackPopup(const std::vector<MenuItem>&, POINT, IHostWindow*) override {}
    int ChooseAtMouse(const std::vector<MenuItem>& items) override {
        shown = items;
        return answer;
    }
};
struct MenuScope {
    std::shared_ptr<MenuAnswer> menus = std::make_shared<MenuAnswer>();
    MenuScope() { SetMenuService(menus); }
    ~MenuScope() { SetMenuService(nullptr); }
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
