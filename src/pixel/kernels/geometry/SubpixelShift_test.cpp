/*
 * Checks each shift kernel bit for bit against a slow model that computes every output pixel
 * straight from its up to four neighbours. Shifted runs a kernel on a bottom-up copy and joins
 * target, column buffer and row buffer into one top-down picture that compares directly with the
 * model's. Further tests pin down hand-worked values, the kernel choice and the empty picture.
 */
#include "pixel/kernels/geometry/SubpixelShift.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pixel/core/CpuFeatures.h"

namespace qc::pixel::kernels {
namespace {

int Ch(uint32_t p, int c) {
    return int(p >> (8 * c)) & 0xFF;
}

// The shifted picture, (W + 1) x (H + 1), from its definition: the pixel, its left, upper and
// upper-left neighbours, missing ones transparent and their colour weight given to the others.
std::vector<uint32_t> Expected(const std::vector<uint32_t>& s, int W, int H, int fx, int fy,
                               bool opaque) {
    // Indexed [dy][dx], where dx = 1 means the left and dy = 1 the upper neighbour. The four sum
    // to 256.
    const int w[2][2] = {{(16 - fx) * (16 - fy), fx * (16 - fy)}, {(16 - fx) * fy, fx * fy}};
    std::vector<uint32_t> out;
    for (int y = 0; y <= H; ++y)
        for (int x = 0; x <= W; ++x) {
            int colour[3] = {}, alpha = 0, colourWeight = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const int sx = x - dx, sy = y - dy;
                    if (sx < 0 || sy < 0 || sx >= W || sy >= H)
                        continue;
                    const uint32_t p = s[size_t(sy) * W + sx];
                    // Missing neighbours add nothing and the alpha weights are not rescaled, so
                    // alpha falls off at the border while colour does not.
                    alpha += w[dy][dx] * (opaque ? 255 : Ch(p, 3));
                    colourWeight += w[dy][dx];
                }
            // Colour weights over the existing neighbours, scaled to sum to 256.
            const bool cornerX = x == 0 || x == W, cornerY = y == 0 || y == H;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const int sx = x - dx, sy = y - dy;
                    if (sx < 0 || sy < 0 || sx >= W || sy >= H)
                        continue;
                    const uint32_t p = s[size_t(sy) * W + sx];
                    int cw;
                    if (cornerX && cornerY)
                        cw = 256;
                    else if (cornerY)
                        cw = 16 * (dx ? fx : 16 - fx);
                    else if (cornerX)
                        cw = 16 * (dy ? fy : 16 - fy);
                    else
                        cw = w[dy][dx];
                    for (int c = 0; c < 3; ++c)
                        colour[c] += cw * Ch(p, c);
                }
            (void)colourWeight;
            // The shift by 8 comes once, after all products are added, as in the kernels. Rounding
            // each product by itself would give other bytes.
            out.push_back(uint32_t(colour[0] >> 8) | uint32_t(colour[1] >> 8) << 8 |
                          uint32_t(colour[2] >> 8) << 16 | uint32_t(alpha >> 8) << 24);
        }
    return out;
}

struct Kernel {
    const char* name;
    SubpixelShiftFn fn;
    bool opaque;
};
// Tests below pick entries by position, 0 for plain Alpha and 1 for plain Opaque, so new kernels
// belong at the end.
const Kernel kKernels[] = {
    {"Alpha", &SubpixelShiftAlpha, false},
    {"Opaque", &SubpixelShiftOpaque, true},
    {"AlphaSSE2", &SubpixelShiftAlphaSSE2, false},
    {"OpaqueSSE2", &SubpixelShiftOpaqueSSE2, true},
    {"AlphaSSSE3", &SubpixelShiftAlphaSSSE3, false},
    {"OpaqueSSSE3", &SubpixelShiftOpaqueSSSE3, true},
};

bool Usable(const Kernel& k) {
    // The name decides whether the SSSE3 feature bit is needed, so an SSSE3 kernel has to carry
    // that text in its table entry.
    const uint32_t features = DetectCpuFeatures();
    if (std::string_view(k.name).find("SSSE3") != std::string_view::npos)
        return (features & CPU_SSSE3) != 0;
    return true;
}

// Runs a kernel on a bottom-up picture (negative strides), separate or in place, and gathers the
// (W + 1) x (H + 1) result in top-down order.
std::vector<uint32_t> Shifted(const Kernel& k, const std::vector<uint32_t>& s, int W, int H, int fx,
                              int fy, bool inPlace) {
    // The filler makes a pixel the kernel failed to write show up in the comparison.
    std::vector<uint32_t> src(s.size()), dst(s.size(), 0x5A5A5A5Au), row(size_t(W) + 1),
        column(size_t(H) * 2, 0x5A5A5A5Au);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            src[size_t(H - 1 - y) * W + x] = s[size_t(y) * W + x];
    // Row 0 of the picture is the last row in memory, and the stride of -4 * W walks down from
    // there.
    uint8_t* sRow0 = reinterpret_cast<uint8_t*>(src.data() + size_t(H - 1) * W);
    uint8_t* tRow0 = inPlace ? sRow0 : reinterpret_cast<uint8_t*>(dst.data() + size_t(H - 1) * W);
    std::vector<uint32_t>& t = inPlace ? src : dst;
    // The column buffer every other pixel, to check its stride is used.
    k.fn(sRow0, -4 * W, W, H, tRow0, -4 * W, reinterpret_cast<uint8_t*>(row.data()), 0,
         reinterpret_cast<uint8_t*>(column.data()), 8, fx, fy);
    std::vector<uint32_t> out;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x)
            out.push_back(t[size_t(H - 1 - y) * W + x]);
        // Row y of the extra column sits at index 2 * y, because the stride of 8 bytes skips every
        // other pixel.
        out.push_back(column[size_t(y) * 2]);
    }
    // The row buffer already holds W + 1 pixels, including the bottom right corner, so it closes
    // the picture as it is.
    out.insert(out.end(), row.begin(), row.end());
    return out;
}

// All four bytes are random, alpha too, and the fixed seed makes a failure repeatable.
std::vector<uint32_t> Random(int W, int H, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> v(size_t(W) * H);
    for (uint32_t& p : v)
        p = rng();
    return v;
}

TEST(SubpixelShift, EveryKernelGivesTheDefinedPictureSeparateAndInPlace) {
    // Widths up to 4 never fill a vector block after pixel 0, while 5, 13 and 37 take one, three
    // and nine blocks. Width 1 and height 1 leave no interior at all.
    for (auto [W, H] : {std::pair{1, 1}, {2, 1}, {1, 3}, {3, 2}, {5, 4}, {13, 7}, {37, 9}})
        for (auto [fx, fy] : {std::pair{0, 0}, {8, 0}, {3, 11}, {15, 15}, {0, 9}}) {
            const std::vector<uint32_t> s = Random(W, H, uint32_t(W * 31 + H + fx));
            for (const Kernel& k : kKernels) {
                if (!Usable(k))
                    continue;
                const std::vector<uint32_t> expected = Expected(s, W, H, fx, fy, k.opaque);
                for (bool inPlace : {false, true})
                    ASSERT_EQ(Shifted(k, s, W, H, fx, fy, inPlace), expected)
                        << k.name << " " << W << "x" << H << " f=" << fx << "," << fy
                        << (inPlace ? " in place" : "");
            }
        }
}

TEST(SubpixelShift, HalfPixelAcrossAnOpaquePicture) {
    const int W = 6, H = 3;
    std::vector<uint32_t> s = Random(W, H, 77);
    for (uint32_t& p : s)
        p |= 0xFF000000u;
    // With fx = 8 and fy = 0 the pixel and its left neighbour weigh 128 each. The outer columns
    // have one of them only, hence alpha (255 * 128) >> 8 = 127.
    const std::vector<uint32_t> o = Shifted(kKernels[1], s, W, H, 8, 0, false);
    auto at = [&](int x, int y) { return o[size_t(y) * (W + 1) + x]; };
    for (int y = 0; y < H; ++y) {
        EXPECT_EQ(at(0, y), (s[size_t(y) * W] & 0xFFFFFFu) | 127u << 24);
        EXPECT_EQ(at(W, y), (s[size_t(y) * W + W - 1] & 0xFFFFFFu) | 127u << 24);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(Ch(at(3, y), c),
                      (128 * Ch(s[size_t(y) * W + 2], c) + 128 * Ch(s[size_t(y) * W + 3], c)) >> 8);
        EXPECT_EQ(Ch(at(3, y), 3), 255);
    }
}

TEST(SubpixelShift, OnePixelSpreadsOverFourWithTheWeights) {
    const uint32_t p = 0xC8102030u;
    const std::vector<uint32_t> o = Shifted(kKernels[0], {p}, 1, 1, 5, 12, false);
    // For fx = 5 and fy = 12 these are 44, 20, 132 and 60, in the order target, column buffer, row
    // buffer 0 and 1. Alpha 200 becomes 34, 15, 103 and 46, which adds up to 198 because each
    // share is cut down.
    const int w[4] = {11 * 4, 5 * 4, 11 * 12, 5 * 12};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(o[size_t(i)], (p & 0xFFFFFFu) | uint32_t((0xC8 * w[i]) >> 8) << 24) << i;
}

TEST(SubpixelShift, SelectionFollowsTheFeatureWordAndTheOpaqueMark) {
    // With both bits set SSSE3 has to win.
    EXPECT_EQ(SelectSubpixelShift(CPU_SSSE3 | CPU_SSE2, false), &SubpixelShiftAlphaSSSE3);
    EXPECT_EQ(SelectSubpixelShift(CPU_SSSE3, true), &SubpixelShiftOpaqueSSSE3);
    EXPECT_EQ(SelectSubpixelShift(CPU_SSE2, false), &SubpixelShiftAlphaSSE2);
    EXPECT_EQ(SelectSubpixelShift(CPU_SSE2, true), &SubpixelShiftOpaqueSSE2);
    EXPECT_EQ(SelectSubpixelShift(0, false), &SubpixelShiftAlpha);
    EXPECT_EQ(SelectSubpixelShift(0, true), &SubpixelShiftOpaque);
}

TEST(SubpixelShift, EmptyPicturesAreLeftAlone) {
    uint32_t t = 7, r = 7, c = 7;
    for (const Kernel& k : kKernels)
        if (Usable(k)) {
            // The pointers are all valid here, so it is the width of 0 alone that must stop the
            // kernel before it writes.
            k.fn(reinterpret_cast<uint8_t*>(&t), 4, 0, 1, reinterpret_cast<uint8_t*>(&t), 4,
                 reinterpret_cast<uint8_t*>(&r), 0, reinterpret_cast<uint8_t*>(&c), 4, 3, 3);
            EXPECT_EQ(t + r + c, 21u) << k.name;
        }
}

} // namespace
} // namespace qc::pixel::kernels
