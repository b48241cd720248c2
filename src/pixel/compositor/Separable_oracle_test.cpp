// Separable modes against independent implementations.
// - ffmpeg's blend filter on opaque planar frames computes addition, subtract, darken, lighten,
//   grain merge and grain extract with the formulas our opaque-over-opaque rows use between the
//   first and the last pixel: those pixels must match exactly.
// - pixman's multiply, screen, darken and lighten on premultiplied pixels round with an exact
//   division by 255 where we use m() and the 65025 quotient: within a small tolerance per class.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "pixel/compositor/Compositor.h"
#include "pixel/compositor/ref/LayerReference.h"
#include "pixel/core/CpuFeatures.h"
#include "pixel/core/PixelEngineContext.h"

#ifdef QC_HAVE_PIXMAN
#include <pixman.h>
#endif

extern char** environ;

namespace qc::pixel {
namespace {

constexpr uint32_t kSse2 = CPU_SSE | CPU_SSE2;

std::vector<uint8_t> RandomImage(int32_t w, int32_t h, std::mt19937& rng, bool opaque) {
    std::vector<uint8_t> v(size_t(w) * h * 4);
    for (auto& b : v)
        b = uint8_t(rng());
    if (opaque)
        for (size_t i = 3; i < v.size(); i += 4)
            v[i] = 255;
    return v;
}

// ---------------------------------------------------------------------------------------------
// ffmpeg

const char* const kFfmpeg = "/usr/bin/ffmpeg";

// BGRA to planar G, B, R (ffmpeg's gbrp plane order) and back.
std::vector<uint8_t> ToGbrp(const std::vector<uint8_t>& bgra) {
    const size_t n = bgra.size() / 4;
    std::vector<uint8_t> out(n * 3);
    for (size_t i = 0; i < n; ++i) {
        out[i] = bgra[4 * i + 1];
        out[n + i] = bgra[4 * i];
        out[2 * n + i] = bgra[4 * i + 2];
    }
    return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    return bool(f);
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Runs ffmpeg with an argument vector (no shell); true when it exits with 0.
bool RunTool(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SeparableOracle, OpaqueRowsBetweenTheEdgesMatchFfmpegBlendExactly) {
    if (access(kFfmpeg, X_OK) != 0)
        GTEST_SKIP() << "ffmpeg not installed";
    constexpr int32_t kW = 64, kH = 64;
    char dirTemplate[] = "/tmp/qc-blend-oracle-XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    ASSERT_NE(dir, nullptr);
    const std::string top = std::string(dir) + "/top.raw",
                      bottom = std::string(dir) + "/bottom.raw",
                      out = std::string(dir) + "/out.raw";
    std::mt19937 rng(77);
    const std::vector<uint8_t> target = RandomImage(kW, kH, rng, true);
    const std::vector<uint8_t> layer = RandomImage(kW, kH, rng, true);
    // The target is the first input (A), the layer the second (B).
    ASSERT_TRUE(WriteFile(top, ToGbrp(target)));
    ASSERT_TRUE(WriteFile(bottom, ToGbrp(layer)));

    struct Mode {
        const char* name;
        int32_t code;
    };
    const Mode modes[] = {{"addition", 12}, {"subtract", 13},   {"darken", 17},
                          {"lighten", 18},  {"grainmerge", 28}, {"grainextract", 29}};
    const std::string size = std::to_string(kW) + "x" + std::to_string(kH);
    for (const Mode& m : modes) {
        std::remove(out.c_str());
        ASSERT_TRUE(RunTool({kFfmpeg,
                             "-nostdin",
                             "-v",
                             "error",
                             "-f",
                             "rawvideo",
                             "-pix_fmt",
                             "gbrp",
                             "-s",
                             size,
                             "-i",
                             top,
                             "-f",
                             "rawvideo",
                             "-pix_fmt",
                             "gbrp",
                             "-s",
                             size,
                             "-i",
                             bottom,
                             "-filter_complex",
                             std::string("[0:v][1:v]blend=all_mode=") + m.name,
                             "-frames:v",
                             "1",
                             "-f",
                             "rawvideo",
                             "-pix_fmt",
                             "gbrp",
                             "-y",
                             out}))
            << m.name;
        const std::vector<uint8_t> theirs = ReadFile(out);
        ASSERT_EQ(theirs.size(), size_t(kW) * kH * 3) << m.name;
        std::vector<uint8_t> ours = target;
        CompositeLayer({ours.data(), kW, kH, kW * 4}, {layer.data(), kW, kH, kW * 4},
                       {0, 0, true, true, m.code, 0, false, false, 255, kSse2});
        const std::vector<uint8_t> mine = ToGbrp(ours);
        int mismatches = 0;
        for (int32_t y = 1; y < kH; ++y)
            for (int32_t x = 1; x + 1 < kW; ++x)
                for (int32_t p = 0; p < 3; ++p) {
                    const size_t i = size_t(p) * kW * kH + size_t(y) * kW + size_t(x);
                    mismatches += mine[i] != theirs[i];
                }
        EXPECT_EQ(mismatches, 0) << m.name;
    }
    std::remove(top.c_str());
    std::remove(bottom.c_str());
    std::remove(out.c_str());
    rmdir(dir);
}

// ---------------------------------------------------------------------------------------------
// pixman

TEST(SeparableOracle, MultiplyScreenDarkenLightenNearPixman) {
#ifndef QC_HAVE_PIXMAN
    GTEST_SKIP() << "pixman not installed";
#else
    constexpr int kN = 128;
    struct Mode {
        const char* name;
        int32_t code;
        pixman_op_t op;
    };
    const Mode modes[] = {{"multiply", 14, PIXMAN_OP_MULTIPLY},
                          {"screen", 15, PIXMAN_OP_SCREEN},
                          {"darken", 17, PIXMAN_OP_DARKEN},
                          {"lighten", 18, PIXMAN_OP_LIGHTEN}};
    std::mt19937 rng(4242);
    for (const Mode& m : modes)
        for (bool sourceOpaque : {false, true}) {
            const std::vector<uint8_t> layer = RandomImage(kN, kN, rng, sourceOpaque);
            std::vector<uint8_t> frame = RandomImage(kN, kN, rng, true);
            std::vector<uint32_t> src(size_t(kN) * kN), dst(size_t(kN) * kN);
            for (size_t i = 0; i < src.size(); ++i) {
                const uint8_t* p = &layer[4 * i];
                const uint32_t a = p[3];
                auto pm = [&](uint32_t c) { return (c * a + 127) / 255; };
                src[i] = (a << 24) | (pm(p[2]) << 16) | (pm(p[1]) << 8) | pm(p[0]);
                std::memcpy(&dst[i], &frame[4 * i], 4);
            }
            pixman_image_t* s =
                pixman_image_create_bits(PIXMAN_a8r8g8b8, kN, kN, src.data(), kN * 4);
            pixman_image_t* d =
                pixman_image_create_bits(PIXMAN_a8r8g8b8, kN, kN, dst.data(), kN * 4);
            pixman_image_composite32(m.op, s, nullptr, d, 0, 0, 0, 0, 0, 0, kN, kN);
            pixman_image_unref(s);
            pixman_image_unref(d);

            // Variant 5 (source with alpha) or 7 (opaque source) over an opaque target.
            CompositeLayer({frame.data(), kN, kN, kN * 4}, {layer.data(), kN, kN, kN * 4},
                           {0, 0, true, sourceOpaque, m.code, 0, false, false, 255, kSse2});
            const auto classes = ref::WalkClasses(kN, 4);
            int worstBlock = 0, worstOther = 0;
            for (int y = 0; y < kN; ++y)
                for (int x = 0; x < kN; ++x) {
                    const uint8_t* ours = &frame[(size_t(y) * kN + x) * 4];
                    const uint8_t* theirs =
                        reinterpret_cast<const uint8_t*>(&dst[size_t(y) * kN + x]);
                    const bool block = classes[size_t(x)] == ref::Class::Block;
                    for (int c = 0; c < 3; ++c) {
                        const int diff = std::abs(int(ours[c]) - int(theirs[c]));
                        int& worst = block ? worstBlock : worstOther;
                        worst = std::max(worst, diff);
                    }
                }
            // Tolerances fixed from the first run: 2 with a source alpha, 1 for opaque sources.
            const int tolerance = sourceOpaque ? 1 : 2;
            EXPECT_LE(worstBlock, tolerance) << m.name << (sourceOpaque ? " v7" : " v5");
            EXPECT_LE(worstOther, tolerance) << m.name << (sourceOpaque ? " v7" : " v5");
        }
#endif
}

// Plus over targets with alpha against pixman's ADD of the premultiplied images (with a solid mask
// for an opacity below 255), compared premultiplied, on every path the processor has. The rows hold
// the cases whose blocks could take a shortcut: random alphas; target alpha 255 under a cleared
// opaque flag (every result alpha 255); target alpha 0, with source alpha 0 (result alpha 0) where
// the source has alpha; source alpha 0 alone (the target divided back by its own alpha); and
// opaque sources. A shortcut that left the
// divide back out where an alpha stays below 255, or took it wrongly at 255 or 0, would be off by
// more than the rounding apart (m() against pixman's exact division by 255, the divide back, and
// premultiplying our straight result again): at most 3, 2 at alpha 255, none at alpha 0. Alphas at
// most 1 apart (the weighted source alpha). Premultiplied, a source of alpha 0 cannot tell the
// target divided back from the target left as it was: the model tests of the operators check that.
// The first and last pixel of each row compose the stored colour and are left out.
TEST(SeparableOracle, PlusOverTargetsWithAlphaNearPixmanAdd) {
#ifndef QC_HAVE_PIXMAN
    GTEST_SKIP() << "pixman not installed";
#else
    constexpr int kW = 70, kH = 80; // rows of 68 pixels between the edges: blocks and tails
    const uint32_t host = uint32_t(GetPixelEngineContext()->features);
    std::vector<uint32_t> paths = {kSse2};
    if (host & CPU_AVX2)
        paths.push_back(host);
    std::mt19937 rng(777);
    for (uint32_t features : paths)
        for (bool sourceOpaque : {false, true})
            for (int32_t opacity : {255, 200}) {
                std::vector<uint8_t> layer = RandomImage(kW, kH, rng, sourceOpaque);
                std::vector<uint8_t> frame = RandomImage(kW, kH, rng, false);
                for (int y = 16; y < 64; ++y)
                    for (int x = 0; x < kW; ++x) {
                        uint8_t* d = &frame[(size_t(y) * kW + x) * 4];
                        uint8_t* s = &layer[(size_t(y) * kW + x) * 4];
                        if (y < 32)
                            d[3] = 255;
                        else if (y < 48)
                            s[3] = sourceOpaque ? 255 : 0, d[3] = 0;
                        else if (y < 64 && !sourceOpaque)
                            s[3] = 0;
                    }
                std::vector<uint32_t> src(size_t(kW) * kH), dst(size_t(kW) * kH);
                for (size_t i = 0; i < src.size(); ++i) {
                    auto premultiplied = [](const uint8_t* p) {
                        const uint32_t a = p[3];
                        auto pm = [&](uint32_t c) { return (c * a + 127) / 255; };
                        return (a << 24) | (pm(p[2]) << 16) | (pm(p[1]) << 8) | pm(p[0]);
                    };
                    src[i] = premultiplied(&layer[4 * i]);
                    dst[i] = premultiplied(&frame[4 * i]);
                }
                pixman_image_t* s =
                    pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, src.data(), kW * 4);
                pixman_image_t* d =
                    pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, dst.data(), kW * 4);
                const pixman_color_t grey = {0, 0, 0, uint16_t(opacity * 257)};
                pixman_image_t* mask =
                    opacity == 255 ? nullptr : pixman_image_create_solid_fill(&grey);
                pixman_image_composite32(PIXMAN_OP_ADD, s, mask, d, 0, 0, 0, 0, 0, 0, kW, kH);
                if (mask)
                    pixman_image_unref(mask);
                pixman_image_unref(s);
                pixman_image_unref(d);

                CompositeLayer({frame.data(), kW, kH, kW * 4}, {layer.data(), kW, kH, kW * 4},
                               {0, 0, false, sourceOpaque, 12, 0, false, false, opacity, features});
                int worstColour[4] = {}, worstAlpha = 0;
                for (int y = 0; y < kH; ++y)
                    for (int x = 1; x + 1 < kW; ++x) {
                        const uint8_t* ours = &frame[(size_t(y) * kW + x) * 4];
                        const uint8_t* theirs =
                            reinterpret_cast<const uint8_t*>(&dst[size_t(y) * kW + x]);
                        const uint32_t a = ours[3];
                        worstAlpha = std::max(worstAlpha, std::abs(int(a) - int(theirs[3])));
                        for (int c = 0; c < 3; ++c) {
                            const int pm = int((ours[c] * a + 127) / 255);
                            int& worst = worstColour[std::min(y / 16, 3)];
                            worst = std::max(worst, std::abs(pm - int(theirs[c])));
                        }
                    }
                const char* rows[] = {"random", "target alpha 255", "target alpha 0",
                                      "source alpha 0 and opaque sources"};
                // Tolerances fixed from the first run; alpha 0 composes to exactly (0, 0, 0, 0).
                const int tolerance[] = {3, 2, sourceOpaque ? 3 : 0, 3};
                for (int r = 0; r < 4; ++r)
                    EXPECT_LE(worstColour[r], tolerance[r])
                        << rows[r] << ", features " << features << ", opaque source "
                        << sourceOpaque << ", opacity " << opacity;
                EXPECT_LE(worstAlpha, 1) << "features " << features << ", opaque source "
                                         << sourceOpaque << ", opacity " << opacity;
            }
#endif
}

} // namespace
} // namespace qc::pixel
