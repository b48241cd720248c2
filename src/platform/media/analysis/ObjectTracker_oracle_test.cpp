// The object tracker on a clip that ffmpeg draws: black 320 x 240, a 40 x 40 white square whose
// left edge is at 20 + 2·frame (y 100), as 32-bit BGRA frames.

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "platform/media/analysis/ObjectTracker.h"
#include "platform/media/classes/Create.h"

namespace media {
namespace {

constexpr int kW = 320, kH = 240, kFrames = 50;
constexpr std::size_t kFrameBytes = std::size_t(kW) * kH * 4;

// The clip's frames; empty when ffmpeg is missing.
std::vector<std::uint8_t> SquareClip() {
    std::vector<std::uint8_t> bytes;
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0)
        return bytes;
    FILE* pipe = ::popen("ffmpeg -v error -f lavfi -i "
                         "\"color=black:s=320x240:r=25:d=2[b];color=white:s=40x40:r=25:d=2[s];"
                         "[b][s]overlay=x='18+2*n':y=100\" -frames:v 50 -f rawvideo "
                         "-pix_fmt bgra -",
                         "r");
    if (!pipe)
        return bytes;
    bytes.resize(kFrameBytes * kFrames);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), pipe);
    ::pclose(pipe);
    if (got != bytes.size())
        bytes.clear();
    return bytes;
}

int SquareX(int frame) {
    return 20 + 2 * frame;
}

struct TypeCase {
    std::int32_t type;
    double tolerance;
};
class FfmpegSquare : public testing::TestWithParam<TypeCase> {};

TEST_P(FfmpegSquare, TrackerFollowsTheSquare) {
    static const std::vector<std::uint8_t> clip = SquareClip();
    if (clip.empty())
        GTEST_SKIP() << "ffmpeg is not installed";
    // The clip is as its expression says: the first white pixel of row 120.
    for (int f : {0, 25, 49}) {
        const std::uint8_t* row = clip.data() + f * kFrameBytes + std::size_t(120) * kW * 4;
        int x = 0;
        while (x < kW && row[x * 4] < 128)
            ++x;
        ASSERT_EQ(x, SquareX(f)) << "frame " << f;
    }
    const auto [type, tolerance] = GetParam();
    Ref<IObjectTracker> t;
    ASSERT_EQ(create(CLSID_ObjectTracker, t), S_OK);
    std::vector<std::uint8_t> buffer(clip.begin(), clip.begin() + kFrameBytes);
    ASSERT_EQ(t->SetFrameBuffer(kW, kH, kW * 4, buffer.data()), S_OK);
    ASSERT_EQ(t->SetRegion({20, 100, 60, 100, 60, 140, 20, 140}, 4), S_OK);
    ASSERT_EQ(t->Start(-1, type), S_OK);
    for (int f = 1; f < kFrames; ++f) {
        std::copy_n(clip.begin() + std::ptrdiff_t(f * kFrameBytes), kFrameBytes, buffer.begin());
        ASSERT_EQ(t->TrackNext(), S_OK) << "frame " << f;
        std::int32_t count = 0;
        RegionArray region;
        ASSERT_EQ(t->GetRegion(&count, &region), S_OK);
        EXPECT_NEAR(region.values[0], SquareX(f), tolerance) << "frame " << f;
    }
}

// MedianFlow follows textured regions only: on this flat square its flow check drops the region
// part-way (the in-memory clip with a textured square covers it).
INSTANTIATE_TEST_SUITE_P(Types, FfmpegSquare,
                         testing::Values(TypeCase{kTrackerDefault, 3}, TypeCase{kTrackerMil, 8},
                                         TypeCase{kTrackerKcf, 3}, TypeCase{kTrackerCsrt, 3}));

} // namespace
} // namespace media
