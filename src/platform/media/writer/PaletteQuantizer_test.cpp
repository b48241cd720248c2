#include "platform/media/writer/PaletteQuantizer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

namespace media {
namespace {

// The colour of a palette entry as B, G, R.
std::array<int, 3> Colour(std::uint32_t entry) {
    return {int(entry & 0xFF), int((entry >> 8) & 0xFF), int((entry >> 16) & 0xFF)};
}

// A picture of few colours keeps them exactly; a picture of more colours than entries (a
// two-dimensional gradient of 65,536) is mapped with a small error everywhere, each pixel to its
// nearest entry, and every entry is opaque.
TEST(PaletteQuantizer, FewColoursStayExactAndManyComeClose) {
    struct Case {
        const char* name;
        int width, height;
        int maxError;
        double meanError;
    };
    for (const Case& c :
         {Case{"sixteen colours", 64, 32, 0, 0.0}, Case{"gradient", 256, 256, 12, 4.0}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bgra(std::size_t(c.width) * c.height * 4);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                std::uint8_t* p = &bgra[(std::size_t(y) * c.width + x) * 4];
                if (c.maxError == 0) { // 16 blocks, each a colour of its own cell of the cube
                    const int k = (y / 16) * 8 + x / 8;
                    p[0] = std::uint8_t(k * 8), p[1] = std::uint8_t(255 - k * 8),
                    p[2] = std::uint8_t((k * 40) & 0xF8);
                } else {
                    p[0] = 128, p[1] = std::uint8_t(y), p[2] = std::uint8_t(x);
                }
                p[3] = 255;
            }
        std::vector<std::uint8_t> index(std::size_t(c.width) * c.height);
        std::uint32_t palette[256];
        QuantizeToPalette(bgra.data(), c.width * 4, c.width, c.height, index.data(), c.width,
                          palette);
        int worst = 0;
        double total = 0;
        for (std::size_t i = 0; i < index.size(); ++i) {
            EXPECT_EQ(palette[index[i]] >> 24, 0xFFu);
            const auto got = Colour(palette[index[i]]);
            for (int ch = 0; ch < 3; ++ch) {
                const int e = std::abs(got[std::size_t(ch)] - bgra[i * 4 + std::size_t(ch)]);
                worst = std::max(worst, e);
                total += e;
            }
        }
        EXPECT_LE(worst, c.maxError);
        EXPECT_LE(total / double(index.size() * 3), c.meanError);
    }
}

} // namespace
} // namespace media
