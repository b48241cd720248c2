#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pixel/kernels/KernelTestImages.h"
#include "pixel/kernels/TickClock.h"
#include "pixel/kernels/transition/Transitions.h"
#include "platform/ipp/IppCore.h"

namespace qc::pixel {
namespace {

using namespace kernel_images;
using Kernel = void (*)(const ImageView&, const ConstImageView&, const TransitionSettings&);

uint32_t FixedClock() {
    return 12345u;
}

// A source with every alpha above 0 and a distinct value per pixel, and a target of noise.
Images Picture(int w, int h) {
    Images im(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            im.src(x, y) = Pixel(x & 255, y & 255, (x * 7 + y) & 255, 1 + (x + y) % 255);
    return im;
}

void Draw(Kernel k, Images& im, int reverse, double p, int cw, int ch, int type, int o = 255) {
    TransitionSettings s;
    s.reverse = reverse != 0;
    s.progress = p;
    s.cellWidth = cw;
    s.cellHeight = ch;
    s.type = type;
    s.opacity = o;
    k(im.TargetImage(), im.SourceImage(), s);
}

// Every pixel is the source or 0; returns the copied ones as a mask (lowest-address row first).
std::vector<int> Copied(Images& im) {
    std::vector<int> mask;
    for (size_t i = 0; i < im.source.size(); ++i) {
        EXPECT_TRUE(im.target[i] == im.source[i] || im.target[i] == 0u) << i;
        mask.push_back(im.target[i] == im.source[i] ? 1 : 0);
    }
    return mask;
}

// The scalar generator and decision, written from the rules: R per pixel in row order from the
// lowest-address row, threshold by distance from the opening edge.
std::vector<int> ScalarModel(int w, int h, double q, int s, int type, uint32_t seed) {
    const int g = s - 1, hb = std::max(1, int(g * q));
    std::vector<int> mask(size_t(w) * h);
    uint32_t state = seed;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            state = ~(state * 1664525u + 1013904223u);
            const int R = int(((state >> 8) * 100u) >> 24);
            const int k = (type <= 2 ? x : y) % s;
            const int d = (type == 1 || type == 4) ? s - 1 - k : k;
            bool copy;
            if (d <= hb) {
                const double t = double(d) / hb;
                copy = R <= int((100 * hb / g) * t + (1 - t) * 100);
            } else {
                const double t = double(s - 1 - d) / (s - hb - 1);
                copy = !(R <= int((100 * (s - hb - 1) / g) * t + (1 - t) * 100));
            }
            mask[size_t(y) * w + x] = copy;
        }
    return mask;
}

TEST(DiffuseTransition, FullShareAndOpacityZeroGiveTheSourceInBothVariants) {
    ScopedTickClock clock(&FixedClock);
    for (Kernel k : {&DiffuseTransitionRows32, &DiffuseTransitionRowsSSE2}) {
        for (auto [reverse, p] : {std::pair{1, 1.0}, std::pair{0, 0.0}}) {
            Images im = Picture(13, 7);
            Draw(k, im, reverse, p, 5, 5, 3);
            EXPECT_EQ(im.target, im.source);
        }
        Images im = Picture(13, 7);
        Draw(k, im, 0, 0.6, 5, 5, 1, 0);
        EXPECT_EQ(im.target, im.source);
    }
}

TEST(DiffuseTransition, ScalarFollowsItsGeneratorAndThresholds) {
    ScopedTickClock clock(&FixedClock);
    for (int type = 1; type <= 4; ++type)
        for (double p : {0.0, 0.3, 0.77}) {
            Images im = Picture(23, 11);
            Draw(&DiffuseTransitionRows32, im, 0, p, 6, 4, type);
            // The kernel's row 0 is the lowest address: memory index 0 of the test images.
            EXPECT_EQ(Copied(im), ScalarModel(23, 11, 1 - p, type <= 2 ? 6 : 4, type, 12345u))
                << type << " " << p;
        }
}

TEST(DiffuseTransition, ScalarEdgesOfTheCell) {
    ScopedTickClock clock(&FixedClock);
    // Cell size 1 or 2 copies every pixel at any progress.
    for (int cell : {-3, 0, 1, 2}) {
        Images im = Picture(9, 9);
        Draw(&DiffuseTransitionRows32, im, 0, 0.9, cell, cell, 2);
        EXPECT_EQ(im.target, im.source) << cell;
    }
    // q = 0: the opening column always copied, the far edge always cleared.
    Images im = Picture(40, 30);
    Draw(&DiffuseTransitionRows32, im, 1, 0.0, 8, 8, 1);
    const std::vector<int> mask = Copied(im);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            if (x % 8 == 7) {
                EXPECT_EQ(mask[size_t(y) * 40 + x], 1) << x;
            }
            if (x % 8 == 0) {
                EXPECT_EQ(mask[size_t(y) * 40 + x], 0) << x;
            }
        }
}

// The SSE2 variant's rules: phase (k + 1) mod (s + 1), a threshold per column or row, the state
// advanced by the row number before each row, four numbers per state.
std::vector<int> Sse2Model(int w, int h, int type, uint32_t seed, const std::vector<int>& thr) {
    std::vector<int> mask(size_t(w) * h);
    uint32_t state = seed;
    for (int y = 0; y < h; ++y) {
        state += uint32_t(y);
        for (int x = 0; x < w; ++x) {
            if (x % 4 == 0)
                state = state * 1664525u + 1013904223u;
            const int r = int(((state >> (8 * (x % 4))) & 0xFF) + 1) >> 1;
            const int t = thr[type <= 2 ? x : y];
            mask[size_t(y) * w + x] = (type == 1 || type == 4) ? r <= t : r > t;
        }
    }
    return mask;
}

TEST(DiffuseTransition, Sse2CellSizeTwoThresholdsAndOddWidths) {
    ScopedTickClock clock(&FixedClock);
    // Cell size 2: curve A is 0 everywhere; curve B is -1 at phases 0 and 1 and 0 at phase 2.
    for (int w : {12, 13, 15}) {
        for (int type = 1; type <= 4; ++type) {
            Images im = Picture(w, 6);
            Draw(&DiffuseTransitionRowsSSE2, im, 0, 0.4, 2, 2, type);
            std::vector<int> thr(size_t(std::max(w, 6)));
            for (size_t k = 0; k < thr.size(); ++k) {
                const int phase = int((k + 1) % 3);
                thr[k] = (type == 1 || type == 4) ? 0 : (phase == 2 ? 0 : -1);
            }
            EXPECT_EQ(Copied(im), Sse2Model(w, 6, type, 12345u, thr)) << w << " " << type;
        }
    }
}

TEST(DiffuseTransition, Sse2ThresholdCurves) {
    ScopedTickClock clock(&FixedClock);
    // s = 8, q = 0.5: g = 7, h = 3, D = 4.
    const int s = 8, g = 7, h = 3, D = 4;
    auto curve = [&](bool a, int phase) {
        if (a)
            return phase < D ? int(float(phase) * (128.0f / D - 128.0f / g)) - 1
                             : int(256.0f - s * (128.0f / h) + phase * (128.0f / h - 128.0f / g));
        return phase <= h ? int(float(phase) * (128.0f / h - 128.0f / g)) - 1
                          : int(phase * (128.0f / D - 128.0f / g) + (129.0f - h * (128.0f / D)));
    };
    for (int type : {1, 2, 3, 4}) {
        Images im = Picture(30, 21);
        Draw(&DiffuseTransitionRowsSSE2, im, 1, 0.5, s, s, type);
        std::vector<int> thr(30);
        for (int k = 0; k < 30; ++k)
            thr[k] = curve(type == 1 || type == 4, (k + 1) % (s + 1));
        EXPECT_EQ(Copied(im), Sse2Model(30, 21, type, 12345u, thr)) << type;
    }
}

TEST(DiffuseTransition, Sse2FallsBackToScalarWithoutScratch) {
    ScopedTickClock clock(&FixedClock);
    Images a = Picture(17, 9), b = Picture(17, 9);
    {
        ipp::ScopedAllocationFailure fail;
        Draw(&DiffuseTransitionRowsSSE2, a, 0, 0.5, 6, 6, 2);
    }
    Draw(&DiffuseTransitionRows32, b, 0, 0.5, 6, 6, 2);
    EXPECT_EQ(a.target, b.target);
}

TEST(DiffuseTransition, ReproducibleWithTheClockAndBadInputsAreSafe) {
    ScopedTickClock clock(&FixedClock);
    Images a = Picture(31, 17), b = Picture(31, 17);
    Draw(&DiffuseTransitionRowsSSE2, a, 0, 0.5, 7, 7, 4);
    Draw(&DiffuseTransitionRowsSSE2, b, 0, 0.5, 7, 7, 4);
    EXPECT_EQ(a.target, b.target);
    // A type outside 1..4 clears the target; NaN and huge progress are clamped.
    for (Kernel k : {&DiffuseTransitionRows32, &DiffuseTransitionRowsSSE2}) {
        Images im = Picture(9, 5);
        Draw(k, im, 0, 0.5, 4, 4, 7);
        EXPECT_EQ(im.target, std::vector<uint32_t>(45, 0u));
        Draw(k, im, 1, std::nan(""), 4, 4, 1);
        Draw(k, im, 1, 1e300, 4, 4, 1);
        EXPECT_EQ(im.target, im.source);
    }
}

TEST(DiffuseTransition, OpacityMixesAllFourBytes) {
    ScopedTickClock clock(&FixedClock);
    Images im(4, 1);
    im.fill(Pixel(200, 100, 50, 250));
    Draw(&DiffuseTransitionRows32, im, 0, 0.0, 4, 4, 9, 128); // unknown type: cleared target
    // (s x 127 + 0 x 128) / 255
    EXPECT_EQ(im.target[0], Pixel(100, 50, 25, 125));
}

} // namespace
} // namespace qc::pixel
