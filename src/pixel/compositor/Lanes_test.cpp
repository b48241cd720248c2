// The block divide back of the lane arithmetic against the scalar block rule (nearest even of
// the single-precision quotient, capped at 255): every colour lane value (0..65535, read
// unsigned) with every alpha (0..255), on the four-pixel SSE2 form and the eight-pixel AVX2 form.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "pixel/compositor/Arith.h"
#include "pixel/compositor/BlendAvx512.h"
#include "pixel/compositor/FastBlendAvx2.h"
#include "pixel/compositor/Lanes.h"
#include "pixel/compositor/modes/Plus.h"
#include "pixel/compositor/modes/SrcOver.h"
#include "pixel/core/CpuFeatures.h"
#include "pixel/core/PixelEngineContext.h"

namespace qc::pixel::layer {
namespace {

using DivideBackFn = std::function<void(const uint16_t*, const uint16_t*, const uint16_t*,
                                        const uint16_t*, uint8_t*)>;

// Runs every (colour, alpha) pair through a divide back of `lanes` 16-bit lanes per half. Pixel
// p of a call has alpha (a0 + p) & 255, so every pixel position meets every alpha; the colour
// lanes walk 0..65535 for each a0. Returns the number of wrong bytes (first few reported).
int CountWrong(int lanes, const DivideBackFn& divideBack) {
    const int pixels = lanes / 2; // two halves of lanes / 4 pixels
    std::vector<uint16_t> c[2] = {std::vector<uint16_t>(lanes), std::vector<uint16_t>(lanes)};
    std::vector<uint16_t> a[2] = {std::vector<uint16_t>(lanes), std::vector<uint16_t>(lanes)};
    std::vector<uint8_t> out(size_t(pixels) * 4);
    // Output pixel k lives in half h, 16-bit lane base l (per 128 bits: two pixels of lo, then
    // two of hi).
    auto where = [](int k, int& h, int& l) {
        const int block = k / 4, inBlock = k % 4;
        h = inBlock / 2;
        l = block * 8 + (inBlock % 2) * 4;
    };
    int wrong = 0;
    const int colourLanes = pixels * 3;
    for (uint32_t a0 = 0; a0 < 256; ++a0) {
        for (int k = 0; k < pixels; ++k) {
            int h, l;
            where(k, h, l);
            for (int i = 0; i < 4; ++i)
                a[h][l + i] = uint16_t(i == 3 ? (a0 + k) & 255 : 0x5A5A); // only lane 3 counts
        }
        for (uint32_t first = 0; first < 65536; first += colourLanes) {
            for (int k = 0; k < pixels; ++k) {
                int h, l;
                where(k, h, l);
                for (int i = 0; i < 3; ++i)
                    c[h][l + i] = uint16_t(std::min<uint32_t>(first + 3 * k + i, 65535));
                c[h][l + 3] = uint16_t(first * 7 + k); // the colour lane at alpha is not read
            }
            divideBack(c[0].data(), c[1].data(), a[0].data(), a[1].data(), out.data());
            for (int k = 0; k < pixels; ++k) {
                int h, l;
                where(k, h, l);
                const uint32_t alpha = a[h][l + 3];
                for (int i = 0; i < 4; ++i) {
                    const uint32_t want = i == 3 ? alpha : DivBackRne(c[h][l + i], alpha);
                    if (out[4 * k + i] != want && ++wrong <= 5)
                        ADD_FAILURE() << "c " << c[h][l + i] << " a " << alpha << ": "
                                      << int(out[4 * k + i]) << " want " << want;
                }
            }
        }
    }
    return wrong;
}

TEST(LaneDivideBack, EveryColourAndAlphaOnFourPixelLanes) {
    const int wrong = CountWrong(8, [](const uint16_t* cLo, const uint16_t* cHi,
                                       const uint16_t* aLo, const uint16_t* aHi, uint8_t* out) {
        auto load = [](const uint16_t* p) {
            return Sse2Isa::Load(reinterpret_cast<const uint8_t*>(p));
        };
        Sse2Isa::Store(out, Sse2Lanes::DivideBack({load(cLo), load(cHi)}, {load(aLo), load(aHi)}));
    });
    EXPECT_EQ(wrong, 0);
}

TEST(LaneDivideBack, EveryColourAndAlphaOnEightPixelLanes) {
    if (!(GetPixelEngineContext()->features & CPU_AVX2))
        GTEST_SKIP() << "no AVX2";
    EXPECT_EQ(CountWrong(16, &avx2::DivideBackLanes8), 0);
}

// The two flavours of the AVX2 alpha-target runs and their divide back: the product and the snap
// of the divide back rounded one after the other, and fused into one multiply-add (where the
// processor has FMA). Each is called directly, so both stay tested whichever the compositor picks.
struct Avx2Flavour {
    const char* name;
    bool (*available)();
    void (*divide)(const uint8_t*, const uint8_t*, uint8_t*);
    void (*srcOverRun)(const uint8_t*, uint8_t*, uint32_t, uint32_t, bool, bool);
    void (*plusRun)(const uint8_t*, uint8_t*, uint32_t, uint32_t, bool, bool);
};
const Avx2Flavour kAvx2Flavours[] = {
    {"Rounded", [] { return true; }, &avx2::DividePairs8, &avx2::SrcOverAlphaTargetRun,
     &avx2::PlusAlphaTargetRun},
    {"Fused", &avx2::fma::Available, &avx2::fma::DividePairs8, &avx2::fma::SrcOverAlphaTargetRun,
     &avx2::fma::PlusAlphaTargetRun},
};
void PrintTo(const Avx2Flavour& f, std::ostream* os) {
    *os << f.name;
}

class LaneAvx2 : public testing::TestWithParam<Avx2Flavour> {
protected:
    void SetUp() override {
        if (!(GetPixelEngineContext()->features & CPU_AVX2))
            GTEST_SKIP() << "no AVX2";
        if (!GetParam().available())
            GTEST_SKIP() << "no FMA";
    }
};
INSTANTIATE_TEST_SUITE_P(Snap, LaneAvx2, testing::ValuesIn(kAvx2Flavours),
                         [](const testing::TestParamInfo<Avx2Flavour>& i) { return i.param.name; });

// The divide back of the AVX2 alpha-target blocks (three colour channels a pixel, colours at most
// the alpha): every pair against the scalar rule. The fused snap rounds the product c r + 12288
// once where the other rounds c r first: a half-integer quotient (a even) must still snap to
// itself and round to even.
TEST_P(LaneAvx2, EveryColourAndAlphaOfTheEightPixelAlphaTargetBlocks) {
    int wrong = 0;
    uint8_t colours[32], alphas[32], out[32];
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t first = 0; first <= a; first += 24) {
            for (int i = 0; i < 32; ++i) {
                colours[i] = uint8_t(i % 4 == 3 ? 0xA5 : std::min(first + i / 4 * 3 + i % 4, a));
                alphas[i] = uint8_t(i % 4 == 3 ? a : 0x5A); // only the alpha byte counts
            }
            GetParam().divide(colours, alphas, out);
            for (int i = 0; i < 32; ++i) {
                const uint32_t want = i % 4 == 3 ? a : DivBackRne(colours[i], a);
                if (out[i] != want && ++wrong <= 5)
                    ADD_FAILURE() << "c " << int(colours[i]) << " a " << a << ": " << int(out[i])
                                  << " want " << want;
            }
        }
    EXPECT_EQ(wrong, 0);
}

// That divide back relies on source over's colour never passing its alpha: the largest colour
// (source and target bytes 255) against the alpha, for every weight and alpha pair.
TEST(LaneSrcOver, AlphaTargetColourNeverPassesItsAlpha) {
    int wrong = 0;
    for (uint32_t w = 0; w < 256; ++w)
        for (uint32_t sa = 0; sa < 256; ++sa)
            for (uint32_t da = 0; da < 256; ++da) {
                const uint32_t g = Mul8(sa, w);
                const uint32_t c = ((255 - g) * Mul8(255, da) + g * 255 + 255) >> 8;
                const uint32_t a = da + Mul8(g, 255 - da);
                if (c > a && ++wrong <= 5)
                    ADD_FAILURE() << "w " << w << " sa " << sa << " da " << da << ": " << c
                                  << " over " << a;
            }
    EXPECT_EQ(wrong, 0);
}

// The eight-pixel alpha-target block of the AVX2 unit, alone, in runs that take opaque source
// groups apart and as two four-pixel blocks, against the four-pixel SSE2 one: every pair of source
// and target alphas (each group of eight sharing its source alpha, 255 among them), plain and at
// corner and random weights, with random and corner colour bytes.
TEST(LaneSrcOver, EightPixelAlphaTargetBlocksMatchTheFourPixelOnesForEveryAlphaPair) {
    if (!(GetPixelEngineContext()->features & CPU_AVX2))
        GTEST_SKIP() << "no AVX2";
    std::mt19937 rng(41);
    auto colour = [&] {
        const uint32_t r = rng();
        const uint8_t corners[] = {0, 1, 254, 255};
        return r & 0x100 ? corners[r & 3] : uint8_t(r >> 16);
    };
    int wrong = 0;
    uint8_t s[32], d[32], want[32], got[4][32];
    const int weights[] = {-1, 0, 1, 128, 254, 255, 77, 200};
    for (int w : weights)
        for (int round = 0; round < 2; ++round)
            for (uint32_t pair = 0; pair < 65536; pair += 8) {
                for (int k = 0; k < 8; ++k) {
                    for (int c = 0; c < 3; ++c) {
                        s[4 * k + c] = colour();
                        d[4 * k + c] = colour();
                    }
                    s[4 * k + 3] = uint8_t((pair + k) >> 8);
                    d[4 * k + 3] = uint8_t(pair + k);
                }
                std::memcpy(want, d, 32);
                for (auto& g : got)
                    std::memcpy(g, d, 32);
                const bool weighted = w >= 0;
                const uint32_t wu = weighted ? uint32_t(w) : 0;
                if (weighted) {
                    Sse2SrcOverBlocks::AlphaTarget<true>(s, want, wu);
                    Sse2SrcOverBlocks::AlphaTarget<true>(s + 16, want + 16, wu);
                } else {
                    Sse2SrcOverBlocks::AlphaTarget<false>(s, want, wu);
                    Sse2SrcOverBlocks::AlphaTarget<false>(s + 16, want + 16, wu);
                }
                avx2::SrcOverAlphaTarget8(s, got[0], wu, weighted);
                avx2::SrcOverAlphaTargetRun(s, got[1], 1, wu, weighted, false);
                avx2::SrcOverAlphaTargetRun(s, got[2], 1, wu, weighted, true);
                avx2::SrcOverAlphaTarget4(s, got[3], wu, weighted);
                avx2::SrcOverAlphaTarget4(s + 16, got[3] + 16, wu, weighted);
                for (int form = 0; form < 4; ++form)
                    for (int i = 0; i < 32; ++i)
                        if (got[form][i] != want[i] && ++wrong <= 5)
                            ADD_FAILURE()
                                << "form " << form << " w " << w << " sa " << int(s[i / 4 * 4 + 3])
                                << " da " << int(d[i / 4 * 4 + 3]) << " byte " << i % 4 << " s "
                                << int(s[i]) << " d " << int(d[i]) << ": " << int(got[form][i])
                                << " want " << int(want[i]);
            }
    EXPECT_EQ(wrong, 0);
}

// The sixteen-pixel alpha-target blocks of the AVX-512 unit (source over, and plus against its
// block formula, the eight-pixel AVX2 blocks of both and plus's four-pixel SSE2 blocks beside)
// against the four-pixel SSE2 ones: every pair of source and target alphas, plain, with opaque
// groups taken apart, and at corner and random weights; a second round with whole groups of target
// alpha 255 (the blocks then leave the division out) and one with source alpha 255, each with one
// group in four holding a single pixel below 255.
TEST(LaneSrcOver, SixteenPixelAlphaTargetBlocksMatchTheFourPixelOnesForEveryAlphaPair) {
    if (!(GetPixelEngineContext()->features & CPU_AVX2) || !avx512::Avx512Available())
        GTEST_SKIP() << "no AVX-512";
    std::mt19937 rng(47);
    auto colour = [&] {
        const uint32_t r = rng();
        const uint8_t corners[] = {0, 1, 254, 255};
        return r & 0x100 ? corners[r & 3] : uint8_t(r >> 16);
    };
    int wrong = 0;
    uint8_t s[64], d[64], want[64], got[64], got8[64], plusWant[64], plusGot[64];
    const int weights[] = {-1, 0, 1, 128, 254, 255, 77, 200};
    for (int w : weights)
        for (int round = 0; round < 3; ++round)
            for (uint32_t pair = 0; pair < 65536; pair += 16) {
                for (int k = 0; k < 16; ++k) {
                    for (int c = 0; c < 3; ++c) {
                        s[4 * k + c] = colour();
                        d[4 * k + c] = colour();
                    }
                    s[4 * k + 3] = uint8_t((pair + k) >> 8);
                    d[4 * k + 3] = uint8_t(pair + k);
                    if (round == 1)
                        d[4 * k + 3] = 255;
                    if (round == 2) {
                        d[4 * k + 3] = s[4 * k + 3];
                        s[4 * k + 3] = 255;
                    }
                }
                if (round > 0 && (pair / 16) % 4 == 0)
                    (round == 1 ? d : s)[4 * (rng() % 16) + 3] = uint8_t(rng() % 255);
                const bool weighted = w >= 0;
                const uint32_t wu = weighted ? uint32_t(w) : 0;
                for (bool opaqueSource : {false, true}) {
                    if (weighted && opaqueSource)
                        continue;
                    std::memcpy(want, d, 64);
                    std::memcpy(got, d, 64);
                    std::memcpy(got8, d, 64);
                    for (int q = 0; q < 64; q += 16)
                        weighted ? Sse2SrcOverBlocks::AlphaTarget<true>(s + q, want + q, wu)
                                 : Sse2SrcOverBlocks::AlphaTarget<false>(s + q, want + q, wu);
                    avx512::SrcOverAlphaTargetRun16(s, got, 1, wu, weighted, opaqueSource);
                    avx2::SrcOverAlphaTargetRun(s, got8, 2, wu, weighted, opaqueSource);
                    for (int i = 0; i < 64; ++i)
                        if ((got[i] != want[i] || got8[i] != want[i]) && ++wrong <= 5)
                            ADD_FAILURE()
                                << "source over w " << w << " sa " << int(s[i / 4 * 4 + 3])
                                << " da " << int(d[i / 4 * 4 + 3]) << " byte " << i % 4 << ": "
                                << int(got[i]) << " want " << int(want[i]);
                }
                std::memcpy(plusWant, d, 64);
                for (int q = 0; q < 64; q += 4)
                    weighted ? layer::sep::Px<layer::plus::Rule>::Block(s + q, plusWant + q, wu)
                             : layer::sep::Px<layer::plus::Rule>::Block(s + q, plusWant + q, 255);
                // Both opaque-source forms of the sixteen-pixel blocks (the weighted one takes the
                // source alpha of opaque groups as 255), then the eight- and four-pixel ones.
                for (int form = 0; form < 4; ++form) {
                    const bool opaqueSource = form == 1;
                    std::memcpy(plusGot, d, 64);
                    if (form < 2)
                        avx512::PlusAlphaTargetRun16(s, plusGot, 1, wu, weighted, opaqueSource);
                    else if (form == 2)
                        avx2::PlusAlphaTargetRun(s, plusGot, 2, wu, weighted, false);
                    else
                        for (int q = 0; q < 64; q += 16)
                            weighted ? layer::plus::AlphaBlock4<true>(s + q, plusGot + q, wu)
                                     : layer::plus::AlphaBlock4<false>(s + q, plusGot + q, wu);
                    for (int i = 0; i < 64; ++i)
                        if (plusGot[i] != plusWant[i] && ++wrong <= 5)
                            ADD_FAILURE()
                                << "plus w " << w << " sa " << int(s[i / 4 * 4 + 3]) << " da "
                                << int(d[i / 4 * 4 + 3]) << " byte " << i % 4 << ": "
                                << int(plusGot[i]) << " want " << int(plusWant[i]);
                }
            }
    EXPECT_EQ(wrong, 0);
}

// The sixteen- and eight-pixel divide backs on every colour and alpha they can meet (colour at most
// alpha): plus of a transparent source composes c = m(d, da), which takes every value up to da as d
// runs through the bytes, over a = da.
TEST(LaneSrcOver, SixteenPixelDivideBackOfEveryColourAndAlpha) {
    if (!(GetPixelEngineContext()->features & CPU_AVX2) || !avx512::Avx512Available())
        GTEST_SKIP() << "no AVX-512";
    std::vector<uint8_t> s(65536 * 4), d(65536 * 4);
    std::mt19937 rng(53);
    for (uint32_t i = 0; i < 65536; ++i) {
        for (int c = 0; c < 3; ++c) {
            s[4 * i + c] = uint8_t(rng());
            d[4 * i + c] = uint8_t(i + 85 * c); // each channel through every byte
        }
        s[4 * i + 3] = 0;
        d[4 * i + 3] = uint8_t(i >> 8);
    }
    std::vector<uint8_t> want = d;
    for (uint32_t i = 0; i < 65536; ++i)
        layer::sep::Px<layer::plus::Rule>::Block(&s[4 * i], &want[4 * i], 255);
    std::vector<uint8_t> got8 = d;
    avx2::PlusAlphaTargetRun(s.data(), got8.data(), 65536 / 8, 0, false,
                             false); // the eight-pixel form
    int wrong = 0;
    // The sixteen-pixel run takes its groups two at a time: whole, and in runs of odd and of even
    // lengths.
    const std::vector<uint32_t> splits[] = {{4096}, {4093, 3}, {2, 4094}};
    for (const auto& runs : splits) {
        std::vector<uint8_t> got = d;
        size_t at = 0;
        for (uint32_t groups : runs) {
            avx512::PlusAlphaTargetRun16(s.data() + at, got.data() + at, groups, 0, false, false);
            at += 64 * size_t(groups);
        }
        for (size_t i = 0; i < got.size(); ++i)
            if ((got[i] != want[i] || got8[i] != want[i]) && ++wrong <= 5)
                ADD_FAILURE() << "runs of " << runs[0] << " d " << int(d[i]) << " da "
                              << int(d[i / 4 * 4 + 3]) << ": " << int(got[i]) << " and "
                              << int(got8[i]) << " want " << int(want[i]);
    }
    EXPECT_EQ(wrong, 0);
}

// The AVX2 runs of alpha-target blocks (source over and plus; the runs keep a group's last steps
// apart from the next group's first ones) against the four-pixel blocks, on runs of one, two and
// three groups and on a whole run of 8192: every pair of source and target alphas at corner and
// random weights and plain; then rounds of target alpha 255 and of source alpha 255 (the runs'
// shortcuts: no division, opaque source groups) with one group in four holding a single pixel
// below 255, and a round of transparent sources over target colours running through every byte
// at every alpha (plus then divides every colour up to its alpha). Both flavours.
TEST_P(LaneAvx2, EightPixelRunsMatchTheFourPixelBlocksForEveryAlphaPair) {
    constexpr uint32_t kPixels = 65536, kGroups = kPixels / 8;
    std::mt19937 rng(59);
    auto colour = [&] {
        const uint32_t r = rng();
        const uint8_t corners[] = {0, 1, 254, 255};
        return r & 0x100 ? corners[r & 3] : uint8_t(r >> 16);
    };
    std::vector<uint8_t> s(4 * kPixels), d(4 * kPixels), want, got;
    int wrong = 0;
    auto compare = [&](const char* what, int w, int round, bool opaqueSource) {
        for (size_t i = 0; i < got.size(); ++i)
            if (got[i] != want[i] && ++wrong <= 5)
                ADD_FAILURE() << what << " w " << w << " round " << round << " opaque source "
                              << opaqueSource << " sa " << int(s[i / 4 * 4 + 3]) << " da "
                              << int(d[i / 4 * 4 + 3]) << " byte " << i % 4 << ": " << int(got[i])
                              << " want " << int(want[i]);
    };
    // The whole run, then runs of one, two and three groups one after another, each against want.
    auto runs = [&](const char* what, int w, int round, bool opaqueSource, auto&& run) {
        got = d;
        run(0u, kGroups);
        compare(what, w, round, opaqueSource);
        got = d;
        for (uint32_t g = 0, len = 1; g < kGroups; g += len, len = len % 3 + 1)
            run(g, std::min(len, kGroups - g));
        compare(what, w, round, opaqueSource);
    };
    const int weights[] = {-1, 0, 1, 128, 254, 255, 77, 200};
    for (int round = 0; round < 4; ++round) {
        for (uint32_t i = 0; i < kPixels; ++i) {
            for (int c = 0; c < 3; ++c) {
                s[4 * i + c] = colour();
                d[4 * i + c] = round == 3 ? uint8_t(i + 85 * c) : colour();
            }
            s[4 * i + 3] = round == 2 ? 255 : round == 3 ? 0 : uint8_t(i >> 8);
            d[4 * i + 3] = round == 1 ? 255 : uint8_t(round == 3 ? i >> 8 : i);
        }
        if (round == 1 || round == 2)
            for (uint32_t g = 0; g < kGroups; g += 4)
                (round == 1 ? d : s)[4 * (8 * g + rng() % 8) + 3] = uint8_t(rng() % 255);
        for (int w : weights) {
            const bool weighted = w >= 0;
            const uint32_t wu = weighted ? uint32_t(w) : 0;
            want = d;
            for (uint32_t q = 0; q < kPixels; q += 4)
                weighted ? Sse2SrcOverBlocks::AlphaTarget<true>(&s[4 * q], &want[4 * q], wu)
                         : Sse2SrcOverBlocks::AlphaTarget<false>(&s[4 * q], &want[4 * q], wu);
            for (bool opaqueSource : {false, true})
                runs("source over", w, round, opaqueSource, [&](uint32_t g, uint32_t len) {
                    GetParam().srcOverRun(&s[32 * size_t(g)], &got[32 * size_t(g)], len, wu,
                                          weighted, opaqueSource);
                });
            want = d;
            for (uint32_t p = 0; p < kPixels; ++p)
                layer::sep::Px<layer::plus::Rule>::Block(&s[4 * p], &want[4 * p],
                                                         weighted ? wu : 255);
            for (bool opaqueSource : {false, true})
                runs("plus", w, round, opaqueSource, [&](uint32_t g, uint32_t len) {
                    GetParam().plusRun(&s[32 * size_t(g)], &got[32 * size_t(g)], len, wu, weighted,
                                       opaqueSource);
                });
        }
    }
    EXPECT_EQ(wrong, 0);
}

// The AVX2 tail pixels of alpha-target rows (1 to 8 of them) against the scalar tail formula:
// every pair of source and target alphas on the first pixel (random alphas, 0 and 255 among them,
// on the others), plain and at corner and random weights, random and corner colour bytes; the
// bytes past the tail stay as they were.
TEST(LaneSrcOver, TailPixelsMatchTheScalarOnesForEveryAlphaPair) {
    if (!(GetPixelEngineContext()->features & CPU_AVX2))
        GTEST_SKIP() << "no AVX2";
    std::mt19937 rng(43);
    auto colour = [&] {
        const uint32_t r = rng();
        const uint8_t corners[] = {0, 1, 254, 255};
        return r & 0x100 ? corners[r & 3] : uint8_t(r >> 16);
    };
    int wrong = 0;
    uint8_t s[36], d[36], want[36], got[36];
    const int weights[] = {-1, 0, 1, 128, 254, 255, 77, 200};
    for (int w : weights)
        for (uint32_t pair = 0; pair < 65536; ++pair) {
            for (int k = 0; k < 9; ++k)
                for (int c = 0; c < 4; ++c) {
                    s[4 * k + c] = colour();
                    d[4 * k + c] = colour();
                }
            s[3] = uint8_t(pair >> 8);
            d[3] = uint8_t(pair);
            const uint32_t n = 1 + pair % 8;
            const bool weighted = w >= 0;
            const uint32_t wu = weighted ? uint32_t(w) : 0;
            std::memcpy(want, d, sizeof d);
            std::memcpy(got, d, sizeof d);
            for (uint32_t k = 0; k < n; ++k)
                weighted ? srcover::AlphaTarget<true>::Tail(s + 4 * k, want + 4 * k, wu)
                         : srcover::AlphaTarget<false>::Tail(s + 4 * k, want + 4 * k, wu);
            avx2::SrcOverAlphaTargetTail(s, got, n, wu, weighted);
            for (size_t i = 0; i < sizeof got; ++i)
                if (got[i] != want[i] && ++wrong <= 5)
                    ADD_FAILURE() << "n " << n << " w " << w << " sa " << int(s[i / 4 * 4 + 3])
                                  << " da " << int(d[i / 4 * 4 + 3]) << " byte " << i << ": "
                                  << int(got[i]) << " want " << int(want[i]);
        }
    EXPECT_EQ(wrong, 0);
}

} // namespace
} // namespace qc::pixel::layer
