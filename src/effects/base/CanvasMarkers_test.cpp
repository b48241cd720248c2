// The effects' handle outlines land at their canvas place in an image whose origin is not its
// top-left corner (the editor's canvas image starts at the paper's offset).
#include <gtest/gtest.h>

#include "effects/base/CanvasMarkers.h"

namespace {

std::uint32_t At(qc::pixel::CBufferedImage& image, int x, int y) {
    const std::uint8_t* p = image.GetBits() + std::ptrdiff_t(y) * image.Stride() + x * 4;
    return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

TEST(CanvasMarkers, OutlinesAndPolylinesAreShiftedByTheImageOrigin) {
    struct Case {
        int ox, oy;
    };
    for (const Case c : {Case{0, 0}, Case{-30, -12}, Case{8, 4}}) {
        qc::pixel::CBufferedImage image;
        ASSERT_TRUE(image.CreateDIB(120, 80, 32));
        image.Fill(0);
        image.SetOrigin(c.ox, c.oy);
        // A square about canvas (40, 30), a ring about (60, 30) and a line at canvas y 50.
        DrawMarkerOutlines(image, {{35, 25, 45, 35}}, {{55, 25, 65, 35}});
        DrawMarkerPolylines(image, {{{10, 50}, {30, 50}}}, 2.0);
        const int dx = -c.ox, dy = -c.oy;
        EXPECT_NE(At(image, 35 + dx, 30 + dy), 0u) << c.ox << " square's left side";
        EXPECT_EQ(At(image, 40 + dx, 30 + dy), 0u) << c.ox << " square's inside";
        EXPECT_NE(At(image, 55 + dx, 30 + dy), 0u) << c.ox << " ring's left";
        EXPECT_EQ(At(image, 60 + dx, 30 + dy), 0u) << c.ox << " ring's middle";
        EXPECT_NE(At(image, 20 + dx, 50 + dy), 0u) << c.ox << " line";
        EXPECT_EQ(At(image, 20 + dx, 56 + dy), 0u) << c.ox << " beside the line";
    }
}

} // namespace
