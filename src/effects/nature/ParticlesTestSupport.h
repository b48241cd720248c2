/*
 * Builds a known scene and renders single frames, so that the results can be compared byte by
 * byte. ParticlesRun attaches the effect before it sets the seed and the mode, then fills the
 * picture; At moves the container's clock, runs the filter and returns the result through Rows.
 * SetValue changes one parameter between frames.
 */
#pragma once
// Fixtures of the particles tests: an effect shown over a drawable in a test container, rendered
// over a flat picture at a frame.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "effects/base/EffectTestSupport.h"
#include "effects/nature/ParticlesEffect.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "pixel/image/BufferedImage.h"

namespace qc::particlestest {

inline void SetValue(CBaseObject& effect, const char* key, std::int32_t value) {
    CBaseParameter* p = effect.FindParameter(key);
    ASSERT_NE(p, nullptr) << key;
    // The two complex kinds hold a start and an end value; giving both the same value keeps the
    // parameter constant over time.
    if (auto* b = dynamic_cast<CParameterComplexBool*>(p))
        b->SetStartEndValues(value != 0, value != 0);
    else if (dynamic_cast<CParameterComplexLong*>(p))
        qc::effects::SetStartEndValues(p, value, value);
    else
        p->SetKeyValue(0, value);
}

// A flat picture of one colour (B, G, R, A).
inline void Flat(CBufferedImage& image, int width, int height, std::uint32_t bgra = 0xFF406080u) {
    ASSERT_TRUE(image.Create(width, height, 32, false));
    // On a little-endian machine the default 0xFF406080 is stored as the bytes 80 60 40 FF.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(image.Pixels() + std::int64_t(y) * image.Stride() + x * 4, &bgra, 4);
    image.SetOpaque((bgra >> 24) == 255);
}

inline std::vector<std::uint8_t> Rows(CBufferedImage& image) {
    std::vector<std::uint8_t> out;
    std::uint8_t* bits = image.GetBits();
    if (!bits)
        return out;
    // Rows are copied without the padding of the stride, so equal pictures give equal vectors. A
    // picture without pixels gives an empty vector.
    for (int y = 0; y < image.Height(); ++y) {
        const std::uint8_t* row = bits + std::int64_t(y) * image.Stride();
        out.insert(out.end(), row, row + std::size_t(image.Width()) * 4);
    }
    return out;
}

struct ParticlesRun {
    qc::objtest::CTestContainer container;
    CParticlesEffect* effect = new CParticlesEffect();
    CBufferedImage picture;
    explicit ParticlesRun(int width = 160, int height = 90, std::uint32_t seed = 1234,
                          int mode = 1) {
        qc::effecttest::AttachShown(container, effect, 0, 1000, 1000);
        effect->SetRandValue(seed);
        effect->ProcessingModeParameter()->SetKeyValue(0, std::int32_t(mode));
        Flat(picture, width, height);
    }
    // The frame drawn at effect frame f (bytes, top row first).
    std::vector<std::uint8_t> At(int frame) {
        // The clock is set before ApplyFilter so that the effect sees frame f. The picture's size
        // goes in as 4096ths of a pixel: a width of 160 becomes 655360.
        container.CurrentTime = frame;
        effect->ApplyFilter(
            nullptr, {},
            PreparedPicture{&picture, 0, 0, picture.Width() * 4096, picture.Height() * 4096, 0});
        CBufferedImage* out = effect->GetPreparedPicture().Image;
        return out ? Rows(*out) : std::vector<std::uint8_t>{};
    }
};

} // namespace qc::particlestest
