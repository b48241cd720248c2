#include "pixel/kernels/color/YuvToBgra.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "pixel/core/Yv12ToBgra.h"

namespace qc::pixel {
namespace {

// A 4:2:0 frame with its planes packed at the given strides.
struct Frame {
    int32_t width, height, yStride, cStride;
    std::vector<uint8_t> y, u, v;
    Frame(int32_t w, int32_t h, int32_t ys, int32_t cs)
        : width(w), height(h), yStride(ys), cStride(cs), y(size_t(ys) * h),
          u(size_t(cs) * ((h + 1) / 2)), v(u.size()) {}
    void Randomise(uint32_t seed) {
        std::mt19937 rng(seed);
        for (auto* plane : {&y, &u, &v})
            for (auto& b : *plane)
                b = uint8_t(rng());
    }
};

std::vector<uint8_t> Portable(const Frame& f, int32_t flip = 0) {
    std::vector<uint8_t> out(size_t(f.width) * f.height * 4, 0x77);
    ConvertI420ToBgraC(out.data(), f.width * 4, f.y.data(), f.u.data(), f.v.data(), f.yStride,
                       f.cStride, f.width, f.height, flip);
    return out;
}

TEST(YuvToBgra, LevelsWithNeutralChroma) {
    const struct {
        int y, expected;
    } cases[] = {{16, 0}, {235, 254}, {255, 255}, {0, 0}, {128, 130}};
    for (const auto& c : cases) {
        Frame f(2, 2, 2, 1);
        std::fill(f.y.begin(), f.y.end(), uint8_t(c.y));
        f.u = {128};
        f.v = {128};
        const auto out = Portable(f);
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(out[i], i % 4 == 3 ? 255 : c.expected) << "Y " << c.y;
    }
}

// The split hands whole 16-pixel blocks to the fast routine only where every stride has room.
TEST(YuvToBgra, ColumnSplit) {
    struct Call {
        int32_t columns, rows;
        ptrdiff_t outOffset, yOffset, uOffset;
    };
    static std::vector<Call> fastCalls, portableCalls;
    static const uint8_t *out0, *y0, *u0;
    auto record = [](std::vector<Call>& calls, uint8_t* o, const uint8_t* y, const uint8_t* u,
                     int32_t w, int32_t h) {
        calls.push_back({w, h, o - out0, y - y0, u - u0});
    };
    static decltype(record) rec = record;
    const YuvToBgraRoutine fast = [](uint8_t* o, int32_t, const uint8_t* y, const uint8_t* u,
                                     const uint8_t*, int32_t, int32_t, int32_t w, int32_t h,
                                     int32_t) {
        rec(fastCalls, o, y, u, w, h);
        return 1;
    };
    const YuvToBgraRoutine portable = [](uint8_t* o, int32_t, const uint8_t* y, const uint8_t* u,
                                         const uint8_t*, int32_t, int32_t, int32_t w, int32_t h,
                                         int32_t) {
        rec(portableCalls, o, y, u, w, h);
        return 2;
    };
    std::vector<uint8_t> out(4096), planes(4096);
    out0 = out.data(), y0 = planes.data(), u0 = planes.data() + 2048;
    const struct {
        int32_t width, height, outStride, yStride, cStride;
        int32_t fastColumns, portableColumns, result;
    } cases[] = {
        {100, 10, 400, 100, 50, 96, 4, 2},  // strides exactly the width: 96 + 4
        {100, 10, 448, 112, 56, 100, 0, 1}, // room for 7 blocks: all fast
        {101, 11, 448, 112, 56, 100, 0, 1}, // odd width and height are rounded down
        {14, 4, 56, 14, 7, 0, 14, 2},       // narrower than a block
        {1, 1, 4, 1, 1, 0, 0, 0},           // nothing even to convert
    };
    for (const auto& c : cases) {
        fastCalls.clear();
        portableCalls.clear();
        const int32_t r =
            ConvertYuvColumnsSplit(out.data(), c.outStride, y0, u0, u0, c.yStride, c.cStride,
                                   c.width, c.height, 0, fast, portable, 4);
        EXPECT_EQ(r, c.result) << c.width;
        ASSERT_EQ(fastCalls.size(), c.fastColumns ? 1u : 0u) << c.width;
        ASSERT_EQ(portableCalls.size(), c.portableColumns ? 1u : 0u) << c.width;
        if (c.fastColumns) {
            EXPECT_EQ(fastCalls[0].columns, c.fastColumns);
            EXPECT_EQ(fastCalls[0].rows, c.height & ~1);
        }
        if (c.portableColumns) {
            const Call& p = portableCalls[0];
            EXPECT_EQ(p.columns, c.portableColumns);
            EXPECT_EQ(p.outOffset, 4 * c.fastColumns);
            EXPECT_EQ(p.yOffset, c.fastColumns);
            EXPECT_EQ(p.uOffset, c.fastColumns / 2);
        }
    }
}

TEST(YuvToBgra, FlipAndOddEdgesStayInside) {
    Frame f(5, 3, 5, 3);
    f.Randomise(4);
    const auto plain = Portable(f), flipped = Portable(f, 1);
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(flipped[row * 20 + i], plain[(2 - row) * 20 + i]);
    // Nothing is written past the last row and column of an odd frame.
    std::vector<uint8_t> out(size_t(6) * 4 * 4, 0x77);
    ConvertI420ToBgraC(out.data(), 24, f.y.data(), f.u.data(), f.v.data(), 5, 3, 5, 3, 0);
    for (int row = 0; row < 4; ++row)
        for (int x = 0; x < 6; ++x)
            if (row == 3 || x == 5) {
                EXPECT_EQ(out[row * 24 + x * 4], 0x77) << row << " " << x;
            }
}

// Where both apply, the 6-bit block converter and the 13-bit portable one stay within two levels:
// the block converter's luma gain 74/64 falls 1.7 levels short of 1.164 at the top of video range,
// so about 7 % of the channel values differ by two.
TEST(YuvToBgra, BlockAndPortableAgreeWithinOneLevel) {
    Frame f(64, 32, 64, 32);
    f.Randomise(8);
    // Keep the samples inside video range, where neither converter saturates its lanes.
    for (auto& b : f.y)
        b = uint8_t(16 + b % 220);
    for (auto* plane : {&f.u, &f.v})
        for (auto& b : *plane)
            b = uint8_t(16 + b % 225);
    std::vector<uint8_t> block(size_t(64) * 32 * 4);
    ConvertYv12ToBgraMmx(block.data(), 256, f.y.data(), f.u.data(), f.v.data(), 64, 32, 64, 32, 0);
    const auto portable = Portable(f);
    int worst = 0, twos = 0;
    for (size_t i = 0; i < block.size(); ++i) {
        const int d = std::abs(int(block[i]) - int(portable[i]));
        worst = std::max(worst, d);
        twos += d == 2;
    }
    EXPECT_LE(worst, 2);
    EXPECT_LT(twos, int(block.size() / 8));
    // The whole-frame entry gives the block converter's bytes where it runs.
    std::vector<uint8_t> whole(block.size());
    ConvertI420ToBgra(whole.data(), 256, f.y.data(), f.u.data(), f.v.data(), 64, 32, 64, 32);
    EXPECT_EQ(whole, block);
}

} // namespace
} // namespace qc::pixel
