#include "model/objectbase/BlurBackground.h"

#include <gtest/gtest.h>

namespace {

TEST(BlurBackground, DescriptorFromTheObjectsBlock) {
    BlurBackgroundBlock block;
    block.Level = 8;
    block.Opacity = 0x1C0; // only the low byte counts for the see-through alpha
    block.ZoomShiftX = 50;
    block.ZoomShiftY = -25;
    block.Mode = 2;
    struct Case {
        bool seeThrough;
        std::uint32_t colour;
    } cases[] = {{false, 0xFF332211u}, {true, 0x3F332211u}};
    for (const Case& c : cases) {
        qc::pixel::BlurBackgroundParams params;
        params.pictureHasTransparency = c.seeThrough;
        FillBlurBackgroundDescriptor(params, block, 1.5, 0x00112233u); // red 0x33 in the low byte
        EXPECT_DOUBLE_EQ(params.level, 12);
        // The opacity is the colour's over the blur; the blurred layer stays opaque (it had
        // made the bars of an opaque picture translucent).
        EXPECT_EQ(params.colourOpacity, 0x1C0);
        EXPECT_EQ(params.overallOpacity, 255);
        EXPECT_EQ(params.mode, 2);
        EXPECT_DOUBLE_EQ(params.zoomShiftX, 0.5);
        EXPECT_DOUBLE_EQ(params.zoomShiftY, -0.25);
        EXPECT_EQ(params.colour, c.colour) << c.seeThrough;
    }
}

} // namespace
