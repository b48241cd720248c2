/*
 * Checks the rectangle shape, and the ellipse beside it, by drawing into their canvases and
 * reading single pixels back. Targets are given in whole pixels and converted to the 1/4096 units
 * that PrepareImage takes. Settings hold red in the low byte while pixels are read as B, G, R, A,
 * so 0x0000FF is expected as {0, 0, 255, 255}. The last test sends objects through a real storage
 * file and compares what comes back.
 */
#include "objects/shapes/RectangleObject.h"

#include <gtest/gtest.h>

#include <array>

#include "TestEnvironment.h"
#include "base/appparams/AppParameters.h"
#include "objects/shapes/EllipseObject.h"
#include "pixel/image/BufferedImage.h"
#include "storage/keyed/Properties.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

constexpr std::int32_t kPx = 4096;

// Target(7, 3, 30, 20) has its left edge at 7 * 4096 = 28672 and its right edge at 37 * 4096 =
// 151552.
FixedRect Target(int left, int top, int width, int height) {
    return {left * kPx, top * kPx, (left + width) * kPx, (top + height) * kPx};
}

// B, G, R, A of a pixel, y from the top.
std::array<int, 4> Pixel(CBufferedImage& image, int x, int y) {
    // The row offset is computed as a signed value, so a negative stride steps back from the top
    // row correctly.
    const std::uint8_t* p = image.GetBits() + std::ptrdiff_t(y) * image.Stride() + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(RectangleObject, TinyTargetReleasesTheImage) {
    CRectangleObject r;
    r.PrepareImage(Target(0, 0, 10, 10));
    EXPECT_EQ(r.GetBufferedImage().Width(), 10);
    // 4096 * 9 / 10 is 3686 units, less than one pixel, so the width drops to 0. The 10 by 10
    // drawing before it ensures there is an image to release.
    r.PrepareImage({0, 0, kPx * 9 / 10, 10 * kPx});
    EXPECT_EQ(r.GetBufferedImage().GetBits(), nullptr);
}

TEST(RectangleObject, CornersAndOpacity) {
    CRectangleObject r;
    ShapeSettings& s = r.GetShapeSettings();
    s.Transparency = 1; // no pen
    s.BackgroundColor = 0x0000FF;
    // One radius only: square corners, opaque.
    r.SetRoundSize({20, 0});
    r.PrepareImage(Target(0, 0, 40, 30));
    EXPECT_TRUE(r.GetBufferedImage().IsOpaque());
    EXPECT_EQ(Pixel(r.GetBufferedImage(), 0, 0), (std::array<int, 4>{0, 0, 255, 255}));
    // Radii far above half the side: half circles at the short sides; the corners keep colour 1
    // at alpha 0.
    r.SetRoundSize({1000, 1000});
    r.InvalidateCache();
    // With the first image released, the pixels checked below can only come from the second
    // drawing.
    r.GetBufferedImage().Release();
    r.PrepareImage(Target(0, 0, 40, 20));
    CBufferedImage& image = r.GetBufferedImage();
    EXPECT_FALSE(image.IsOpaque());
    EXPECT_EQ(Pixel(image, 0, 0), (std::array<int, 4>{0, 0, 255, 0}));
    EXPECT_EQ(Pixel(image, 20, 0)[3], 255); // straight top edge in the middle
    EXPECT_GE(Pixel(image, 0, 9)[3], 100);  // the half circle reaches the side at mid height
    EXPECT_EQ(Pixel(image, 1, 1)[3], 0);    // outside the half circle
}

TEST(RectangleObject, BlackPenIsNeverPreFilledAndMovesKeepTheImage) {
    CEllipseObject e;
    ShapeSettings& s = e.GetShapeSettings();
    s.ShapeColor = 0;
    s.LineWidth = 2;
    s.BackgroundColor = 0xFFFFFF;
    e.PrepareImage(Target(0, 0, 30, 20));
    // Black at alpha 0 is a pixel of four zero bytes, so the corner outside the ellipse must read
    // as all zeros.
    EXPECT_EQ(Pixel(e.GetBufferedImage(), 0, 0), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(Pixel(e.GetBufferedImage(), 15, 10), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(e.GetRedrawCount(), 1);
    // A target of the same size at another place must reuse the image; one more pixel of width
    // must draw it again.
    e.PrepareImage(Target(7, 3, 30, 20));
    EXPECT_EQ(e.GetRedrawCount(), 1);
    e.PrepareImage(Target(7, 3, 31, 20));
    EXPECT_EQ(e.GetRedrawCount(), 2);
}

TEST(RectangleObject, ScalingRadiiAndPatternWithoutResource) {
    CRectangleObject r;
    r.SetRoundSize({5, 7});
    r.ScaleParameterValues(2.0, {0, 0}, {20, 20}, {10, 10});
    EXPECT_EQ(r.GetRoundSize().cx, 10);
    EXPECT_EQ(r.GetRoundSize().cy, 14);
    // The factor differs from 1 by 5e-7, below the 1e-6 limit, so the radii stay at 10 and 14.
    r.ScaleParameterValues(1.0000005, {0, 0}, {20, 20}, {20, 20});
    EXPECT_EQ(r.GetRoundSize().cx, 10);
    // A pattern brush without its resource: only the outline is drawn.
    CRectangleObject p;
    ShapeSettings& s = p.GetShapeSettings();
    s.FillBackground = kBrushPattern;
    s.ShapeColor = 0x00FF00;
    s.LineWidth = 4;
    p.PrepareImage(Target(0, 0, 30, 30));
    // The middle has the pen's green at alpha 0 because nothing filled it, while x = 1 lies within
    // the 4 pixel pen.
    EXPECT_EQ(Pixel(p.GetBufferedImage(), 15, 15), (std::array<int, 4>{0, 255, 0, 0}));
    EXPECT_EQ(Pixel(p.GetBufferedImage(), 1, 15), (std::array<int, 4>{0, 255, 0, 255}));
}

} // namespace

namespace {

// Saves the object, then loads a fresh one of the same class from the file.
template <class T> void RoundTrip(T& saved, T& loaded) {
    const std::string file = (qc::test::TestRoot() / "shape2.obj").string();
    {
        // The writers live in their own block, so they are gone before the reader opens the same
        // file.
        CStorageWriter root = CStorageWriter::CreateFileStorage(file, false, false);
        CStorageWriter sub = root.CreateStorage("O");
        EXPECT_TRUE(saved.Save(sub, nullptr));
        EXPECT_TRUE(root.Commit());
    }
    CStorageReader root = CStorageReader::OpenFileStorage(file, false);
    CStorageReader sub = root.OpenStorage("O");
    EXPECT_TRUE(loaded.Load(sub, nullptr));
}

TEST(RectangleObject, SectionsComeBack) {
    CRectangleObject r;
    // The two radii differ, so a mix-up of cx and cy on the way would show.
    r.SetRoundSize({12, 7});
    r.GetShapeSettings().LineWidth = 6;
    r.GetShapeSettings().BackgroundColor = 0x0000FF;
    CRectangleObject r2;
    RoundTrip(r, r2);
    EXPECT_EQ(r2.GetRoundSize().cx, 12);
    EXPECT_EQ(r2.GetRoundSize().cy, 7);
    EXPECT_EQ(r2.GetShapeSettings().LineWidth, 6);
    EXPECT_EQ(r2.GetShapeSettings().BackgroundColor, 0x0000FFu);

    CEllipseObject e;
    e.GetShapeSettings().Transparency = 1;
    e.GetShapeSettings().BackgroundColor = 0xFF0000;
    CEllipseObject e2;
    RoundTrip(e, e2);
    EXPECT_EQ(e2.GetShapeSettings().Transparency, 1);
    EXPECT_EQ(e2.GetShapeSettings().BackgroundColor, 0xFF0000u);
}

} // namespace
