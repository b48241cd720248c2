#pragma once
// Test fixtures of the light effects: an effect shown under a drawable of a test container, drawn
// at a frame on a picture, a started GL device that serves the effects, and pixel access.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "effects/base/EffectTestSupport.h"
#include "effects/light/LightEffect.h"
#include "gl/canvas/GLCanvasTestSupport.h"
#include "gl/device/GLTestSupport.h"
#include "model/objectbase/EffectMember.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterComplexLong.h"
#include "pixel/image/BufferedImage.h"

namespace qc::lighttest {

// A switch, choice or button of an effect by its key: its first key (a button: its check state).
inline std::int32_t SwitchOf(const CBaseObject& effect, const char* key) {
    const CBaseParameter* p = effect.FindParameter(key);
    if (p && p->GetKind() == kParamButton)
        return p->GetChecked();
    return qc::effects::light::GetFirstKey(p);
}

template <class Effect> struct Drawn {
    qc::objtest::CTestContainer container;
    Effect* effect = new Effect();
    explicit Drawn(int duration = 101) { Attach(duration); }
    // An effect made elsewhere (a clone), shown the same way.
    explicit Drawn(Effect* made, int duration = 101) : effect(made) { Attach(duration); }
    void Attach(int duration) {
        qc::effecttest::AttachShown(container, effect, 0, duration, duration);
        qc::effects::SetStartEndValues(effect->StrengthParameter(), 100, 100);
    }
    void Set(const char* key, std::int32_t value) {
        CBaseParameter* p = effect->FindParameter(key);
        ASSERT_NE(p, nullptr) << key;
        if (p->GetKind() == kParamComplexLong)
            qc::effects::SetStartEndValues(p, value, value);
        else
            qc::effects::light::SetFirstKey(p, value);
        effect->InvalidateCache();
    }
    void Keys(const char* key, std::int32_t first, std::int32_t last) {
        qc::effects::SetStartEndValues(effect->FindParameter(key), first, last);
        effect->InvalidateCache();
    }
    // Draws the picture placed at (x, y) at the frame; the result is what the effect hands on.
    PreparedPicture At(CBufferedImage& image, int frame = 10, int x = 0, int y = 0) {
        container.CurrentTime = frame;
        effect->ApplyFilter(nullptr, {},
                            PreparedPicture{&image, x * 4096, y * 4096, image.Width() * 4096,
                                            image.Height() * 4096, 0});
        return effect->GetPreparedPicture();
    }
};

inline std::uint8_t* Px(CBufferedImage& image, int x, int y) {
    return image.Pixels() + std::intptr_t(y) * image.Stride() + x * 4;
}

// The picture's bytes, rows from the top (downloaded from its texture first).
inline std::vector<std::uint8_t> Bytes(CBufferedImage& image) {
    std::vector<std::uint8_t> bytes;
    if (!image.GetBits())
        return bytes;
    for (int y = 0; y < image.Height(); ++y)
        bytes.insert(bytes.end(), Px(image, 0, y), Px(image, 0, y) + image.Width() * 4);
    return bytes;
}

// A smooth opaque picture.
inline void FillGradient(CBufferedImage& image, int w, int h) {
    ASSERT_TRUE(image.Create(w, h, 32, false));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = Px(image, x, y);
            p[0] = std::uint8_t(x * 255 / std::max(1, w - 1));
            p[1] = std::uint8_t(y * 255 / std::max(1, h - 1));
            p[2] = 96;
            p[3] = 255;
        }
    image.SetOpaque(true);
}

// PSNR of two pictures of one size over the four channels (infinity when equal).
inline double Psnr(CBufferedImage& a, CBufferedImage& b) {
    double sum = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            for (int c = 0; c < 4; ++c) {
                const double d = double(Px(a, x, y)[c]) - double(Px(b, x, y)[c]);
                sum += d * d;
            }
    const double mse = sum / (double(a.Width()) * a.Height() * 4);
    return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
}

// A started device that the effects use for the scope's life (skips without one).
struct GpuScope {
    qc::effecttest::GpuEffectsScope access;
    std::unique_ptr<qc::opengl::test::RunningDeviceScope> running;
    explicit GpuScope(qc::opengl::COpenGL* device)
        : running(std::make_unique<qc::opengl::test::RunningDeviceScope>(device)) {}
};

} // namespace qc::lighttest
