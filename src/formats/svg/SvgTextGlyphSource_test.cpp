// The program's SVG glyph source over the scene text layer: outlines in pixels with y down,
// contours closed, advances, and what it refuses.

#include "formats/svg/SvgTextGlyphSource.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qc::svg {
namespace {

TEST(SvgTextGlyphSource, OutlinesContoursAndRefusals) {
    auto source = CreateTextLayerGlyphSource();
    auto face = source->OpenFace("DejaVu Sans", 400, false, 40);
    if (!face)
        GTEST_SKIP() << "no font configured";
    SvgGlyphOutline o;
    ASSERT_TRUE(face->GetGlyph(U'O', o));
    // Two contours of quadratic curves, each closed; the ops take their points in order.
    EXPECT_EQ(std::count(o.ops.begin(), o.ops.end(), SvgGlyphOutline::kMoveTo), 2);
    EXPECT_EQ(std::count(o.ops.begin(), o.ops.end(), SvgGlyphOutline::kClose), 2);
    EXPECT_GT(std::count(o.ops.begin(), o.ops.end(), SvgGlyphOutline::kConicTo), 4);
    EXPECT_EQ(o.ops.back(), SvgGlyphOutline::kClose);
    size_t points = 0;
    for (auto op : o.ops)
        points += op == SvgGlyphOutline::kConicTo   ? 2
                  : op == SvgGlyphOutline::kCubicTo ? 3
                  : op == SvgGlyphOutline::kClose   ? 0
                                                    : 1;
    EXPECT_EQ(o.coords.size(), points * 2);
    // Above the baseline is negative y; the cap height of 40 px DejaVu Sans is about 29 px.
    float top = 0;
    for (size_t i = 1; i < o.coords.size(); i += 2)
        top = std::min(top, o.coords[i]);
    EXPECT_NEAR(top, -30, 2);
    EXPECT_GT(o.advance, 25);

    EXPECT_FALSE(face->GetGlyph(U'\uE123', o)); // the font lacks it
    EXPECT_TRUE(o.ops.empty());
    EXPECT_FALSE(face->GetGlyph(0x20041, o)); // a glyph-index code is no character
    EXPECT_EQ(source->OpenFace("DejaVu Sans", 400, false, 0), nullptr);
    EXPECT_EQ(source->OpenFace("DejaVu Sans", 400, false, 100000), nullptr);
    // An unknown family falls back as fontconfig substitutes it.
    EXPECT_NE(source->OpenFace("Qc No Such Family", 700, true, 20), nullptr);
}

} // namespace
} // namespace qc::svg
