#include "platform/media/analysis/ObjectTracker.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "platform/media/classes/Create.h"

namespace media {
namespace {

constexpr int kW = 320, kH = 240, kSide = 40, kFrames = 50;

int SquareX(int frame) {
    return 20 + 2 * frame;
}

// The frame redrawn in place, rows bottom-up in memory as the canvas image keeps them: black with
// a 40 x 40 square at (20 + 2·frame, 100), white with a grey cross so that it has inner texture.
struct Buffer {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(std::size_t(kW) * kH * 4);
    const std::uint8_t* Top() const { return pixels.data() + std::size_t(kH - 1) * kW * 4; }
    static constexpr std::int32_t kPitch = -kW * 4;
    void Draw(int frame) {
        std::fill(pixels.begin(), pixels.end(), std::uint8_t(0));
        for (int y = 100; y < 100 + kSide; ++y)
            for (int x = SquareX(frame); x < SquareX(frame) + kSide; ++x) {
                std::uint8_t* p = pixels.data() + (std::size_t(kH - 1 - y) * kW + x) * 4;
                const bool cross = std::abs(x - SquareX(frame) - 20) < 4 || std::abs(y - 120) < 4;
                p[0] = p[1] = p[2] = cross ? 96 : 255;
                p[3] = 255;
            }
    }
};

Ref<IObjectTracker> MakeTracker() {
    Ref<IObjectTracker> t;
    EXPECT_EQ(create(CLSID_ObjectTracker, t), S_OK);
    return t;
}

std::vector<double> Corners(double x1, double y1, double x2, double y2) {
    return {x1, y1, x2, y1, x2, y2, x1, y2};
}

struct TypeCase {
    std::int32_t type;
    double tolerance;
};

class TrackerTypes : public testing::TestWithParam<TypeCase> {};

TEST_P(TrackerTypes, FollowTheMovingSquare) {
    const auto [type, tolerance] = GetParam();
    auto t = MakeTracker();
    ASSERT_TRUE(t);
    Buffer b;
    b.Draw(0);
    ASSERT_EQ(t->Reset(), S_OK);
    ASSERT_EQ(t->SetFrameBuffer(kW, kH, Buffer::kPitch, b.Top()), S_OK);
    ASSERT_EQ(t->SetRegion(Corners(20, 100, 60, 140), 4), S_OK);
    ASSERT_EQ(t->Start(-1, type), S_OK);
    for (int f = 1; f < kFrames; ++f) {
        b.Draw(f);
        ASSERT_EQ(t->TrackNext(), S_OK) << "frame " << f;
        std::int32_t count = 0;
        RegionArray region;
        ASSERT_EQ(t->GetRegion(&count, &region), S_OK);
        ASSERT_EQ(count, 8); // the four corners, then the four given points
        ASSERT_EQ(region.values.size(), 16u);
        EXPECT_EQ(region.type, kArrayR8);
        EXPECT_NEAR(region.values[0], SquareX(f), tolerance) << "frame " << f;
        EXPECT_NEAR(region.values[1], 100, tolerance) << "frame " << f;
        // A flat square has no inner texture: the box may drift in scale, not off the square.
        EXPECT_GT(region.values[4] - region.values[0], kSide / 2);
        EXPECT_LE(region.values[4], SquareX(f) + kSide + tolerance);
        // The given points move with the box.
        EXPECT_NEAR(region.values[8], region.values[0], 1e-6);
        EXPECT_NEAR(region.values[12], region.values[4], 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(Types, TrackerTypes,
                         testing::Values(TypeCase{kTrackerKcf, 2}, TypeCase{kTrackerCsrt, 2},
                                         TypeCase{kTrackerMil, 8}, TypeCase{kTrackerDefault, 2},
                                         TypeCase{kTrackerMedianFlow, 6}, TypeCase{99, 2}));

TEST(ObjectTracker, RejectsBadRegionsAndCallsOutOfOrder) {
    auto t = MakeTracker();
    ASSERT_TRUE(t);
    Buffer b;
    b.Draw(0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A count beyond the array, no points, a non-finite value, a box without area.
    EXPECT_EQ(t->SetRegion({20, 100, 60, 140}, 3), E_INVALIDARG);
    EXPECT_EQ(t->SetRegion({}, 0), E_INVALIDARG);
    EXPECT_EQ(t->SetRegion(Corners(20, 100, nan, 140), 4), E_INVALIDARG);
    EXPECT_EQ(t->SetRegion(Corners(20, 100, 20, 140), 4), E_INVALIDARG);
    // A buffer of no size or a pitch shorter than a row.
    EXPECT_EQ(t->SetFrameBuffer(0, kH, Buffer::kPitch, b.Top()), E_INVALIDARG);
    EXPECT_EQ(t->SetFrameBuffer(kW, kH, 16, b.Top()), E_INVALIDARG);
    // Before Start nothing is tracked.
    std::int32_t count = 0;
    RegionArray region;
    EXPECT_TRUE(FAILED(t->TrackNext()));
    EXPECT_TRUE(FAILED(t->GetRegion(&count, &region)));
    // A region wholly outside the frame cannot start.
    ASSERT_EQ(t->SetFrameBuffer(kW, kH, Buffer::kPitch, b.Top()), S_OK);
    ASSERT_EQ(t->SetRegion(Corners(400, 300, 440, 340), 4), S_OK);
    EXPECT_EQ(t->Start(-1, kTrackerDefault), E_INVALIDARG);
    // Without a frame buffer Start fails; with a null one after a start, frames are lost.
    ASSERT_EQ(t->Reset(), S_OK);
    ASSERT_EQ(t->SetRegion(Corners(20, 100, 60, 140), 4), S_OK);
    EXPECT_EQ(t->Start(-1, kTrackerDefault), E_FAIL);
    ASSERT_EQ(t->SetFrameBuffer(kW, kH, Buffer::kPitch, b.Top()), S_OK);
    ASSERT_EQ(t->Start(-1, kTrackerDefault), S_OK);
    ASSERT_EQ(t->SetFrameBuffer(kW, kH, Buffer::kPitch, nullptr), S_OK);
    EXPECT_EQ(t->TrackNext(), S_FALSE);
}

TEST(ObjectTracker, RegionIsTheBoundingBoxOfThePointsGiven) {
    auto t = MakeTracker();
    ASSERT_TRUE(t);
    Buffer b;
    b.Draw(0);
    ASSERT_EQ(t->SetFrameBuffer(kW, kH, Buffer::kPitch, b.Top()), S_OK);
    // A rectangle's two corners followed by one inner point: count 3.
    ASSERT_EQ(t->SetRegion({20, 100, 60, 140, 40, 120}, 3), S_OK);
    ASSERT_EQ(t->Start(-1, kTrackerDefault), S_OK);
    b.Draw(1);
    ASSERT_EQ(t->TrackNext(), S_OK);
    std::int32_t count = 0;
    RegionArray region;
    ASSERT_EQ(t->GetRegion(&count, &region), S_OK);
    ASSERT_EQ(count, 7);
    EXPECT_NEAR(region.values[0], 22, 2);
    EXPECT_NEAR(region.values[12], region.values[0] + 20, 2); // the inner point moved along
    EXPECT_NEAR(region.values[13], 120, 2);
}

} // namespace
} // namespace media
