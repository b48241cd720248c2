/*
 * Checks the gradient handles on a rectangle object: hit codes on screen, both stored forms after
 * a move, dragging, the drawn arrow and shapes without width or height. Each test builds its own
 * Shape, whose vector runs from (150, 100) to (250, 100), and the expected numbers follow from
 * that. The fixture leaves UseRelativeCoordinates at its default, and the tests count on that
 * being the relative form. The drawing test renders into a real image and measures the white
 * pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "objects/shapes/RectangleObject.h"
#include "pixel/image/BufferedImage.h"

namespace {

// A 200 × 100 rectangle at (100, 50) with its gradient vector from (0.25, 0.5) to (0.75, 0.5).
struct Shape {
    CRectangleObject r;
    Shape() {
        r.SetRect(100, 50, 300, 150);
        ShapeSettings& s = r.GetShapeSettings();
        s.FillBackground = kBrushGradient;
        s.RelativeOffsetX1 = 0.25;
        s.RelativeOffsetY1 = 0.5;
        s.RelativeOffsetX2 = 0.75;
        s.RelativeOffsetY2 = 0.5;
        r.SetGradientVectorShown(true);
    }
};

// The screen rectangle equals the shape's own, so screen and object coordinates are the same
// numbers. Each point goes to HitTestHandles and to GetHitCodeInRect, which shows when a handle
// takes precedence and when the body or a resize handle answers.
TEST(GradientHandles, HitsOnScreen) {
    Shape shape;
    const RECT screen{100, 50, 300, 150};
    const SIZE marker = shape.r.GetSelectionMarkerSize();
    // A narrower marker would leave hardly any box around a handle, so the test stops here.
    ASSERT_GT(marker.cx, 2);
    struct Case {
        const char* name;
        POINT at;
        bool shown;
        int showRect;
        // The result expected from HitTestHandles; code is the one expected from GetHitCodeInRect.
        int handle;
        int code;
    };
    // Start (150, 100), end (250, 100).
    const Case cases[] = {
        {"start", {150, 100}, true, 1, 1, kHitGradientHandle},
        {"end", {250, 100}, true, 1, 2, kHitGradientHandle},
        {"4 px beside the middle", {200, 104}, true, 1, 3, kHitGradientHandle},
        {"5 px beside the middle", {200, 105}, true, 1, -1, 1},
        {"hidden vector falls through to the body", {150, 100}, false, 1, -1, 1},
        {"a handle under ShowRect 0", {250, 100}, true, 0, 2, kHitGradientHandle},
        {"resize handle with ShowRect 1", {100, 50}, false, 1, -1, 2},
        {"resize handle with ShowRect 0", {100, 50}, false, 0, -1, 0},
        {"body with ShowRect 0", {120, 70}, false, 0, -1, 1},
    };
    // The cases share one shape, so both settings are written anew for each.
    for (const Case& c : cases) {
        shape.r.SetGradientVectorShown(c.shown);
        shape.r.GetShapeSettings().ShowRect = c.showRect;
        EXPECT_EQ(shape.r.HitTestHandles(c.at, screen), c.handle) << c.name;
        EXPECT_EQ(shape.r.GetHitCodeInRect(c.at, screen, nullptr), c.code) << c.name;
    }
    // The box around a handle leaves its right and bottom edges out.
    shape.r.SetGradientVectorShown(true);
    // Uses the same integer halves as HitTestHandles, so the point is exactly the box's left top
    // corner for any marker size.
    EXPECT_EQ(shape.r.HitTestHandles({150 - marker.cx / 2, 100 - marker.cy / 2}, screen), 1);
    EXPECT_EQ(shape.r.HitTestHandles({150 + marker.cx / 2, 80}, screen), -1);
}

TEST(GradientHandles, DraggingWritesBothForms) {
    Shape shape;
    ShapeSettings& s = shape.r.GetShapeSettings();
    // 100 + 0.25 × 200 = 150 and 50 + 0.5 × 100 = 100.
    EXPECT_EQ(shape.r.GetFrameRect(kGradientStart), (CRectD{150, 100, 150, 100}));
    EXPECT_EQ(shape.r.GetFrameRect(kGradientWhole), (CRectD{150, 100, 250, 100}));
    EXPECT_EQ(shape.r.GetFrameRect(0), shape.r.GetRectF());
    EXPECT_EQ(shape.r.GetFrameRect(4), CRectD{});
    EXPECT_EQ(shape.r.GetRight(kGradientWhole), shape.r.GetLeft(kGradientEnd));
    EXPECT_EQ(shape.r.GetBottom(kGradientWhole), shape.r.GetTop(kGradientEnd));
    EXPECT_EQ(shape.r.GetLeft(0), 100);

    // The zeros are ignored because only the start is set. Its offsets become 20 and 10, which is
    // 20 / 200 = 0.1 and 10 / 100 = 0.1.
    shape.r.SetFrameRect(kGradientStart, 120, 60, 0, 0);
    EXPECT_DOUBLE_EQ(s.RelativeOffsetX1, 0.1);
    EXPECT_DOUBLE_EQ(s.RelativeOffsetY1, 0.1);
    EXPECT_DOUBLE_EQ(s.AbsOffsetX1, 20);
    EXPECT_DOUBLE_EQ(s.AbsOffsetY1, 10);
    EXPECT_DOUBLE_EQ(s.RelativeOffsetX2, 0.75); // the end stays
    // Switching the form does not move the vector.
    const CRectD before = shape.r.GetFrameRect(kGradientWhole);
    // Writing the vector back unchanged fills in the end's absolute offsets, which the move of the
    // start had not touched. Without this the switch below would read values that were never set
    // here.
    shape.r.SetFrameRect(kGradientWhole, before.left, before.top, before.right, before.bottom);
    s.UseRelativeCoordinates = 0;
    EXPECT_EQ(shape.r.GetFrameRect(kGradientWhole), before);

    // The vector's length and angles: straight down is π/2, a zero vector 3π/2.
    shape.r.SetFrameRect(kGradientWhole, 100, 50, 100, 80);
    GradientVector v = shape.r.GetGradientVector();
    EXPECT_DOUBLE_EQ(v.length, 30);
    EXPECT_DOUBLE_EQ(v.radians, M_PI / 2);
    EXPECT_DOUBLE_EQ(v.degrees, 90);
    shape.r.SetFrameRect(kGradientWhole, 100, 50, 100, 50);
    EXPECT_DOUBLE_EQ(shape.r.GetGradientVector().radians, 3 * M_PI / 2);
}

TEST(GradientHandles, TheEditorDragsAHandleByTheFramesTravel) {
    Shape shape;
    shape.r.SetGradientVectorShown(true);
    // The qualified call gives the object's own frame, the one DragPoint measures the travel
    // against.
    const CRectD frame = shape.r.CDrawableObject::GetFrameRect();
    const CRectD vector = shape.r.GetFrameRect(kGradientWhole);
    shape.r.BeginPointDrag(kGradientEnd);
    shape.r.DragPoint(kGradientEnd,
                      {frame.left - 60, frame.top + 5, frame.right - 60, frame.bottom + 5});
    EXPECT_EQ(shape.r.GetFrameRect(kGradientWhole),
              (CRectD{vector.left, vector.top, vector.right - 60, vector.bottom + 5}));
    // A second drag needs a new snapshot; otherwise the end would jump back to where it was before
    // the first one.
    shape.r.BeginPointDrag(kGradientWhole);
    shape.r.DragPoint(kGradientWhole, {frame.left + 10, frame.top, frame.right + 10, frame.bottom});
    EXPECT_EQ(shape.r.GetFrameRect(kGradientStart).left, vector.left + 10);
    // Other handle numbers are not the vector's.
    shape.r.BeginPointDrag(7);
    // If this number were accepted, the far-off rectangle would move the vector visibly.
    shape.r.DragPoint(7, {0, 0, 1, 1});
    EXPECT_EQ(shape.r.GetFrameRect(kGradientStart).left, vector.left + 10);
}

TEST(GradientHandles, TheArrowIsDrawnForASelectedGradientAndTurnsWithTheObject) {
    // White pixels of the canvas image in the upper and the left half of the shape's box.
    const auto arrow = [](CBaseShapeObject& shape, const CRectD& rect) {
        qc::pixel::CBufferedImage canvas;
        EXPECT_TRUE(canvas.Create(400, 300, 32, true));
        shape.PostDrawServiceInRect(&canvas, rect);
        int white = 0, wide = 0, tall = 0;
        // The limits start outside the canvas, so the first white pixel replaces them. With no
        // white pixel the extents are meaningless, and those cases check only the count.
        int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x) {
                const std::uint8_t* p =
                    canvas.GetBits() + std::ptrdiff_t(y) * canvas.Stride() + x * 4;
                // Keeps the white core and leaves out the dark rim, whose colour is 0.
                if (p[3] > 200 && p[0] > 200) {
                    ++white;
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
            }
        wide = maxX - minX, tall = maxY - minY;
        return std::array<int, 3>{white, wide, tall};
    };
    Shape shape; // a horizontal vector from (150, 100) to (250, 100)
    ShapeSettings& s = shape.r.GetShapeSettings();
    s.FillBackground = kBrushGradient;
    const CRectD rect = shape.r.GetRectF();
    EXPECT_EQ(arrow(shape.r, rect)[0], 0) << "not shown";
    shape.r.SetGradientVectorShown(true);
    EXPECT_EQ(arrow(shape.r, rect)[0], 0) << "not selected";
    shape.r.Select(1);
    const auto flat = arrow(shape.r, rect);
    // The vector is 100 px long and its head 8 px wide; the limits of 95 and 10 leave room for
    // softened edges.
    EXPECT_GT(flat[0], 50);
    EXPECT_GE(flat[1], 95);
    EXPECT_LE(flat[2], 10);
    // The same rectangle is passed again, so only the object's angle can swap the two extents.
    shape.r.SetRotateAngle(90);
    const auto turned = arrow(shape.r, rect);
    EXPECT_LE(turned[1], 10);
    EXPECT_GE(turned[2], 95);
    // Another brush: no arrow.
    s.FillBackground = kBrushSolid;
    EXPECT_EQ(arrow(shape.r, rect)[0], 0);
}

// One rectangle has no width and the other no height, so each run skips one of the two divisions
// in SetFrameRect.
TEST(GradientHandles, AnObjectWithoutSizeKeepsItsRelativeValues) {
    for (CRectD rect : {CRectD{100, 50, 100, 150}, CRectD{100, 50, 300, 50}}) {
        Shape shape;
        // Lowered before the rectangle is set, so that a side of 0 can stand.
        shape.r.SetMinimumSize({-1, -1});
        // The qualified name calls CDiagramEntity's version directly, past any override.
        shape.r.CDiagramEntity::SetRect(rect.left, rect.top, rect.right, rect.bottom);
        shape.r.SetFrameRect(kGradientEnd, 130, 70, 130, 70);
        const ShapeSettings& s = shape.r.GetShapeSettings();
        EXPECT_TRUE(std::isfinite(s.RelativeOffsetX2) && std::isfinite(s.RelativeOffsetY2));
        // Absolute offsets need no division: 130 - 100 = 30 and 70 - 50 = 20 in both runs.
        EXPECT_DOUBLE_EQ(s.AbsOffsetX2, 30);
        EXPECT_DOUBLE_EQ(s.AbsOffsetY2, 20);
        // Only the value along the missing side must survive; the other is recomputed, to 20 / 100
        // = 0.2 or 30 / 200 = 0.15.
        if (rect.right == rect.left)
            EXPECT_DOUBLE_EQ(s.RelativeOffsetX2, 0.75);
        else
            EXPECT_DOUBLE_EQ(s.RelativeOffsetY2, 0.5);
    }
}

} // namespace
