/*
 * Feeds a synthetic 64 by 32 picture to the converter and, through files, to the ffmpeg tool, then
 * bounds the largest difference over all output bytes, alpha included. The planes lie in one
 * vector in the order Y, U, V, as yuv420p expects.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestEnvironment.h"
#include "pixel/core/Yv12ToBgra.h"

namespace qc::pixel {
namespace {

// The converter against ffmpeg's BT.601 limited-range conversion of the same planes.
TEST(Yv12ToBgraOracle, MatchesFfmpeg) {
    QC_REQUIRE_TOOL("ffmpeg");
    const int w = 64, h = 32;
    std::vector<uint8_t> planes;
    // The ramp grows to the right and downwards and peaks at 16 + 219 = 235 in the last pixel, so
    // luma stays within the limited range.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            planes.push_back(uint8_t(16 + (x * 219) / (w - 1) * (y + 1) / h));
    const size_t ySize = planes.size();
    for (int plane = 0; plane < 2; ++plane)
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x)
                planes.push_back(
                    uint8_t(128 + 90 * std::sin((x + plane * 7) * 0.2) * std::cos(y * 0.3)));
    const auto in = test::TestRoot() / "in.yuv", out = test::TestRoot() / "out.raw";
    test::WriteFileBytes(in, std::string(planes.begin(), planes.end()));
    const auto r = test::RunCommand({test::FindTool("ffmpeg"), "-v", "error", "-f", "rawvideo",
                                     "-pix_fmt", "yuv420p", "-s", "64x32", "-i", in.string(), "-f",
                                     "rawvideo", "-pix_fmt", "bgra", "-y", out.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string expected = test::ReadFileBytes(out);
    ASSERT_EQ(expected.size(), size_t(w) * h * 4);
    std::vector<uint8_t> ours(size_t(w) * h * 4);
    const uint8_t* u = planes.data() + ySize;
    const uint8_t* v = u + ySize / 4;
    ConvertYv12ToBgraMmx(ours.data(), w * 4, planes.data(), u, v, w, w / 2, w, h, 0);
    int worst = 0;
    for (size_t i = 0; i < ours.size(); ++i)
        worst = std::max(worst, std::abs(int(ours[i]) - int(uint8_t(expected[i]))));
    // Six fraction bits put white, Y 235, at 219 * 74 >> 6 = 253 where the exact conversion gives
    // 255, so a difference of 2 has to pass.
    EXPECT_LE(worst, 2);
}

} // namespace
} // namespace qc::pixel
