// Pixelize's cell means beside ffmpeg's pixelize filter (planar B, G, R and alpha).

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/KernelTestImages.h"

namespace qc::pixel {
namespace {

using namespace kernel_images;

// Sends the same random pixels through ffmpeg and EffectPixelize and compares every channel, alpha
// included.
TEST(PixelizeOracle, CellMeansEqualFfmpegPixelize) {
    QC_REQUIRE_TOOL("ffmpeg");
    const int w = 96, h = 64;
    std::mt19937 rng(5);
    // Every size divides 96 x 64 evenly, so partial cells at the edges are not compared here.
    const struct { int cw, ch; } cells[] = {{8, 8}, {16, 4}, {3, 2}, {1, 1}};
    for (const auto& cell : cells) {
        Images im(w, h);
        for (uint32_t& p : im.source)
            p = rng();
        // The rows as ffmpeg reads them: row 0 first.
        std::string input;
        // Appending row by row through src keeps the order right however the buffer lays out its
        // rows.
        for (int y = 0; y < h; ++y)
            input.append(reinterpret_cast<const char*>(&im.src(0, y)), size_t(w) * 4);
        // Raw video carries no header, so the pixel format and size must be given. The planar
        // format lets the filter average each channel separately.
        const auto result = test::RunCommand(
            {test::FindTool("ffmpeg"), "-v", "error", "-nostdin", "-f", "rawvideo", "-pix_fmt",
             "bgra", "-s", std::to_string(w) + "x" + std::to_string(h), "-i", "-", "-vf",
             "format=gbrap,pixelize=w=" + std::to_string(cell.cw) +
                 ":h=" + std::to_string(cell.ch) + ":m=avg,format=bgra",
             "-f", "rawvideo", "-pix_fmt", "bgra", "-"},
            input);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        // Guards the reads below, which index the output by the input's dimensions.
        ASSERT_EQ(result.out.size(), input.size());
        // The final 0 selects the mean rather than the cell's first pixel, matching m=avg.
        CEffectsDrawHelper::EffectPixelize(&kOff, im.params, cell.cw, cell.ch, 0);
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t ours = im.dst(x, y);
                const auto* theirs =
                    reinterpret_cast<const uint8_t*>(result.out.data()) + (size_t(y) * w + x) * 4;
                for (int c = 0; c < 4; ++c)
                    worst = std::max(worst, std::abs(int((ours >> (8 * c)) & 0xFF) - theirs[c]));
            }
        // One step of tolerance leaves room for a different rounding of the mean.
        EXPECT_LE(worst, 1) << cell.cw << " x " << cell.ch;
    }
}

} // namespace
} // namespace qc::pixel
