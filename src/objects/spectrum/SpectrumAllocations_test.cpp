// Drawing frames allocates nothing once the first frame is drawn: counted with the global
// allocation functions of this test program.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <numbers>
#include <vector>

#include "objects/spectrum/GradientBands.h"
#include "objects/spectrum/SpectrumAnalyzer.h"

namespace {
std::atomic<long> g_Allocations{0};
}

void* operator new(std::size_t n) {
    ++g_Allocations;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace FFTVisualizeNS {
namespace {

TEST(SpectrumAllocations, NonePerFrameAfterTheFirst) {
    const int n = 1024;
    std::vector<std::int16_t> pcm(std::size_t(n) * 2 * 2);
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] =
            std::int16_t(12000 * std::sin(2 * std::numbers::pi * 1000 * double(i / 2) / 44100));
    // The blurred lines (type 4) leave out: the layer's box filter allocates inside its image
    // library on every call.
    for (int type : {0, 1, 2, 3, 5, 6}) {
        SpectrumAnalyzer a(n);
        a.SelectChannel(true, 0, 2);
        a.CreateRenderer(type);
        ASSERT_NE(a.SetSize(160, 80), nullptr) << type;
        ASSERT_TRUE(a.SetBandCount(32));
        RenderSettings s;
        s.Start = 0xFF0000FF;
        s.End = 0xFFFF0000;
        s.ValueA = 3;
        s.ValueB = 2;
        s.ContourWidth = 0.2f;
        s.ContourColor = 0xFFFFFFFF;
        a.ApplySettings(s);
        PeakCapSettings caps;
        a.SetPeakCaps(1, &caps, false);
        a.SetMagnitudeScale(0, true);
        a.SetMagnitudeMode(0, a.GetRenderer()->GetScale());
        a.SetWindow(4, 0);
        a.SetAccelerationMode(2);
        ASSERT_TRUE(a.Process(pcm.data(), std::size_t(n) * 2));
        const long before = g_Allocations.load();
        for (int f = 0; f < 100; ++f)
            ASSERT_TRUE(a.Process(pcm.data() + (f % 2) * n * 2, std::size_t(n)));
        EXPECT_EQ(g_Allocations.load() - before, 0) << "renderer type " << type;
    }
}

} // namespace
} // namespace FFTVisualizeNS
