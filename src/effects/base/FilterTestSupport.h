#pragma once
// Fixtures of the effect tests: an effect shown under a drawable and run on a picture at a frame,
// parameters set by key, test pictures and picture comparisons.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "effects/base/EffectTestSupport.h"
#include "effects/base/VisualEffect.h"
#include "model/objectbase/EffectMember.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/KernelInstaller.h"

namespace qc::filtertest {

// The canvas image's kernels, as the program installs them at start-up.
inline const bool kKernelsInstalled = (qc::pixel::InstallCpuEffectKernels(), true);

inline void Set(CBaseObject& e, const char* key, int value) {
    CBaseParameter* p = e.FindParameter(key);
    ASSERT_NE(p, nullptr) << key;
    if (dynamic_cast<CParameterComplexLong*>(p))
        qc::effects::SetStartEndValues(p, value, value);
    else if (auto* b = dynamic_cast<CParameterComplexBool*>(p))
        b->SetStartEndValues(value != 0, value != 0);
    else
        p->SetKeyValue(0, std::int32_t(value));
}

// The effect (owned by the run) shown under a drawable, with a strength, a processing mode and a
// zoom.
struct EffectRun {
    qc::objtest::CTestContainer container;
    CAdjustmentsEffect* effect;
    PreparedPicture result;
    explicit EffectRun(CAdjustmentsEffect* e, int strength = 100, int mode = 1, double zoom = 1)
        : effect(e) {
        qc::effecttest::AttachShown(container, effect);
        qc::effects::SetStartEndValues(effect->StrengthParameter(), strength, strength);
        if (CParameterEnum* modes = effect->ProcessingModeParameter())
            modes->SetKeyValue(0, std::int32_t(mode));
        effect->SetZoom(zoom);
    }
    // The picture after the effect at the frame (the source itself when it passed through).
    CBufferedImage* On(CBufferedImage& image, int frame = 10) {
        container.CurrentTime = frame;
        effect->ApplyFilter(
            nullptr, {},
            PreparedPicture{&image, 0, 0, image.Width() * 4096, image.Height() * 4096, 0});
        result = effect->GetPreparedPicture();
        return result.Image;
    }
};

inline std::uint8_t* At(CBufferedImage& image, int x, int y) {
    return image.GetBits() + std::int64_t(y) * image.Stride() + x * 4;
}

// A picture of smooth gradients, a few edges and varied alpha.
inline void Pattern(CBufferedImage& image, int width, int height, bool opaque = false) {
    ASSERT_TRUE(image.Create(width, height, 32, false));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = At(image, x, y);
            p[0] = std::uint8_t((x * 255) / std::max(1, width - 1));
            p[1] = std::uint8_t((y * 255) / std::max(1, height - 1));
            p[2] = std::uint8_t(((x / 7 + y / 5) & 1) ? 220 : 30);
            p[3] = opaque ? 255 : std::uint8_t(128 + ((x * 3 + y * 5) & 127));
        }
    image.SetOpaque(opaque);
}

// Channel differences between two pictures of one size over [margin, size - margin).
struct Difference {
    int worst = 0;
    long over = 0, count = 0;
    double mean = 0;
};
inline Difference Compare(CBufferedImage& a, CBufferedImage& b, int tolerance, int margin = 0) {
    Difference d;
    EXPECT_EQ(a.Width(), b.Width());
    EXPECT_EQ(a.Height(), b.Height());
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return d;
    double sum = 0;
    for (int y = margin; y < a.Height() - margin; ++y)
        for (int x = margin; x < a.Width() - margin; ++x)
            for (int c = 0; c < 4; ++c) {
                const int v = std::abs(int(At(a, x, y)[c]) - int(At(b, x, y)[c]));
                d.worst = std::max(d.worst, v);
                d.over += v > tolerance;
                sum += v;
                ++d.count;
            }
    d.mean = d.count ? sum / double(d.count) : 0;
    return d;
}

// The pixels row by row from the top.
inline std::vector<std::uint8_t> Bytes(CBufferedImage& image) {
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < image.Height(); ++y)
        bytes.insert(bytes.end(), At(image, 0, y), At(image, 0, y) + image.Width() * 4);
    return bytes;
}

inline bool SamePixels(CBufferedImage& a, CBufferedImage& b) {
    const Difference d = Compare(a, b, 0);
    return d.count > 0 && d.over == 0;
}

} // namespace qc::filtertest
