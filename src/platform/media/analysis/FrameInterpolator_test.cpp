/*
 * Checks the interpolator on a synthetic pair of frames in which a white square shifts 10 pixels
 * to the right. The first test measures where the square lands and how solid it stays for both
 * flow types, then repeats the call with a bottom-up output. The second walks through the refusals
 * of Initialize and Interpolate and the result code of each.
 */
#include "platform/media/analysis/FrameInterpolator.h"

#include <vector>

#include <gtest/gtest.h>

#include "platform/media/classes/Create.h"

namespace media {
namespace {

constexpr int kW = 96, kH = 64;

// A black frame with a white 16 x 16 square whose left edge is at x.
std::vector<std::uint8_t> Square(int x) {
    std::vector<std::uint8_t> p(std::size_t(kW) * kH * 4, 0);
    for (int y = 24; y < 40; ++y)
        for (int i = x; i < x + 16; ++i)
            for (int c = 0; c < 4; ++c)
                p[(std::size_t(y) * kW + i) * 4 + c] = 255;
    return p;
}

// The brightness-weighted mean x of a frame's blue channel.
double CentreX(const std::vector<std::uint8_t>& p) {
    // A square with its left edge at 30 covers columns 30 to 45 and so gives 37.5. A black frame
    // has no weight and gives -1, which avoids dividing by zero.
    double sum = 0, weight = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double v = p[(std::size_t(y) * kW + x) * 4];
            sum += v * x;
            weight += v;
        }
    return weight ? sum / weight : -1;
}

TEST(FrameInterpolator, MovesPicturesHalfWayAlongTheFlow) {
    const auto a = Square(30), b = Square(40);
    for (std::int32_t type : {kFlowDis, kFlowFarneback}) {
        Ref<IFrameInterpolator> interpolator;
        ASSERT_EQ(create(CLSID_FrameInterpolator, interpolator), S_OK);
        ASSERT_EQ(interpolator->Initialize(type, kW, kH, true, "any device"), S_OK);
        // Called after Initialize, so for DIS this also covers rebuilding the engine; Farneback
        // ignores the level.
        interpolator->SetQuality(3);
        std::vector<std::uint8_t> out(a.size());
        ASSERT_EQ(interpolator->Interpolate(kW, kH, a.data(), kW * 4, b.data(), kW * 4, out.data(),
                                            kW * 4, 0.5f, 3),
                  S_OK);
        // A cross-fade would leave two half-bright squares centred at 42.5; the flow moves one
        // square to about x = 35 + 7.5.
        EXPECT_NEAR(CentreX(out), 42.5, 2.0) << type;
        // A plain cross-fade is fully white only where the squares overlap, columns 40 to 45: 6 x
        // 16 = 96 pixels, short of the 128 required.
        int bright = 0;
        for (std::size_t k = 0; k < out.size(); k += 4)
            bright += out[k] > 200;
        EXPECT_GT(bright, 16 * 16 / 2) << "the square stays solid, type " << type;

        // Bottom-up rows (negative pitch from the last stored row) give the same picture.
        std::vector<std::uint8_t> up(out.size());
        // Offset of the last stored row, 63 x 384 = 24192 bytes. The top row is written there and
        // later rows go towards the start of the buffer.
        const std::ptrdiff_t last = std::ptrdiff_t(kH - 1) * kW * 4;
        ASSERT_EQ(interpolator->Interpolate(kW, kH, a.data(), kW * 4, b.data(), kW * 4,
                                            up.data() + last, -kW * 4, 0.5f, 3),
                  S_OK);
        // Row y of the top-down picture must equal stored row 63 - y of the bottom-up one.
        for (int y = 0; y < kH; ++y)
            ASSERT_TRUE(std::equal(out.begin() + std::ptrdiff_t(y) * kW * 4,
                                   out.begin() + std::ptrdiff_t(y + 1) * kW * 4,
                                   up.begin() + last - std::ptrdiff_t(y) * kW * 4))
                << y;
    }
}

TEST(FrameInterpolator, RefusesBadSetUps) {
    Ref<IFrameInterpolator> interpolator;
    ASSERT_EQ(create(CLSID_FrameInterpolator, interpolator), S_OK);
    const auto a = Square(0);
    std::vector<std::uint8_t> out(a.size());
    EXPECT_EQ(interpolator->Interpolate(kW, kH, a.data(), kW * 4, a.data(), kW * 4, out.data(),
                                        kW * 4, 0.5f, 1),
              E_FAIL); // not initialised
    EXPECT_EQ(interpolator->Initialize(2, kW, kH, false, ""), E_INVALIDARG);
    EXPECT_EQ(interpolator->Initialize(kFlowDis, 0, kH, false, ""), E_INVALIDARG);
    EXPECT_EQ(interpolator->Initialize(kFlowDis, 100000, 100000, false, ""), E_INVALIDARG);
    // A valid set-up works after refused ones, and the argument checks below need it, since
    // readiness is tested first.
    ASSERT_EQ(interpolator->Initialize(kFlowDis, kW, kH, false, ""), S_OK);
    EXPECT_EQ(interpolator->Interpolate(kW / 2, kH, a.data(), kW * 4, a.data(), kW * 4, out.data(),
                                        kW * 4, 0.5f, 1),
              E_INVALIDARG);
    // The size matches here because it is checked before the pointers.
    EXPECT_EQ(interpolator->Interpolate(kW, kH, nullptr, kW * 4, a.data(), kW * 4, out.data(),
                                        kW * 4, 0.5f, 1),
              E_POINTER);
}

} // namespace
} // namespace media
