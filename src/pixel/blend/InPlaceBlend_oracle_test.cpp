// The in-place blend on both paths against pixman's compositing of premultiplied pixels, with a
// tolerance (pixman divides by 255 exactly where the family uses (a*b + 255) >> 8 and divides back
// to straight alpha), and the members for two opaque images at full opacity against the ffmpeg
// program's blend filter, byte for byte where the two formulas coincide.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "pixel/blend/InPlaceBlend.h"
#include "pixel/core/CpuFeatures.h"
#include "pixel/core/PixelEngineContext.h"

#ifdef QC_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace qc::pixel {
namespace {

#ifdef QC_HAVE_PIXMAN
// The added 127 makes the division by 255 round to nearest: colour 100 at alpha 128 gives (12800 +
// 127) / 255 = 50. Division binds tighter than the shift, so the finished quotient is what moves
// into place. Alpha 0 turns the whole pixel to 0, so colours hidden under it cannot count as
// differences.
uint32_t Premultiply(uint32_t px) {
    const uint32_t a = px >> 24;
    uint32_t out = a << 24;
    for (int shift = 0; shift < 24; shift += 8)
        out |= (((px >> shift) & 0xFF) * a + 127) / 255 << shift;
    return out;
}

TEST(InPlaceBlendOracle, MatchesPixmanOnPremultipliedValues) {
    for (uint32_t path : {0u, uint32_t(CPU_SSE2)}) {
        ScopedCpuFeatureOverride features(path);
        struct Mode {
            int code;
            pixman_op_t op;
            bool opacityAsMask; // the mode scales the source by the opacity before compositing
        };
        // Entries marked true hand the opacity to pixman as a mask. The others run at 255 only,
        // since opacity need not act as a plain source scale: the src_in golden case at opacity
        // 128 in InPlaceBlend_test.cpp ends at alpha 140, where scaling the source first would
        // leave about 39.
        const Mode modes[] = {
            {kBlendSrcOver, PIXMAN_OP_OVER, true},
            {kBlendDstOver, PIXMAN_OP_OVER_REVERSE, true},
            {kBlendSrcAtop, PIXMAN_OP_ATOP, true},
            {kBlendXor, PIXMAN_OP_XOR, true},
            {kBlendPlus, PIXMAN_OP_ADD, true},
            {kBlendMultiply, PIXMAN_OP_MULTIPLY, true},
            {kBlendScreen, PIXMAN_OP_SCREEN, true},
            {kBlendDarken, PIXMAN_OP_DARKEN, true},
            {kBlendLighten, PIXMAN_OP_LIGHTEN, true},
            {kBlendDifference, PIXMAN_OP_DIFFERENCE, true},
            {kBlendExclusion, PIXMAN_OP_EXCLUSION, true},
            {kBlendHardLight, PIXMAN_OP_HARD_LIGHT, true},
            {kBlendOverlay, PIXMAN_OP_OVERLAY, true},
            {kBlendSrcIn, PIXMAN_OP_IN, false},
            {kBlendDstIn, PIXMAN_OP_IN_REVERSE, false},
            {kBlendSrcOut, PIXMAN_OP_OUT, false},
            {kBlendDstOut, PIXMAN_OP_OUT_REVERSE, false},
            {kBlendDstAtop, PIXMAN_OP_ATOP_REVERSE, false},
        };
        const int w = 63, h = 16; // 15 quads and a tail of 3 on every row
        // Seeding inside the path loop gives the scalar and the SSE2 run the same pixels and
        // opacities.
        std::mt19937 rng(99);
        for (const Mode& m : modes) {
            for (int round = 0; round < 4; ++round) {
                // Round 0 pins full opacity; later rounds draw 0..255 for the mask modes, while
                // the rest repeat 255 on fresh pixels.
                const int o = m.opacityAsMask ? (round == 0 ? 255 : int(rng() % 256)) : 255;
                std::vector<uint32_t> target(w * h), source(w * h);
                for (auto& p : target)
                    p = (rng() & 0x00FFFFFF) | ((128 + rng() % 128) << 24);
                for (auto& p : source)
                    p = rng();
                // The blend overwrites its target, and the unblended pixels are still needed as
                // pixman's input below.
                std::vector<uint32_t> ours = target;
                BlendInPlace(0, 0, m.code, 0, 0, 0, o,
                             ImageView{reinterpret_cast<uint8_t*>(ours.data()), w, h, w * 4},
                             ImageView{reinterpret_cast<uint8_t*>(source.data()), w, h, w * 4}, 0,
                             0);

                std::vector<uint32_t> pt(w * h), ps(w * h);
                for (int i = 0; i < w * h; ++i) {
                    pt[i] = Premultiply(target[i]);
                    ps[i] = Premultiply(source[i]);
                }
                // pixman uses the caller's buffer in place, so the composite result lands in pt,
                // which must outlive the image.
                pixman_image_t* dst =
                    pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, pt.data(), w * 4);
                pixman_image_t* src =
                    pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, ps.data(), w * 4);
                // pixman colours have 16 bits per channel; multiplying by 257 maps 0..255 exactly
                // onto 0..65535, so 128 becomes 32896.
                const pixman_color_t colour{0, 0, 0, uint16_t(o * 257)};
                // A null mask means no scaling, so full opacity needs no mask image.
                pixman_image_t* mask = o == 255 ? nullptr : pixman_image_create_solid_fill(&colour);
                pixman_image_composite32(m.op, src, mask, dst, 0, 0, 0, 0, 0, 0, w, h);
                // Dropping the reference frees the image object but not the pixels, which belong
                // to the vectors, so pt can still be read below.
                pixman_image_unref(dst);
                pixman_image_unref(src);
                if (mask)
                    pixman_image_unref(mask);

                int worst = 0;
                for (int i = 0; i < w * h; ++i) {
                    // The family stores straight alpha, so its result is premultiplied again
                    // before the comparison with pixman's, which already is.
                    const uint32_t a = Premultiply(ours[i]), b = pt[i];
                    for (int shift = 0; shift < 32; shift += 8)
                        worst = std::max(
                            worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
                }
                // The bound covers the single worst channel, alpha included, over all 1008 pixels
                // of the round.
                EXPECT_LE(worst, 5)
                    << BlendCodeCaption(m.code) << " opacity " << o << " path " << path;
            }
        }
    }
}
#else
// Keeping the same test name makes a build without pixman report a skip instead of silently losing
// the test.
TEST(InPlaceBlendOracle, MatchesPixmanOnPremultipliedValues) {
    GTEST_SKIP() << "pixman not installed";
}
#endif

// Both images opaque at full opacity: ffmpeg's blend filter with the target as its first input.
TEST(InPlaceBlendOracle, OpaqueMembersMatchFfmpegBlend) {
    QC_REQUIRE_TOOL("ffmpeg");
    const int w = 61, h = 37; // 15 quads and a tail of 1 on every row
    std::mt19937 rng(7);
    std::string target(size_t(w) * h * 4, '\0'), source(target.size(), '\0');
    // Every fourth byte is alpha and is fixed at 255, so the opaque flags passed below are true of
    // the data.
    for (size_t i = 0; i < target.size(); ++i) {
        target[i] = char(i % 4 == 3 ? 255 : rng() & 0xFF);
        source[i] = char(i % 4 == 3 ? 255 : rng() & 0xFF);
    }
    const std::filesystem::path dir = qc::test::TestRoot();
    qc::test::WriteFileBytes(dir / "target.raw", target);
    qc::test::WriteFileBytes(dir / "source.raw", source);
    // The order of the inputs matters for subtract and grainextract: a target of 100 and a source
    // of 90 must give 128 + 100 - 90 = 138, not 118.
    const std::pair<int, const char*> modes[] = {
        {kBlendGrainMerge, "grainmerge"}, {kBlendGrainExtract, "grainextract"},
        {kBlendLighten, "lighten"},       {kBlendLinearDodge, "addition"},
        {kBlendMinus, "subtract"},        {kBlendDarken, "darken"},
        {kBlendDifference, "difference"},
    };
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    for (const auto& [code, name] : modes) {
        const std::filesystem::path out = dir / (std::string(name) + ".raw");
        std::vector<std::string> argv{qc::test::FindTool("ffmpeg"), "-v", "error", "-y"};
        // Raw video has no header, and ffmpeg applies options to the input that follows them, so
        // format and size are repeated before each -i.
        for (const char* input : {"target.raw", "source.raw"})
            for (const std::string& arg :
                 {std::string("-f"), std::string("rawvideo"), std::string("-pix_fmt"),
                  std::string("bgra"), std::string("-s"), size, std::string("-i"),
                  (dir / input).string()})
                argv.push_back(arg);
        for (const std::string& arg :
             {std::string("-filter_complex"),
              std::string("[0:v][1:v]blend=all_mode=") + name + ",format=bgra",
              std::string("-frames:v"), std::string("1"), std::string("-f"),
              std::string("rawvideo"), std::string("-pix_fmt"), std::string("bgra"), out.string()})
            argv.push_back(arg);
        const auto result = qc::test::RunCommand(argv);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::string expected = qc::test::ReadFileBytes(out);
        // The loop below indexes both buffers by the size of ours, so a short output must stop the
        // test here.
        ASSERT_EQ(expected.size(), target.size()) << name;
        // Each mode starts from fresh copies, because the blend writes into its target.
        std::string ours = target, src = source;
        ScopedCpuFeatureOverride vec(CPU_SSE2);
        // Both flags set with opacity 255 select variant 7, the member for two opaque images.
        BlendInPlace(1, 1, code, 0, 0, 0, 255,
                     ImageView{reinterpret_cast<uint8_t*>(ours.data()), w, h, w * 4},
                     ImageView{reinterpret_cast<uint8_t*>(src.data()), w, h, w * 4}, 0, 0);
        // Alpha is left out because all_mode runs the formula on that plane too: difference turns
        // 255 and 255 into 0 there.
        int mismatches = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            mismatches += i % 4 != 3 && ours[i] != expected[i];
        EXPECT_EQ(mismatches, 0) << name;
    }
}

} // namespace
} // namespace qc::pixel
