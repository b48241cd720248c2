/*
 * Checks the colour conversions largely by exhaustive sweeps. The HLS tests hold one component
 * fixed per 256 by 256 picture and let the other two run along its columns and rows, so 256
 * pictures cover each triple. Forward HLS is compared with a floating-point model, the inverse
 * with the one-pixel routine, and the narrower row routines with the widest. Round trips, gamma
 * and mirroring use smaller inputs and known results. Several buffers are prefilled with marker
 * bytes, so that a byte left unwritten or written outside the region shows up.
 */
#include "platform/ipp/HlsPixel.h"
#include "platform/ipp/IppColor.h"
#include "platform/ipp/IppColorPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace qc::ipp {
namespace {

// Adding a half and taking the floor sends 2.5 to 3. The tests pass it no negative values, and
// there this equals rounding halves away from zero.
int RoundHalfUp(double v) {
    return int(std::floor(v + 0.5));
}

// The HLS formulas as stated, for one colour.
void HlsModel(int r, int g, int b, int& h, int& l, int& s) {
    // Worked example: (200, 100, 50) has mx 200 and mn 50, so L is 125, s is 255 * 150 / 250 =
    // 153, and the hue of 20 degrees becomes 14.17, stored as 14.
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double L = (mx + mn) / 2.0;
    l = RoundHalfUp(L);
    // Greys leave here because d would be 0. This also keeps black and white away from the
    // saturation divisors, which are 0 for them.
    if (mx == mn) {
        h = s = 0;
        return;
    }
    const double d = mx - mn;
    // The branch tests the unrounded L. A sum of 255 gives L = 127.5, which is stored as 128 but
    // still belongs to the lower half.
    s = RoundHalfUp(L <= 127.5 ? 255 * d / (mx + mn) : 255 * d / (510 - mx - mn));
    // The order of the tests does not matter when two components tie for the maximum: with r and g
    // equal, both the red and the green formula give 60 degrees.
    double deg =
        mx == r ? 60 * (g - b) / d : (mx == g ? 120 + 60 * (b - r) / d : 240 + 60 * (r - g) / d);
    // Only the red branch goes negative, when b exceeds g. For (255, 0, 1) the angle becomes
    // 359.76 degrees and the stored hue 255; it does not wrap to 0.
    if (deg < 0)
        deg += 360;
    h = RoundHalfUp(deg * 255 / 360);
}

// Every colour: the planar and the one-pixel forms give the formulas rounded to nearest.
TEST(IppColor, HlsOfEveryColourFollowsTheFormula) {
    std::vector<uint8_t> row(256 * 256 * 4), h(256 * 256), l(h.size()), s(h.size()), a(h.size());
    uint8_t* planes[4] = {h.data(), l.data(), s.data(), a.data()};
    for (int r = 0; r < 256; ++r) {
        // The low byte of i is blue and the column, the high byte is green and the row, and red
        // stays fixed for the whole picture.
        for (int i = 0; i < 65536; ++i) {
            row[i * 4] = uint8_t(i), row[i * 4 + 1] = uint8_t(i >> 8), row[i * 4 + 2] = uint8_t(r);
            row[i * 4 + 3] = uint8_t(i * 7);
        }
        // Rows of 253 first (groups of eight, then single pixels), then whole rows.
        ASSERT_EQ(BGRToHLS_AC4P4(row.data(), 1024, planes, 256, {253, 256}), 0);
        // The second call overwrites the same planes, so the narrow result is copied first. Its
        // last three columns were not converted by that call, which is why the comparison skips
        // them.
        std::vector<uint8_t> h253 = h, l253 = l, s253 = s;
        ASSERT_EQ(BGRToHLS_AC4P4(row.data(), 1024, planes, 256, {256, 256}), 0);
        for (int i = 0; i < 65536; ++i)
            if ((i & 0xFF) < 253) {
                ASSERT_EQ(h253[i], h[i]) << "narrow row, pixel " << (i & 0xFF);
                ASSERT_EQ(l253[i], l[i]);
                ASSERT_EQ(s253[i], s[i]);
            }
        for (int i = 0; i < 65536; ++i) {
            int eh, el, es;
            HlsModel(r, i >> 8, i & 0xFF, eh, el, es);
            ASSERT_EQ(h[i], eh) << r << " " << (i >> 8) << " " << (i & 0xFF);
            ASSERT_EQ(l[i], el);
            ASSERT_EQ(s[i], es);
            ASSERT_EQ(a[i], uint8_t(i * 7));
            // The one-pixel form is sampled at 262 pixels per picture. Because 251 does not divide
            // 256, the samples drift across the columns instead of staying in one.
            if (i % 251 == 0) {
                const uint8_t rgb[3] = {uint8_t(r), uint8_t(i >> 8), uint8_t(i)};
                uint8_t hls[3];
                ASSERT_EQ(RGBToHLS_Pixel(rgb, hls), 0);
                ASSERT_EQ(hls[0], h[i]);
                ASSERT_EQ(hls[1], l[i]);
                ASSERT_EQ(hls[2], s[i]);
            }
        }
    }
}

// Every hue, lightness and saturation: the planar inverse gives the one-colour inverse's bytes,
// in whole rows and in rows whose last pixels do not fill a group of eight.
TEST(IppColor, InverseOfEveryHlsTripleIsTheOneColourInverse) {
    std::vector<uint8_t> h(65536), l(h.size()), s(h.size()), a(h.size()), out(h.size() * 4);
    for (int i = 0; i < 65536; ++i)
        h[i] = uint8_t(i), s[i] = uint8_t(i >> 8), a[i] = uint8_t(i * 3);
    const uint8_t* planes[4] = {h.data(), l.data(), s.data(), a.data()};
    for (int light = 0; light < 256; ++light) {
        std::fill(l.begin(), l.end(), uint8_t(light));
        for (int width : {256, 253}) {
            // Clearing before each width keeps the bytes of the 256-wide run from passing as the
            // result of the 253-wide one.
            std::fill(out.begin(), out.end(), uint8_t(0));
            ASSERT_EQ(HLSToBGR_P4AC4(planes, 256, out.data(), 1024, {width, 256}), 0);
            for (int i = 0; i < 65536; ++i) {
                if (i % 256 >= width)
                    continue;
                uint8_t r, g, b;
                // The expected bytes come from pixel::FromHLS, so this proves that the planar
                // routine agrees with it, not that either follows a separately written formula.
                pixel::FromHLS(h[i], light, s[i], r, g, b);
                const uint8_t* p = &out[size_t(i) * 4];
                ASSERT_TRUE(p[0] == b && p[1] == g && p[2] == r && p[3] == a[i])
                    << int(h[i]) << " " << light << " " << int(s[i]) << " width " << width;
            }
        }
    }
}

// Conversions there and back come home within the rounding of the byte spaces.
TEST(IppColor, RoundTrips) {
    std::vector<uint8_t> px;
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 5)
                px.insert(px.end(), {uint8_t(b), uint8_t(g), uint8_t(r), 77});
    // The grid has 18 reds, 16 greens and 52 blues, 14976 pixels in all, with 0 and 255 present in
    // each component. It is passed as a single row.
    const int n = int(px.size() / 4);
    std::vector<uint8_t> h(n), l(n), s(n), a(n), back(px.size(), 9);
    uint8_t* planes[4] = {h.data(), l.data(), s.data(), a.data()};
    ASSERT_EQ(BGRToHLS_AC4P4(px.data(), n * 4, planes, n, {n, 1}), 0);
    const uint8_t* cplanes[4] = {h.data(), l.data(), s.data(), a.data()};
    ASSERT_EQ(HLSToBGR_P4AC4(cplanes, n, back.data(), n * 4, {n, 1}), 0);
    // The fourth byte has tolerance 0: it travels through the A plane and must replace the 9 that
    // the target was filled with.
    for (int i = 0; i < n * 4; ++i)
        ASSERT_NEAR(back[i], px[i], i % 4 == 3 ? 0 : 6) << i;
    // HSV and YUV on R, G, B, A pixels (the same bytes read in that order); YUV saturates strong
    // colours, which then cannot come back.
    for (auto [fwd, inv, tolerance] : {std::tuple{&RGBToHSV_AC4, &HSVToRGB_AC4, 6},
                                       std::tuple{&RGBToYUV_AC4, &YUVToRGB_AC4, 3}}) {
        // The two fills differ, so an out byte that is still 2 shows that the inverse left it
        // alone, rather than copying the 1 from mid.
        std::vector<uint8_t> mid(px.size(), 1), out(px.size(), 2);
        ASSERT_EQ(fwd(px.data(), n * 4, mid.data(), n * 4, {n, 1}), 0);
        ASSERT_EQ(inv(mid.data(), n * 4, out.data(), n * 4, {n, 1}), 0);
        for (int i = 0; i < n * 4; ++i) {
            const int p = i & ~3;
            // The remainder is 0 for exactly 0 and 255, the ends where a clipped value lands. For
            // HSV the same two bytes are S and V, so greys, black and fully saturated colours are
            // left out there too.
            const bool saturated = mid[p + 1] % 255 == 0 || mid[p + 2] % 255 == 0;
            if (i % 4 == 3) {
                ASSERT_EQ(out[i], 2) << "the fourth byte stays";
            } else if (!saturated) {
                ASSERT_NEAR(out[i], px[i], tolerance) << i;
            }
        }
    }
    const uint8_t white[4] = {255, 255, 255, 0}, red[4] = {255, 0, 0, 0};
    uint8_t o[4] = {};
    ASSERT_EQ(RGBToYUV_AC4(white, 4, o, 4, {1, 1}), 0);
    EXPECT_EQ(o[0], 255);
    EXPECT_EQ(o[1], 128);
    ASSERT_EQ(RGBToHSV_AC4(red, 4, o, 4, {1, 1}), 0);
    EXPECT_EQ(o[0], 0);
    EXPECT_EQ(o[1], 255);
    EXPECT_EQ(o[2], 255);
    // The weights follow the byte order B, G, R. They add up to 1, so white must stay 255.
    const float luma[3] = {0.114f, 0.587f, 0.299f};
    uint8_t grey = 0;
    const uint8_t bgr[4] = {255, 255, 255, 0};
    ASSERT_EQ(ColorToGray_AC4C1(bgr, 4, &grey, 1, {1, 1}, luma), 0);
    EXPECT_EQ(grey, 255);
}

// Every colour there and every hue, lightness and saturation back: the AVX2 and the plain row
// routines give the widest path's bytes, in whole rows and in rows whose last pixels fill no
// vector, and leave the bytes past the region as they were.
TEST(IppColor, HlsPathsGiveTheSameBytes) {
    using detail::HlsPath;
    // Index 0 is the reference for the other two. On a processor without the wider registers
    // several entries can run the same routine, and the comparison then proves less.
    const HlsPath paths[] = {HlsPath::kWidest, HlsPath::kAvx2, HlsPath::kPlain};
    // In groups of eight, 253 leaves five pixels over, while 7 and 1 never fill a group, so the
    // code for leftover pixels runs alone.
    const int widths[] = {256, 253, 7, 1};
    std::vector<uint8_t> bgra(65536 * 4);
    std::vector<uint8_t> planes[3], pixels[3];
    for (int first = 0; first < 256; ++first) {
        for (int i = 0; i < 65536; ++i) {
            bgra[i * 4] = uint8_t(i), bgra[i * 4 + 1] = uint8_t(i >> 8);
            bgra[i * 4 + 2] = uint8_t(first), bgra[i * 4 + 3] = uint8_t(i * 7);
        }
        for (int width : widths) {
            for (int p = 0; p < 3; ++p) {
                // The fill covers all four planes. Comparing whole vectors afterwards therefore
                // also compares the bytes past each row's width.
                planes[p].assign(65536 * 4, 0xA5);
                uint8_t* out[4] = {&planes[p][0], &planes[p][65536], &planes[p][2 * 65536],
                                   &planes[p][3 * 65536]};
                ASSERT_EQ(
                    detail::BGRToHLS_AC4P4(bgra.data(), 1024, out, 256, {width, 256}, paths[p]), 0);
            }
            for (int p = 1; p < 3; ++p)
                ASSERT_TRUE(planes[p] == planes[0])
                    << "to HLS, red " << first << " width " << width << " path " << p;
            // Inside the width the byte is compared with itself, so this loop tests just the
            // columns past it, where the marker must survive.
            for (int i = 0; i < 65536; ++i)
                ASSERT_EQ(planes[0][i], i % 256 < width ? planes[0][i] : 0xA5);
        }
        // Back: hue and saturation across the rows, lightness the slab's.
        std::vector<uint8_t> hlsa(65536 * 4);
        // The four planes lie one after another in a single block, 65536 bytes each, in the order
        // H, L, S, A.
        for (int i = 0; i < 65536; ++i) {
            hlsa[i] = uint8_t(i), hlsa[65536 + i] = uint8_t(first);
            hlsa[2 * 65536 + i] = uint8_t(i >> 8), hlsa[3 * 65536 + i] = uint8_t(i * 3);
        }
        const uint8_t* in[4] = {&hlsa[0], &hlsa[65536], &hlsa[2 * 65536], &hlsa[3 * 65536]};
        for (int width : widths) {
            for (int p = 0; p < 3; ++p) {
                pixels[p].assign(65536 * 4, 0x5A);
                ASSERT_EQ(
                    detail::HLSToBGR_P4AC4(in, 256, pixels[p].data(), 1024, {width, 256}, paths[p]),
                    0);
            }
            for (int p = 1; p < 3; ++p)
                ASSERT_TRUE(pixels[p] == pixels[0])
                    << "to BGR, lightness " << first << " width " << width << " path " << p;
            for (int i = 0; i < 65536; ++i)
                ASSERT_EQ(pixels[0][i * 4], i % 256 < width ? pixels[0][i * 4] : 0x5A);
        }
    }
}

TEST(IppColor, Gamma) {
    std::vector<uint8_t> px(256 * 4);
    for (int i = 0; i < 256; ++i)
        px[i * 4] = px[i * 4 + 1] = px[i * 4 + 2] = uint8_t(i), px[i * 4 + 3] = uint8_t(255 - i);
    auto fwd = px;
    ASSERT_EQ(GammaFwd_AC4(fwd.data(), 1024, {256, 1}), 0);
    EXPECT_EQ(fwd[0], 0);
    EXPECT_EQ(fwd[255 * 4], 255);
    EXPECT_EQ(fwd[1 * 4], 4) << "linear part, 4.5 to even";
    EXPECT_EQ(fwd[2 * 4], 9);
    EXPECT_EQ(fwd[3 * 4], 14) << "13.5 to even";
    // The power branch is checked at 128: 255 * 0.7069 = 180.27, so 180. Only the values 0 to 4
    // lie below 0.018 and take the linear branch.
    EXPECT_EQ(fwd[128 * 4], RoundHalfUp(255 * (1.099 * std::pow(128 / 255.0, 0.45) - 0.099)));
    for (int i = 1; i < 256; ++i) {
        // The curve may repeat a value but must never step down, and the fourth byte, here 255 -
        // i, must come through unchanged.
        ASSERT_GE(fwd[i * 4], fwd[(i - 1) * 4]);
        ASSERT_EQ(fwd[i * 4 + 3], 255 - i);
    }
    auto inv = fwd;
    ASSERT_EQ(GammaInv_AC4(inv.data(), 1024, {256, 1}), 0);
    for (int i = 30; i < 256; ++i)
        ASSERT_NEAR(inv[i * 4], i, 2) << i;
}

// Each uint32_t stands for one four-byte pixel, so a row of three has a step of 12, and swapped
// bytes within a pixel would also fail.
TEST(IppColor, Mirror) {
    const uint32_t src[6] = {1, 2, 3, 4, 5, 6}; // 3 x 2
    const struct {
        Axis axis;
        uint32_t expected[6];
    } cases[] = {{Axis::kHorizontal, {4, 5, 6, 1, 2, 3}},
                 {Axis::kVertical, {3, 2, 1, 6, 5, 4}},
                 {Axis::kBoth, {6, 5, 4, 3, 2, 1}}};
    for (const auto& c : cases) {
        uint32_t dst[6];
        ASSERT_EQ(MirrorC4(reinterpret_cast<const uint8_t*>(src), 12,
                           reinterpret_cast<uint8_t*>(dst), 12, {3, 2}, c.axis),
                  0);
        EXPECT_EQ(std::memcmp(dst, c.expected, sizeof dst), 0) << int(c.axis);
        uint32_t inPlace[6];
        std::memcpy(inPlace, src, sizeof src);
        ASSERT_EQ(MirrorC4(reinterpret_cast<uint8_t*>(inPlace), 12,
                           reinterpret_cast<uint8_t*>(inPlace), 12, {3, 2}, c.axis),
                  0);
        EXPECT_EQ(std::memcmp(inPlace, c.expected, sizeof dst), 0) << int(c.axis);
    }
    uint32_t dst[6] = {};
    {
        // The inner block ends the injection before the next call, so that one fails on its axis
        // argument and not on memory.
        ScopedAllocationFailure fail;
        EXPECT_EQ(MirrorC4(reinterpret_cast<const uint8_t*>(dst), 12,
                           reinterpret_cast<uint8_t*>(dst), 12, {3, 2}, Axis::kBoth),
                  kStsMemAllocErr)
            << "in place needs a copy";
    }
    EXPECT_EQ(MirrorC4(reinterpret_cast<const uint8_t*>(src), 12, reinterpret_cast<uint8_t*>(dst),
                       12, {3, 2}, Axis(3)),
              kStsBadArgErr);
    // The picture in src has no zero pixel, so a first pixel still 0 shows that the rejected call
    // did not write it.
    EXPECT_EQ(dst[0], 0u);
}

} // namespace
} // namespace qc::ipp
