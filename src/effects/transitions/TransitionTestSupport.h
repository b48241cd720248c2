#pragma once
// Test fixtures of the transitions: an effect shown under a drawable at frame 10, its levels,
// direction, strength and cell parameters set directly, and the alpha of a pixel.

#include <gtest/gtest.h>

#include <cstdint>

#include "effects/geometry/GeometryTestSupport.h"
#include "model/params/ParameterComplexLong.h"
#include "pixel/kernels/KernelInstaller.h"

namespace qc::transtest {

inline const bool kKernelsInstalled = (qc::pixel::InstallCpuEffectKernels(), true);

template <class Effect> struct Run : qc::geomtest::Run<Effect> {
    using Base = qc::geomtest::Run<Effect>;
    // CPU path; levels L (percent) constant; "Directly" on.
    explicit Run(int level = 50, int strength = 100) : Base(1, strength) { Level(level); }
    Run& Level(int level) {
        qc::effects::SetStartEndValues(this->effect->FindParameter("Levels"), level, level);
        return *this;
    }
    Run& Set(const char* key, std::int32_t value) {
        CBaseParameter* p = this->effect->FindParameter(key);
        EXPECT_NE(p, nullptr) << key;
        if (p && p->GetKind() == kParamComplexLong)
            qc::effects::SetStartEndValues(p, value, value);
        else if (p)
            p->SetKeyValue(0, value);
        return *this;
    }
    // One cell over the whole frame, no soft edge.
    Run& OneCell() {
        return Set("CellSizeType", 2).Set("CellWidthDivider", 1).Set("CellHeightDivider", 1);
    }
    CBufferedImage& Draw(CBufferedImage& image) {
        CBufferedImage* out = this->At(image).Image;
        EXPECT_NE(out, nullptr);
        return *out;
    }
};

inline int Alpha(CBufferedImage& image, int x, int y) {
    return qc::geomtest::Px(image, x, y)[3];
}

// Counts the pixels whose alpha is 0.
inline int Hidden(CBufferedImage& image) {
    int n = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            n += Alpha(image, x, y) == 0;
    return n;
}

} // namespace qc::transtest
