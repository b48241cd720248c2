#include "pixel/kernels/geometry/PanoramaMappers.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

using namespace qc::pixel;

namespace {

constexpr float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

struct Scratch {
    explicit Scratch(int n) : rows(8, std::vector<float>(std::size_t(n))) {}
    std::vector<std::vector<float>> rows;
    float* operator[](int i) { return rows[std::size_t(i)].data(); }
};

// A 3 × 2 cube map whose six cells are filled with their face number in blue.
std::vector<std::uint8_t> CubePicture(int w, int h) {
    std::vector<std::uint8_t> p(std::size_t(w) * h * 4, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[(std::size_t(y) * w + x) * 4] = std::uint8_t((y < h / 2 ? 0 : 3) + x / (w / 3));
    return p;
}

} // namespace

TEST(PanoramaMappers, CubeFaceChoiceAndCentres) {
    const int w = 300, h = 200;
    const CubeSample ahead = CubeSourcePoint(1, 0, 0, w, h);
    EXPECT_EQ(ahead.face, 1);
    EXPECT_FLOAT_EQ(ahead.x, 1.5f * (100 - 1));
    EXPECT_FLOAT_EQ(ahead.y, (100 - 1) / 2.f);
    struct Case {
        float u, v, w;
        int face;
    };
    for (Case c : {Case{1, 1, 1, 1}, Case{-1, 1, 1, 4}, Case{0.5f, 1, 1, 5}, Case{0.5f, 1, -1, 3},
                   Case{0, 1, 0, 2}, Case{0, -1, 0.5f, 0}})
        EXPECT_EQ(CubeSourcePoint(c.u, c.v, c.w, w, h).face, c.face) << c.u << c.v << c.w;
    // The far left edge of the top left cell reaches -1 and is drawn from column 0.
    const CubeSample edge = CubeSourcePoint(-0.99999f, -1, 0, w, h);
    EXPECT_EQ(edge.face, 0);
    EXPECT_EQ(edge.x, 0.f);
}

TEST(PanoramaMappers, CubeViewsDrawTheFaceAheadInBothRowOrders) {
    const int w = 60, h = 40, n = 8, rows = 6;
    const auto src = CubePicture(w, h);
    // The same picture stored from its last row.
    std::vector<std::uint8_t> flipped(src.size());
    for (int y = 0; y < h; ++y)
        std::copy_n(src.begin() + std::ptrdiff_t(y) * w * 4, w * 4,
                    flipped.begin() + std::ptrdiff_t(h - 1 - y) * w * 4);
    Scratch s(n);
    for (bool bottomUp : {false, true}) {
        std::vector<std::uint8_t> dst(std::size_t(n) * rows * 4, 77);
        // Looking straight ahead with a narrow view: everything comes from face 1.
        (bottomUp ? RemapCubeViewRowsBottomUp : RemapCubeViewRows)(
            (bottomUp ? flipped : src).data(), w, h, w * 4, dst.data(), n, rows, n * 4, 0.3f,
            -1.0471976f, kIdentity, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], 1);
        for (std::size_t i = 0; i < dst.size(); i += 4)
            EXPECT_EQ(dst[i], 1) << bottomUp << " " << i;
    }
    // No rows: nothing is drawn.
    std::vector<std::uint8_t> untouched(16, 9);
    RemapCubeViewRows(src.data(), w, h, w * 4, untouched.data(), 4, 0, 16, 1.f, -1.f, kIdentity,
                      s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], 1);
    RemapEquirectViewRows(src.data(), w, h, w * 4, untouched.data(), 4, -1, 16, 2, 0, w, h, 10, 1,
                          1, kIdentity, s[0], s[1], s[2], s[3], 1);
    EXPECT_EQ(untouched, std::vector<std::uint8_t>(16, 9));
}

TEST(PanoramaMappers, EquirectMapsNegativeYToTheRightHalf) {
    const int wp = 360, hp = 180, n = 5;
    // The source's columns hold their index / 2 in blue.
    std::vector<std::uint8_t> src(std::size_t(wp) * hp * 4, 255);
    for (int y = 0; y < hp; ++y)
        for (int x = 0; x < wp; ++x)
            src[(std::size_t(y) * wp + x) * 4] = std::uint8_t(x / 2);
    Scratch s(n);
    std::vector<std::uint8_t> dst(std::size_t(n) * 4);
    // One row at the horizon, columns to the left of centre have Y < 0.
    RemapEquirectViewRows(src.data(), wp, hp, wp * 4, dst.data(), n, 1, n * 4, 2, 0, wp, hp, 10, 1,
                          1, kIdentity, s[0], s[1], s[2], s[3], 1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_GT(s[3][i], (wp + 1) / 2.f);
        EXPECT_LE(s[3][i], wp - 1.f);
    }
    EXPECT_FLOAT_EQ(s[3][2], 0.f);              // straight ahead
    EXPECT_NEAR(s[0][2], (hp - 1) / 2.f, 1e-3); // on the horizon
    EXPECT_EQ(dst[8], 0);
    EXPECT_GT(dst[0], 150);
}
