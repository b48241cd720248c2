/*
 * Checks the in-place blend entry through exact single-pixel results, comparisons of whole small
 * images, clipping, self-overlap and the mask mode. The helpers pin the processor path with a
 * scoped override, build their images, call BlendInPlace and hand back the target, so a test only
 * compares values. Exact pixel results are taken on the scalar path; the selection test also runs
 * the SSE2 path, mostly comparing two calls made on the same path. Views point into the bytes of
 * an image, so the image has to outlive the blend.
 */
#include "pixel/blend/InPlaceBlend.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "pixel/core/CpuFeatures.h"
#include "pixel/core/PixelEngineContext.h"

namespace qc::pixel {
namespace {

using Px = std::array<int, 4>; // B, G, R, A

// A tightly packed image that owns its pixels: rows follow each other without padding, so the
// stride is w * 4. Copying it copies the bytes, which the overlap test relies on for its
// independent source.
struct Image {
    int w, h;
    std::vector<uint8_t> bytes;
    // The size of bytes is computed from the members w and h, so they must stay declared before
    // it. A 0 by 0 image gets an empty buffer and the fill loop does not run.
    Image(int w_, int h_, Px fill = {0, 0, 0, 0}) : w(w_), h(h_), bytes(size_t(w) * h * 4) {
        for (int i = 0; i < w * h; ++i)
            Set(i % w, i / w, fill);
    }
    // Coordinates are not checked, and each channel is cut to its low 8 bits, so callers keep
    // values within 0..255.
    void Set(int x, int y, Px p) {
        for (int c = 0; c < 4; ++c)
            bytes[(size_t(y) * w + x) * 4 + c] = uint8_t(p[c]);
    }
    // Channels are widened to int so that a failed comparison prints numbers rather than
    // characters.
    Px Get(int x, int y) const {
        const uint8_t* p = &bytes[(size_t(y) * w + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    ImageView View() { return ImageView{bytes.data(), w, h, w * 4}; }
};

// BlendOne turns these into the two opaque flags: A sets neither, B only the target's, C both.
enum Group { A, B, C };

// One pixel through the entry on the scalar path with the flags that select the group.
Px BlendOne(int code, Group g, Px target, Px source, int opacity = 255) {
    // The override lasts until the function returns, so it covers the blend and is then undone for
    // the next caller.
    ScopedCpuFeatureOverride scalar(0);
    Image t(1, 1, target), s(1, 1, source);
    BlendInPlace(g != A, g == C, code, 0, 0, 0, opacity, t.View(), s.View(), 0, 0);
    return t.Get(0, 0);
}

// The cases are written as positional aggregates, so the field order here must match the tables.
// The text in what is printed when a case fails.
struct Golden {
    const char* what;
    int code;
    Group group;
    int opacity;
    Px target, source, expected;
};

// The values pin the scalar rounding. In the darken round trip, 100 at alpha 128 premultiplies to
// (12800 + 255) >> 8 = 50, and 50 * 255 / 128 = 99.6 is stored as 99; DivideBack in the SSE2 frame
// rounds to nearest and would give 100. For clear at opacity 100, alpha becomes (128 * 155 + 255)
// >> 8 = 78, the premultiplied 50 becomes 31, and 31 * 255 / 78 gives 101.
TEST(InPlaceBlend, GoldenCasesFirstSixteenModes) {
    // clang-format off
    const Golden cases[] = {
        {"darken round trip", kBlendDarken, A, 255, {100, 100, 100, 128}, {50, 60, 70, 0}, {99, 99, 99, 128}},
        {"darken alpha 0", kBlendDarken, A, 255, {100, 100, 100, 0}, {50, 60, 70, 0}, {0, 0, 0, 0}},
        {"dst alpha 1", kBlendDst, A, 255, {7, 200, 33, 1}, {50, 60, 70, 0}, {255, 255, 255, 1}},
        {"dst opaque", kBlendDst, A, 255, {100, 100, 100, 255}, {50, 60, 70, 0}, {100, 100, 100, 255}},
        {"clear o100", kBlendClear, A, 100, {100, 100, 100, 128}, {1, 2, 3, 4}, {101, 101, 101, 78}},
        {"clear o255 A", kBlendClear, A, 255, {100, 100, 100, 128}, {1, 2, 3, 4}, {0, 0, 0, 0}},
        {"clear o255 B", kBlendClear, B, 255, {100, 100, 100, 255}, {1, 2, 3, 4}, {0, 0, 0, 0}},
        {"clear C", kBlendClear, C, 255, {100, 100, 100, 255}, {1, 2, 3, 255}, {0, 0, 0, 0}},
        {"dst_out C", kBlendDstOut, C, 255, {100, 100, 100, 255}, {1, 2, 3, 255}, {0, 0, 0, 0}},
        {"dst_in C", kBlendDstIn, C, 255, {100, 110, 120, 255}, {1, 2, 3, 255}, {100, 110, 120, 255}},
        {"dst_atop B", kBlendDstAtop, B, 200, {10, 20, 30, 255}, {100, 100, 100, 128}, {11, 21, 31, 155}},
        {"divide by clear", kBlendDivide, A, 255, {10, 0, 10, 255}, {0, 0, 0, 0}, {255, 0, 255, 255}},
        {"divide", kBlendDivide, A, 255, {100, 50, 200, 255}, {127, 63, 255, 255}, {200, 200, 200, 255}},
        {"grain_extract o0", kBlendGrainExtract, A, 0, {100, 150, 200, 255}, {90, 80, 70, 255}, {138, 198, 255, 255}},
        {"grain_extract", kBlendGrainExtract, A, 255, {100, 150, 200, 255}, {90, 80, 70, 255}, {138, 198, 255, 255}},
        {"grain_merge", kBlendGrainMerge, A, 255, {100, 150, 200, 255}, {0, 0, 0, 0}, {0, 22, 72, 255}},
        {"color_burn Da0", kBlendColorBurn, A, 255, {10, 20, 30, 0}, {200, 100, 50, 128}, {199, 99, 49, 128}},
        {"color_dodge Da0", kBlendColorDodge, A, 255, {10, 20, 30, 0}, {200, 100, 50, 128}, {199, 99, 49, 128}},
        {"hard_light C", kBlendHardLight, C, 255, {100, 100, 100, 255}, {60, 200, 128, 255}, {46, 188, 101, 255}},
        {"difference B", kBlendDifference, B, 255, {100, 100, 100, 255}, {60, 200, 128, 255}, {40, 100, 28, 255}},
        {"exclusion B", kBlendExclusion, B, 128, {100, 100, 100, 255}, {60, 200, 128, 255}, {107, 122, 114, 255}},
        {"contrast Da0", kBlendContrast, A, 255, {100, 150, 200, 0}, {60, 200, 128, 255}, {0, 0, 0, 0}},
    };
    // clang-format on
    for (const Golden& c : cases)
        EXPECT_EQ(BlendOne(c.code, c.group, c.target, c.source, c.opacity), c.expected) << c.what;
}

// At opacity 0 twelve of these modes must return the target exactly, and four must not. The target
// is opaque, as the flag of group B says, so no colour is lost to premultiplying.
TEST(InPlaceBlend, OpacityZeroGroupBFirstSixteenModes) {
    const Px target{200, 100, 50, 255}, source{30, 60, 90, 200};
    const int modes[] = {kBlendClear,     kBlendColorBurn,    kBlendColorDodge, kBlendContrast,
                         kBlendDarken,    kBlendDifference,   kBlendDivide,     kBlendDst,
                         kBlendDstAtop,   kBlendDstIn,        kBlendDstOut,     kBlendDstOver,
                         kBlendExclusion, kBlendGrainExtract, kBlendGrainMerge, kBlendHardLight};
    for (int code : modes) {
        // The exceptions follow from the formulas. Grain merge adds a source of 0 and subtracts
        // 128, so 200 becomes 72 and the rest clamp to 0. Grain extract ignores the opacity: green
        // 60 at alpha 200 premultiplies to 47, and 128 + 100 - 47 = 181.
        Px expected = target;
        if (code == kBlendContrast)
            expected = {199, 100, 50, 255};
        else if (code == kBlendDivide)
            expected = {255, 255, 255, 255};
        else if (code == kBlendGrainExtract)
            expected = {255, 181, 107, 200};
        else if (code == kBlendGrainMerge)
            expected = {72, 0, 0, 255};
        EXPECT_EQ(BlendOne(code, B, target, source, 0), expected) << BlendCodeCaption(code);
    }
}

// Alpha rounding differs between modes: for 100 on 100, linear_dodge gives 100 + ((155 * 100 +
// 255) >> 8) = 161, while src_over gives 160. Src in group C copies the source bytes, whereas A
// and B take them through the premultiply round trip. In the last two cases the target flag
// changes the colours but not the alpha: the source alpha becomes m(200, 200) = 157, and 128 +
// m(127, 157) = 206 in both.
TEST(InPlaceBlend, GoldenCasesLastSeventeenModes) {
    // clang-format off
    const Golden cases[] = {
        {"linear_burn clear src", kBlendLinearBurn, A, 255, {100, 150, 200, 180}, {9, 9, 9, 0}, {0, 0, 0, 180}},
        {"linear_burn o0 B", kBlendLinearBurn, B, 0, {100, 150, 200, 255}, {9, 9, 9, 200}, {0, 0, 0, 255}},
        {"linear_burn C", kBlendLinearBurn, C, 255, {100, 150, 200, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}},
        {"xor A", kBlendXor, A, 255, {100, 150, 200, 255}, {50, 60, 70, 255}, {0, 0, 0, 1}},
        {"xor B", kBlendXor, B, 255, {100, 150, 200, 255}, {50, 60, 70, 255}, {0, 0, 0, 1}},
        {"xor C", kBlendXor, C, 255, {100, 150, 200, 255}, {50, 60, 70, 255}, {0, 0, 0, 1}},
        {"src_out A", kBlendSrcOut, A, 255, {100, 150, 200, 255}, {50, 60, 70, 90}, {0, 0, 0, 0}},
        {"src_out C", kBlendSrcOut, C, 255, {100, 150, 200, 255}, {50, 60, 70, 255}, {0, 0, 0, 0}},
        {"src A", kBlendSrc, A, 255, {1, 2, 3, 4}, {100, 60, 70, 128}, {99, 59, 69, 128}},
        {"src B", kBlendSrc, B, 255, {1, 2, 3, 255}, {100, 60, 70, 128}, {99, 59, 69, 128}},
        {"src C copies", kBlendSrc, C, 255, {1, 2, 3, 255}, {100, 60, 70, 128}, {100, 60, 70, 128}},
        {"src o0", kBlendSrc, A, 0, {100, 150, 200, 200}, {9, 9, 9, 9}, {100, 150, 200, 200}},
        {"minus clear src", kBlendMinus, A, 255, {100, 150, 200, 128}, {9, 9, 9, 0}, {99, 149, 199, 128}},
        {"linear_dodge clear src", kBlendLinearDodge, A, 255, {100, 150, 200, 128}, {0, 0, 0, 0}, {99, 149, 199, 128}},
        {"linear_dodge alpha", kBlendLinearDodge, A, 255, {0, 0, 0, 100}, {0, 0, 0, 100}, {0, 0, 0, 161}},
        {"src_over alpha", kBlendSrcOver, A, 255, {0, 0, 0, 100}, {0, 0, 0, 100}, {0, 0, 0, 160}},
        {"overlay", kBlendOverlay, A, 255, {100, 100, 100, 255}, {200, 200, 200, 255}, {156, 156, 156, 255}},
        {"src_atop Da0", kBlendSrcAtop, A, 255, {100, 100, 100, 0}, {200, 200, 200, 255}, {0, 0, 0, 0}},
        {"plus", kBlendPlus, A, 255, {100, 150, 200, 200}, {50, 60, 70, 200}, {119, 165, 212, 255}},
        {"invert", kBlendInvert, A, 255, {100, 150, 200, 255}, {1, 2, 3, 255}, {155, 105, 55, 255}},
        {"invert_rgb", kBlendInvertRgb, A, 255, {100, 150, 200, 255}, {50, 160, 70, 255}, {31, 66, 16, 255}},
        {"lighten", kBlendLighten, A, 255, {100, 150, 200, 255}, {50, 160, 70, 255}, {100, 160, 200, 255}},
        {"multiply", kBlendMultiply, A, 255, {100, 150, 200, 255}, {50, 60, 70, 255}, {20, 36, 55, 255}},
        {"screen C", kBlendScreen, C, 255, {100, 150, 200, 255}, {50, 60, 70, 255}, {130, 174, 215, 255}},
        {"soft_light", kBlendSoftLight, A, 255, {100, 150, 200, 255}, {50, 60, 70, 255}, {63, 117, 181, 255}},
        {"soft_light 2 A", kBlendSoftLight, A, 255, {40, 150, 220, 255}, {200, 128, 30, 255}, {75, 150, 197, 255}},
        {"soft_light 2 C", kBlendSoftLight, C, 255, {40, 150, 220, 255}, {200, 128, 30, 255}, {75, 150, 197, 255}},
        {"soft_light o128", kBlendSoftLight, A, 128, {40, 150, 220, 255}, {200, 128, 30, 255}, {57, 150, 208, 255}},
        {"soft_light Da0", kBlendSoftLight, A, 255, {100, 150, 200, 0}, {50, 60, 70, 255}, {50, 60, 70, 255}},
        {"src_in o128", kBlendSrcIn, A, 128, {100, 150, 200, 200}, {50, 60, 70, 100}, {87, 125, 162, 140}},
        {"multiply o200 A", kBlendMultiply, A, 200, {100, 150, 200, 255}, {50, 60, 70, 200}, {51, 80, 111, 255}},
        {"multiply o200 B", kBlendMultiply, B, 200, {100, 150, 200, 255}, {50, 60, 70, 200}, {51, 80, 111, 255}},
        {"multiply group A", kBlendMultiply, A, 200, {100, 150, 200, 128}, {50, 60, 70, 200}, {51, 71, 95, 206}},
        {"multiply group B", kBlendMultiply, B, 200, {100, 150, 200, 128}, {50, 60, 70, 200}, {82, 121, 163, 206}},
    };
    // clang-format on
    for (const Golden& c : cases)
        EXPECT_EQ(BlendOne(c.code, c.group, c.target, c.source, c.opacity), c.expected) << c.what;
}

// Blends a 3x2 patterned source onto a 4x3 target and returns the target bytes.
std::vector<uint8_t> BlendPattern(uint32_t features, int t, int s, int code, int opacity,
                                  int sub = 0, int alpha = 0, int invert = 0) {
    ScopedCpuFeatureOverride path(features);
    // Placed at 1, 1 the source covers columns 1 to 3 of rows 1 and 2, so row 0 and column 0 show
    // any write outside the overlap. A run of three pixels is shorter than a quad, so WalkRun
    // handles it entirely in its tail loop.
    Image target(4, 3), source(3, 2);
    // The covered pixel at i = 7 has blue 140 and alpha 3. Premultiplying gives (420 + 255) >> 8 =
    // 2, and 2 * 255 / 3 = 170, so a round trip shows even where the blend adds nothing.
    for (int i = 0; i < 12; ++i)
        target.Set(i % 4, i / 4, {i * 20, 255 - i * 7, i * 3 + 1, (i * 37) % 256});
    // Source alpha runs from 60 to 235 and is never 255, even when the caller passes the opaque
    // flag.
    for (int i = 0; i < 6; ++i)
        source.Set(i % 3, i / 3, {i * 40, 100 + i, 250 - i * 30, 60 + i * 35});
    // The flags are passed on unchanged, so values such as 2 and -1 reach the entry as they are.
    BlendInPlace(t, s, code, sub, alpha, invert, opacity, target.View(), source.View(), 1, 1);
    return target.bytes;
}

TEST(InPlaceBlend, Selection) {
    // Each path is compared with itself here, since the two need not round alike; only the choice
    // of member is under test.
    for (uint32_t path : {0u, uint32_t(CPU_SSE2)}) {
        const auto over = BlendPattern(path, 0, 0, kBlendSrcOver, 200);
        for (int code : {100, 33, -1, 2147483647})
            EXPECT_EQ(BlendPattern(path, 0, 0, code, 200), over) << code;
        // Flag values 2 and -1 count as set.
        EXPECT_EQ(BlendPattern(path, 2, -1, kBlendMultiply, 255),
                  BlendPattern(path, 1, 1, kBlendMultiply, 255));
        // Opacity 254 with both flags is variant 6 (group B, clear's member of variant 4), not 7.
        EXPECT_EQ(BlendPattern(path, 1, 1, kBlendClear, 254),
                  BlendPattern(path, 1, 0, kBlendClear, 254));
        // Opacities outside 0..255 are clamped.
        EXPECT_EQ(BlendPattern(path, 0, 0, kBlendSrcOver, 300),
                  BlendPattern(path, 0, 0, kBlendSrcOver, 255));
        EXPECT_EQ(BlendPattern(path, 0, 0, kBlendSrcOver, -5),
                  BlendPattern(path, 0, 0, kBlendSrcOver, 0));
        // Code 101 ignores both opaque flags.
        EXPECT_EQ(BlendPattern(path, 1, 1, kBlendMask, 200, 2, 1, 0),
                  BlendPattern(path, 0, 0, kBlendMask, 200, 2, 1, 0));
    }
    // This yields the untouched pattern as a baseline without building it a second time. It holds
    // for both paths, because nothing is drawn.
    const auto original =
        BlendPattern(0, 0, 0, kBlendMask, 0, 9); // an undefined sub-mode draws nothing
    // Variant 7: dst leaves the target on both paths; dst_over, dst_in, dst_atop only on the vector
    // path.
    for (uint32_t path : {0u, uint32_t(CPU_SSE2)})
        EXPECT_EQ(BlendPattern(path, 1, 1, kBlendDst, 255), original);
    for (int code : {kBlendDstOver, kBlendDstIn, kBlendDstAtop})
        EXPECT_EQ(BlendPattern(CPU_SSE2, 1, 1, code, 255), original) << code;
    // The scalar dst_atop does write here, and this check keeps that difference between the paths
    // pinned.
    EXPECT_NE(BlendPattern(0, 1, 1, kBlendDstAtop, 255), original);
    // With both images taken as opaque, dst_out keeps none of the target, so it must match clear
    // byte for byte.
    EXPECT_EQ(BlendPattern(CPU_SSE2, 1, 1, kBlendDstOut, 255),
              BlendPattern(CPU_SSE2, 1, 1, kBlendClear, 255));
    // Opacity 0 is not short-cut: group A targets still make the premultiply round trip.
    EXPECT_NE(BlendPattern(0, 0, 0, kBlendSrcOver, 0), original);
}

TEST(InPlaceBlend, ClipAndOverlap) {
    ScopedCpuFeatureOverride scalar(0);
    // Each source pixel carries its own column number as its colour, so the result shows which
    // column was read.
    Image target(5, 1, {10, 10, 10, 255}), source(5, 1);
    for (int i = 0; i < 5; ++i)
        source.Set(i, 0, {i, i, i, 255});
    // At x = -3 the first three source columns fall off the left edge, so target columns 0 and 1
    // receive source columns 3 and 4.
    BlendInPlace(1, 1, kBlendSrc, 0, 0, 0, 255, target.View(), source.View(), -3, 0);
    EXPECT_EQ(target.Get(0, 0), (Px{3, 3, 3, 255}));
    EXPECT_EQ(target.Get(1, 0), (Px{4, 4, 4, 255}));
    for (int x = 2; x < 5; ++x)
        EXPECT_EQ(target.Get(x, 0), (Px{10, 10, 10, 255}));
    // The snapshot is taken after the first blend, so the checks below look only for further
    // changes.
    const auto before = target.bytes;
    // Offsets 5 and -5 place the images edge to edge without sharing a pixel, as do 1 and -1
    // vertically. The largest offsets make sure that the clip arithmetic copes with values near
    // the 32-bit limit.
    for (auto [dx, dy] : {std::pair{5, 0}, {-5, 0}, {0, 1}, {0, -1}, {100000, 7}, {-2147483647, 0}})
        BlendInPlace(1, 1, kBlendSrc, 0, 0, 0, 255, target.View(), source.View(), dx, dy);
    EXPECT_EQ(target.bytes, before);
    // An empty image has no pixels and its data pointer may be null, so it must be accepted as
    // source and as target without touching memory.
    Image empty(0, 0);
    BlendInPlace(0, 0, kBlendSrcOver, 0, 0, 0, 255, target.View(), empty.View(), 0, 0);
    BlendInPlace(0, 0, kBlendSrcOver, 0, 0, 0, 255, empty.View(), source.View(), 0, 0);
    EXPECT_EQ(target.bytes, before);
}

// Blending an image onto an overlapping part of itself reads every source pixel before overwriting
// it.
TEST(InPlaceBlend, SelfOverlapEqualsBlendFromCopy) {
    ScopedCpuFeatureOverride scalar(0);
    // The shifts need different orders. At 1, 1 pixel 0, 0 is written to 1, 1, which is itself the
    // source for 2, 2, so walking forwards would blend an already blended value. At 2, 0 source
    // and target share a row, and at 0, 0 they coincide completely.
    for (auto [dx, dy] : {std::pair{1, 1}, {2, 0}, {0, 3}, {-1, -2}, {3, -1}, {0, 0}}) {
        for (int code : {kBlendSrcOver, kBlendMultiply, kBlendSrc, kBlendDifference}) {
            Image img(7, 6);
            // Alpha stays within 40..255, so no pixel is fully transparent.
            for (int i = 0; i < 42; ++i)
                img.Set(i % 7, i / 7,
                        {(i * 53) % 256, (i * 91) % 256, (i * 17) % 256, 40 + (i * 29) % 216});
            // One copy serves as a source that no write can reach, the other as the target that
            // collects the expected result.
            Image copy = img;
            Image expected = img;
            BlendInPlace(0, 0, code, 0, 0, 0, 180, expected.View(), copy.View(), dx, dy);
            // One view is passed as both target and source, so both refer to the same memory.
            ImageView view = img.View();
            BlendInPlace(0, 0, code, 0, 0, 0, 180, view, view, dx, dy);
            EXPECT_EQ(img.bytes, expected.bytes) << code << " at " << dx << "," << dy;
        }
    }
}

TEST(InPlaceBlend, MaskMode) {
    ScopedCpuFeatureOverride scalar(0);
    // Blends a single pixel in mask mode and returns only the resulting target alpha, after
    // checking that the source and the target's colour bytes are intact.
    auto mask = [](Px target, Px source, int sub, int alpha, int invert, int opacity) {
        Image t(1, 1, target), s(1, 1, source);
        BlendInPlace(0, 0, kBlendMask, sub, alpha, invert, opacity, t.View(), s.View(), 0, 0);
        EXPECT_EQ(s.Get(0, 0), source) << "the source never changes";
        const Px r = t.Get(0, 0);
        // The old alpha is put back into the result so that this comparison covers the three
        // colour bytes only.
        EXPECT_EQ((Px{r[0], r[1], r[2], target[3]}), target) << "colour bytes never change";
        return r[3];
    };
    // Alpha 200 is the starting value, so a result of 200 below means that the target was left as
    // it was.
    const Px t{11, 22, 33, 200};
    const Px white{255, 255, 255, 255}, black{0, 0, 0, 255};
    for (int sub = 0; sub <= 4; ++sub)
        for (int a = 0; a < 2; ++a)
            for (int i = 0; i < 2; ++i)
                EXPECT_EQ(mask(t, {1, 2, 3, 4}, sub, a, i, 0), 200) << "opacity 0";
    // White keeps the target, since (255 * 200 + 255) >> 8 is again 200, and inverting the mask
    // removes it completely.
    EXPECT_EQ(mask(t, white, 0, 0, 0, 255), 200);
    EXPECT_EQ(mask(t, white, 0, 0, 1, 255), 0);
    // The black source is opaque, so the alpha flag makes no difference to these four sub-modes.
    for (int sub = 0; sub <= 3; ++sub)
        for (int a = 0; a < 2; ++a)
            EXPECT_EQ(mask(t, black, sub, a, 0, 255), 0) << sub << a;
    // Black of alpha 128 with the alpha flag: M = 127, K = 128, t = 128, Ta = m(127, 200).
    EXPECT_EQ(mask(t, {0, 0, 0, 128}, 0, 1, 0, 255), (127 * 200 + 255) >> 8);
    // With the alpha flag, a fully transparent source acts like white even though its colour is
    // black: the alpha stays 200, or drops to 0 when inverted.
    EXPECT_EQ(mask(t, {0, 0, 0, 0}, 2, 1, 0, 255), 200);
    EXPECT_EQ(mask(t, {0, 0, 0, 0}, 2, 1, 1, 255), 0);
    // The table index drops the alpha flag for sub-mode 4, so both calls reach handler 16, and
    // with the invert flag handler 17.
    EXPECT_EQ(mask(t, {9, 9, 9, 100}, 4, 1, 0, 170), mask(t, {9, 9, 9, 100}, 4, 0, 0, 170));
    EXPECT_EQ(mask(t, {9, 9, 9, 100}, 4, 1, 1, 170), mask(t, {9, 9, 9, 100}, 4, 0, 1, 170));
    // Sub-mode 1 reads byte 2 (red), sub-mode 3 byte 0 (blue).
    EXPECT_EQ(mask(t, {0, 0, 255, 255}, 1, 0, 0, 255), 200);
    // The same red pixel that kept the target in sub-mode 1 clears it here, because its blue byte
    // is 0.
    EXPECT_EQ(mask(t, {0, 0, 255, 255}, 3, 0, 0, 255), 0);
    EXPECT_EQ(mask(t, {255, 0, 0, 255}, 3, 0, 0, 255), 200);
    // Inverted white would bring the alpha to 0 in sub-mode 0, so 200 shows that no handler ran.
    EXPECT_EQ(mask(t, white, 9, 0, 1, 255), 200) << "undefined sub-mode";
    EXPECT_EQ(mask(t, white, -1, 0, 1, 255), 200) << "undefined sub-mode";
}

} // namespace
} // namespace qc::pixel
