/*
 * Checks the affine and perspective warps, the remap and the transform helpers byte for byte, on
 * small pictures of seeded noise. Expected values come from three places: arithmetic done by hand,
 * a double-precision model of linear sampling, and a second run of the same call with the vector
 * paths switched off. Affine cases mostly go through one helper that sizes and fills a spec and
 * then warps a whole target or a band of rows. The vector switch is state shared by the whole
 * process, so the helper that turns it off turns it on again before returning.
 */
#include "platform/ipp/IppWarp.h"

#include "platform/ipp/IppWeights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace qc::ipp {
namespace {

// A tightly packed picture: rows follow each other with no padding, so the byte step handed to the
// warps is w * 4.
struct Image {
    int32_t w, h;
    std::vector<uint8_t> px;
    // Seed 0 gives an all-zero picture. Another seed fills it from a fresh generator, so the same
    // size and seed give the same bytes in every run.
    Image(int32_t width, int32_t height, uint32_t seed = 0)
        : w(width), h(height), px(size_t(width) * height * 4) {
        std::mt19937 rng(seed);
        for (auto& b : px)
            b = seed ? uint8_t(rng()) : 0;
    }
    // Does no bounds check. With w = 17, row(2) starts at byte 136 and at(3, 2) at byte 148.
    uint8_t* row(int32_t y) { return px.data() + size_t(y) * w * 4; }
    uint8_t* at(int32_t x, int32_t y) { return row(y) + x * 4; }
};

// Warps the whole target (or the band of rows first..first+rows-1) with backward coefficients.
Status WarpBackward(Image& src, Image& dst, const double m[2][3], int32_t interpolation,
                    WarpBorder border, int32_t first = 0, int32_t rows = -1) {
    int32_t specBytes = 0, initBytes = 0, bufferBytes = 0;
    // EXPECT and not ASSERT, because ASSERT leaves with a bare return, which a function returning
    // Status cannot have.
    EXPECT_EQ(WarpGetSize({src.w, src.h}, {dst.w, dst.h}, &specBytes, &initBytes), 0);
    AlignedBuffer specBuffer{size_t(specBytes)};
    auto* spec = reinterpret_cast<WarpSpec*>(specBuffer.get());
    const uint8_t zero[4] = {};
    // A non-zero status leaves before the target is touched and is handed to the caller, which is
    // how BadInputs sees the codes for wrong arguments.
    if (Status s = WarpAffineInit({src.w, src.h}, {dst.w, dst.h}, m, WarpDirection::kBackward,
                                  interpolation, border, zero, spec))
        return s;
    // The default of -1 stands for the full target height, so it goes with first = 0; a caller
    // that starts lower down passes its own row count.
    if (rows < 0)
        rows = dst.h;
    EXPECT_EQ(WarpGetBufferSize(spec, {dst.w, rows}, &bufferBytes), 0);
    // The extra byte keeps the request above zero when the warp reports that it needs no buffer.
    AlignedBuffer buffer{size_t(bufferBytes) + 1};
    // The target pointer and the offset must move together: the pointer says where the first row
    // of the band is stored, the offset which target row it is when source points are computed.
    return Warp_C4(src.px.data(), src.w * 4, dst.row(first), dst.w * 4, {0, first}, {dst.w, rows},
                   spec, buffer.get());
}

TEST(IppWarp, IdentityAndHalfPixelShiftAreExactBilinear) {
    Image src(17, 9, 3), out(17, 9);
    const double identity[2][3] = {{1, 0, 0}, {0, 1, 0}};
    for (int32_t interpolation : {1, 2, 4, 6}) { // B = 0 cubics interpolate; B = 1/2 blurs
        ASSERT_EQ(WarpBackward(src, out, identity, interpolation, WarpBorder::kReplicate), 0);
        ASSERT_EQ(out.px, src.px) << interpolation;
    }
    const double half[2][3] = {{1, 0, 0.5}, {0, 1, 0}};
    ASSERT_EQ(WarpBackward(src, out, half, kInterLinear, WarpBorder::kReplicate), 0);
    // Column 16 is left out because its point, 16.5, has its right tap past the last column. The
    // added 1 rounds halves up: 10 and 13 average 11.5 and give 12.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(out.at(x, y)[c], (src.at(x, y)[c] + src.at(x + 1, y)[c] + 1) >> 1);
}

// Code 6 (B 0, C 1/2) on an impulse of 200 half a pixel away: weight 0.5625, 112.5 goes up.
TEST(IppWarp, CubicWeights) {
    // One row is enough: y stays whole and the replicated border makes the taps above and below
    // read the same row, so only the horizontal weights matter.
    Image src(9, 1), out(9, 1);
    src.at(4, 0)[0] = 200;
    const double half[2][3] = {{1, 0, 0.5}, {0, 1, 0}};
    ASSERT_EQ(WarpBackward(src, out, half, 6, WarpBorder::kReplicate), 0);
    // Target 4 samples 4.5 and target 3 samples 3.5, both half a pixel from the impulse, so they
    // share one weight. Target 2 samples 2.5, at distance 1.5, where the weight is negative.
    EXPECT_EQ(out.at(4, 0)[0], 113);
    EXPECT_EQ(out.at(3, 0)[0], 113);
    EXPECT_EQ(out.at(2, 0)[0], 0) << "negative lobe: -0.0625 x 200 saturates to 0";
    ASSERT_EQ(WarpBackward(src, out, half, 7, WarpBorder::kReplicate), 0);
    // Codes 5 and 7: B 1/2 and C the float 0.3 widened.
    EXPECT_EQ(out.at(4, 0)[0], int(std::floor(200 * CubicWeight(0.5, 0.5, double(0.3f)) + 0.5)));
}

// A band of rows warped at its offset equals the same rows of the whole warp; the spec is shared.
TEST(IppWarp, BandsEqualTheWholeWarp) {
    Image src(40, 30, 5), whole(37, 33), bands(37, 33);
    const double c = std::cos(0.3), s = std::sin(0.3);
    // A turn of 0.3 radians with a shift makes target rows cross source rows and sends some
    // corners outside: target (0, 0) samples y = -4.1. The border handling is therefore compared
    // as well.
    const double m[2][3] = {{c, -s, 6.3}, {s, c, -4.1}};
    for (int32_t interpolation : {1, 2, 6, 2 | kSmoothEdge}) {
        for (WarpBorder border :
             {WarpBorder::kReplicate, WarpBorder::kConstant, WarpBorder::kTransparent}) {
            // The transparent border leaves pixels unwritten, so both targets need the same
            // background, renewed for each combination, or old results would show through.
            std::fill(whole.px.begin(), whole.px.end(), 7);
            std::fill(bands.px.begin(), bands.px.end(), 7);
            ASSERT_EQ(WarpBackward(src, whole, m, interpolation, border), 0);
            // Bands start at rows 0, 10, 20 and 30; the last has min(10, 33 - 30) = 3 rows.
            for (int32_t first = 0; first < 33; first += 10)
                ASSERT_EQ(WarpBackward(src, bands, m, interpolation, border, first,
                                       std::min(10, 33 - first)),
                          0);
            ASSERT_EQ(whole.px, bands.px) << interpolation << " " << int(border);
        }
    }
}

TEST(IppWarp, TransformsAndForwardDirection) {
    double tx = 0, ty = 0;
    // At 90 degrees cos is 0 and sin is 1, so tx = 5 - 0 - 3 = 2 and ty = 3 - 0 + 5 = 8. Plain
    // equality is used because the helpers promise exact values at multiples of 90 degrees.
    ASSERT_EQ(GetRotateShift(5, 3, 90, &tx, &ty), 0);
    EXPECT_EQ(tx, 5 - 3);
    EXPECT_EQ(ty, 3 + 5);
    ASSERT_EQ(GetRotateShift(5, 3, -180, &tx, &ty), 0);
    EXPECT_EQ(tx, 10);
    EXPECT_EQ(ty, 6);
    // The forward rotation by 180 about the centre of a 6 x 4 picture maps (x, y) to (5-x, 3-y).
    Image src(6, 4, 9), out(6, 4);
    // This half turn is its own inverse, since 5 - (5 - x) = x, so the source of target (x, y) is
    // found with the same formula.
    const double forward[2][3] = {{-1, 0, 5}, {0, -1, 3}};
    int32_t specBytes = 0, initBytes = 0;
    ASSERT_EQ(WarpGetSize({6, 4}, {6, 4}, &specBytes, &initBytes), 0);
    AlignedBuffer specBuffer{size_t(specBytes)};
    auto* spec = reinterpret_cast<WarpSpec*>(specBuffer.get());
    // The border value may be null here because a replicated border does not use one.
    ASSERT_EQ(WarpAffineInit({6, 4}, {6, 4}, forward, WarpDirection::kForward, kInterLinear,
                             WarpBorder::kReplicate, nullptr, spec),
              0);
    ASSERT_EQ(Warp_C4(src.px.data(), 24, out.px.data(), 24, {0, 0}, {6, 4}, spec, nullptr), 0);
    // All source points are whole, so linear sampling puts its full weight on one pixel and the
    // bytes must match exactly.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(std::memcmp(out.at(x, y), src.at(5 - x, 3 - y), 4), 0);
    // The perspective transform of a rectangle onto itself shifted is that shift.
    const double quad[4][2] = {{2, 1}, {11, 1}, {11, 8}, {2, 8}};
    double p[3][3];
    // The corners lie at w - 1 and h - 1, so a 10 x 8 rectangle spans 9 by 7, just as the quad
    // does: the scale is 1 and the shift (2, 1). Comparing entries directly also requires the
    // matrix to be scaled so that its last entry is 1.
    ASSERT_EQ(GetPerspectiveTransform({0, 0, 10, 8}, quad, p), 0);
    EXPECT_NEAR(p[0][0], 1, 1e-12);
    EXPECT_NEAR(p[0][2], 2, 1e-12);
    EXPECT_NEAR(p[1][2], 1, 1e-12);
    EXPECT_NEAR(p[2][0], 0, 1e-12);
}

// Remap writes only the pixels whose point lies inside the source.
TEST(IppWarp, RemapLeavesOutsidePointsUntouched) {
    Image src(8, 8, 2), out(5, 1);
    std::fill(out.px.begin(), out.px.end(), 9);
    // Points 1 and 2 are inside, the second on the very last pixel. The others lie left of, right
    // of and above the source. The last has y = -0.01, which would round to row 0, yet must stay
    // unwritten even for nearest: the point itself is tested, not the rounded pixel.
    const float xs[5] = {-1, 3, 7.0f, 7.6f, 2.5f}, ys[5] = {0, 2, 7, 1, -0.01f};
    for (int32_t interpolation : {1, 2, 4}) {
        // Map steps are in bytes like picture steps: 20 is five floats in the maps and five pixels
        // in the target.
        ASSERT_EQ(Remap_C4(src.px.data(), {8, 8}, 32, {0, 0, 8, 8}, xs, 20, ys, 20, out.px.data(),
                           20, {5, 1}, interpolation, nullptr),
                  0);
        EXPECT_EQ(out.at(0, 0)[0], 9);
        EXPECT_EQ(std::memcmp(out.at(1, 0), src.at(3, 2), 4), 0);
        EXPECT_EQ(std::memcmp(out.at(2, 0), src.at(7, 7), 4), 0);
        EXPECT_EQ(out.at(3, 0)[1], 9);
        EXPECT_EQ(out.at(4, 0)[2], 9);
    }
}

// Linear sampling: the weighted sum of the four taps (clamped to the image) in its order, rounded
// half up.
uint8_t LinearModel(Image& src, double x, double y, int c) {
    // Floor rather than truncation keeps the fractions in [0, 1) for negative points: x = -0.25
    // gives x0 = -1 and fx = 0.75.
    const double fx0 = std::floor(x), fy0 = std::floor(y);
    const int x0 = int(fx0), y0 = int(fy0);
    const double fx = x - fx0, fy = y - fy0;
    // Only the tap positions are clamped, after the weights are fixed. At x = -0.25 both columns
    // read column 0, so the edge pixel comes out, as with a replicated border.
    const auto tap = [&](int tx, int ty) {
        return src.at(std::clamp(tx, 0, src.w - 1), std::clamp(ty, 0, src.h - 1))[c];
    };
    // Keep the order of products and sums: double arithmetic depends on it, and a sum next to a
    // half could otherwise round to another byte.
    const double v = 0.0 + (1 - fx) * (1 - fy) * tap(x0, y0) + fx * (1 - fy) * tap(x0 + 1, y0) +
                     (1 - fx) * fy * tap(x0, y0 + 1) + fx * fy * tap(x0 + 1, y0 + 1);
    // Limits are applied before the conversion, so the value always fits a byte; 112.5 becomes
    // 113.
    return !(v > 0) ? 0 : v >= 255 ? 255 : uint8_t(std::floor(v + 0.5));
}
// Asks for all four taps to exist, which is stricter than the point being in the picture: in a
// width of 61, x = 60 fails because column 61 is missing, although its weight is 0.
bool Inside(const Image& src, double x, double y) {
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    return x0 >= 0 && y0 >= 0 && x0 + 1 < src.w && y0 + 1 < src.h;
}

// Turns, scales and shears of noise, and random maps: every point whose taps lie inside has the
// model's bytes, for each border, and with a replicated border every point has them.
TEST(IppWarp, LinearPointsInsideHaveTheWeightedSumsBytes) {
    Image src(61, 47, 11);
    const double transforms[][2][3] = {
        {{0.984807753, -0.173648178, 5.3}, {0.173648178, 0.984807753, -3.1}},
        {{0.5, 0, 10.25}, {0, 0.75, 4.125}},
        {{1.3, 0.4, -7.7}, {-0.2, 0.9, 2.01}}};
    for (const auto& m : transforms)
        for (WarpBorder border :
             {WarpBorder::kReplicate, WarpBorder::kConstant, WarpBorder::kTransparent}) {
            Image out(53, 41);
            ASSERT_EQ(WarpBackward(src, out, m, kInterLinear, border), 0);
            for (int y = 0; y < out.h; ++y)
                for (int x = 0; x < out.w; ++x) {
                    // The point is computed afresh from x and y instead of being stepped along the
                    // row, so no rounding error builds up.
                    const double sx = m[0][0] * x + m[0][1] * y + m[0][2];
                    const double sy = m[1][0] * x + m[1][1] * y + m[1][2];
                    // Near the edge the model clamps its taps, which describes the replicated
                    // border only.
                    if (border != WarpBorder::kReplicate && !Inside(src, sx, sy))
                        continue;
                    for (int c = 0; c < 4; ++c)
                        ASSERT_EQ(out.at(x, y)[c], LinearModel(src, sx, sy, c))
                            << x << "," << y << " border " << int(border);
                }
        }
    std::mt19937 rng(5);
    // Gives x from -2 to 62 and, after the factor 0.75, y from -1.5 to 46.5, so points fall past
    // all four sides of the 61 x 47 source.
    std::uniform_real_distribution<float> spread(-2.0f, 62.0f);
    std::vector<float> xs(40 * 30), ys(xs.size());
    for (size_t i = 0; i < xs.size(); ++i)
        xs[i] = spread(rng), ys[i] = spread(rng) * 0.75f;
    Image out(40, 30, 4);
    const std::vector<uint8_t> before = out.px;
    ASSERT_EQ(Remap_C4(src.px.data(), {src.w, src.h}, src.w * 4, {0, 0, src.w, src.h}, xs.data(),
                       40 * 4, ys.data(), 40 * 4, out.px.data(), 40 * 4, {40, 30}, kInterLinear,
                       nullptr),
              0);
    for (int i = 0; i < 40 * 30; ++i) {
        if (!Inside(src, xs[i], ys[i]))
            continue;
        for (int c = 0; c < 4; ++c)
            ASSERT_EQ(out.px[size_t(i) * 4 + c], LinearModel(src, xs[i], ys[i], c)) << i;
    }
}

// Runs `run` on the vector paths and on the plain ones from the same target bytes; both results.
template <class Run> std::pair<Image, Image> BothPaths(const Image& target, Run run) {
    // Equal starting copies make pixels that neither run writes compare equal, while a pixel
    // written by just one of them shows up.
    Image vector = target, plain = target;
    run(vector);
    // The switch is global, so it must be back on before returning. A failed ASSERT inside `run`
    // leaves only that lambda, so the restoring call is still reached.
    detail::SetWarpVectorPaths(false);
    run(plain);
    detail::SetWarpVectorPaths(true);
    return {std::move(vector), std::move(plain)};
}

// The vector paths (eight points at a time in single precision, with the double form for points
// near a rounding edge or beyond the region) give the plain paths' bytes: warps of noise of odd
// sizes under turns of either sign, zooms whose fractions are halves (sums on a rounding edge),
// shears, shifts out of the image and a perspective, for every border and with smooth edges;
// remaps whose maps hold points outside, on the last row and column, halves, tiny negatives,
// huge values, infinities and NaNs, over the whole source and a region of it.
TEST(IppWarp, VectorPathsGiveThePlainPathsBytes) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> unit(0, 1);
    // Sizes of one or two pixels leave few or no points with all their taps inside; the larger
    // ones have long inner runs.
    const int32_t sizes[][2] = {{61, 47}, {2, 2}, {1, 5}, {203, 97}, {9, 1}};
    for (const auto& size : sizes) {
        // A one-pixel frame around the source for the in-memory border.
        Image framed(size[0] + 2, size[1] + 2, 31);
        Image src(size[0], size[1], 29);
        // Target widths become 74, 15, 14, 216 and 22: only 216 divides by eight, so the others
        // also end in an incomplete group.
        Image target(size[0] + 13, size[1] + 6, 37);
        // A half-pixel shift both ways weighs four taps by 1/4 each, so sums often end in exactly
        // one half: 1 + 2 + 2 + 1 gives 1.5. The shift of 1e4 puts every point beyond even the
        // widest source.
        std::vector<std::array<double, 6>> transforms = {{1, 0, 0, 0, 1, 0},
                                                         {1, 0, 0.5, 0, 1, 0.5},
                                                         {0.5, 0, 0, 0, 0.5, 0},
                                                         {2, 0, -0.5, 0, 2, 0.25},
                                                         {1, 0, 1e4, 0, 1, 0},
                                                         {-1, 0, 60, 0, 1, -3},
                                                         {1.3, 0.4, -7.7, -0.2, 0.9, 2.01}};
        for (int k = 0; k < 6; ++k) {
            // Angles run from -3.5 to 3.5 radians, past a half turn either way. The zoom divides
            // because the coefficients go from target to source: enlarging by 2 means source steps
            // of 0.5.
            const double a = (unit(rng) - 0.5) * 7, zoom = 0.3 + 2 * unit(rng);
            const double c = std::cos(a) / zoom, s = std::sin(a) / zoom;
            transforms.push_back({c, -s, size[0] * unit(rng), s, c, size[1] * (unit(rng) - 0.5)});
        }
        for (const auto& t : transforms)
            for (WarpBorder border : {WarpBorder::kReplicate, WarpBorder::kConstant,
                                      WarpBorder::kTransparent, WarpBorder::kInMemory})
                for (int32_t interpolation : {kInterLinear, kInterLinear | kSmoothEdge}) {
                    const double m[2][3] = {{t[0], t[1], t[2]}, {t[3], t[4], t[5]}};
                    const uint8_t value[4] = {7, 200, 33, 128};
                    AlignedBuffer spec{sizeof(double) * 64};
                    auto* made = reinterpret_cast<WarpSpec*>(spec.get());
                    ASSERT_EQ(WarpAffineInit({src.w, src.h}, {target.w, target.h}, m,
                                             WarpDirection::kBackward, interpolation, border, value,
                                             made),
                              0);
                    const bool inMemory = border == WarpBorder::kInMemory;
                    // The region starts one pixel into the framed picture, so reads at column or
                    // row -1 and just past the far edge hit real pixels. The step must then be
                    // that of the framed picture, 252 bytes instead of 244 for a width of 61.
                    const uint8_t* from = inMemory ? framed.at(1, 1) : src.px.data();
                    const int32_t step = inMemory ? framed.w * 4 : src.w * 4;
                    const auto [vector, plain] = BothPaths(target, [&](Image& out) {
                        ASSERT_EQ(Warp_C4(from, step, out.px.data(), out.w * 4, {0, 0},
                                          {out.w, out.h}, made, nullptr),
                                  0);
                    });
                    ASSERT_EQ(vector.px, plain.px) << size[0] << "x" << size[1] << " " << t[0]
                                                   << " " << t[2] << " border " << int(border);
                }
        // A perspective goes through the same row sampling.
        const double p[3][3] = {{1.1, 0.2, -3}, {-0.1, 0.9, 2}, {0.001, 0.002, 1}};
        AlignedBuffer spec{sizeof(double) * 64};
        auto* made = reinterpret_cast<WarpSpec*>(spec.get());
        // The divisor 0.001x + 0.002y + 1 stays between 1 and about 1.42 over the largest target,
        // so no pixel comes near a division by zero.
        ASSERT_EQ(WarpPerspectiveInit({src.w, src.h}, {target.w, target.h}, p,
                                      WarpDirection::kBackward, kInterLinear,
                                      WarpBorder::kReplicate, nullptr, made),
                  0);
        const auto [pv, pp] = BothPaths(target, [&](Image& out) {
            ASSERT_EQ(Warp_C4(src.px.data(), src.w * 4, out.px.data(), out.w * 4, {0, 0},
                              {out.w, out.h}, made, nullptr),
                      0);
        });
        ASSERT_EQ(pv.px, pp.px);

        // Remap: random points over and past the source, and the special values.
        const float specials[] = {-0.0f,
                                  -1e-30f,
                                  0.5f,
                                  float(size[0] - 1),
                                  float(size[0]) - 1.5f,
                                  std::nextafter(float(size[0] - 1), 0.0f),
                                  float(size[1] - 1),
                                  3e9f,
                                  -3e9f,
                                  INFINITY,
                                  -INFINITY,
                                  NAN,
                                  2.5f,
                                  1.25f};
        std::vector<float> xs(size_t(target.w) * target.h), ys(xs.size());
        for (size_t i = 0; i < xs.size(); ++i) {
            // One draw steers both coordinates: 0 and 1 make x special or a half, 2 and 3 do so
            // for y. A special value is thus always paired with an ordinary random one.
            const uint32_t pick = rng() % 8;
            xs[i] = pick == 0   ? specials[rng() % std::size(specials)]
                    : pick == 1 ? float(rng() % (size[0] + 2)) + 0.5f
                                : float(unit(rng) * (size[0] + 4) - 2);
            ys[i] = pick == 2   ? specials[rng() % std::size(specials)]
                    : pick == 3 ? float(rng() % (size[1] + 2)) + 0.5f
                                : float(unit(rng) * (size[1] + 4) - 2);
        }
        // The whole source, an inner part (columns 1 to 58 for a width of 61, at least one pixel
        // for tiny sources), and a rectangle reaching 2 pixels before and 7 past the source on
        // both axes.
        const Rect regions[] = {
            {0, 0, src.w, src.h},
            {src.w > 3 ? 1 : 0, src.h > 2 ? 1 : 0, std::max(1, src.w - 3), std::max(1, src.h - 2)},
            {-2, -2, src.w + 9, src.h + 9}};
        for (const Rect& region : regions) {
            const auto [rv, rp] = BothPaths(target, [&](Image& out) {
                ASSERT_EQ(Remap_C4(src.px.data(), {src.w, src.h}, src.w * 4, region, xs.data(),
                                   target.w * 4, ys.data(), target.w * 4, out.px.data(), out.w * 4,
                                   {out.w, out.h}, kInterLinear, nullptr),
                          0);
            });
            ASSERT_EQ(rv.px, rp.px) << size[0] << "x" << size[1] << " region " << region.x;
        }
    }
}

TEST(IppWarp, BadInputs) {
    Image src(4, 4, 1), out(4, 4);
    const auto before = out.px;
    const double m[2][3] = {{1, 0, 0}, {0, 1, 0}};
    const double inf[2][3] = {{1, 0, INFINITY}, {0, 1, 0}};
    const double singular[2][3] = {{1, 2, 0}, {2, 4, 0}};
    // None of these is among the accepted codes 1, 2 and 4 to 7.
    for (int32_t code : {0, 3, 8, 16})
        EXPECT_EQ(WarpBackward(src, out, m, code, WarpBorder::kReplicate), kStsInterpolationErr);
    EXPECT_EQ(WarpBackward(src, out, inf, 2, WarpBorder::kReplicate), kStsBadArgErr);
    int32_t specBytes = 0, initBytes = 0;
    ASSERT_EQ(WarpGetSize({4, 4}, {4, 4}, &specBytes, &initBytes), 0);
    AlignedBuffer specBuffer{size_t(specBytes)};
    auto* spec = reinterpret_cast<WarpSpec*>(specBuffer.get());
    // The determinant is 1 x 4 - 2 x 2 = 0. Forward coefficients must be inverted to find source
    // points, and this matrix has no inverse.
    EXPECT_EQ(WarpAffineInit({4, 4}, {4, 4}, singular, WarpDirection::kForward, 2,
                             WarpBorder::kReplicate, nullptr, spec),
              kStsBadArgErr);
    // A valid spec, so that each call below is refused for its own bad argument.
    ASSERT_EQ(WarpAffineInit({4, 4}, {4, 4}, m, WarpDirection::kForward, 2, WarpBorder::kReplicate,
                             nullptr, spec),
              0);
    // Four pixels of four bytes need a step of at least 16.
    EXPECT_EQ(Warp_C4(src.px.data(), 15, out.px.data(), 16, {0, 0}, {4, 4}, spec, nullptr),
              kStsStepErr);
    // Rows 2 to 4 are asked of a target with four rows: 2 + 3 exceeds 4.
    EXPECT_EQ(Warp_C4(src.px.data(), 16 * 4, out.px.data(), 16, {0, 2}, {4, 3}, spec, nullptr),
              kStsSizeErr);
    EXPECT_EQ(Warp_C4(nullptr, 16, out.px.data(), 16, {0, 0}, {4, 4}, spec, nullptr),
              kStsNullPtrErr);
    const float map[16] = {};
    EXPECT_EQ(Remap_C4(src.px.data(), {4, 4}, 16, {0, 0, 4, 4}, map, 16, map, 16, out.px.data(), 16,
                       {4, 4}, 3, nullptr),
              kStsInterpolationErr);
    // The target is still all zero, so none of the refused calls wrote to it before returning its
    // error.
    EXPECT_EQ(out.px, before);
}

} // namespace
} // namespace qc::ipp
