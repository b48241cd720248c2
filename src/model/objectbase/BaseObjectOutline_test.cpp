#include <gtest/gtest.h>

#include "model/objectbase/BaseObject.h"
#include "model/objectbase/ObjectTestDoubles.h"

using namespace qc::objtest;

TEST(ObjectOutline, ScaledRectFixed) {
    CBaseObject o;
    o.SetRect(-0.5, 0, 10, 5);
    EXPECT_EQ(o.GetScaledRectFixed(1.0), (FixedRect{-2048, 0, 43008, 20480}));
    o.SetRect(0.25, 0.5, 2.25, 1.5);
    EXPECT_EQ(o.GetScaledRectFixed(2.0), (FixedRect{2048, 4096, 2048 + 4 * 4096, 4096 + 2 * 4096}));
}

TEST(ObjectOutline, RotatePoints) {
    for (double angle : {360.0, 1e-7, -720.0}) {
        std::vector<CPointD> points{{1, 0}, {3, 4}};
        CBaseObject::RotatePoints(angle, 0, 0, &points);
        EXPECT_EQ(points, (std::vector<CPointD>{{1, 0}, {3, 4}})) << angle;
    }
    std::vector<CPointD> points{{1, 0}};
    CBaseObject::RotatePoints(90, 0, 0, &points);
    EXPECT_NEAR(points[0].x, 0, 1e-12);
    EXPECT_NEAR(points[0].y, 1, 1e-12); // clockwise on a y-down canvas
}

TEST(ObjectOutline, UntransformedObjectsLeaveThePointsEmpty) {
    CTestDrawable d;
    d.SetRect(0, 0, 10, 10);
    std::vector<CPointD> points;
    d.GetOutline(1.0, d.GetRectF(), &points, 1);
    EXPECT_TRUE(points.empty());
    d.SetRotateAngle(90);
    d.GetOutline(1.0, d.GetRectF(), &points, 1);
    EXPECT_EQ(points.size(), 8u);
    CRectD bounds;
    EXPECT_TRUE(CBaseObject::GetPolygonBounds(points, &bounds));
    EXPECT_NEAR(bounds.right, 10, 1e-9);
    EXPECT_FALSE(CBaseObject::GetPolygonBounds({}, &bounds));
}

TEST(ObjectOutline, SmallObjectsGetSmallerHandles) {
    CTestDrawable d;
    d.AddKindFlags(kObjHoldsChildren | kObjRectangle);
    d.SetRect(0, 0, 10, 10);
    d.SetRotateAngle(90);
    const double zoom = 2.0;
    const RECT rect{0, 0, 10, 10};
    const SIZE size = d.GetSelectionMarkerSize();
    ASSERT_GT(2 * size.cx, 5) << "edges of 5 are below twice the handle size";
    // The top-left corner turned by 90 degrees around (5, 5) lies at (10, 0).
    const CRectD small = d.GetSelectionMarkerRect(HitTopLeft, rect, zoom);
    EXPECT_NEAR(small.left, 8, 1e-9);
    EXPECT_NEAR(small.right, 12, 1e-9);
    EXPECT_NEAR(small.top, -2, 1e-9);
    const CRectD large = d.GetSelectionMarkerRect(HitRotateTopLeft, rect, zoom);
    EXPECT_NEAR(large.right - large.left, 2 * 2.5 * zoom, 1e-9);
    for (int code : {10, 11, 0, 20})
        EXPECT_EQ(d.GetSelectionMarkerRect(code, rect, zoom), CRectD{}) << code;
}

TEST(ObjectOutline, MapPositions) {
    CTestMoveMap map;
    double x = -1, y = -1;
    CBaseObject o;
    EXPECT_EQ(o.GetMapPosition(5, &map, &x, &y), 0) << "no points";
    map.HasMap = false;
    EXPECT_EQ(o.GetMapPosition(5, &map, &x, &y), 0);
    map.HasMap = true;
    map.Map.FrameRate = 25;
    map.Map.Points = {{10, 10}, {20, 15}, {40, 30, false}};
    map.Base = {100, 100};
    map.SetStartAndDuration(10, 50);
    EXPECT_EQ(o.GetMapPosition(0, &map, &x, &y), 1) << "before the start: point 0";
    EXPECT_EQ(x, 100);
    EXPECT_EQ(o.GetMapPosition(11, &map, &x, &y), 1);
    EXPECT_EQ(x, 110);
    EXPECT_EQ(y, 105);
    map.Invert = true;
    map.Map.Mode = 2;
    EXPECT_EQ(o.GetMapPosition(12, &map, &x, &y), 2) << "point not found in mode 2";
    EXPECT_EQ(x, 70);
    EXPECT_EQ(o.GetMapPosition(11, &map, &x, &y), 1);
}
