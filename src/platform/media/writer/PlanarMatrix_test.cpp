#include "platform/media/writer/PlanarMatrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace media {
namespace {

struct Planes {
    int width, height;
    std::vector<std::uint8_t> y, u, v;
    Planes(int w, int h)
        : width(w), height(h), y(std::size_t(w) * h), u(std::size_t((w + 1) / 2) * ((h + 1) / 2)),
          v(u.size()) {}
    int ChromaWidth() const { return (width + 1) / 2; }
    PlanarView View() const {
        PlanarView view;
        view.planes[0] = y.data();
        view.planes[1] = u.data();
        view.planes[2] = v.data();
        view.pitches[0] = width;
        view.pitches[1] = view.pitches[2] = ChromaWidth();
        return view;
    }
    PlanarTarget Target() {
        PlanarTarget target;
        target.planes[0] = y.data();
        target.planes[1] = u.data();
        target.planes[2] = v.data();
        target.pitches[0] = width;
        target.pitches[1] = target.pitches[2] = ChromaWidth();
        return target;
    }
};

struct Weights {
    double kr, kb;
};
Weights Of(std::int32_t matrix) {
    return matrix == 1   ? Weights{0.2126, 0.0722}
           : matrix == 9 ? Weights{0.2627, 0.0593}
                         : Weights{0.299, 0.114};
}

// The colour through R'G'B' in doubles: limited-range YCbCr of `from` to that of `to`, held to
// the 8-bit codes.
void Reference(std::int32_t from, std::int32_t to, int y, int u, int v, double out[3]) {
    const Weights a = Of(from), b = Of(to);
    const double l = (y - 16) / 219.0, pb = (u - 128) / 224.0, pr = (v - 128) / 224.0;
    const double r = l + 2 * (1 - a.kr) * pr, bl = l + 2 * (1 - a.kb) * pb;
    const double g = (l - a.kr * r - a.kb * bl) / (1 - a.kr - a.kb);
    const double l2 = b.kr * r + (1 - b.kr - b.kb) * g + b.kb * bl;
    out[0] = 16 + 219 * l2;
    out[1] = 128 + 224 * (bl - l2) / (2 * (1 - b.kb));
    out[2] = 128 + 224 * (r - l2) / (2 * (1 - b.kr));
    for (int i = 0; i < 3; ++i)
        out[i] = std::clamp(out[i], 0.0, 255.0);
}

// Each pixel lands within one step of the colour it stood for in the other matrix (luma read
// with its block's chroma), grey stays exactly grey, and one matrix to itself changes nothing.
TEST(PlanarMatrix, EachPixelKeepsItsColourInTheOtherMatrix) {
    // clang-format off
    const struct { std::int32_t from, to; } cases[] = {
        {6, 1}, {1, 6}, {5, 9}, {1, 9},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Odd sizes: the last column and row share a chroma sample; wide enough for the vector
        // loops and their tails.
        Planes in(71, 21);
        std::uint32_t seed = 12345;
        const auto next = [&](int lo, int hi) {
            seed = seed * 1664525u + 1013904223u;
            return lo + int((seed >> 8) % std::uint32_t(hi - lo + 1));
        };
        for (auto& s : in.y)
            s = std::uint8_t(next(16, 235));
        for (std::size_t i = 0; i < in.u.size(); ++i) {
            in.u[i] = std::uint8_t(next(64, 192));
            in.v[i] = std::uint8_t(next(64, 192));
        }
        in.u[0] = in.v[0] = 128; // a grey block
        Planes out(in.width, in.height);
        ConvertPlanarMatrix(in.View(), out.Target(), in.width, in.height, c.from, c.to);
        double worst = 0;
        for (int y = 0; y < in.height; ++y)
            for (int x = 0; x < in.width; ++x) {
                const std::size_t ci = std::size_t(y / 2) * in.ChromaWidth() + x / 2;
                const std::size_t li = std::size_t(y) * in.width + x;
                double want[3];
                Reference(c.from, c.to, in.y[li], in.u[ci], in.v[ci], want);
                worst = std::max(worst, std::fabs(out.y[li] - want[0]));
                worst = std::max(worst, std::fabs(out.u[ci] - want[1]));
                worst = std::max(worst, std::fabs(out.v[ci] - want[2]));
            }
        EXPECT_LE(worst, 0.51) << c.from << " to " << c.to;
        for (int i : {0, 1, 71, 72})
            EXPECT_EQ(out.y[std::size_t(i)], in.y[std::size_t(i)]) << "grey luma " << i;
        EXPECT_EQ(out.u[0], 128);
        EXPECT_EQ(out.v[0], 128);
    }
    EXPECT_TRUE(SameMatrixCoefficients(5, 6));
    EXPECT_TRUE(SameMatrixCoefficients(2, 6)); // unknown: as the scaler reads it
    EXPECT_TRUE(SameMatrixCoefficients(9, 10));
    EXPECT_FALSE(SameMatrixCoefficients(1, 6));
}

} // namespace
} // namespace media
