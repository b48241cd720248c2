#pragma once
// Pictures of the wipe tests: a source and a target stored top-down in memory (row 0 at the lowest
// address, as the wipe kernels count rows), drawn through the dispatcher, and the result written
// as one token per pixel: "." all four bytes 0, "#" the source pixel, a number the source colour
// with that alpha.

#include <cstdint>
#include <string>
#include <vector>

#include "pixel/kernels/wipe/WipeKernels.h"

namespace qc::pixel::wipe_test {

struct Pictures {
    int32_t width, height;
    std::vector<uint32_t> source, target;

    Pictures(int32_t w, int32_t h, uint32_t sourcePixel, uint32_t targetPixel = 0x5A5A5A5Au)
        : width(w), height(h), source(size_t(w) * h, sourcePixel),
          target(source.size(), targetPixel) {}

    uint8_t* Target() { return reinterpret_cast<uint8_t*>(target.data()); }
    const uint8_t* Source() const { return reinterpret_cast<const uint8_t*>(source.data()); }
    // Draws with a positive stride, or bottom-up (negative stride, row 0 at the highest address).
    void Wipe(int32_t type, int32_t mode, int32_t cw, int32_t ch, double p, double d,
              int32_t opacity = 255, int32_t direct = 1, bool bottomUp = false) {
        const int32_t stride = width * 4;
        const size_t last = size_t(height - 1) * width;
        const ImageView view = bottomUp ? ImageView{Target() + last * 4, width, height, -stride}
                                        : ImageView{Target(), width, height, stride};
        const ConstImageView src = bottomUp
                                       ? ConstImageView{Source() + last * 4, width, height, -stride}
                                       : ConstImageView{Source(), width, height, stride};
        WipeTransitionKernel(view, src, {direct != 0, p, cw, ch, type, mode, d, opacity});
    }
    // Row r (lowest address first) as tokens.
    std::string Row(int32_t r) const {
        std::string out;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t t = target[size_t(r) * width + x], s = source[size_t(r) * width + x];
            if (!out.empty())
                out += ' ';
            if (t == 0)
                out += '.';
            else if (t == s)
                out += '#';
            else if ((t & 0xFFFFFF) == (s & 0xFFFFFF))
                out += std::to_string(t >> 24);
            else
                out += '?';
        }
        return out;
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int32_t r = 0; r < height; ++r)
            rows.push_back(Row(r));
        return rows;
    }
};

} // namespace qc::pixel::wipe_test
