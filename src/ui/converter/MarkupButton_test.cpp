/*
 * Takes one button through a plain caption, a markup caption and plain text again, checking size,
 * drawing and the cached page at each stage, and finally clones it. Drawing goes to an in-memory
 * image whose pixels are counted.
 */
#include "ui/converter/MarkupButton.h"

#include <gtest/gtest.h>

#include "platform/gfx/Canvas.h"
#include "platform/gfx/Font.h"

namespace qc::ui {
namespace {

TEST(MarkupButton, AMarkupCaptionIsSizedAndDrawnAsItsPagePlainTextAsAButton) {
    RegisterMarkupButtonClass();
    ASSERT_TRUE(wk::IsBarControlClassRegistered("CXTPControlMarkupButton"));
    CXTPControlMarkupButton button(nullptr, 100, "Plain caption");
    const gfx::Font font{"DejaVu Sans", -12};
    EXPECT_FALSE(button.MeasureCaption(font));
    gfx::Image image;
    ASSERT_TRUE(image.Create(300, 60));
    gfx::Canvas dc(image);
    EXPECT_FALSE(button.DrawCaption(dc, RECT{0, 0, 300, 60}, font, RGB(0, 0, 0)));
    // A page: its own size, and drawn.
    button.SetCaption("<TextBlock><Bold>Two</Bold> words</TextBlock>");
    const auto size = button.MeasureCaption(font);
    ASSERT_TRUE(size);
    EXPECT_GT(size->cx, 10);
    EXPECT_GT(size->cy, 5);
    // A white ground first, so that dark pixels can only come from the page.
    dc.FillSolidRect(RECT{0, 0, 300, 60}, RGB(255, 255, 255));
    EXPECT_TRUE(button.DrawCaption(dc, RECT{0, 0, 300, 60}, font, RGB(0, 0, 0)));
    // Pixels are 4 bytes wide; one whose first byte is below 128 counts as dark. More than 10 of
    // them prove that text was drawn, without depending on exact glyph shapes.
    int dark = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 300; ++x)
            dark += image.Row(y)[4 * x] < 128;
    EXPECT_GT(dark, 10);
    // Back to plain text: the page is dropped.
    button.SetCaption("Plain again");
    EXPECT_FALSE(button.MeasureCaption(font));
    EXPECT_EQ(button.GetMarkup(), nullptr);
    // A clone keeps id, caption and texts.
    button.SetTooltip("tip");
    const auto copy = button.Clone(nullptr);
    EXPECT_EQ(copy->GetID(), 100u);
    EXPECT_EQ(copy->GetCaption(), "Plain again");
    EXPECT_EQ(copy->GetTooltip(), "tip");
}

} // namespace
} // namespace qc::ui
