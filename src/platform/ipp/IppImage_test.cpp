/*
 * Checks the point operations on small images, mostly against bytes worked out by hand, and the
 * composition against a scalar model. Bytes that an operation must leave alone are preset to a
 * marker such as 7, 9 or 77 and compared afterwards. Several results feed the next call, so the
 * order of calls within a test matters. Bad inputs are checked by status code and then for stray
 * writes, and the last test covers the aligned allocator and its injected failures.
 */
#include "platform/ipp/IppImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace qc::ipp {
namespace {

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = uint8_t(rng());
    return v;
}

// Models one composed byte with the weights 255 - k and k. It multiplies by float(1/255), as the
// layer defines the result, since a division could round differently near a tie. The sum is at
// most 65,025, which a float holds exactly.
uint8_t CompModel(int s, int t, int k) {
    const float v = float(s * (255 - k) + t * k) * (1.0f / 255.0f);
    return uint8_t(std::min(std::nearbyint(v), 255.0f));
}

// Every (S, T, k): a row of 16,383 pixels holds all 65,536 (S, T) pairs but four, so the vector
// body and the scalar tail are both checked.
TEST(IppImage, PlusCompositionEqualsTheFormulaOnEveryTriple) {
    constexpr int kPixels = 16384;
    std::vector<uint8_t> s(kPixels * 4), t(kPixels * 4), out(kPixels * 4);
    // Byte i stands for one pair, S in its high byte and T in its low byte: i = 0x03FF is S 3, T
    // 255.
    for (int i = 0; i < 65536; ++i) {
        s[i] = uint8_t(i >> 8);
        t[i] = uint8_t(i);
    }
    for (int width : {kPixels, kPixels - 1}) {
        for (int k = 0; k < 256; ++k) {
            ASSERT_EQ(AlphaCompPlusC4(s.data(), kPixels * 4, uint8_t(255 - k), t.data(),
                                      kPixels * 4, uint8_t(k), out.data(), kPixels * 4, {width, 1}),
                      kStsNoErr);
            for (int i = 0; i < width * 4; ++i)
                ASSERT_EQ(out[i], CompModel(s[i], t[i], k))
                    << "S " << int(s[i]) << " T " << int(t[i]) << " k " << k;
        }
    }
    // The examples of the opacity passes: k 128 mixes 0 and 255 to 128 and 3 and 4 to 4.
    EXPECT_EQ(CompModel(0, 255, 128), 128);
    // 3 * 127 + 4 * 128 = 893, and 893 / 255 = 3.502 rounds to 4.
    EXPECT_EQ(CompModel(3, 4, 128), 4);
}

TEST(IppImage, PlusCompositionAC4KeepsTheTargetAlphaAndSaturates) {
    auto s = RandomBytes(4 * 7, 1), t = RandomBytes(4 * 7, 2);
    auto d = t;
    // The alphas add up to 290, so bright pairs overflow: 255 with 255 would give 290 and is
    // capped. d starts as a copy of t, so its fourth bytes must still equal t's.
    ASSERT_EQ(AlphaCompPlusAC4(s.data(), 28, 200, t.data(), 28, 90, d.data(), 28, {7, 1}), 0);
    for (int i = 0; i < 28; ++i) {
        if (i % 4 == 3)
            EXPECT_EQ(d[i], t[i]);
        else
            EXPECT_EQ(d[i], std::min<int>(255, std::nearbyint(float(s[i] * 200 + t[i] * 90) *
                                                              (1.0f / 255.0f))));
    }
}

TEST(IppImage, LookUps) {
    uint8_t tb[256], tg[256], tr[256], ta[256];
    for (int i = 0; i < 256; ++i)
        tb[i] = uint8_t(255 - i), tg[i] = uint8_t(i / 2), tr[i] = uint8_t(i ^ 0x55),
        ta[i] = uint8_t(i + 1);
    const uint8_t* four[4] = {tb, tg, tr, ta};
    auto s = RandomBytes(4 * 9 * 3, 3);
    // 7 marks untouched bytes. LookUpPaletteAC4 is handed the four-entry array but takes three
    // tables, so a's fourth bytes must stay 7.
    std::vector<uint8_t> d(s.size(), 7), a = d;
    ASSERT_EQ(LookUpPaletteC4(s.data(), 36, d.data(), 36, {9, 3}, four), 0);
    ASSERT_EQ(LookUpPaletteAC4(s.data(), 36, a.data(), 36, {9, 3}, four), 0);
    for (size_t i = 0; i < s.size(); ++i) {
        EXPECT_EQ(d[i], four[i % 4][s[i]]);
        EXPECT_EQ(a[i], i % 4 == 3 ? 7 : four[i % 4][s[i]]);
    }
    uint32_t wide[256];
    // The index sits in the top byte, so a result cut to fewer bits would show in entry 255. The
    // target step of 12 below is in bytes, three entries of four.
    for (int i = 0; i < 256; ++i)
        wide[i] = 0x01000000u * i + 3;
    const uint8_t ones[3] = {0, 9, 255};
    uint32_t out[3] = {};
    ASSERT_EQ(LookUpPalette8u32uC1(ones, 3, out, 12, {3, 1}, wide), 0);
    EXPECT_EQ(out[2], 0xFF000003u);
    // In place.
    ASSERT_EQ(LookUpPaletteC4(s.data(), 36, s.data(), 36, {9, 3}, four), 0);
    EXPECT_EQ(s, d);
}

TEST(IppImage, CopiesAndChannels) {
    // A 2 x 2 source into a 5 x 4 target at (left 2, top 1): the band repeats the edge pixels.
    const uint32_t src[4] = {1, 2, 3, 4};
    std::vector<uint32_t> dst(20, 0);
    // top comes before left in the arguments. Target columns 0..2 repeat source column 0 and
    // columns 3..4 source column 1; rows 0..1 come from source row 0, rows 2..3 from row 1.
    ASSERT_EQ(CopyReplicateBorderC4(reinterpret_cast<const uint8_t*>(src), 8, {2, 2},
                                    reinterpret_cast<uint8_t*>(dst.data()), 20, {5, 4}, 1, 2),
              0);
    const std::vector<uint32_t> expected = {1, 1, 1, 2, 2, 1, 1, 1, 2, 2,
                                            3, 3, 3, 4, 4, 3, 3, 3, 4, 4};
    EXPECT_EQ(dst, expected);

    const uint8_t px[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t one[2], four[8] = {}, three[6];
    ASSERT_EQ(CopyChannelC4C1(px, 8, 2, one, 2, {2, 1}), 0);
    EXPECT_EQ(one[0], 3);
    EXPECT_EQ(one[1], 7);
    ASSERT_EQ(CopyChannelC1C4(one, 2, four, 8, 3, {2, 1}), 0);
    EXPECT_EQ(four[3], 3);
    EXPECT_EQ(four[7], 7);
    EXPECT_EQ(four[0], 0);
    ASSERT_EQ(CopyAC4C3(px, 8, three, 6, {2, 1}), 0);
    EXPECT_EQ(three[3], 5);
    uint8_t back[8];
    std::memset(back, 9, 8);
    ASSERT_EQ(CopyC3AC4(three, 6, back, 8, {2, 1}), 0);
    const uint8_t backExpected[8] = {1, 2, 3, 9, 5, 6, 7, 9};
    EXPECT_EQ(std::memcmp(back, backExpected, 8), 0);
    // Exchanges bytes 0 and 2, so 1 2 3 4 becomes 3 2 1 4.
    const int32_t order[4] = {2, 1, 0, 3};
    uint8_t swapped[8];
    ASSERT_EQ(SwapChannelsC4(px, 8, swapped, 8, {2, 1}, order), 0);
    const uint8_t swapExpected[8] = {3, 2, 1, 4, 7, 6, 5, 8};
    EXPECT_EQ(std::memcmp(swapped, swapExpected, 8), 0);
    const uint8_t value[4] = {9, 8, 7, 6};
    ASSERT_EQ(SetC4(value, swapped, 8, {2, 1}), 0);
    EXPECT_EQ(std::memcmp(swapped + 4, value, 4), 0);
}

TEST(IppImage, ConstantArithmetic) {
    const uint8_t src[4] = {250, 5, 128, 200};
    const uint8_t c4[4] = {10, 10, 1, 100};
    struct Case {
        const char* name;
        // Array parameters are pointers, so the C4 and AC4 operations share this type and one
        // table drives both. The AC4 rows expect the preset 77 to survive in the fourth byte.
        Status (*op)(const uint8_t*, int32_t, const uint8_t*, uint8_t*, int32_t, Size);
        uint8_t expected[4];
    } cases[] = {
        {"add", AddConstC4, {255, 15, 129, 255}},
        {"sub", SubConstC4, {240, 0, 127, 100}},
        {"xor", XorConstC4, {240, 15, 129, 172}},
        {"add AC4", AddConstAC4, {255, 15, 129, 77}},
        {"sub AC4", SubConstAC4, {240, 0, 127, 77}},
        // 250*10/256 = 9.77 -> 10, 5*10/256 -> 0, 128*1/256 = 0.5 -> 0 (even), 200*100/256 -> 78.
        {"scaled multiply", MulConstScale8C4, {10, 0, 0, 78}},
    };
    for (const auto& c : cases) {
        uint8_t d[4] = {77, 77, 77, 77};
        ASSERT_EQ(c.op(src, 4, c4, d, 4, {1, 1}), 0) << c.name;
        EXPECT_EQ(std::memcmp(d, c.expected, 4), 0) << c.name;
    }
    const uint8_t three[6] = {250, 0, 3, 1, 2, 3};
    uint8_t out3[6];
    ASSERT_EQ(AddConstC3(three, 6, c4, out3, 6, {2, 1}), 0);
    EXPECT_EQ(out3[0], 255);
    // The constants start again with each pixel: byte 5 is the second pixel's third, 3 + 1 = 4.
    EXPECT_EQ(out3[5], 4);
    ASSERT_EQ(SubConstC3(three, 6, c4, out3, 6, {2, 1}), 0);
    EXPECT_EQ(out3[2], 2);
    // Ties go to the even neighbour: 1.5 -> 2, 2.5 -> 2.
    const uint8_t halves[4] = {128, 128, 0, 0}, mul[4] = {3, 5, 0, 0};
    uint8_t h[4];
    ASSERT_EQ(MulConstScale8C4(halves, 4, mul, h, 4, {1, 1}), 0);
    EXPECT_EQ(h[0], 2);
    EXPECT_EQ(h[1], 2);
    uint8_t d[4] = {1, 200, 3, 0x0F};
    // d becomes 1, 5, 3, 15. Its last byte is below 200 and survives, which the OR below relies
    // on.
    ASSERT_EQ(MinEveryC4(src, 4, d, 4, {1, 1}), 0);
    EXPECT_EQ(d[1], 5);
    EXPECT_EQ(d[0], 1);
    ASSERT_EQ(OrC4(src, 4, d, 4, {1, 1}), 0);
    EXPECT_EQ(d[3], 200 | 0x0F);
}

TEST(IppImage, Thresholds) {
    const uint8_t src[4] = {200, 128, 10, 255};
    // For the fourth byte the GT level is 255 and the LT level 0. No byte lies beyond these, so it
    // passes both calls unchanged.
    const uint8_t gtLevel[4] = {128, 128, 128, 255}, gtValue[4] = {255, 255, 255, 255};
    const uint8_t ltLevel[4] = {128, 128, 128, 0}, ltValue[4] = {0, 0, 0, 0};
    uint8_t d[4];
    // Two steps, the second in place: 200 goes to 255 and 10 to 0, while 128 equals both levels
    // and stays, since the comparisons are strict.
    ASSERT_EQ(ThresholdGtValC4(src, 4, d, 4, {1, 1}, gtLevel, gtValue), 0);
    ASSERT_EQ(ThresholdLtValC4(d, 4, d, 4, {1, 1}, ltLevel, ltValue), 0);
    const uint8_t binary[4] = {255, 128, 0, 255};
    EXPECT_EQ(std::memcmp(d, binary, 4), 0);
    const uint8_t hi[4] = {100, 100, 100, 100}, lo[4] = {20, 20, 20, 20};
    ASSERT_EQ(ThresholdGtC4(src, 4, d, 4, {1, 1}, hi), 0);
    ASSERT_EQ(ThresholdLtC4(d, 4, d, 4, {1, 1}, lo), 0);
    const uint8_t clamped[4] = {100, 100, 20, 100};
    EXPECT_EQ(std::memcmp(d, clamped, 4), 0);
}

TEST(IppImage, ColorTwist) {
    const float invert[3][4] = {{-1, 0, 0, 255}, {0, -1, 0, 255}, {0, 0, -1, 255}};
    auto px = RandomBytes(4 * 33, 4);
    auto out = px;
    ASSERT_EQ(ColorTwist32fAC4(out.data(), 4 * 33, {33, 1}, invert), 0);
    for (size_t i = 0; i < px.size(); ++i)
        EXPECT_EQ(out[i], i % 4 == 3 ? px[i] : 255 - px[i]);
    // Rounding to nearest (ties to even) and saturation.
    const float half[3][4] = {{0.5f, 0, 0, 0}, {0, 0, 0, 300}, {0, 0, -2, 0}};
    // 5 * 0.5 = 2.5 goes to the even 2, the bare offset 300 is capped at 255, 3 * -2 = -6 becomes
    // 0, and the fourth byte stays 9.
    uint8_t p[4] = {5, 1, 3, 9};
    ASSERT_EQ(ColorTwist32fAC4(p, 4, {1, 1}, half), 0);
    const uint8_t expected[4] = {2, 255, 0, 9};
    EXPECT_EQ(std::memcmp(p, expected, 4), 0);
}

TEST(IppImage, BadInputsWriteNothing) {
    uint8_t src[64] = {}, dst[64];
    const uint8_t value[4] = {1, 1, 1, 1};
    float nanTwist[3][4] = {};
    nanTwist[1][2] = std::nanf("");
    const int32_t badOrder[4] = {0, 1, 4, 3};
    struct Case {
        const char* name;
        Status expected;
        Status got;
    };
    // Must come before the table, whose initialisers already run the operations. The cases share
    // dst, so one look at the end covers them together.
    std::memset(dst, 0xAB, sizeof dst);
    // The sizes sit just past the limits: a step of 15 is one byte short of four pixels, and left
    // 2 plus source width 2 is 4 in a target 3 wide.
    const Case cases[] = {
        {"null source", kStsNullPtrErr, AddConstC4(nullptr, 16, value, dst, 16, {4, 1})},
        {"null target", kStsNullPtrErr, CopyC4(src, 16, nullptr, 16, {4, 1})},
        {"null value", kStsNullPtrErr, XorConstC4(src, 16, nullptr, dst, 16, {4, 1})},
        {"zero width", kStsSizeErr, CopyC4(src, 16, dst, 16, {0, 1})},
        {"negative height", kStsSizeErr, SubConstC4(src, 16, value, dst, 16, {4, -1})},
        {"short step", kStsStepErr, AlphaCompPlusC4(src, 16, 1, src, 15, 1, dst, 16, {4, 2})},
        {"short target step", kStsStepErr, CopyC1(src, 4, dst, 3, {4, 2})},
        {"channel", kStsBadArgErr, CopyChannelC4C1(src, 16, 4, dst, 4, {4, 1})},
        {"order", kStsBadArgErr, SwapChannelsC4(src, 16, dst, 16, {4, 1}, badOrder)},
        {"border outside", kStsSizeErr,
         CopyReplicateBorderC4(src, 8, {2, 2}, dst, 12, {3, 2}, 0, 2)},
        {"non-finite twist", kStsBadArgErr, ColorTwist32fAC4(dst, 16, {4, 1}, nanTwist)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
    for (uint8_t b : dst)
        ASSERT_EQ(b, 0xAB);
}

TEST(IppCore, AlignedAllocationAndInjectedFailure) {
    void* p = Malloc(1000);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % kMallocAlignment, 0u);
    Free(p);
    // The counter is a running total, so its value before the block is the base for the
    // comparison.
    const int32_t before = InjectedAllocationFailures();
    {
        // With 1, the first allocation succeeds and the second fails, which AlignedBuffer reports
        // by converting to false. After the block, allocation must work again.
        ScopedAllocationFailure fail(1);
        AlignedBuffer first(64), second(64);
        EXPECT_TRUE(first);
        EXPECT_FALSE(second);
    }
    EXPECT_EQ(InjectedAllocationFailures(), before + 1);
    AlignedBuffer after(64);
    EXPECT_TRUE(after);
}

} // namespace
} // namespace qc::ipp
