// The portable YUV converter beside ffmpeg's accurate BT.601 conversion of the same planes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "pixel/kernels/color/YuvToBgra.h"

namespace qc::pixel {
namespace {

TEST(YuvToBgraOracle, PortableConverterMatchesFfmpeg) {
    QC_REQUIRE_TOOL("ffmpeg");
    // Chroma flat over 16 x 16 patches, compared 5 pixels away from the patch borders: ffmpeg
    // filters chroma over several samples, the converter repeats each sample over its 2 x 2 block.
    const int w = 128, h = 64;
    std::vector<uint8_t> planes;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            planes.push_back(uint8_t(16 + (x * 7 + y * 13) % 220));
    for (int plane = 0; plane < 2; ++plane)
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) {
                const int patch = (y / 8) * 8 + x / 8;
                planes.push_back(
                    uint8_t(plane ? 16 + (patch * 37) % 225 : 240 - (patch * 53) % 225));
            }
    const auto in = test::TestRoot() / "in.yuv", out = test::TestRoot() / "out.raw";
    test::WriteFileBytes(in, std::string(planes.begin(), planes.end()));
    const auto r = test::RunCommand({test::FindTool("ffmpeg"), "-v", "error", "-f", "rawvideo",
                                     "-pix_fmt", "yuv420p", "-s", "128x64", "-i", in.string(),
                                     "-sws_flags", "+accurate_rnd+bitexact", "-f", "rawvideo",
                                     "-pix_fmt", "bgra", "-y", out.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string expected = test::ReadFileBytes(out);
    ASSERT_EQ(expected.size(), size_t(w) * h * 4);
    std::vector<uint8_t> ours(size_t(w) * h * 4);
    const uint8_t* u = planes.data() + size_t(w) * h;
    ConvertI420ToBgraC(ours.data(), w * 4, planes.data(), u, u + size_t(w) * h / 4, w, w / 2, w, h,
                       0);
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (x % 16 < 5 || x % 16 > 10 || y % 16 < 5 || y % 16 > 10)
                continue;
            for (int c = 0; c < 4; ++c) {
                const size_t i = (size_t(y) * w + x) * 4 + c;
                worst = std::max(worst, std::abs(int(ours[i]) - int(uint8_t(expected[i]))));
            }
        }
    EXPECT_LE(worst, 2);
}

} // namespace
} // namespace qc::pixel
