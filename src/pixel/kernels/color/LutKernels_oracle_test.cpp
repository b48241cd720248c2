// The 3D look-ups beside ffmpeg's lut3d filter on the same frame and the same .cube file.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "base/lut/LutReaders.h"
#include "pixel/kernels/color/LutKernels.h"

namespace qc::pixel {
namespace {

// A 33-point cube of a bent colour mapping, some outputs outside 0..1, without DOMAIN lines.
std::string CubeText() {
    // Writes 33 * 33 * 33 = 35937 lines with red changing fastest, the order of .cube files; the
    // table in memory has blue fastest instead. Both programs read the same six-decimal text, so
    // its rounding cannot set them apart.
    std::string text = "TITLE \"bent\"\nLUT_3D_SIZE 33\n";
    char line[128];
    for (int b = 0; b < 33; ++b)
        for (int g = 0; g < 33; ++g)
            for (int r = 0; r < 33; ++r) {
                const double x = r / 32.0, y = g / 32.0, z = b / 32.0;
                // This output runs from -0.05 at x = y = 0 to 1.05 at x = y = 1, so both ends need
                // clamping.
                std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", 0.8 * x * x + 0.3 * y - 0.05,
                              std::sqrt(y) * (0.7 + 0.3 * z),
                              0.5 * z + 0.4 * x * y + 0.12 * std::sin(6 * x));
                text += line;
            }
    return text;
}

// Demands equal bytes, not close ones, so a change to rounding or to the order of the float
// operations in the 3D variants can fail here.
TEST(LutKernelsOracle, Cube3DEqualsFfmpegLut3d) {
    QC_REQUIRE_TOOL("ffmpeg");
    const auto root = test::TestRoot();
    const auto cubePath = root / "bent.cube";
    test::WriteFileBytes(cubePath, CubeText());
    LUT3DContext table;
    FILE* f = std::fopen(cubePath.c_str(), "r");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(ReadCube3DLUT(table, f, nullptr, GetCLocale()), 0);
    std::fclose(f);
    ASSERT_EQ(table.size, 33);

    const int w = 1920, h = 1080;
    std::mt19937 rng(11);
    std::vector<uint8_t> bgra(size_t(w) * h * 4), rgba(bgra.size());
    for (size_t i = 0; i < bgra.size(); i += 4) {
        // One 32-bit draw fills the four bytes of a pixel, and the fixed seed repeats the same
        // frame on each run.
        const uint32_t v = rng();
        for (int c = 0; c < 4; ++c)
            bgra[i + c] = uint8_t(v >> (8 * c));
        // ffmpeg is given R, G, B, A while the kernels take B, G, R, A, so red and blue change
        // places here and again before the comparison.
        rgba[i] = bgra[i + 2], rgba[i + 1] = bgra[i + 1], rgba[i + 2] = bgra[i];
        rgba[i + 3] = bgra[i + 3];
    }
    const auto input = root / "in.rgba";
    test::WriteFileBytes(input, std::string(rgba.begin(), rgba.end()));

    // The order must follow LUT3DInterpolation, because the loop index selects both ffmpeg's mode
    // name and our variant.
    const char* names[] = {"nearest", "trilinear", "tetrahedral"};
    for (int interpolation = 0; interpolation < 3; ++interpolation) {
        const auto output = root / "out.rgba";
        const auto result = test::RunCommand(
            {test::FindTool("ffmpeg"),
             "-v",
             "error",
             "-nostdin",
             "-f",
             "rawvideo",
             "-pix_fmt",
             "rgba",
             "-s",
             "1920x1080",
             "-i",
             input.string(),
             "-vf",
             std::string("lut3d=file=") + cubePath.string() + ":interp=" + names[interpolation],
             "-f",
             "rawvideo",
             "-pix_fmt",
             "rgba",
             "-y",
             output.string()});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::string theirs = test::ReadFileBytes(output);
        // A short output would make the comparison below read past its end.
        ASSERT_EQ(theirs.size(), rgba.size());
        std::vector<uint8_t> ours(bgra.size());
        ApplyLUT3D(ours.data(), w * 4, bgra.data(), w * 4, w, h, &table, interpolation, nullptr);
        size_t differing = 0;
        for (size_t i = 0; i < ours.size(); i += 4) {
            const uint8_t mine[4] = {ours[i + 2], ours[i + 1], ours[i], ours[i + 3]};
            // The counter moves only on a mismatch, since && stops before it otherwise. All
            // mismatches are counted but only the first five are printed.
            for (int c = 0; c < 4; ++c)
                if (mine[c] != uint8_t(theirs[i + c]) && differing++ < 5)
                    ADD_FAILURE() << names[interpolation] << " pixel " << i / 4 << " channel " << c
                                  << ": " << int(mine[c]) << " vs " << int(uint8_t(theirs[i + c]));
        }
        EXPECT_EQ(differing, 0u) << names[interpolation];
    }
}

} // namespace
} // namespace qc::pixel
