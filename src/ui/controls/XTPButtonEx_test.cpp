/*
 * Checks how the button sizes its icons, what it keeps when a picture fails to load, and where the
 * marker is painted. The first test feeds a table straight to FitIconSize. The others share a
 * fixture with a real button in a headless window and a folder of small resources, and the pixel
 * checks render the parent, so their coordinates include the button's origin at (10, 10).
 */
#include "ui/controls/XTPButtonEx.h"

#include <gtest/gtest.h>

#include "platform/window/headless/Harness.h"
#include "ui/controls/ControlsTestSupport.h"

namespace qc::ui {
namespace {

using test::At;

// The square area goes through the branch that keeps the width, so 40 / (10 / 30) gives a height
// of 120. An empty area gives an empty icon whatever the natural size.
TEST(XTPButtonExSize, VectorIconsFillTheAreaKeepingTheirProportions) {
    struct Case {
        SIZE area, natural;
        double scale;
        SIZE expected;
    };
    // clang-format off
    const Case cases[] = {
        {{100, 40}, {24, 24}, 1.0,  {40, 40}},
        {{100, 40}, {24, 24}, 0.5,  {20, 20}},
        {{100, 40}, {48, 24}, 1.0,  {80, 40}}, // wide area: the height decides
        {{30, 80},  {24, 12}, 1.0,  {30, 15}}, // tall area: the width decides
        {{40, 40},  {10, 30}, 1.0,  {40, 120}},
        {{100, 40}, {0, 0},   1.0,  {40, 40}}, // no natural size: a square
        {{100, 40}, {0, 0},   0.25, {10, 10}},
        {{0, 0},    {24, 24}, 1.0,  {0, 0}},
    };
    // clang-format on
    for (const Case& c : cases) {
        const SIZE s = CXTPButtonEx::FitIconSize(c.area, c.natural, c.scale);
        EXPECT_EQ(s.cx, c.expected.cx) << c.area.cx << "x" << c.area.cy << " " << c.natural.cx;
        EXPECT_EQ(s.cy, c.expected.cy) << c.area.cx << "x" << c.area.cy << " " << c.natural.cx;
    }
}

class XTPButtonExTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.SetDpi(96);
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                    RECT{0, 0, 300, 200}, nullptr, 0));
        // 100 x 40 inside the frame and the border gap.
        ASSERT_TRUE(
            button.Create("", wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 10, 118, 58}, &parent, 7));
        res.Put("SVG", "ICON", test::SvgOfSize(24, 24));
        res.Put("SVG", "ICON_HOT", test::SvgOfSize(24, 24, "#00ff00"));
        // Present but not a picture, so that this failure is tested apart from a name that is
        // absent.
        res.Put("SVG", "NOT_SVG", "<html/>");
        res.PutPng("picture", test::Solid(16, 16, RGB(0, 0, 255)));
    }
    // Two tests end at 192 DPI. TearDown also runs after a failed ASSERT, so the next test still
    // starts from 96.
    void TearDown() override { h.SetDpi(96); }
    // Members are destroyed in reverse order: the button before its parent, and both before the
    // harness.
    wk::test::Harness h;
    test::ResourceFolder res;
    wk::Wnd parent;
    CXTPButtonEx button;
};

TEST_F(XTPButtonExTest, SvgIconSizedByTheButtonAndItsScale) {
    ASSERT_TRUE(button.SetSvgIcon(SIZE{0, 0}, "ICON"));
    EXPECT_EQ(button.m_szNaturalIcon.cx, 24);
    // The button is 108 x 48 and its content 46 high; a gap of 3 at top and bottom leaves 40,
    // which a square icon fills.
    SIZE s = button.GetImageSize();
    EXPECT_EQ(s.cx, 40);
    EXPECT_EQ(s.cy, 40);
    button.SetIconScale(0.5);
    s = button.GetImageSize();
    EXPECT_EQ(s.cx, 20);
    EXPECT_EQ(s.cy, 20);
    // A size given with the icon is kept.
    ASSERT_TRUE(button.SetSvgIcon(SIZE{16, 16}, "ICON"));
    // The scale is still 0.5 here, yet the width is 16 and not 8: the scale applies only to icons
    // fitted to the button.
    EXPECT_EQ(button.GetImageSize().cx, 16);
    // Without the gap the icon takes the whole content area.
    ASSERT_TRUE(button.SetSvgIcon(SIZE{0, 0}, "ICON"));
    button.SetIconScale(1.0);
    button.m_bDeflateByGap = false;
    EXPECT_EQ(button.GetImageSize().cy, 46);
}

TEST_F(XTPButtonExTest, IconsThatDoNotLoadChangeNothing) {
    ASSERT_TRUE(button.SetSvgIcons(SIZE{0, 0}, "ICON", "ICON_HOT"));
    const auto icon = button.GetIcon();
    ASSERT_NE(icon->Get(wk::ImageHot), nullptr);
    // The colour occurs only in the second resource, so finding it shows that the hot slot was
    // filled from there.
    EXPECT_NE(icon->Get(wk::ImageHot)->svg.find("#00ff00"), std::string::npos);
    EXPECT_FALSE(button.SetSvgIcon(SIZE{0, 0}, "MISSING"));
    EXPECT_FALSE(button.SetSvgIcon(SIZE{0, 0}, "NOT_SVG"));
    EXPECT_FALSE(button.SetIconsByName(SIZE{0, 0}, "missing", nullptr));
    EXPECT_FALSE(button.SetVectorIcon(SIZE{0, 0}, nullptr));
    auto raster = std::make_shared<wk::Icon>(16);
    ASSERT_TRUE(raster->SetRasterIcon(test::Solid(16, 16, RGB(1, 2, 3))));
    EXPECT_FALSE(button.SetVectorIcon(SIZE{0, 0}, raster)); // no vector picture
    // The same object as before, not merely an equal one: none of the five refused calls replaced
    // it.
    EXPECT_EQ(button.GetIcon(), icon);
    EXPECT_EQ(button.m_szNaturalIcon.cx, 24);

    // A missing highlighted picture still sets the normal one.
    ASSERT_TRUE(button.SetSvgIcons(SIZE{0, 0}, "ICON", "MISSING"));
    // The earlier hot picture went with its icon, as a successful call builds a new one.
    EXPECT_EQ(button.GetIcon()->Get(wk::ImageHot), nullptr);
}

TEST_F(XTPButtonExTest, PicturesByNameAreScaledForTheDisplay) {
    ASSERT_TRUE(button.SetIconsByName(SIZE{0, 0}, "picture", nullptr));
    // Checked before the DPI changes, because SetIconsByName turns scaling on but not off again.
    EXPECT_FALSE(button.GetImageDpiScaling());
    EXPECT_EQ(button.GetImageSize().cx, 16);
    // The picture shows in the middle of the button.
    EXPECT_EQ(At(h.Render(parent), 64, 34), RGB(0, 0, 255));
    h.SetDpi(192);
    ASSERT_TRUE(button.SetIconsByName(SIZE{0, 0}, "picture", "picture"));
    EXPECT_TRUE(button.GetImageDpiScaling());
    EXPECT_EQ(button.GetImageSize().cx, 32);
}

TEST_F(XTPButtonExTest, MarkerSquareScalesWithTheDpi) {
    for (int dpi : {96, 192}) {
        h.SetDpi(dpi);
        button.m_clrMarker = RGB(255, 0, 255);
        button.SetMarker(TRUE, TRUE);
        const gfx::Image shot = h.Render(parent);
        // The square sits at the right edge, its bottom one pixel above the button's.
        int count = 0, minX = 1000, maxX = -1, minY = 1000, maxY = -1;
        // Scans exactly the button's rectangle in the parent's coordinates.
        for (int y = 10; y < 58; ++y)
            for (int x = 10; x < 118; ++x)
                if (At(shot, x, y) == RGB(255, 0, 255)) {
                    ++count;
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
        // The same as 3 * dpi / 96: 3 pixels at 96 DPI and 6 at 192. The count together with the
        // extents shows a filled square with no stray pixels.
        const int side = dpi / 32;
        EXPECT_EQ(count, side * side) << dpi;
        EXPECT_EQ(maxX, 117) << dpi;
        EXPECT_EQ(maxY, 56) << dpi;
        EXPECT_EQ(maxX - minX + 1, side) << dpi;
        EXPECT_EQ(maxY - minY + 1, side) << dpi;
        // Disabled, it takes the disabled colour.
        button.m_clrMarkerDisabled = RGB(0, 255, 255);
        button.EnableWindow(FALSE);
        // At 96 DPI the square covers x 115 to 117 and y 54 to 56, so this point is inside it at
        // both resolutions.
        EXPECT_EQ(At(h.Render(parent), 116, 55), RGB(0, 255, 255));
        button.EnableWindow(TRUE);
    }
    button.SetMarker(FALSE, FALSE);
    EXPECT_NE(At(h.Render(parent), 116, 55), RGB(255, 0, 255));
}

} // namespace
} // namespace qc::ui
