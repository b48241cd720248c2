/*
 * Checks the SSE2 and AVX2 row kernels against the plain kernels or against a small arithmetic
 * model, pixel by pixel. The fast blend and blend-ex tests go through adapters that give the forms
 * one signature, so a single loop covers both instruction sets, and AVX2 forms are skipped on a
 * CPU without them. Inputs are either full sweeps of channel or alpha pairs or random pixels from
 * fixed seeds, so a failure repeats. Since the kernels write in place, each comparison starts from
 * copies of the same target. The last test checks which functions a CPU feature word selects.
 */
#include "pixel/rowops/RowKernelsSimd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "pixel/core/CpuFeatures.h"
#include "pixel/core/PixelEngineContext.h"
#include "pixel/rowops/OpacityMix.h"
#include "pixel/rowops/RowKernels.h"

namespace qc::pixel {
namespace {

using Px = std::vector<uint32_t>;

// Channels are not masked, so each must be 0..255: 256 in blue would set the lowest bit of green,
// and a negative value would set the bits above it too.
uint32_t Pixel(int b, int g, int r, int a) {
    return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24;
}
int Ch(uint32_t p, int c) {
    return int(p >> (8 * c)) & 0xFF;
}
// The kernels address pixels by byte and take strides in bytes, hence the factor 4 between widths
// and strides in the calls below.
uint8_t* Bytes(Px& v) {
    return reinterpret_cast<uint8_t*>(v.data());
}
const uint8_t* Bytes(const Px& v) {
    return reinterpret_cast<const uint8_t*>(v.data());
}
// Takes the generator by reference and advances it, so successive calls give different pixels
// while the whole sequence stays fixed by the seed.
Px Random(std::mt19937& rng, size_t n) {
    Px v(n);
    for (auto& p : v)
        p = rng();
    return v;
}
// Asked at run time, because executing an AVX2 instruction on a CPU without it ends the process;
// the loops below test this before they call such a form.
bool HasAvx2() {
    return __builtin_cpu_supports("avx2");
}
// The vector and the plain blend-ex calls get this same table, so a difference between them can't
// come from the reciprocals.
const int32_t* Reciprocals() {
    return GetPixelEngineContext()->reciprocalTable;
}

using FastFn = void (*)(uint8_t*, const uint8_t*, int32_t, int32_t, int32_t, int32_t, uint32_t);
// The literal 257 is the value of kNoOpacity, which is declared further down; the three fast
// adapters must change together with it.
void FastPlain(uint8_t* t, const uint8_t* s, int32_t w, int32_t h, int32_t ts, int32_t ss,
               uint32_t o) {
    o == 257 ? FastBlendRows32(t, s, w, h, ts, ss) : FastBlendRowsOpacity32(t, s, w, h, ts, ss, o);
}
void FastSse2(uint8_t* t, const uint8_t* s, int32_t w, int32_t h, int32_t ts, int32_t ss,
              uint32_t o) {
    o == 257 ? FastBlendRows32Sse2(t, s, w, h, ts, ss)
             : FastBlendRowsOpacity32Sse2(t, s, w, h, ts, ss, o);
}
void FastAvx2(uint8_t* t, const uint8_t* s, int32_t w, int32_t h, int32_t ts, int32_t ss,
              uint32_t o) {
    o == 257 ? FastBlendRows32Avx2(t, s, w, h, ts, ss)
             : FastBlendRowsOpacity32Avx2(t, s, w, h, ts, ss, o);
}
// One fast blend form under test. block is its pixels per vector step, from which the edge test
// derives rows that are exactly one block, one pixel short of it, or two blocks.
struct VectorForm {
    const char* name;
    FastFn fast;
    int block;
    bool needsAvx2;
};
const VectorForm kFastForms[] = {{"SSE2", &FastSse2, 4, false}, {"AVX2", &FastAvx2, 8, true}};
// One above the opacity range 0..256, so it can't be mistaken for a real opacity.
constexpr uint32_t kNoOpacity = 257;

// The block weight as the vector forms define it (kNoOpacity: without opacity).
int BlockWeight(int alpha, uint32_t o) {
    // Alpha 255 gives 65663 >> 8 = 256, a full replacement by the source; alpha 128 gives 33024 >>
    // 8 = 129; alpha 0 gives 0.
    if (o == kNoOpacity)
        return (257 * alpha + 128) >> 8;
    // The added t >> 7 is 1 from t = 128 up, which lets the weight reach 256: opacity 256 with
    // alpha 255 gives t = 255 and weight 256, while opacity 128 gives t = 127 and weight 127.
    const int t = int(o * alpha) >> 8;
    return t + (t >> 7);
}

// Every (S_R, D_R, source alpha), with the blue difference negative and not: blue and green of a
// block are d + floor((s - d) w / 256), red is that plus one exactly when the blue difference is
// negative and (S_R - D_R) w is 255 modulo 256.
TEST(RowKernelsSimd, FastBlendBlocksCarryBlueBorrowIntoRedOnly) {
    for (const VectorForm& form : kFastForms) {
        if (form.needsAvx2 && !HasAvx2())
            continue;
        for (uint32_t o : {kNoOpacity, 128u}) {
            for (int blueLower : {1, 0}) {
                // Blue is the same in the whole image, so its difference is -197 or 197 throughout
                // and the borrow case is switched on or off for all pixels at once.
                const int sb = blueLower ? 3 : 200, db = blueLower ? 200 : 3;
                for (int alpha = 0; alpha < 256; ++alpha) {
                    // One image holds all 65536 red pairs, with the target's red as the row and
                    // the source's red as the column.
                    Px s(256 * 256), t(256 * 256);
                    for (int dr = 0; dr < 256; ++dr)
                        for (int sr = 0; sr < 256; ++sr) {
                            // The XOR gives green a different value from red but still runs it
                            // through all 256 values, so channels mixed up by a kernel would show.
                            s[dr * 256 + sr] = Pixel(sb, sr ^ 0x5A, sr, alpha);
                            // The target's alpha varies with the row although the expected result
                            // ignores it, which proves that it doesn't reach the output.
                            t[dr * 256 + sr] = Pixel(db, dr ^ 0xA5, dr, dr);
                        }
                    const Px before = t;
                    // A width of 256 is a multiple of both 4 and 8, so no pixels are left over for
                    // the plain arithmetic, whose rounding this model doesn't describe.
                    form.fast(Bytes(t), Bytes(s), 256, 256, 1024, 1024, o);
                    const int w = BlockWeight(alpha, o);
                    for (size_t i = 0; i < t.size(); ++i) {
                        const uint32_t S = s[i], D = before[i];
                        // The shift must floor negative products: from 200 towards 3 at weight 129
                        // the product is -25413, which shifts to -100 and gives 100, not 101.
                        auto model = [&](int c) {
                            return Ch(D, c) + (((Ch(S, c) - Ch(D, c)) * w) >> 8);
                        };
                        // The mask also works for negative products. With a red difference of -1
                        // and weight 1, -1 & 255 is 255, so red falls by 1 and the carry brings it
                        // back to D. The carry only rounds the step up to the next integer, so red
                        // stays between D and S and can't overflow its byte.
                        const int carry =
                            Ch(S, 0) < Ch(D, 0) && (((Ch(S, 2) - Ch(D, 2)) * w) & 255) == 255;
                        const uint32_t expected = Pixel(model(0), model(1), model(2) + carry, 255);
                        ASSERT_EQ(t[i], expected) << form.name << " o " << o << " alpha " << alpha
                                                  << " S " << std::hex << S << " D " << D;
                    }
                }
            }
        }
    }
}

TEST(RowKernelsSimd, FastBlendEdgesAndShortRows) {
    const uint32_t red = Pixel(0, 0, 255, 255), black = Pixel(0, 0, 0, 0);
    for (const VectorForm& form : kFastForms) {
        if (form.needsAvx2 && !HasAvx2())
            continue;
        // Opacity 256 over alpha 255: the plain weight is 255 (red 254), the block weight 256.
        Px s(form.block, red), t(form.block, black);
        // Strides can be 0 here because there is only one row.
        form.fast(Bytes(t), Bytes(s), form.block, 1, 0, 0, 256);
        // In numbers, the plain weight is (65280 * 257 + 128) >> 16 = 255 and red (255 * 255) >> 8
        // = 254; the block weight 256 gives (255 * 256) >> 8 = 255.
        EXPECT_EQ(t[0], Pixel(0, 0, 255, 255)) << form.name;
        // A row one pixel short of a block is all plain arithmetic.
        const int n = form.block - 1;
        Px t2(n, black);
        form.fast(Bytes(t2), Bytes(s), n, 1, 0, 0, 256);
        for (uint32_t p : t2)
            EXPECT_EQ(p, Pixel(0, 0, 254, 255)) << form.name;
        // Short random rows equal the plain form byte for byte, at several opacities.
        std::mt19937 rng(7);
        // 999 lies outside the documented range; there the test only asks that both forms give the
        // same bytes.
        for (uint32_t o : {kNoOpacity, 0u, 1u, 128u, 255u, 256u, 999u}) {
            const Px src = Random(rng, size_t(n) * 3);
            Px a = Random(rng, size_t(n) * 3), b = a;
            // The three rows lie back to back without padding. A kernel that ran them together
            // would see 9 or 21 pixels, use blocks and round differently from the plain form.
            form.fast(Bytes(a), Bytes(src), n, 3, n * 4, n * 4, o);
            FastPlain(Bytes(b), Bytes(src), n, 3, n * 4, n * 4, o);
            EXPECT_EQ(a, b) << form.name << " opacity " << o;
        }
        // Alpha 0 keeps the colour and makes the pixel opaque; width or rows 0 write nothing.
        Px keep(2 * form.block, Pixel(9, 8, 7, 6)), clear(2 * form.block, 0);
        // Two whole blocks, so this checks the vector path: the weight is 128 >> 8 = 0 and only
        // alpha changes.
        form.fast(Bytes(keep), Bytes(clear), 2 * form.block, 1, 0, 0, kNoOpacity);
        for (uint32_t p : keep)
            EXPECT_EQ(p, Pixel(9, 8, 7, 255));
        Px untouched(8, 0x12345678u);
        form.fast(Bytes(untouched), Bytes(clear), 0, 1, 0, 0, kNoOpacity);
        form.fast(Bytes(untouched), Bytes(clear), 8, 0, 0, 0, kNoOpacity);
        EXPECT_EQ(untouched, Px(8, 0x12345678u));
    }
}

using BlendExFn = void (*)(uint8_t*, const uint8_t*, int32_t, int32_t, int32_t, int32_t, uint32_t,
                           const int32_t*);
// Gives the form without opacity the signature of the one with it. The AVX2 kernel needs no such
// adapter, as it exists only with opacity and already has this signature.
void BlendExSse2(uint8_t* t, const uint8_t* s, int32_t w, int32_t h, int32_t ts, int32_t ss,
                 uint32_t o, const int32_t* r) {
    o == kNoOpacity ? BlendExRows32Sse2(t, s, w, h, ts, ss, r)
                    : BlendExRowsOpacity32Sse2(t, s, w, h, ts, ss, o, r);
}
void BlendExPlain(uint8_t* t, const uint8_t* s, int32_t w, int32_t h, int32_t ts, int32_t ss,
                  uint32_t o, const int32_t* r) {
    o == kNoOpacity ? BlendExRows32(t, s, w, h, ts, ss, r)
                    : BlendExRowsOpacity32(t, s, w, h, ts, ss, o, r);
}

// Every (source alpha, target alpha): the blocks equal the plain form except where the result alpha
// is 1, where each non-zero colour comes out one lower.
TEST(RowKernelsSimd, BlendExBlocksEqualPlainExceptResultAlphaOne) {
    struct Form {
        const char* name;
        BlendExFn fn;
        std::vector<uint32_t> opacities;
        bool needsAvx2;
    };
    // kNoOpacity must stay out of the AVX2 list: that kernel would take 257 as a real opacity,
    // while BlendExPlain would switch to the form without opacity.
    const Form forms[] = {{"SSE2", &BlendExSse2, {kNoOpacity, 0, 128, 256}, false},
                          {"AVX2", &BlendExRowsOpacity32Avx2, {0, 1, 128, 255, 256}, true}};
    std::mt19937 rng(11);
    Px s(256 * 256), t(256 * 256);
    for (int at = 0; at < 256; ++at)
        for (int as = 0; as < 256; ++as) {
            // The column is the source alpha and the row the target alpha, so one image covers all
            // 65536 alpha pairs, with random colours.
            s[at * 256 + as] = (rng() & 0xFFFFFF) | uint32_t(as) << 24;
            t[at * 256 + as] = (rng() & 0xFFFFFF) | uint32_t(at) << 24;
        }
    int alphaOneSeen = 0;
    for (const Form& form : forms) {
        if (form.needsAvx2 && !HasAvx2())
            continue;
        for (uint32_t o : form.opacities) {
            // s and t are never written, so each form and opacity starts from the same pixels.
            Px vec = t, plain = t;
            form.fn(Bytes(vec), Bytes(s), 256, 256, 1024, 1024, o, Reciprocals());
            BlendExPlain(Bytes(plain), Bytes(s), 256, 256, 1024, 1024, o, Reciprocals());
            for (size_t i = 0; i < t.size(); ++i) {
                uint32_t expected = plain[i];
                if ((plain[i] >> 24) == 1) {
                    ++alphaOneSeen;
                    // Subtracting 1 from a single byte of the packed pixel is sound only because
                    // zero channels are left out; a zero would borrow from the channel above. For
                    // example 0x01000500 becomes 0x01000400.
                    for (int c = 0; c < 3; ++c)
                        if (Ch(plain[i], c))
                            expected -= 1u << (8 * c);
                }
                ASSERT_EQ(vec[i], expected) << form.name << " o " << o << " i " << i;
            }
        }
    }
    // Guards the exception itself: without a pixel of result alpha 1 the loop above would pass and
    // leave that branch untested.
    EXPECT_GT(alphaOneSeen, 0);
}

TEST(RowKernelsSimd, BlendExGoldenPixelsAndAlignedCopies) {
    const int32_t* rec = Reciprocals();
    // Two transparent pixels, and opaque white over transparent (R(255) = 257 truncates).
    Px s = {0, 0, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    Px t(8, 0);
    // Eight pixels make two SSE2 blocks, the first wholly transparent and the second wholly
    // opaque.
    BlendExRows32Sse2(Bytes(t), Bytes(s), 8, 1, 0, 0, rec);
    EXPECT_EQ(t[0], 0u);
    // 255 * 255 * 257 / 65536 is just under 255, so truncation leaves 254.
    EXPECT_EQ(t[4], Pixel(254, 254, 254, 255));
    // The same rows through aligned and unaligned pointers and strides give the same bytes.
    std::mt19937 rng(3);
    // Thirteen pixels are three blocks of four and one left over, so each row takes both the
    // vector and the plain path.
    const int w = 13, h = 5;
    // Shifts of 0 to 3 pixels put the pointers 0, 4, 8 or 12 bytes past a 16-byte boundary. The
    // last pixel touched is 3 + 4 * 16 + 12 = 79, inside the 88 of each buffer.
    for (int shift : {0, 1, 2, 3}) {
        alignas(16) uint32_t src[(w + 3) * h + 8], dstA[(w + 3) * h + 8], dstB[(w + 3) * h + 8];
        for (auto& p : src)
            p = rng();
        for (size_t i = 0; i < std::size(dstA); ++i)
            dstA[i] = dstB[i] = rng();
        const int stride = (w + 3) * 4; // 64 bytes: aligned when the pointer is
        auto* sp = reinterpret_cast<uint8_t*>(src + shift);
        auto* ta = reinterpret_cast<uint8_t*>(dstA);
        auto* tb = reinterpret_cast<uint8_t*>(dstB);
        BlendExRowsOpacity32Sse2(ta + 4 * shift, sp, w, h, stride, stride, 200, rec);
        BlendExRowsOpacity32(tb + 4 * shift, sp, w, h, stride, stride, 200, rec);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t a = dstA[y * (w + 3) + shift + x], b = dstB[y * (w + 3) + shift + x];
                // Pixels with result alpha 1 are left out, as blocks round their colours
                // differently there; the test before this one covers them.
                if ((b >> 24) != 1) {
                    ASSERT_EQ(a, b) << shift;
                }
            }
    }
}

// The SSE2 mask members equal the plain ones for every sub-mode and flag, at three opacities, on
// rows of 0 to 9 pixels and a 1920-pixel row; sub-modes outside 0..4 draw nothing.
TEST(RowKernelsSimd, MaskMembersEqualPlain) {
    std::mt19937 rng(21);
    for (int width : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1920}) {
        const int rows = width == 1920 ? 2 : 3;
        // The extra pixel keeps the vectors non-empty at width 0. It also lies just past the
        // rectangle, and as whole vectors are compared, a write one pixel too far shows up.
        const size_t n = size_t(width) * rows + 1;
        Px second = Random(rng, n), mask = Random(rng, n), target = Random(rng, n);
        // Corner masks: transparent, opaque black and white.
        for (size_t i = 0; i + 3 < n; i += 7)
            mask[i] = 0, mask[i + 1] = 0xFF000000u, mask[i + 2] = 0xFFFFFFFFu;
        for (int sub = 0; sub <= 4; ++sub)
            for (int useAlpha = 0; useAlpha < 2; ++useAlpha)
                for (int invert = 0; invert < 2; ++invert)
                    for (int opacity : {0, 128, 255}) {
                        Px a = target, b = target;
                        MaskBlendRows32Sse2(sub, useAlpha, invert, opacity, Bytes(a), Bytes(second),
                                            Bytes(mask), width, rows, width * 4, width * 4,
                                            width * 4);
                        MaskBlendRows32(sub, useAlpha, invert, opacity, Bytes(b), Bytes(second),
                                        Bytes(mask), width, rows, width * 4, width * 4, width * 4);
                        ASSERT_EQ(a, b) << "sub " << sub << " alpha " << useAlpha << " invert "
                                        << invert << " opacity " << opacity << " width " << width;
                    }
        // Values just outside both ends and a very large one, to show that the sub-mode is checked
        // before it selects anything.
        for (int sub : {-1, 5, 7, 1 << 30}) {
            Px a = target;
            MaskBlendRows32Sse2(sub, 0, 0, 255, Bytes(a), Bytes(second), Bytes(mask), width, rows,
                                width * 4, width * 4, width * 4);
            ASSERT_EQ(a, target) << sub;
        }
    }
}

// Widths 0 to 17 at every 4-byte offset of pointer and stride, in place and copying, give the
// plain forms' bytes; only the low byte of the alpha is used.
TEST(RowKernelsSimd, AlphaKernelsEqualPlainAtEveryAlignment) {
    using AlphaFn =
        void (*)(uint8_t*, int32_t, int32_t, int32_t, const uint8_t*, int32_t, uint32_t);
    // The alpha argument is there for "set"; the lambdas for the other two kernels accept it and
    // drop it, so one loop can drive all three pairs.
    struct Pair {
        const char* name;
        AlphaFn sse2, plain;
    };
    const Pair pairs[] = {
        {"opaque",
         [](uint8_t* t, int32_t w, int32_t h, int32_t ts, const uint8_t* s, int32_t ss, uint32_t) {
             CopyPixelRowsOpaqueSse2(t, w, h, ts, s, ss);
         },
         [](uint8_t* t, int32_t w, int32_t h, int32_t ts, const uint8_t* s, int32_t ss, uint32_t) {
             CopyPixelRowsOpaque(t, w, h, ts, s, ss);
         }},
        {"clear",
         [](uint8_t* t, int32_t w, int32_t h, int32_t ts, const uint8_t* s, int32_t ss, uint32_t) {
             ClearAlphaRows32Sse2(t, w, h, ts, s, ss);
         },
         [](uint8_t* t, int32_t w, int32_t h, int32_t ts, const uint8_t* s, int32_t ss, uint32_t) {
             ClearAlphaRows32(t, w, h, ts, s, ss);
         }},
        {"set", &SetAlphaRows32Sse2, &SetAlphaRows32}};
    std::mt19937 rng(9);
    const int rows = 3;
    for (const Pair& pair : pairs)
        for (int width = 0; width <= 17; ++width)
            for (int offset = 0; offset < 4; ++offset)
                for (int pad = 0; pad < 4; ++pad) {
                    // The stride need not be a multiple of 16, so alignment can change from row to
                    // row: width 5 without padding gives 20 bytes, and rows start 0, 4 and 8 bytes
                    // past the first one's alignment.
                    const int stride = (width + pad) * 4;
                    // Sized for the largest case: offset 3, width 17 and padding 3 end at index 3
                    // + 2 * 20 + 16 = 59 of 68.
                    alignas(16) uint32_t src[(17 + 3) * rows + 8], a[(17 + 3) * rows + 8],
                        b[(17 + 3) * rows + 8], c[(17 + 3) * rows + 8];
                    for (size_t i = 0; i < std::size(src); ++i)
                        src[i] = rng(), a[i] = b[i] = rng();
                    // c starts as the source image, so changing it in place must give the same
                    // pixels as copying src into a.
                    std::memcpy(c, src, sizeof c);
                    auto* sp = reinterpret_cast<uint8_t*>(src + offset);
                    // The vector form gets 0x1C3 and the plain form 0xC3; equal output shows that
                    // the higher bits are dropped.
                    pair.sse2(reinterpret_cast<uint8_t*>(a + offset), width, rows, stride, sp,
                              stride, 0x1C3);
                    pair.plain(reinterpret_cast<uint8_t*>(b + offset), width, rows, stride, sp,
                               stride, 0xC3);
                    // Compares the whole buffers, so a write into the row padding or past the last
                    // row fails too.
                    ASSERT_TRUE(std::equal(a, a + std::size(a), b))
                        << pair.name << " width " << width << " offset " << offset << " pad "
                        << pad;
                    // In place gives what copying gave.
                    pair.sse2(reinterpret_cast<uint8_t*>(c + offset), width, rows, stride, nullptr,
                              0, 0xC3);
                    // Only the rectangle is compared here, because outside it c still holds source
                    // pixels and a its own random ones.
                    for (int y = 0; y < rows; ++y)
                        for (int x = 0; x < width; ++x) {
                            const size_t i = size_t(offset) + y * (width + pad) + x;
                            ASSERT_EQ(c[i], a[i]) << pair.name << " in place";
                        }
                }
    // Nine pixels are one step of eight and one left over, so both paths must cut 256 down to its
    // low byte.
    uint32_t px[9] = {0xFF102030u, 0xFF102030u, 0xFF102030u, 0xFF102030u, 0xFF102030u,
                      0xFF102030u, 0xFF102030u, 0xFF102030u, 0xFF102030u};
    SetAlphaRows32Sse2(reinterpret_cast<uint8_t*>(px), 9, 1, 36, nullptr, 0, 256);
    for (uint32_t p : px)
        EXPECT_EQ(p, 0x00102030u) << "alpha 256 keeps its low byte, 0";
}

TEST(RowKernelsSimd, SelectionFollowsTheFeatureWord) {
    const RowKernelSet& plain = SelectRowKernels(0);
    const RowKernelSet& sse2 = SelectRowKernels(CPU_SSE2);
    // The AVX2 word carries the SSE2 bit as well, since kernels without an AVX2 form fall back to
    // their SSE2 one.
    const RowKernelSet& avx2 = SelectRowKernels(CPU_SSE2 | CPU_AVX2);
    EXPECT_EQ(plain.fastBlend, &FastBlendRows32);
    EXPECT_EQ(plain.maskBlend, &MaskBlendRows32);
    EXPECT_EQ(sse2.fastBlend, &FastBlendRows32Sse2);
    EXPECT_EQ(sse2.blendEx, &BlendExRows32Sse2);
    EXPECT_EQ(sse2.makeOpaque, &CopyPixelRowsOpaqueSse2);
    EXPECT_EQ(sse2.maskBlend, &MaskBlendRows32Sse2);
    EXPECT_EQ(avx2.fastBlend, &FastBlendRows32Avx2);
    EXPECT_EQ(avx2.fastBlendOpacity, &FastBlendRowsOpacity32Avx2);
    EXPECT_EQ(avx2.blendEx, &BlendExRows32Sse2) << "blend-ex without opacity has no AVX2 form";
    EXPECT_EQ(avx2.blendExOpacity, &BlendExRowsOpacity32Avx2);
    EXPECT_EQ(avx2.setAlpha, &SetAlphaRows32Sse2);
}

} // namespace
} // namespace qc::pixel
