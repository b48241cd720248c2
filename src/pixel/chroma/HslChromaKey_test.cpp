// The HSL key: hue windows, the variant choice, the inner and outer boxes with their bands against
// a direct evaluation of the rules, stripes, contrast reduction and allocation failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "LogCapture.h"
#include "pixel/chroma/HslChromaKey.h"
#include "pixel/kernels/KernelTestImages.h"
#include "platform/ipp/IppColor.h"
#include "platform/ipp/IppCore.h"

namespace qc::pixel {
namespace {

using kernel_images::Pixel;

void KeyRows(const std::vector<uint32_t>& src, int32_t width, std::vector<uint8_t>& mask,
             const HslKeyBounds& b) {
    // The pixel count should be a multiple of the width, since a partial last row would be
    // dropped. The mask is packed, with a step equal to the width.
    const int32_t rows = int32_t(src.size()) / width;
    // Going through the selector rather than a fixed variant means each caller also exercises the
    // choice made from the bounds.
    HslKeySelectVariant(reinterpret_cast<const uint8_t*>(src.data()), width * 4, width, rows,
                        mask.data(), width, b.hueLow, b.hueHigh, b.hueOuterLow, b.hueOuterHigh,
                        b.lightLow, b.lightHigh, b.lightOuterLow, b.lightOuterHigh, b.satLow,
                        b.satHigh, b.satOuterLow, b.satOuterHigh);
}

// Bounds around a key (h, l, s) with inner and outer deltas, unclamped.
HslKeyBounds Around(int h, int l, int s, int hd, int hm, int ld, int lm, int sd, int sm) {
    // The initialiser follows the field order of HslKeyBounds: for each channel the inner pair,
    // then the outer pair. Passing equal deltas for a channel gives it no band.
    return {h - hd, h + hd, h - hm, h + hm, l - ld, l + ld,
            l - lm, l + lm, s - sd, s + sd, s - sm, s + sm};
}

TEST(HslKeyWindow, FitsIntoTheHueCircle) {
    struct Case {
        int32_t low, high, wantLow, wantHigh, shift;
    };
    // The last three cases take both moves. For -200..300 the first gives 0..500, the second adds
    // 255 - 500 = -245 to both ends, and only that second shift is returned. A negative low bound
    // is expected there.
    const Case cases[] = {
        {-5, 15, 0, 20, 5},        {240, 260, 235, 255, -5}, {10, 30, 10, 30, 0},
        {0, 255, 0, 255, 0},       {-123, 133, -1, 255, -1}, {-200, 300, -245, 255, -245},
        {-10, 300, -55, 255, -55},
    };
    for (const Case& c : cases) {
        int32_t lo = c.low, hi = c.high;
        EXPECT_EQ(HslKeyFitHueWindow(lo, hi), c.shift) << c.low << " " << c.high;
        EXPECT_EQ(lo, c.wantLow);
        EXPECT_EQ(hi, c.wantHigh);
    }
    // A delta of 128 or more covers every hue, whatever the key hue.
    for (int h : {0, 5, 128, 250, 255})
        for (int d : {128, 200}) {
            // A delta of 128 makes a window of 257 values, one more than there are hues. Key 128
            // gives 0..256, which moves to -1..255 with shift -1.
            int32_t lo = h - d, hi = h + d;
            const int32_t shift = HslKeyFitHueWindow(lo, hi);
            for (int hue = 0; hue < 256; ++hue) {
                const int v = (hue + shift) & 255;
                EXPECT_TRUE(v >= lo && v <= hi) << h << " " << d << " " << hue;
            }
        }
    // Variant index: hue 4, lightness 2, saturation 1.
    EXPECT_EQ(HslKeyVariantIndex(1, 2, 1, 2, 3, 4, 3, 4, 5, 6, 5, 6), 0);
    // Only the upper hue bound and the lower saturation bound differ here, so a single side must
    // be enough to set a bit: 4 + 1 = 5.
    EXPECT_EQ(HslKeyVariantIndex(1, 2, 1, 3, 3, 4, 3, 4, 5, 6, 4, 6), 5);
    EXPECT_EQ(HslKeyVariantIndex(1, 2, 1, 2, 3, 4, 2, 4, 5, 6, 5, 6), 2);
    EXPECT_EQ(HslKeyVariantIndex(1, 2, 0, 2, 3, 4, 3, 5, 5, 6, 5, 7), 7);
}

// The mask byte by the rules, written out per pixel from H, L, S and the alpha.
uint8_t Expected(int H, int L, int S, int alpha, const HslKeyBounds& b) {
    // The fitting is written out again instead of calling HslKeyFitHueWindow, so a change to that
    // function shows up as a mismatch with the kernel.
    auto fit = [](int lo, int hi, int& shift) {
        shift = 0;
        if (lo < 0) {
            shift = -lo;
            hi += shift;
            lo = 0;
        }
        if (hi > 255) {
            shift = 255 - hi;
            lo += shift;
            hi = 255;
        }
        return std::pair{lo, hi};
    };
    int is, os;
    const auto [ilo, ihi] = fit(b.hueLow, b.hueHigh, is);
    const auto [olo, ohi] = fit(b.hueOuterLow, b.hueOuterHigh, os);
    // The remainder of a negative number is negative in C++, hence the added 256 and second
    // remainder: hue 3 with shift -5 gives 254, the same as the kernel's masking with 255.
    const int hv = ((H + is) % 256 + 256) % 256, ho = ((H + os) % 256 + 256) % 256;
    if (hv >= ilo && hv <= ihi && L >= b.lightLow && L <= b.lightHigh && S >= b.satLow &&
        S <= b.satHigh)
        return 0;
    const bool hb = b.hueOuterLow != b.hueLow || b.hueOuterHigh != b.hueHigh;
    const bool lb = b.lightOuterLow != b.lightLow || b.lightOuterHigh != b.lightHigh;
    const bool sb = b.satOuterLow != b.satLow || b.satOuterHigh != b.satHigh;
    // Without a band the outer box equals the inner one, so a pixel that failed the inner test
    // keeps its alpha.
    if (!(hb || lb || sb))
        return uint8_t(alpha);
    if (!(ho >= olo && ho <= ohi && L >= b.lightOuterLow && L <= b.lightOuterHigh &&
          S >= b.satOuterLow && S <= b.satOuterHigh))
        return uint8_t(alpha);
    // The position is multiplied by a float reciprocal, not divided by the width, to follow the
    // kernel's arithmetic. The masks are compared for exact equality, and a different rounding
    // could move a byte by one.
    auto p = [](int v, int lo, int hi, int olo, int ohi) {
        if (v < lo)
            return float(lo - v) * (1.0f / float(std::max(1, lo - olo)));
        return float(std::max(0, v - hi)) * (1.0f / float(std::max(1, ohi - hi)));
    };
    const float ph = hb ? p(hv, ilo, ihi, olo, ohi) : 0.0f;
    const float pl = lb ? p(L, b.lightLow, b.lightHigh, b.lightOuterLow, b.lightOuterHigh) : 0.0f;
    const float ps = sb ? p(S, b.satLow, b.satHigh, b.satOuterLow, b.satOuterHigh) : 0.0f;
    const int n = int(hb) + int(lb) + int(sb);
    // With one band the other two positions are 0, so the plain sum is that band's position.
    const float f = n == 1 ? ph + pl + ps : std::sqrt(ph * ph + pl * pl + ps * ps);
    const float v = f * float(alpha);
    return v > 255.0f ? 255 : uint8_t(std::nearbyint(v));
}

TEST(HslKeyKernel, EveryVariantFollowsTheRules) {
    // Pixels made from H, L, S triples: every hue against a sweep of lightness and saturation.
    constexpr int W = 256;
    std::vector<uint8_t> hp, lp, sp, ap;
    // The fixed seed gives the same alphas on each run, so a reported pixel index can be found
    // again.
    std::mt19937 rng(40106);
    // Steps of 5 over 0..255 give 52 levels each, so there are 52 * 52 * 256 = 692224 pixels. With
    // W = 256 each row holds one lightness and saturation pair across all the hues.
    for (int l = 0; l < 256; l += 5)
        for (int s = 0; s < 256; s += 5)
            for (int h = 0; h < 256; ++h) {
                hp.push_back(uint8_t(h));
                lp.push_back(uint8_t(l));
                sp.push_back(uint8_t(s));
                // About a third of the alphas are forced to 255; the rest are random bytes, which
                // may include 0.
                ap.push_back(rng() % 3 ? uint8_t(rng()) : uint8_t(255));
            }
    const int32_t n = int32_t(hp.size()), rows = n / W;
    std::vector<uint32_t> src(static_cast<size_t>(n));
    const uint8_t* planes[4] = {hp.data(), lp.data(), sp.data(), ap.data()};
    ASSERT_EQ(
        ipp::HLSToBGR_P4AC4(planes, W, reinterpret_cast<uint8_t*>(src.data()), W * 4, {W, rows}),
        0);
    // The alpha is set explicitly in the top byte, so the test does not depend on what the
    // conversion back to B, G, R, A leaves there.
    for (int32_t i = 0; i < n; ++i)
        src[size_t(i)] = (src[size_t(i)] & 0xFFFFFF) | uint32_t(ap[size_t(i)]) << 24;
    // The kernel's own conversion of those pixels is what the rules read.
    const size_t count = static_cast<size_t>(n);
    // The triples do not survive the trip through B, G, R bytes exactly; a grey, for one, loses
    // its hue. The expectations therefore use the values read back here, not the ones the pixels
    // were made from.
    std::vector<uint8_t> H(count), L(count), S(count), A(count);
    uint8_t* const back[4] = {H.data(), L.data(), S.data(), A.data()};
    ASSERT_EQ(ipp::BGRToHLS_AC4P4(reinterpret_cast<const uint8_t*>(src.data()), W * 4, back, W,
                                  {W, rows}),
              0);
    // Keys near both ends of the hue circle and in the middle; outer deltas switch each band.
    const int keys[3][3] = {{5, 120, 150}, {250, 90, 200}, {128, 160, 60}};
    for (const auto& k : keys)
        for (int v = 0; v < 8; ++v) {
            // The bits of v widen the outer deltas one channel at a time: v = 5 gives hue 12/40,
            // lightness 30/30 and saturation 50/120. The keys at 5 and 250 push the hue windows
            // past 0 and 255.
            const HslKeyBounds b = Around(k[0], k[1], k[2], 12, v & 4 ? 40 : 12, 30,
                                          v & 2 ? 90 : 30, 50, v & 1 ? 120 : 50);
            // This ties v to the kernel that will really run, so the loop covers all eight
            // variants for each key.
            ASSERT_EQ(HslKeyVariantIndex(b.hueLow, b.hueHigh, b.hueOuterLow, b.hueOuterHigh,
                                         b.lightLow, b.lightHigh, b.lightOuterLow, b.lightOuterHigh,
                                         b.satLow, b.satHigh, b.satOuterLow, b.satOuterHigh),
                      v);
            // The filler differs from what the rules generally give, so a byte the kernel failed
            // to write, or scaled from the old mask instead of the source alpha, would show.
            std::vector<uint8_t> mask(size_t(n), 0x5A);
            KeyRows(src, W, mask, b);
            int zero = 0, scaled = 0;
            for (int32_t i = 0; i < n; ++i) {
                const uint8_t want =
                    Expected(H[size_t(i)], L[size_t(i)], S[size_t(i)], A[size_t(i)], b);
                ASSERT_EQ(mask[size_t(i)], want)
                    << "key " << k[0] << " variant " << v << " pixel " << i << " hls "
                    << int(H[size_t(i)]) << "," << int(L[size_t(i)]) << "," << int(S[size_t(i)]);
                // Pixels whose alpha was already 0 are not counted, since they would be 0 without
                // any keying.
                zero += want == 0 && A[size_t(i)] != 0;
                scaled += want != 0 && want != A[size_t(i)];
            }
            // The counts guard against an empty pass: bounds that hit nothing would still match
            // the rules pixel by pixel.
            EXPECT_GT(zero, 100) << v;
            // Variant 0 has no band and so nothing to scale.
            if (v) {
                EXPECT_GT(scaled, 100) << v;
            }
        }
}

TEST(HslKeyKernel, WorkedCases) {
    // Greys have H 0, S 0 and L equal to their level.
    auto grey = [](int v, int a) { return Pixel(v, v, v, a); };
    {
        // Lightness band only: inner 100..150, outer 50..200.
        const HslKeyBounds b{0, 255, 0, 255, 100, 150, 50, 200, 0, 255, 0, 255};
        const std::vector<uint32_t> src = {grey(175, 200), grey(60, 200),  grey(40, 200),
                                           grey(120, 200), grey(200, 200), grey(50, 90),
                                           grey(175, 0),   grey(151, 255)};
        std::vector<uint8_t> mask(src.size());
        KeyRows(src, int32_t(src.size()), mask, b);
        // Level 175 is 25 of 50 into the upper band, so 200 becomes 100; level 60 is 40 of 50 into
        // the lower one and gives 160. Level 40 lies outside and keeps 200, 120 lies inside and
        // gives 0, and 200 and 50 sit on the outer bounds and keep their alpha. Level 151 gives
        // 255 / 50 = 5.1, rounded to 5.
        EXPECT_EQ(mask, (std::vector<uint8_t>{100, 160, 200, 0, 200, 90, 0, 5}));
    }
    {
        // Default deltas: a hard key (variant 0); transparent pixels stay 0.
        const HslKeyBounds b = Around(0, 128, 0, 10, 10, 50, 50, 100, 100);
        const std::vector<uint32_t> src = {grey(128, 77), grey(178, 77), grey(179, 77), grey(77, 0),
                                           grey(200, 0)};
        std::vector<uint8_t> mask(src.size());
        KeyRows(src, int32_t(src.size()), mask, b);
        // The inner lightness range is 78..178 with both ends included, so 178 is keyed and 179 is
        // the first level to keep its alpha. The hue window -10..10 moves to 0..20, where a grey's
        // hue 0 becomes 10 and passes.
        EXPECT_EQ(mask, (std::vector<uint8_t>{0, 0, 77, 0, 0}));
    }
    {
        // Saturation band only: below the outer low a pixel keeps its alpha.
        const HslKeyBounds b{0, 255, 0, 255, 0, 255, 0, 255, 100, 200, 60, 255};
        const std::vector<uint32_t> src = {grey(100, 150)}; // S 0 < 60
        std::vector<uint8_t> mask(1);
        KeyRows(src, 1, mask, b);
        EXPECT_EQ(mask[0], 150);
    }
    // Hues near 0 and 255 belong to a window that crosses either end.
    for (int key : {5, 250}) {
        // Full saturation at middle lightness keeps the hues apart, so the hue alone decides which
        // pixels are keyed.
        std::vector<uint8_t> hp, lp(256, 128), sp(256, 255), ap(256, 255);
        for (int h = 0; h < 256; ++h)
            hp.push_back(uint8_t(h));
        std::vector<uint32_t> src(256);
        const uint8_t* planes[4] = {hp.data(), lp.data(), sp.data(), ap.data()};
        ipp::HLSToBGR_P4AC4(planes, 256, reinterpret_cast<uint8_t*>(src.data()), 1024, {256, 1});
        std::vector<uint8_t> H(256), L(256), S(256), A(256);
        uint8_t* const back[4] = {H.data(), L.data(), S.data(), A.data()};
        ipp::BGRToHLS_AC4P4(reinterpret_cast<const uint8_t*>(src.data()), 1024, back, 256,
                            {256, 1});
        std::vector<uint8_t> mask(256);
        // Lightness 1..255 lets all these pixels pass, and the zero saturation delta admits only
        // 255. Inner and outer deltas are equal, so the edge is hard and the mask shows the hue
        // window directly.
        KeyRows(src, 256, mask, Around(key, 128, 255, 10, 10, 127, 127, 0, 0));
        for (int i = 0; i < 256; ++i) {
            const int h = H[size_t(i)];
            // Key 5 spans -5..15, which wraps to 251..255 and 0..15. Key 250 spans 240..260, which
            // wraps to 240..255 and 0..4.
            const bool inside = key == 5 ? (h >= 251 || h <= 15) : (h >= 240 || h <= 4);
            EXPECT_EQ(mask[size_t(i)] == 0, inside) << key << " hue " << h;
        }
    }
}

TEST(HslKeyKernel, StripesEqualOneCall) {
    constexpr int W = 333, Ht = 97;
    std::mt19937 rng(7);
    std::vector<uint32_t> src(size_t(W) * Ht);
    for (uint32_t& p : src)
        p = rng();
    // All three outer deltas are wider than the inner ones, so this runs the variant with three
    // bands.
    const HslKeyBounds b = Around(80, 120, 150, 20, 45, 40, 80, 60, 110);
    // The width of 333 rounds up to a step of 384, which leaves 51 bytes of padding in each mask
    // row.
    const int32_t step = (W + 127) / 128 * 128;
    // Both masks start from the same filler and are compared whole, so stripes that treated the
    // padding differently from the single call would fail too.
    std::vector<uint8_t> one(size_t(step) * Ht, 0x11), striped(one);
    HslKeySelectVariant(reinterpret_cast<const uint8_t*>(src.data()), W * 4, W, Ht, one.data(),
                        step, b.hueLow, b.hueHigh, b.hueOuterLow, b.hueOuterHigh, b.lightLow,
                        b.lightHigh, b.lightOuterLow, b.lightOuterHigh, b.satLow, b.satHigh,
                        b.satOuterLow, b.satOuterHigh);
    CStripeExecutor executor;
    ASSERT_TRUE(executor.StartWorkers(3));
    EXPECT_EQ(HslKeyMaskStriped(&executor, reinterpret_cast<const uint8_t*>(src.data()), W * 4, W,
                                Ht, striped.data(), step, b, -1),
              0);
    executor.StopWorkers();
    EXPECT_EQ(striped, one);
    // Bottom-up source rows: a negative step from the last row.
    std::vector<uint32_t> flipped(src.size());
    // The rows are stored in reverse, so reading from the last one with a negative step visits
    // them in the original order and must give the same mask.
    for (int y = 0; y < Ht; ++y)
        std::copy_n(src.begin() + y * W, W, flipped.begin() + (Ht - 1 - y) * W);
    std::vector<uint8_t> up(one.size(), 0x11);
    // A null executor with a thread count of 0 covers the path where the calling thread does the
    // work alone.
    HslKeyMaskStriped(nullptr,
                      reinterpret_cast<const uint8_t*>(flipped.data() + size_t(Ht - 1) * W), -W * 4,
                      W, Ht, up.data(), step, b, 0);
    EXPECT_EQ(up, one);
}

TEST(HslKeyKernel, EmptyStripesAndAllocationFailure) {
    qc::test::LogCapture capture;
    const std::vector<uint32_t> src(8, Pixel(1, 2, 3, 4));
    std::vector<uint8_t> mask(8, 0x33);
    // Deltas of 255 around 0 put any pixel inside the inner box, so a pixel processed by mistake
    // would turn its mask byte to 0 and stand out against 0x33.
    const HslKeyBounds b = Around(0, 0, 0, 255, 255, 255, 255, 255, 255);
    // Neither zero nor a negative row count may write to the mask or log; the call with width 0
    // below must behave the same way.
    for (int32_t rows : {0, -2})
        HslKeySelectVariant(reinterpret_cast<const uint8_t*>(src.data()), 16, 4, rows, mask.data(),
                            4, b.hueLow, b.hueHigh, b.hueOuterLow, b.hueOuterHigh, b.lightLow,
                            b.lightHigh, b.lightOuterLow, b.lightOuterHigh, b.satLow, b.satHigh,
                            b.satOuterLow, b.satOuterHigh);
    HslKeySelectVariant(reinterpret_cast<const uint8_t*>(src.data()), 16, 0, 2, mask.data(), 4,
                        b.hueLow, b.hueHigh, b.hueOuterLow, b.hueOuterHigh, b.lightLow, b.lightHigh,
                        b.lightOuterLow, b.lightOuterHigh, b.satLow, b.satHigh, b.satOuterLow,
                        b.satOuterHigh);
    EXPECT_EQ(mask, std::vector<uint8_t>(8, 0x33));
    EXPECT_TRUE(capture.Entries().empty());
    // The kernel allocates three row buffers, so the three runs aim the failure at each in turn.
    // Each run must log exactly one entry and leave the mask alone.
    for (int successes : {0, 1, 2}) {
        ipp::ScopedAllocationFailure fail(successes);
        KeyRows(src, 4, mask, b);
    }
    EXPECT_EQ(mask, std::vector<uint8_t>(8, 0x33));
    ASSERT_EQ(capture.Entries().size(), 3u);
    EXPECT_EQ(capture.Entries()[0].function, "RemoveAlfaByHSLFunc");
    EXPECT_EQ(capture.Entries()[0].message, "Buffer allocation fail");
    // The same call with allocation working again clears the mask, which shows that the failures,
    // not the bounds, kept the earlier bytes.
    KeyRows(src, 4, mask, b);
    EXPECT_EQ(mask, std::vector<uint8_t>(8, 0));
}

TEST(HslKeyContrast, TableAndCopy) {
    uint8_t t[256];
    HslKeyContrastTable(0.0, t);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(t[i], i);
    HslKeyContrastTable(50.0, t);
    EXPECT_EQ(t[0], 63);    // trunc(-63.75 + 127.5)
    EXPECT_EQ(t[255], 191); // trunc(63.75 + 127.5)
    EXPECT_EQ(t[128], 127); // trunc(127.75)
    // At 100 the factor is exactly 0, and at 150 it would be -0.5 but is held at 0. Both leave
    // 127.5, cut to 127, rather than an inverted picture.
    for (double r : {100.0, 150.0}) {
        HslKeyContrastTable(r, t);
        EXPECT_TRUE(std::all_of(t, t + 256, [](uint8_t v) { return v == 127; })) << r;
    }
    // Here the clamp matters: entry 0 would be -127 and entry 255 would be 382.
    HslKeyContrastTable(-100.0, t); // k = 2
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[100], 72); // trunc(-55 + 127.5)
    EXPECT_EQ(t[255], 255);
    const std::vector<uint32_t> src = {Pixel(0, 128, 255, 9), Pixel(10, 20, 30, 200)};
    std::vector<uint32_t> dst(2, 0x5A5A5A5Au);
    HslKeyReduceContrast(reinterpret_cast<const uint8_t*>(src.data()), 8,
                         reinterpret_cast<uint8_t*>(dst.data()), 8, 2, 1, 50.0);
    // The colour bytes 0, 128 and 255 match the table entries checked above, while alpha 9 comes
    // through unchanged. In the second pixel 10 gives 68.75, cut to 68.
    EXPECT_EQ(dst[0], Pixel(63, 127, 191, 9));
    EXPECT_EQ(dst[1], Pixel(68, 73, 78, 200));
}

} // namespace
} // namespace qc::pixel
