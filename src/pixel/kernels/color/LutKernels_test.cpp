/*
 * Checks the look-up kernels against known curves, a reference sum in double and their own striped
 * runs. The helpers Apply1D and Apply3D call the public entry points on a target prefilled with a
 * marker, so a pixel left unwritten shows up. Pixels are handled as 32-bit values whose low byte
 * is blue, followed by green, red and alpha. The last test also starts and stops the workers of
 * the shared executor and checks which functions the installer registers.
 */
#include "pixel/kernels/color/LutKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "base/lut/LutReaders.h"
#include "pixel/kernels/EffectKernels.h"
#include "pixel/kernels/KernelInstaller.h"

namespace qc::pixel {
namespace {

// Every byte value in every channel: pixel v = (v, v, v, 255 - v).
std::vector<uint32_t> Ramp() {
    std::vector<uint32_t> px(256);
    // Alpha runs against the colours, so an alpha value that was looked up or swapped with a
    // colour differs from the expected one, except where the curve hides it.
    for (uint32_t v = 0; v < 256; ++v)
        px[v] = v | v << 8 | v << 16 | (255 - v) << 24;
    return px;
}

// Treats the whole vector as an image of one row, without stripes.
std::vector<uint32_t> Apply1D(const LUT1DContext& curves, int interpolation,
                              const std::vector<uint32_t>& src) {
    std::vector<uint32_t> dst(src.size(), 0x77777777u);
    EXPECT_EQ(ApplyLUT1D(reinterpret_cast<uint8_t*>(dst.data()), int32_t(dst.size()) * 4,
                         reinterpret_cast<const uint8_t*>(src.data()), int32_t(src.size()) * 4,
                         int32_t(src.size()), 1, &curves, interpolation, nullptr),
              0);
    return dst;
}

TEST(LutKernels, IdentityCurvesWithLinearInterpolation) {
    auto curves = std::make_unique<LUT1DContext>();
    const auto ramp = Ramp();
    const struct {
        int points;
        // OutputByte truncates, so a single-precision result that falls just below v comes out as
        // v - 1. The lists pin the exact arithmetic: a reordered product in Positions or in the
        // linear formula may change them.
        std::vector<int> lower; // bytes that come out one lower
    } cases[] = {{2, {}},
                 {17, {}},
                 {33, {}},
                 {64, {}},
                 {256, {}},
                 {4096, {}},
                 {32, {19, 38, 75, 76}},
                 {1024, {135, 151}}};
    for (const auto& c : cases) {
        InitIdentityLUT1D(*curves, c.points);
        const auto out = Apply1D(*curves, kLut1DLinear, ramp);
        for (int v = 0; v < 256; ++v) {
            const bool lower = std::find(c.lower.begin(), c.lower.end(), v) != c.lower.end();
            const uint32_t e = uint32_t(v - lower);
            // Blue, green and red are expected to drop together because they go through equal
            // curves, while alpha keeps 255 - v.
            ASSERT_EQ(out[v], e | e << 8 | e << 16 | (255u - v) << 24)
                << c.points << " points, byte " << v;
        }
    }
}

TEST(LutKernels, NearestClampsAndUnknownInterpolations) {
    auto curves = std::make_unique<LUT1DContext>();
    InitIdentityLUT1D(*curves, 33);
    const auto ramp = Ramp();
    // 5 and -1 are no known method and must behave like 0.
    for (int interpolation : {0, 5, -1}) {
        const auto out = Apply1D(*curves, interpolation, ramp);
        // With 33 points byte 3 lies at 0.376 and goes to index 0, byte 4 at 0.502 goes to index
        // 1, and byte 8 at 1.004 is still index 1.
        for (int v = 0; v <= 8; ++v)
            EXPECT_EQ(out[v] & 0xFF, v <= 3 ? 0u : 7u) << v; // index 1 is 1/32: 255/32 -> 7
    }
    // Values outside 0..1 (and NaN) clamp; alpha never changes.
    curves->size = 2;
    // Two points put byte 0 on the first and byte 255 on the last, both with fraction 0, so every
    // method returns the stored value itself. Pixel 0 then has blue 2.0 clamped to 255, red -0.5
    // and green NaN to 0, and alpha 255: 0xFF0000FF.
    curves->red[0] = -0.5f, curves->red[1] = 1.5f;
    curves->green[0] = std::nanf(""), curves->green[1] = std::nanf("");
    curves->blue[0] = 2.0f, curves->blue[1] = -3.0f;
    for (int interpolation = 0; interpolation <= 4; ++interpolation) {
        const auto out = Apply1D(*curves, interpolation, ramp);
        EXPECT_EQ(out[0], 0xFF0000FFu) << interpolation;
        EXPECT_EQ(out[255], 0x00FF0000u) << interpolation;
    }
}

// Cosine, cubic and Catmull-Rom meet the points at the grid and stay close to a straight line.
TEST(LutKernels, CurvedInterpolationsOnAStraightLine) {
    auto curves = std::make_unique<LUT1DContext>();
    InitIdentityLUT1D(*curves, 256);
    const auto ramp = Ramp();
    // With 256 points each byte falls on a point of its own, so this checks the grid values; the
    // tolerance of 1 is for truncation.
    for (int interpolation : {kLut1DCosine, kLut1DCatmullRom}) {
        const auto out = Apply1D(*curves, interpolation, ramp);
        for (int v = 0; v < 256; ++v)
            ASSERT_NEAR(int(out[v] & 0xFF), v, 1) << interpolation;
    }
    // The four-point cubic as stated: a0 = ((y3 - y2) - y0) + y1, a1 = (y0 - y1) - a0,
    // a2 = y2 - y0, a3 = y1 (at the grid points f = 0 gives y1).
    InitIdentityLUT1D(*curves, 6);
    // Only bytes on table points are checked, because between them this cubic departs from a
    // straight line. Byte 51 lies at 51 * 5 / 255 = 1, where the curve holds 0.2, and 0.2 * 255 =
    // 51.
    const auto out = Apply1D(*curves, kLut1DCubic, ramp);
    EXPECT_EQ(out[0] & 0xFF, 0u);
    EXPECT_EQ(out[51] & 0xFF, 51u) << "point 1";
    EXPECT_EQ(out[255] & 0xFF, 255u);
}

// src must hold width * height pixels, as both strides are taken from the width.
std::vector<uint32_t> Apply3D(const LUT3DContext& table, int interpolation,
                              const std::vector<uint32_t>& src, const StripeOptions* options,
                              int32_t width, int32_t height) {
    std::vector<uint32_t> dst(src.size(), 0x77777777u);
    EXPECT_EQ(ApplyLUT3D(reinterpret_cast<uint8_t*>(dst.data()), width * 4,
                         reinterpret_cast<const uint8_t*>(src.data()), width * 4, width, height,
                         &table, interpolation, options),
              0);
    return dst;
}

TEST(LutKernels, CubeOfSizeTwo) {
    LUT3DContext table;
    ASSERT_TRUE(ResizeLUT3DContext(table, 2));
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(0, 1);
    for (int i = 0; i < 8; ++i)
        table.table[i] = {unit(rng), unit(rng), unit(rng)};
    std::vector<uint32_t> src(4096);
    for (auto& p : src)
        p = rng();
    // The multiplication copies i into the three colour bytes: 0x12 becomes 0x121212. These greys
    // replace the first 256 of the random pixels.
    for (int i = 0; i < 256; ++i)
        src[i] = uint32_t(i) * 0x010101u | 0x5A000000u; // the main diagonal
    const auto tri = Apply3D(table, kLut3DTrilinear, src, nullptr, 64, 64);
    const auto tet = Apply3D(table, kLut3DTetrahedral, src, nullptr, 64, 64);
    // Same layout as Entry in the kernels, blue fastest: at(1, 0, 1) is entry 1 + 2 * (0 + 2) = 5.
    auto at = [&](int r, int g, int b) { return table.table[b + 2 * (g + 2 * r)]; };
    for (size_t i = 0; i < src.size(); ++i) {
        // A cube of size two has a single cell, so a channel's place in it is simply its byte
        // divided by 255.
        const double fb = (src[i] & 0xFF) / 255.0, fg = ((src[i] >> 8) & 0xFF) / 255.0;
        const double fr = ((src[i] >> 16) & 0xFF) / 255.0;
        double expected[3] = {};
        for (int r = 0; r < 2; ++r)
            for (int g = 0; g < 2; ++g)
                for (int b = 0; b < 2; ++b) {
                    // Trilinear interpolation written as one sum: each corner is weighted by the
                    // product of its three distances, and the eight weights add up to 1. It is an
                    // independent form of the kernel's seven Lerp steps.
                    const double w = (r ? fr : 1 - fr) * (g ? fg : 1 - fg) * (b ? fb : 1 - fb);
                    const LUT3DEntry e = at(r, g, b);
                    // The expected values are stored blue first so that index c matches the byte
                    // shift below.
                    expected[0] += w * e.z, expected[1] += w * e.y, expected[2] += w * e.x;
                }
        // The reference is in double and the kernel in float, so the two can fall on different
        // sides of a whole number before truncation; hence the tolerance of 1.
        for (int c = 0; c < 3; ++c)
            ASSERT_NEAR(int((tri[i] >> (8 * c)) & 0xFF), int(expected[c] * 255), 1);
        ASSERT_EQ(tri[i] >> 24, src[i] >> 24) << "alpha is copied";
        // Pixels 0 and 255 are black and white, where the fractions are 0 and both methods return
        // a single entry. Elsewhere the two differ by design, so they are not compared.
        if (i == 0 || i == 255) {
            ASSERT_EQ(tet[i], tri[i]) << "tetrahedral meets trilinear at the corners";
        }
    }
    // Along the main diagonal of an identity cube both give the input.
    InitIdentityLUT3D(table, 2);
    const auto triId = Apply3D(table, kLut3DTrilinear, src, nullptr, 64, 64);
    const auto tetId = Apply3D(table, kLut3DTetrahedral, src, nullptr, 64, 64);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) {
            // With equal fractions the tetrahedral weights leave only the first and last corner,
            // which on an identity cube give the fraction back.
            ASSERT_NEAR(int((tetId[i] >> (8 * c)) & 0xFF), i, 1);
            ASSERT_NEAR(int((triId[i] >> (8 * c)) & 0xFF), i, 1);
        }
    // Nearest (and an unknown interpolation) takes the corner.
    ResizeLUT3DContext(table, 2);
    // Random entries replace the identity cube, so that picking a wrong corner is likely to change
    // the result.
    for (int i = 0; i < 8; ++i)
        table.table[i] = {unit(rng), unit(rng), unit(rng)};
    // The third pixel has red 128 and no green or blue. 128 / 255 = 0.502 rounds to index 1, so it
    // must read entry (1, 0, 0). Interpolation 3 is unknown for cubes and has to give the same as
    // 0.
    const std::vector<uint32_t> corners = {0xFF000000u, 0xFFFFFFFFu, 0xFF800000u};
    for (int interpolation : {0, 3}) {
        const auto out = Apply3D(table, interpolation, corners, nullptr, 3, 1);
        EXPECT_EQ(out[1] & 0xFF, uint32_t(at(1, 1, 1).z * 255));
        EXPECT_EQ((out[2] >> 8) & 0xFF, uint32_t(at(1, 0, 0).y * 255)) << "128 rounds up";
    }
}

TEST(LutKernels, BadInputsWriteNothing) {
    auto curves = std::make_unique<LUT1DContext>();
    InitIdentityLUT1D(*curves, 1);
    // One context without a table and one with a single point, the two ways a cube can be refused.
    LUT3DContext empty, small;
    ASSERT_TRUE(ResizeLUT3DContext(small, 1));
    std::vector<uint32_t> src(16, 0x12345678u), dst(16, 0x77777777u);
    auto* d = reinterpret_cast<uint8_t*>(dst.data());
    auto* s = reinterpret_cast<const uint8_t*>(src.data());
    EXPECT_EQ(ApplyLUT1D(d, 16, s, 16, 4, 4, curves.get(), 1, nullptr), 0) << "one point";
    EXPECT_EQ(ApplyLUT1D(d, 16, s, 16, 4, 4, nullptr, 1, nullptr), 0);
    EXPECT_EQ(ApplyLUT3D(d, 16, s, 16, 4, 4, &empty, 1, nullptr), 0);
    EXPECT_EQ(ApplyLUT3D(d, 16, s, 16, 4, 4, &small, 2, nullptr), 0);
    // The curves are usable from here on, so what stops the next two calls is the size alone.
    InitIdentityLUT1D(*curves, 2);
    EXPECT_EQ(ApplyLUT1D(d, 16, s, 16, 0, 4, curves.get(), 1, nullptr), 0);
    EXPECT_EQ(ApplyLUT1D(d, 16, s, 16, 4, -1, curves.get(), 1, nullptr), 0);
    for (uint32_t p : dst)
        ASSERT_EQ(p, 0x77777777u);
}

TEST(LutKernels, StripedEqualsUnstripedAndInstalled) {
    CStripeExecutor::GetInstance()->StartWorkers(3);
    LUT3DContext table;
    InitIdentityLUT3D(table, 17);
    // The new entries cross red with green and bend one channel, so the table is no longer an
    // identity. All three values are read before the entry is overwritten.
    for (int i = 0; i < 17 * 17 * 17; ++i)
        table.table[i] = {table.table[i].y * 0.9f, std::sqrt(table.table[i].x), table.table[i].z};
    auto curves = std::make_unique<LUT1DContext>();
    InitIdentityLUT1D(*curves, 33);
    // Squaring bends the green curve, so the interpolation methods no longer all agree on it.
    for (int i = 0; i < 33; ++i)
        curves->green[i] = curves->green[i] * curves->green[i];
    std::mt19937 rng(5);
    // 173 is prime, so stripes of equal height cannot cover the image unless they are single rows
    // or the whole of it.
    const int32_t w = 61, h = 173;
    std::vector<uint32_t> src(size_t(w) * h);
    for (auto& p : src)
        p = rng();
    const StripeOptions all{-1, 0, 0, 1};
    // Each output pixel depends on its own source pixel and the table alone, so where the image is
    // cut must not change a byte.
    for (int interpolation = 0; interpolation < 3; ++interpolation)
        ASSERT_EQ(Apply3D(table, interpolation, src, nullptr, w, h),
                  Apply3D(table, interpolation, src, &all, w, h));
    for (int interpolation = 0; interpolation < 5; ++interpolation) {
        std::vector<uint32_t> one(src.size()), many(src.size());
        ApplyLUT1D(reinterpret_cast<uint8_t*>(one.data()), w * 4,
                   reinterpret_cast<const uint8_t*>(src.data()), w * 4, w, h, curves.get(),
                   interpolation, nullptr);
        // Both pointers start at the last row, 172 * 244 = 41968 bytes in, and step backwards. As
        // source and target are turned over alike, the result must match the upright run, which
        // also checks that a stripe's first row is found with the signed stride.
        ApplyLUT1D(reinterpret_cast<uint8_t*>(many.data()) + size_t(h - 1) * w * 4, -w * 4,
                   reinterpret_cast<const uint8_t*>(src.data()) + size_t(h - 1) * w * 4, -w * 4, w,
                   h, curves.get(), interpolation, &all);
        ASSERT_EQ(one, many) << "negative strides, striped";
    }
    // The executor is shared by the whole process, so workers left running would carry over into
    // later tests.
    CStripeExecutor::GetInstance()->StopWorkers();

    InstallCpuEffectKernels();
    // Compares function addresses: the installed entries must be these very functions, not others
    // that happen to give the same pixels.
    EXPECT_EQ(GetEffectKernels().applyLut, &ApplyLUT1D);
    EXPECT_EQ(GetEffectKernels().applyLutObject, &ApplyLUT3D);
}

} // namespace
} // namespace qc::pixel
