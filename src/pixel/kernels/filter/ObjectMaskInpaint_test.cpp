#include "pixel/kernels/filter/ObjectMaskInpaint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/ipp/IppCore.h"

namespace qc::pixel {
namespace {

// An image stored bottom-up with a positive stride, addressed top-down in the tests.
struct Picture {
    int32_t width, height;
    std::vector<uint32_t> px;
    Picture(int32_t w, int32_t h, uint32_t fill) : width(w), height(h), px(size_t(w) * h, fill) {}
    uint32_t& at(int32_t x, int32_t y) { return px[size_t(height - 1 - y) * width + x]; }
    uint8_t* bits() { return reinterpret_cast<uint8_t*>(px.data()); }
    int32_t stride() const { return width * 4; }
};

constexpr uint32_t kGrey = 0x80646464u, kBlemish = 0x40F0F0F0u;

// A textured frame (so the two methods differ) with blemishes where the object's mask is white.
struct Scene {
    Picture frame{40, 30, kGrey};
    Picture object{8, 6, 0xFF000000u};
    Scene() {
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                frame.at(x, y) = 0x80000000u | uint32_t(60 + 3 * x) | uint32_t(40 + 4 * y) << 8 |
                                 uint32_t((x * y) % 200) << 16;
    }
    // Marks object pixel (i, j) and puts a blemish under it at (x0 + i, y0 + j).
    void Mark(int i, int j, int x0, int y0) {
        object.at(i, j) = 0xFFFFFFFFu;
        if (x0 + i >= 0 && x0 + i < frame.width && y0 + j >= 0 && y0 + j < frame.height)
            frame.at(x0 + i, y0 + j) = kBlemish;
    }
    void Run(double x, double y, int32_t method = 2, bool sse2 = false, float radius = 3,
             int32_t channel = 0) {
        (sse2 ? &InpaintObjectMaskSSE2
              : &InpaintObjectMask)({frame.bits(), frame.width, frame.height, frame.stride()},
                                    {object.bits(), object.width, object.height, object.stride()},
                                    {x, y, channel, method, 0, radius});
    }
};

TEST(ObjectMaskInpaint, AreaPlan) {
    InpaintArea a;
    ASSERT_TRUE(PlanInpaintArea(100, 80, 20, 10, 9.5, -0.5, 4, a));
    EXPECT_EQ(a.left, 10 - 4);
    EXPECT_EQ(a.top, 0);
    EXPECT_EQ(a.objectHeight, 9) << "y -0.5 rounds to -1: one top row cut";
    ASSERT_TRUE(PlanInpaintArea(100, 80, 20, 10, 10, 30, 20, a));
    EXPECT_EQ(a.marginLeft, 10);
    EXPECT_EQ(a.marginRight, 20);
    EXPECT_EQ(a.radius, 20) << "another margin is 20";
    ASSERT_TRUE(PlanInpaintArea(40, 30, 10, 10, 3, 2, 30, a));
    EXPECT_EQ(a.radius, 27) << "widest margin is right, 40 - 13";
    // Half below the frame: the lowest rows of the object are skipped.
    ASSERT_TRUE(PlanInpaintArea(40, 30, 8, 6, 5, 27, 3, a));
    EXPECT_EQ(a.objectHeight, 3);
    EXPECT_EQ(a.sourceRowsSkipped, 3);
    EXPECT_EQ(a.marginBottom, 0);
    // Nothing to do.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double x, y;
        float radius;
    } refused[] = {{-8, 0, 3},    {0, -6, 3}, {40, 0, 3}, {0, 30, 3},         {nan, 0, 3},
                   {0, 1e300, 3}, {0, 0, 0},  {0, 0, -1}, {0, 0, float(nan)}, {0, 0, 1e30f}};
    for (const auto& r : refused)
        EXPECT_FALSE(PlanInpaintArea(40, 30, 8, 6, r.x, r.y, r.radius, a))
            << r.x << " " << r.y << " " << r.radius;
}

// Only the marked pixels change, towards their surroundings, and alpha never changes; the plain
// and SSE2 forms give the same frame.
TEST(ObjectMaskInpaint, RebuildsOnlyMarkedPixels) {
    for (bool sse2 : {false, true}) {
        Scene s;
        for (int i = 2; i < 5; ++i)
            s.Mark(i, 3, 10, 12);
        const Picture before = s.frame;
        s.Run(10, 12, 2, sse2);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const uint32_t was = const_cast<Picture&>(before).at(x, y), is = s.frame.at(x, y);
                ASSERT_EQ(is >> 24, was >> 24) << "alpha at " << x << "," << y;
                if (was != kBlemish) {
                    ASSERT_EQ(is, was) << x << "," << y;
                } else {
                    EXPECT_LT(int(is & 0xFF), 0xF0) << "rebuilt " << x << "," << y;
                }
            }
    }
    Scene a, b;
    for (Scene* s : {&a, &b})
        for (int i = 0; i < 8; i += 3)
            for (int j = 0; j < 6; j += 2)
                s->Mark(i, j, 30, 26); // across the right and bottom edges
    a.Run(30, 26, 1, false);
    b.Run(30, 26, 1, true);
    EXPECT_EQ(a.frame.px, b.frame.px);
}

TEST(ObjectMaskInpaint, MethodOneIsNavierStokesAnyOtherTelea) {
    auto run = [](int32_t method) {
        Scene s;
        for (int i = 1; i < 7; ++i)
            for (int j = 1; j < 5; ++j)
                s.Mark(i, j, 15, 10);
        s.Run(15, 10, method, true, 5);
        return s.frame.px;
    };
    const auto telea = run(2);
    EXPECT_NE(run(1), telea);
    EXPECT_EQ(run(0), telea);
    EXPECT_EQ(run(-7), telea);
}

// An object half below the frame builds its mask from the visible rows, aligned with the frame.
TEST(ObjectMaskInpaint, ObjectHalfBelowTheFrameStaysAligned) {
    Scene s;
    s.Mark(3, 1, 5, 27); // visible: frame row 28
    s.Mark(5, 4, 5, 27); // below the frame
    const Picture before = s.frame;
    s.Run(5, 27);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            if (x != 8 || y != 28) {
                ASSERT_EQ(s.frame.at(x, y), const_cast<Picture&>(before).at(x, y)) << x << "," << y;
            }
    EXPECT_NE(s.frame.at(8, 28), kBlemish);
}

TEST(ObjectMaskInpaint, BadInputsAndFailuresLeaveTheFrame) {
    Scene s;
    s.Mark(2, 2, 10, 10);
    const auto before = s.frame.px;
    s.Run(-8.6, 10); // entirely left of the frame
    s.Run(40, 10);
    s.Run(10, 10, 2, false, 3, 5);  // channel 5
    s.Run(10, 10, 2, false, 3, -1); // channel -1
    s.Run(10, 10, 2, true, 0);      // radius 0
    s.Run(10, std::nan(""), 2, true);
    {
        ipp::ScopedAllocationFailure fail(2);
        s.Run(10, 10, 2, true);
    }
    EXPECT_EQ(s.frame.px, before);
    // A black object through the luminance channel marks nothing.
    Scene dark;
    const auto darkBefore = dark.frame.px;
    dark.Run(10, 10);
    EXPECT_EQ(dark.frame.px, darkBefore);
}

} // namespace
} // namespace qc::pixel
