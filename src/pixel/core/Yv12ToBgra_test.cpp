/*
 * Converts small pictures and compares chosen pixels with fixed values, both in the eight-pixel
 * blocks and in the tail, then checks flipping with an odd height.
 */
#include "pixel/core/Yv12ToBgra.h"

#include <gtest/gtest.h>

#include <vector>

namespace qc::pixel {
namespace {

struct Picture {
    int w, h;
    std::vector<uint8_t> y, u, v, out;
    // v takes its size from u, so u has to stay declared before it. The 64 extra bytes and the
    // 0xEE fill reveal writes past the picture and pixels that were never written.
    Picture(int w_, int h_, uint8_t Y, uint8_t U, uint8_t V)
        : w(w_), h(h_), y(w * h, Y), u(((w + 1) / 2) * ((h + 1) / 2), U), v(u.size(), V),
          out(w * h * 4 + 64, 0xEE) {}
    void Convert(int flip = 0) {
        ConvertYv12ToBgraMmx(out.data(), w * 4, y.data(), u.data(), v.data(), w, (w + 1) / 2, w, h,
                             flip);
        EmptyMmxState();
    }
    std::vector<int> Px(int x, int row) const {
        const uint8_t* p = &out[(row * w + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

TEST(Yv12ToBgra, GoldenPixelsInBodyAndTail) {
    struct Case {
        uint8_t Y, U, V;
        std::vector<int> bgra;
    };
    const Case cases[] = {
        {16, 128, 128, {0, 0, 0, 255}},        {235, 128, 128, {253, 253, 253, 255}},
        {255, 255, 128, {255, 226, 255, 255}}, // the blue sum saturates at 32767 before the shift
        {255, 255, 255, {255, 123, 255, 255}}, {0, 0, 0, {0, 135, 0, 255}},
    };
    for (const Case& c : cases) {
        Picture pic(19, 2, c.Y, c.U, c.V); // 16 pixels of body, 3 of tail
        pic.Convert();
        for (int x : {0, 7, 15, 16, 18})
            EXPECT_EQ(pic.Px(x, 1), c.bgra)
                << int(c.Y) << "," << int(c.U) << "," << int(c.V) << " x=" << x;
        EXPECT_EQ(pic.out[19 * 2 * 4], 0xEE) << "nothing written past the picture";
    }
}

TEST(Yv12ToBgra, FlipAndOddHeight) {
    Picture pic(4, 3, 16, 128, 128);
    // Width 4 is all tail. Flipped, source row 0 lands in memory row 2, where its 235 becomes 219
    // * 74 >> 6 = 253.
    pic.y[0] = 235; // first source row, first pixel
    pic.Convert(1);
    EXPECT_EQ(pic.Px(0, 2)[0], 253);
    EXPECT_EQ(pic.Px(0, 0)[0], 0);
    EXPECT_EQ(pic.Px(3, 0)[3], 255);
}

} // namespace
} // namespace qc::pixel
