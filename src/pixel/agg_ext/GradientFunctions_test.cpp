// The run-time gradient functions, the channel measure and the stop-list painter.
#include "pixel/agg_ext/GradientFunctions.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>

#include "pixel/image/BufferedImage.h"

namespace qc::pixel::agg_ext {
namespace {

// Pins the run-time gradient functions, the vector angle, the channel measure and the painter to
// values worked out by hand. Make takes ownership of what CreateGradientFunction returns, so each
// check can build a function for one expression and drop it. The painter test follows the order
// the class needs: Prepare first, then rendering or reading the table, with FillAlpha in between
// when Prepare was told to leave alpha out.
std::unique_ptr<gradient_polymorphic_wrapper_base> Make(int kind, int mode) {
    return std::unique_ptr<gradient_polymorphic_wrapper_base>(CreateGradientFunction(kind, mode));
}

TEST(GradientFunctions, ReflectAndRepeatWrapTheValue) {
    struct Row {
        int mode, v, expected;
    };
    // d = 100, on the x function so v is the sample's x.
    const Row rows[] = {{1, 250, 50}, {1, -30, 30}, {1, 100, 100}, {1, 199, 1},
                        {2, 250, 50}, {2, -30, 70}, {2, 100, 0},   {0, -30, -30}};
    for (const Row& r : rows) {
        // Reflect folds with period 2d: 250 becomes 50, 199 becomes 200 − 199 = 1. Repeat has
        // period d here, so 100 gives 0 and −30 gives 70.
        EXPECT_EQ(Make(0, r.mode)->calculate(r.v, 7, 100), r.expected)
            << "mode " << r.mode << " v " << r.v;
    }
    // The shapes' own repeat wraps by d + 1 and stays so.
    EXPECT_EQ(WrapDistance<kGradientRepeat>(250, 100), 48);
    // −30 % 101 stays −30 and 100 is added, giving 70; above, 250 − 2 × 101 gives 48.
    EXPECT_EQ(WrapDistance<kGradientRepeat>(-30, 100), 70);
}

TEST(GradientFunctions, ConicRunsFromZeroToTheLengthAndZeroLengthGivesZero) {
    const auto conic = Make(kGradientConic, 0);
    EXPECT_EQ(conic->calculate(500, 0, 320), 0);
    EXPECT_EQ(conic->calculate(-500, 0, 320), 320);
    // The angle is π/2, half of the π that maps to the full length, hence 320 / 2.
    EXPECT_EQ(conic->calculate(0, 500, 320), 160);
    for (int kind = 0; kind < 6; ++kind) {
        for (int mode = 0; mode < 3; ++mode) {
            // A zero length has to be caught before the distance functions run: gradient_x_sse
            // alone would return 37 here, and others divide by the length.
            EXPECT_EQ(Make(kind, mode)->calculate(37, -91, 0), 0) << kind << ' ' << mode;
        }
    }
}

TEST(GradientFunctions, UnknownKindsAndModesFallBackToPlain) {
    using PlainX = gradient_polymorphic_wrapper<gradient_x_sse, 0>;
    using PlainRadial = gradient_polymorphic_wrapper<gradient_radial_sse, 0>;
    // The cast succeeds only for the exact function and mode pair, which comparing sample values
    // could not prove. The temporary pointer lives until the whole expression ends.
    EXPECT_NE(dynamic_cast<PlainX*>(Make(9, 0).get()), nullptr);
    EXPECT_NE(dynamic_cast<PlainX*>(Make(-1, 0).get()), nullptr);
    EXPECT_NE(dynamic_cast<PlainRadial*>(Make(2, 7).get()), nullptr);
    EXPECT_NE(dynamic_cast<PlainRadial*>(Make(2, -1).get()), nullptr);
}

TEST(GradientFunctions, VectorAngleTurnsClockwiseOnScreen) {
    constexpr double pi = std::numbers::pi;
    EXPECT_DOUBLE_EQ(GetVectorAngle(0, 5), pi / 2);
    EXPECT_DOUBLE_EQ(GetVectorAngle(0, -5), 3 * pi / 2);
    // The zero vector has no direction and shares the result of the straight-up case.
    EXPECT_DOUBLE_EQ(GetVectorAngle(0, 0), 3 * pi / 2);
    EXPECT_DOUBLE_EQ(GetVectorAngle(-2, 0), pi);
    // Angles stay in 0 to 2π, so up and right gives 7π/4 and not −π/4.
    EXPECT_DOUBLE_EQ(GetVectorAngle(1, -1), 7 * pi / 4);
    EXPECT_DOUBLE_EQ(GetVectorAngle(3, 0), 0);
}

TEST(GradientFunctions, MeasureFollowsTheSteepestStretch) {
    struct Row {
        const char* name;
        std::vector<GradientStop> stops;
        unsigned shift;
        int32_t expected;
    };
    const Row rows[] = {
        {"one stop at 0, flat", {{0, 0x80, 0}}, 0, 1},
        {"one stop in the middle, flat", {{5000, 0xFF, 0}}, 0, 1},
        {"full change across the width", {{0, 0x00, 0}, {10000, 0xFF, 0}}, 0, 256},
        {"stretch to 10000 after the last stop", {{0, 0x00, 0}, {5000, 0x00, 0}}, 0, 1},
        {"first stop value held from 0", {{5000, 0xFF, 0}, {10000, 0x00, 0}}, 0, 511},
        {"equal positions skipped",
         {{0, 0, 0}, {5000, 0xFF, 0}, {5000, 0x00, 0}, {10000, 0, 0}},
         0,
         511},
        {"two stops one position apart", {{0, 0, 0}, {1, 0xFF, 0}}, 0, 2550001},
        {"other channel", {{0, 0xFF00, 0}, {10000, 0, 0}}, 8, 256},
        {"sources", {{0, 0, 1}, {10000, 0, 2}}, 24, 256},
    };
    for (const Row& r : rows) {
        // The expected numbers equal the largest channel change × 10000 / stretch width, plus 1:
        // 255 over 5000 positions gives 510 + 1 = 511, and a flat channel gives 1.
        EXPECT_EQ(MeasureGradientChannel(r.stops, r.shift, 0x00000000, 0xFF000000, 0), r.expected)
            << r.name;
    }
    // No stops at all gives 0, distinct from the 1 of a flat channel.
    EXPECT_EQ(MeasureGradientChannel({}, 0, 0, 0, 0), 0);
}

TEST(GradientStopsPainter, EmptyListsPaintNothingAndInputsStayUnsorted) {
    CBufferedImage image;
    ASSERT_NE(image.Create(40, 10, 32, true), 0);
    CGradientStopsPainter painter;
    const std::vector<GradientStop> opaque{{0, 0xFFFFFFFF, 0}};
    EXPECT_FALSE(painter.Prepare({}, opaque, 0, 0, 0, 0, true));
    // Rendering after a failed Prepare must leave the image untouched.
    painter.RenderRectangle(image, 0, 0, 1, 0, 40, 0, 0, 40, 10);
    for (int y = 0; y < 10; ++y) {
        const uint8_t* row = image.GetBits() + ptrdiff_t(y) * image.Stride();
        for (int i = 0; i < 40 * 4; ++i) {
            ASSERT_EQ(row[i], 0) << y << ' ' << i;
        }
    }
    const std::vector<GradientStop> colours{{10000, 0xFF0000FF, 0}, {0, 0xFFFF0000, 0}};
    ASSERT_TRUE(painter.Prepare(colours, opaque, 0, 0, 0, 0, false));
    // The stops are listed out of order, yet the caller's vector must keep its order.
    EXPECT_EQ(colours[0].position, 10000);
    EXPECT_EQ(painter.Table().size(), 256u);
    // Alpha left at the initial value until filled.
    EXPECT_EQ(painter.Table().front(), 0x00FF0000u);
    painter.FillAlpha();
    EXPECT_EQ(painter.Table().front(), 0xFFFF0000u);
    EXPECT_EQ(painter.Table().back(), 0xFF0000FFu);
}

} // namespace
} // namespace qc::pixel::agg_ext
