/*
 * Draws small scenes through Canvas and checks single pixels of the Image underneath, so each
 * expected colour is an exact 0xAARRGGBB value or a range around one. The shape tests share the
 * Surface fixture, a white 40x30 image with a canvas on top, and the text tests build their own
 * images and take a font from CanvasText. Most checks come in pairs, one pixel that must be
 * painted and a neighbour that must stay white, which pins edges to the pixel. The last two tests
 * cover the font's dialog units and the image size limit without a canvas.
 */
#include "platform/gfx/Canvas.h"

#include <gtest/gtest.h>

namespace gfx {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// The image must be declared before the canvas: members are built in declaration order and
// destroyed in reverse, and the canvas keeps a reference to the image for its whole life.
struct Surface {
    Image image{40, 30};
    Canvas canvas{image};
    Surface() { image.Fill(kWhite); }
    std::uint32_t At(int x, int y) const { return image.GetPixel(x, y); }
};

TEST(Canvas, RectangleUsesGdiEdgesAndPenOverBrush) {
    Surface s;
    s.canvas.SelectPen(Pen::Solid(RGB(255, 0, 0)));
    s.canvas.SelectBrush(Brush::Solid(RGB(0, 0, 255)));
    s.canvas.Rectangle(RECT{5, 5, 15, 12});
    EXPECT_EQ(s.At(5, 5), 0xFFFF0000u);   // outline on the left/top edge
    EXPECT_EQ(s.At(14, 11), 0xFFFF0000u); // last column/row inside is the outline
    EXPECT_EQ(s.At(15, 11), kWhite);      // right edge excluded
    EXPECT_EQ(s.At(14, 12), kWhite);      // bottom edge excluded
    EXPECT_EQ(s.At(10, 8), 0xFF0000FFu);  // interior
}

TEST(Canvas, LinesExcludeTheirEndPoint) {
    Surface s;
    s.canvas.SelectPen(Pen::Solid(RGB(0, 128, 0)));
    s.canvas.MoveTo(2, 3);
    s.canvas.LineTo(10, 3);
    EXPECT_EQ(s.At(2, 3), 0xFF008000u);
    EXPECT_EQ(s.At(9, 3), 0xFF008000u);
    EXPECT_EQ(s.At(10, 3), kWhite);
    // A diagonal lands on the pixels LineDDA gives.
    s.canvas.MoveTo(0, 10);
    // Five steps in x and y give the points (0,10) to (4,14). The callback checks each of them,
    // and the count shows that it really ran and stopped before (5,15).
    s.canvas.LineTo(5, 15);
    int count = 0;
    LineDDA(0, 10, 5, 15, [&](int x, int y) {
        EXPECT_EQ(s.At(x, y), 0xFF008000u) << x << "," << y;
        ++count;
    });
    EXPECT_EQ(count, 5);
    EXPECT_EQ(s.At(5, 15), kWhite);
}

TEST(Canvas, PolygonAndEllipseFillTheirInteriorOnly) {
    Surface s;
    s.canvas.SelectPen(Pen::Null());
    s.canvas.SelectBrush(Brush::Solid(RGB(0, 0, 0)));
    // The slanted side runs along x + y = 20, so (3,3) with sum 6 is inside and (18,18) with sum
    // 36 is well outside.
    const POINT tri[] = {{0, 0}, {20, 0}, {0, 20}};
    s.canvas.Polygon(tri, 3);
    EXPECT_EQ(s.At(3, 3), 0xFF000000u);
    EXPECT_EQ(s.At(18, 18), kWhite);

    s.canvas.SelectBrush(Brush::Solid(RGB(255, 0, 0)));
    // The bounding box is centred on (30,20) and clear of the triangle, so the white corners
    // checked below cannot have been touched by the first shape.
    s.canvas.Ellipse(RECT{20, 10, 40, 30});
    EXPECT_EQ(s.At(30, 20), 0xFFFF0000u); // centre
    EXPECT_EQ(s.At(20, 10), kWhite);      // corner of the bounding box stays
    EXPECT_EQ(s.At(39, 29), kWhite);
}

TEST(Canvas, GradientRunsFromFirstToLastColour) {
    Surface s;
    TRIVERTEX v[2];
    v[0] = TRIVERTEX{0, 0, 0xFF00, 0, 0, 0xFF00};
    v[1] = TRIVERTEX{11, 4, 0, 0, 0xFF00, 0xFF00};
    // The RECT is no rectangle here: its left and top fields carry the two vertex indexes, and
    // right and bottom are left at zero.
    RECT gr{0, 1, 0, 0}; // upper-left vertex 0, lower-right vertex 1
    ASSERT_TRUE(s.canvas.GradientFill(v, 2, &gr, 1, GRADIENT_FILL_RECT_H));
    EXPECT_EQ(s.At(0, 2), 0xFFFF0000u);
    // The span is 11 pixels wide, so the pixel at x = 10 has gone 10/11 of the way: red 255 * 1/11
    // = 23 and blue 255 * 10/11 = 232. At x = 5 it is 5/11, giving 139 and 116.
    const Color last(s.At(10, 2)); // one step short of the end colour, as GDI draws it
    EXPECT_NEAR(last.R(), 23, 1);
    EXPECT_NEAR(last.B(), 232, 1);
    const Color mid(s.At(5, 2));
    EXPECT_NEAR(mid.R(), 139, 2);
    EXPECT_NEAR(mid.B(), 116, 2);
    EXPECT_EQ(s.At(11, 2), kWhite);
    // A vertex index outside the list is refused.
    RECT bad{0, 5, 0, 0};
    // Index 5 is out of range for a list of two vertices, and the call reports this through its
    // result.
    EXPECT_FALSE(s.canvas.GradientFill(v, 2, &bad, 1, GRADIENT_FILL_RECT_V));
}

TEST(Canvas, ClipAndViewportOriginConfineDrawing) {
    Surface s;
    s.canvas.SetViewportOrg(10, 10);
    // The clip is given in logical coordinates, so with the origin at (10,10) it covers pixels 10
    // to 14 both ways. The oversized fill that follows can only show inside that square.
    s.canvas.IntersectClipRect(RECT{0, 0, 5, 5});
    s.canvas.FillSolidRect(RECT{-10, -10, 30, 30}, RGB(0, 0, 0));
    EXPECT_EQ(s.At(10, 10), 0xFF000000u);
    EXPECT_EQ(s.At(14, 14), 0xFF000000u);
    EXPECT_EQ(s.At(15, 14), kWhite);
    EXPECT_EQ(s.At(9, 10), kWhite);
    EXPECT_EQ(s.canvas.GetClipBox(), (RECT{0, 0, 5, 5}));
    s.canvas.SaveDC();
    s.canvas.SelectClipRect(nullptr);
    // With the clip lifted, logical (-10,-10) is pixel (0,0), the image's first one. RestoreDC
    // must then bring back the clip that SaveDC stored.
    s.canvas.SetPixel(-10, -10, RGB(1, 2, 3));
    EXPECT_EQ(s.canvas.GetPixel(-10, -10), RGB(1, 2, 3));
    ASSERT_TRUE(s.canvas.RestoreDC(-1));
    EXPECT_EQ(s.canvas.GetClipBox(), (RECT{0, 0, 5, 5}));
}

TEST(Canvas, PatInvertTwiceRestoresAndAlphaFillBlends) {
    Surface s;
    s.canvas.FillSolidRect(RECT{0, 0, 4, 4}, RGB(10, 20, 30));
    s.canvas.PatInvert(RECT{0, 0, 2, 4});
    // Each colour byte is flipped while alpha stays 0xFF: 0x0A becomes 0xF5, 0x14 becomes 0xEB and
    // 0x1E becomes 0xE1.
    EXPECT_EQ(s.At(0, 0), 0xFFF5EBE1u);
    s.canvas.PatInvert(RECT{0, 0, 2, 4});
    EXPECT_EQ(s.At(0, 0), 0xFF0A141Eu);
    // With a pattern colour the bits go through an exclusive-or with it.
    s.canvas.PatInvert(RECT{0, 0, 2, 4}, RGB(240, 240, 240));
    // 240 is 0xF0, so only the high four bits of each channel flip: 0x0A becomes 0xFA, 0x14
    // becomes 0xE4 and 0x1E becomes 0xEE.
    EXPECT_EQ(s.At(1, 3), 0xFFFAE4EEu);
    s.canvas.PatInvert(RECT{0, 0, 2, 4}, RGB(240, 240, 240));
    EXPECT_EQ(s.At(1, 3), 0xFF0A141Eu);
    // Black at alpha 128 over white leaves 255 * (255 - 128) / 255 = 127, and the opaque
    // destination has to stay opaque.
    s.canvas.FillRectArgb(RECT{10, 10, 12, 12}, Color(128, 0, 0, 0));
    const Color half(s.At(10, 10));
    EXPECT_NEAR(half.R(), 127, 1);
    EXPECT_EQ(half.A(), 255);
}

TEST(Canvas, HatchBrushLeavesGapsInTransparentMode) {
    Surface s;
    // Without this the gaps between the hatch lines could be painted in the background colour.
    s.canvas.SetBkMode(TRANSPARENT);
    s.canvas.FillRect(RECT{0, 0, 8, 8}, Brush::Hatch(HS_HORIZONTAL, RGB(0, 0, 0)));
    int black = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            black += s.At(x, y) == 0xFF000000u;
    EXPECT_EQ(black, 8); // one line of eight pixels
}

TEST(Canvas, MirroredLayoutPlacesShapesFromTheRightEdge) {
    Surface s; // 40 pixels wide
    // From here a logical pixel x lands on 39 - x, and a rectangle from 0 to 5 covers pixels 35 to
    // 39.
    s.canvas.SetLayoutRTL(true);
    s.canvas.FillSolidRect(RECT{0, 0, 5, 2}, RGB(255, 0, 0));
    EXPECT_EQ(s.At(39, 0), 0xFFFF0000u);
    EXPECT_EQ(s.At(35, 1), 0xFFFF0000u);
    EXPECT_EQ(s.At(34, 0), kWhite);
    EXPECT_EQ(s.At(0, 0), kWhite);
    s.canvas.SetPixel(0, 5, RGB(0, 0, 255));
    EXPECT_EQ(s.At(39, 5), 0xFF0000FFu);
    EXPECT_EQ(s.canvas.GetPixel(0, 5), RGB(0, 0, 255));
    s.canvas.SelectPen(Pen::Solid(RGB(0, 128, 0)));
    s.canvas.MoveTo(0, 8);
    // Logical pixels 0, 1 and 2 are drawn, which are 39, 38 and 37. The excluded end point 3 is
    // pixel 36, so the exclusion follows the logical direction of the line.
    s.canvas.LineTo(3, 8);
    EXPECT_EQ(s.At(39, 8), 0xFF008000u);
    EXPECT_EQ(s.At(37, 8), 0xFF008000u);
    EXPECT_EQ(s.At(36, 8), kWhite); // the end point stays excluded
    s.canvas.IntersectClipRect(RECT{0, 10, 10, 20});
    // The box comes back in the logical coordinates it was set in, not as the mirrored pixels 30
    // to 39.
    EXPECT_EQ(s.canvas.GetClipBox(), (RECT{0, 10, 10, 20}));
}

TEST(Canvas, BottomUpImagesDrawTheSamePicture) {
    Image img(10, 10, true);
    img.Fill(kWhite);
    Canvas c(img);
    c.FillSolidRect(RECT{0, 0, 10, 1}, RGB(255, 0, 0));
    EXPECT_EQ(img.GetPixel(0, 0), 0xFFFF0000u);
    // Stored last, because the rows are kept bottom-up.
    EXPECT_EQ(img.Bits()[size_t(9 * img.Stride()) + 2], 255);
}

class CanvasText : public ::testing::Test {
protected:
    Font font{"DejaVu Sans", -12};
};

TEST_F(CanvasText, MeasureMatchesDrawnExtent) {
    Image img(200, 40);
    img.Fill(kWhite);
    Canvas c(img);
    c.SelectFont(font);
    c.SetBkMode(TRANSPARENT);
    const SIZE ext = c.GetTextExtent("Hello world");
    EXPECT_GT(ext.cx, 40);
    EXPECT_GT(ext.cy, 10);
    // Starts as an empty rectangle away from the origin, so the width measured below must come
    // from DrawText. Pixel (15,10) lies inside the measured area and would be at risk if measuring
    // drew.
    RECT calc{10, 5, 10, 5};
    const int h = c.DrawText("Hello world", calc, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(h, ext.cy);
    EXPECT_EQ(calc.Width(), ext.cx);
    EXPECT_EQ(img.GetPixel(15, 10), kWhite); // measuring draws nothing

    // Right alignment puts the ink against the right edge and nothing left of the measured start.
    RECT box{0, 0, 200, 40};
    c.DrawText("Hello world", box, DT_RIGHT | DT_SINGLELINE);
    // The start values are deliberately impossible. If no ink is found, maxX stays at -1 and the
    // check against 190 fails, although the one on minX would pass.
    int minX = 1000, maxX = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            if (img.GetPixel(x, y) != kWhite)
                minX = std::min(minX, x), maxX = std::max(maxX, x);
    EXPECT_GE(minX, 200 - ext.cx - 1);
    EXPECT_GE(maxX, 190);
}

TEST_F(CanvasText, EllipsisAndClipKeepInkInsideTheBox) {
    Image img(300, 30);
    img.Fill(kWhite);
    Canvas c(img);
    c.SelectFont(font);
    // Ink is recognised as anything not white, so the background behind the text must not be
    // painted.
    c.SetBkMode(TRANSPARENT);
    RECT box{0, 0, 150, 30};
    c.DrawText("A long line of text that certainly does not fit in 150 pixels", box,
               DT_END_ELLIPSIS | DT_SINGLELINE);
    bool inkLeft = false;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 150; ++x)
            inkLeft |= img.GetPixel(x, y) != kWhite;
        // ASSERT rather than EXPECT ends the test at the first stray pixel instead of reporting up
        // to thousands of them.
        for (int x = 150; x < 300; ++x)
            ASSERT_EQ(img.GetPixel(x, y), kWhite) << x << "," << y;
    }
    // Guards against a pass by drawing nothing at all, which would also leave the right half
    // white.
    EXPECT_TRUE(inkLeft);
}

TEST_F(CanvasText, OpaqueModeFillsBehindTheText) {
    Image img(100, 30);
    img.Fill(kWhite);
    Canvas c(img);
    c.SelectFont(font);
    // The background mode is not set here, so the test relies on a new canvas starting in opaque
    // mode.
    c.SetBkColor(RGB(0, 255, 0));
    c.SetTextColor(RGB(0, 0, 0));
    RECT box{0, 0, 100, 30};
    c.DrawText("&File", box, DT_SINGLELINE);
    EXPECT_EQ(img.GetPixel(0, 1), 0xFF00FF00u);
    // Only the area behind the text is filled, not the whole box, so the far right stays white.
    EXPECT_EQ(img.GetPixel(99, 1), kWhite);
    // The prefix character is not drawn: the extent is that of "File".
    RECT calc{0, 0, 0, 0};
    c.DrawText("&File", calc, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(calc.Width(), c.GetTextExtent("File").cx);
}

TEST(Font, DialogBaseUnitsFollowTheFontSize) {
    const SIZE small = GetDialogBaseUnits(Font{"DejaVu Sans", -11});
    const SIZE large = GetDialogBaseUnits(Font{"DejaVu Sans", -22});
    EXPECT_GT(small.cx, 3);
    EXPECT_GT(small.cy, 10);
    // The small width is already rounded, and doubling it doubles the rounding error of up to half
    // a pixel, hence the tolerance of 1.
    EXPECT_NEAR(large.cx, 2 * small.cx, 1);
    EXPECT_NEAR(large.cy, 2 * small.cy, 2);
}

TEST(Image, RefusesSizesBeyondTheLimit) {
    Image img;
    EXPECT_FALSE(img.Create(0, 10));
    EXPECT_FALSE(img.Create(kMaxImageSide + 1, 1));
    EXPECT_TRUE(img.IsNull());
    ASSERT_TRUE(img.Create(3, 2));
    // Three by two pixels at four bytes each, with no padding between rows.
    EXPECT_EQ(img.ByteSize(), 24u);
}

} // namespace
} // namespace gfx
