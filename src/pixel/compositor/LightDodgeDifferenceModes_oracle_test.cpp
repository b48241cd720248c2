// Overlay, hard light, difference and exclusion against independent implementations:
// - pixman's PDF separable modes on a premultiplied source over an opaque frame. pixman divides
//   by 255 exactly where the compositor rounds with m() and q(), so the two agree within a
//   tolerance, fixed from the measured worst case per pixel class;
// - ffmpeg's blend filter, whose difference is |A - B| exactly as the second operator of
//   variant 7 composes the pixels between the first and the last of every row after the first.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "pixel/compositor/Compositor.h"
#include "pixel/core/CpuFeatures.h"

#ifdef QC_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace qc::pixel {
namespace {

#ifdef QC_HAVE_PIXMAN
// Variant 5 (source with alpha, opaque frame, full opacity) at a whole position. Worst channel
// difference per class: block pixels (columns 1..kN-2 here) and edge pixels (columns 0, kN-1).
TEST(LightDodgeDifferenceOracle, OpaqueFramesNearPixman) {
    constexpr int kN = 256;
    struct Mode {
        int32_t code;
        pixman_op_t op;
        int block, edge; // tolerances: the worst differences of the first run
    };
    const Mode modes[] = {
        {16, PIXMAN_OP_OVERLAY, 2, 2},
        {21, PIXMAN_OP_HARD_LIGHT, 3, 3},
        {23, PIXMAN_OP_DIFFERENCE, 2, 2},
        {24, PIXMAN_OP_EXCLUSION, 2, 2},
    };
    std::mt19937 rng(2026);
    std::vector<uint8_t> layer(size_t(kN) * kN * 4), frame(size_t(kN) * kN * 4);
    for (auto& b : layer)
        b = uint8_t(rng());
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = i % 4 == 3 ? 255 : uint8_t(rng());
    for (const Mode& m : modes) {
        std::vector<uint32_t> src(size_t(kN) * kN), dst(size_t(kN) * kN);
        for (size_t i = 0; i < src.size(); ++i) {
            const uint8_t* p = &layer[4 * i];
            const uint32_t a = p[3];
            auto pm = [&](uint32_t c) { return (c * a + 127) / 255; };
            src[i] = (a << 24) | (pm(p[2]) << 16) | (pm(p[1]) << 8) | pm(p[0]);
            std::memcpy(&dst[i], &frame[4 * i], 4);
        }
        pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kN, kN, src.data(), kN * 4);
        pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kN, kN, dst.data(), kN * 4);
        pixman_image_composite32(m.op, s, nullptr, d, 0, 0, 0, 0, 0, 0, kN, kN);
        pixman_image_unref(s);
        pixman_image_unref(d);

        std::vector<uint8_t> ours = frame;
        CompositeLayer({ours.data(), kN, kN, kN * 4}, {layer.data(), kN, kN, kN * 4},
                       {0, 0, true, false, m.code, 0, false, false, 255, CPU_SSE | CPU_SSE2});
        int worstBlock = 0, worstEdge = 0;
        for (int y = 0; y < kN; ++y)
            for (int x = 0; x < kN; ++x) {
                const uint8_t* o = &ours[(size_t(y) * kN + x) * 4];
                const uint8_t* t = reinterpret_cast<const uint8_t*>(&dst[size_t(y) * kN + x]);
                ASSERT_EQ(o[3], 255);
                for (int c = 0; c < 3; ++c) {
                    int& worst = (x == 0 || x == kN - 1) ? worstEdge : worstBlock;
                    worst = std::max(worst, std::abs(int(o[c]) - int(t[c])));
                }
            }
        EXPECT_LE(worstBlock, m.block) << "code " << m.code;
        EXPECT_LE(worstEdge, m.edge) << "code " << m.code;
    }
}
#else
TEST(LightDodgeDifferenceOracle, OpaqueFramesNearPixman) {
    GTEST_SKIP() << "pixman not installed";
}
#endif

// Opaque layer over an opaque frame at full opacity: every pixel between the first and the last
// of the rows after the first equals ffmpeg's blend difference with the frame as first input.
TEST(LightDodgeDifferenceOracle, DifferenceInteriorMatchesFfmpegExactly) {
    QC_REQUIRE_TOOL("ffmpeg");
    const int w = 61, h = 37;
    std::mt19937 rng(11);
    std::string frame(size_t(w) * h * 4, '\0'), layer(frame.size(), '\0');
    for (size_t i = 0; i < frame.size(); ++i) {
        frame[i] = char(i % 4 == 3 ? 255 : rng() & 0xFF);
        layer[i] = char(i % 4 == 3 ? 255 : rng() & 0xFF);
    }
    const std::filesystem::path dir = qc::test::TestRoot();
    qc::test::WriteFileBytes(dir / "frame.raw", frame);
    qc::test::WriteFileBytes(dir / "layer.raw", layer);
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    const std::filesystem::path out = dir / "difference.raw";
    std::vector<std::string> argv{qc::test::FindTool("ffmpeg"), "-v", "error", "-y"};
    for (const char* input : {"frame.raw", "layer.raw"})
        for (const std::string& arg :
             {std::string("-f"), std::string("rawvideo"), std::string("-pix_fmt"),
              std::string("bgra"), std::string("-s"), size, std::string("-i"),
              (dir / input).string()})
            argv.push_back(arg);
    for (const std::string& arg :
         {std::string("-filter_complex"),
          std::string("[0:v][1:v]blend=all_mode=difference,format=bgra"), std::string("-frames:v"),
          std::string("1"), std::string("-f"), std::string("rawvideo"), std::string("-pix_fmt"),
          std::string("bgra"), out.string()})
        argv.push_back(arg);
    const auto result = qc::test::RunCommand(argv);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string expected = qc::test::ReadFileBytes(out);
    ASSERT_EQ(expected.size(), frame.size());

    for (uint32_t features : {uint32_t(CPU_SSE2), uint32_t(CPU_SSE2 | CPU_SSSE3)}) {
        std::string ours = frame;
        CompositeLayer({reinterpret_cast<uint8_t*>(ours.data()), w, h, w * 4},
                       {reinterpret_cast<const uint8_t*>(layer.data()), w, h, w * 4},
                       {0, 0, true, true, 23, 0, false, false, 255, features});
        int mismatches = 0, compared = 0;
        for (int y = 1; y < h; ++y)
            for (int x = 1; x + 1 < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    const size_t i = (size_t(y) * w + x) * 4 + c;
                    mismatches += ours[i] != expected[i];
                    ++compared;
                }
        EXPECT_EQ(mismatches, 0) << "of " << compared << " features " << features;
    }
}

} // namespace
} // namespace qc::pixel
