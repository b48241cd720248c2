// Half and quarter turns of the rotation beside ffmpeg's flips and transposes.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "pixel/kernels/EffectsDrawHelper.h"

namespace qc::pixel {
namespace {

TEST(RotationOracle, QuarterAndHalfTurnsEqualFfmpeg) {
    QC_REQUIRE_TOOL("ffmpeg");
    const int n = 24;
    std::mt19937 rng(8);
    // A square picture with a margin round it, rows in memory order (as ffmpeg reads them).
    std::vector<uint32_t> framed(size_t(n + 2) * (n + 2));
    std::string input;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const uint32_t p = rng();
            // The margin stays 0 here; the kernel fills it because the call passes margin flag 1.
            // The same pixels go without a margin into the byte string for ffmpeg.
            framed[size_t(y + 1) * (n + 2) + x + 1] = p;
            input.append(reinterpret_cast<const char*>(&p), 4);
        }
    // Angle 270 pairs with ffmpeg's clockwise transpose and 90 with its counterclockwise one.
    const struct {
        double angle;
        const char* filter;
    } cases[] = {{180, "hflip,vflip"}, {270, "transpose=1"}, {90, "transpose=2"}};
    for (const auto& c : cases)
        for (int mode : {1, 2, 4}) {
            SCOPED_TRACE(testing::Message() << c.filter << " mode " << mode);
            // The kernel writes the frame into its source buffer, so each run starts from a fresh
            // copy.
            std::vector<uint32_t> copy = framed, out(size_t(n) * n);
            const int threads = 1;
            // Index n + 3 is row 1, column 1 of a buffer n + 2 pixels wide, the first pixel inside
            // the margin.
            CEffectsDrawHelper::TransformRotateInternal(
                &threads, reinterpret_cast<uint8_t*>(&copy[n + 3]), n, n, (n + 2) * 4,
                reinterpret_cast<uint8_t*>(out.data()), n, n, n * 4, c.angle, mode, 1, 1);
            // One raw picture goes in through standard input and comes back through standard
            // output, so no file format touches the bytes.
            const auto result = test::RunCommand(
                {test::FindTool("ffmpeg"), "-v", "error", "-nostdin", "-f", "rawvideo", "-pix_fmt",
                 "bgra", "-s", std::to_string(n) + "x" + std::to_string(n), "-i", "-", "-vf",
                 c.filter, "-f", "rawvideo", "-pix_fmt", "bgra", "-"},
                input);
            ASSERT_EQ(result.exitCode, 0) << result.err;
            ASSERT_EQ(result.out.size(), out.size() * 4);
            // These turns move whole pixels, so even the blending modes have to match byte for
            // byte.
            EXPECT_EQ(result.out,
                      std::string(reinterpret_cast<const char*>(out.data()), out.size() * 4));
        }
}

} // namespace
} // namespace qc::pixel
