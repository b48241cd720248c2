#include <gtest/gtest.h>

#include <cmath>

#include "objects/shapes/FreeShapeObject.h"

namespace {

constexpr int kIn = CServicePointData::RedHandle;
constexpr int kOut = CServicePointData::GreenHandle;

CPointD Bezier(CPointD p0, CPointD p1, CPointD p2, CPointD p3, double t) {
    const double u = 1 - t;
    return {u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
            u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y};
}

struct Segment {
    CFreeShapeObject shape;
    ObjectRef s = ObjectRef::Attach(new CServicePoint);
    ObjectRef e = ObjectRef::Attach(new CServicePoint);
    ObjectRef n = ObjectRef::Attach(new CServicePoint);
    CServicePoint& S() { return *static_cast<CServicePoint*>(s.Get()); }
    CServicePoint& E() { return *static_cast<CServicePoint*>(e.Get()); }
    CServicePoint& N() { return *static_cast<CServicePoint*>(n.Get()); }

    // S (0, 0) to E (100, 0), closed back from E to S; the curve points of S as the shape
    // computes them.
    Segment(CPointD out, CPointD in) {
        S().CDiagramEntity::SetRect(0, 0, 0, 0);
        E().CDiagramEntity::SetRect(100, 0, 100, 0);
        S().m_Mode = E().m_Mode = 4;
        S().m_TrackStartPoint = 1;
        E().m_TrackStartPoint = 0;
        S().SetClosedPolygon(true);
        S().m_CP.X(kOut) = out.x;
        S().m_CP.Y(kOut) = out.y;
        E().m_CP.X(kIn) = in.x;
        E().m_CP.Y(kIn) = in.y;
        shape.ComputeCurves({&S(), &E()});
    }
    std::vector<CServicePoint*> Points() { return {&S(), &E()}; }
};

TEST(SplitBezierAtPoint, TheTwoHalvesTraceTheOldCurve) {
    Segment seg({30, -60}, {-20, -50});
    const CPointD p0{0, 0}, p1{30, -60}, p2{80, -50}, p3{100, 0};
    const auto& curve = seg.S().m_PathPoints;
    ASSERT_GT(curve.size(), 6u);
    const std::size_t piece = curve.size() / 3;
    const CPointD drop = curve[piece];
    seg.N().CDiagramEntity::SetRect(drop.x, drop.y, drop.x, drop.y);
    ASSERT_TRUE(seg.shape.SplitBezierAtPoint(seg.Points(), 0, piece, seg.N()));
    const CPointD b{seg.N().GetLeft(), seg.N().GetTop()};
    EXPECT_LE(std::hypot(b.x - drop.x, b.y - drop.y), 2.0);
    EXPECT_FALSE(seg.S().m_CPSymmetrical || seg.E().m_CPSymmetrical || seg.N().m_CPSymmetrical);
    // 100 samples of each new segment lie on the old curve.
    std::vector<CPointD> old;
    for (int i = 0; i <= 20000; ++i)
        old.push_back(Bezier(p0, p1, p2, p3, i / 20000.0));
    const auto off = [&](CPointD p) {
        double best = 1e9;
        for (const CPointD& q : old)
            best = std::min(best, std::hypot(p.x - q.x, p.y - q.y));
        return best;
    };
    const CPointD sOut{p0.x + seg.S().m_CP.X(kOut), p0.y + seg.S().m_CP.Y(kOut)};
    const CPointD nIn{b.x + seg.N().m_CP.X(kIn), b.y + seg.N().m_CP.Y(kIn)};
    const CPointD nOut{b.x + seg.N().m_CP.X(kOut), b.y + seg.N().m_CP.Y(kOut)};
    const CPointD eIn{p3.x + seg.E().m_CP.X(kIn), p3.y + seg.E().m_CP.Y(kIn)};
    double worst = 0;
    for (int i = 0; i <= 100; ++i) {
        worst = std::max(worst, off(Bezier(p0, sOut, nIn, b, i / 100.0)));
        worst = std::max(worst, off(Bezier(b, nOut, eIn, p3, i / 100.0)));
    }
    EXPECT_LT(worst, 0.01);
}

TEST(SplitBezierAtPoint, StraightSegmentsTakeThePointOntoTheirLine) {
    Segment seg({0, 0}, {0, 0});
    ASSERT_GE(seg.S().m_PathPoints.size(), 2u);
    seg.N().CDiagramEntity::SetRect(40, 3, 40, 3);
    ASSERT_TRUE(seg.shape.SplitBezierAtPoint(seg.Points(), 0, 0, seg.N()));
    // A Bezier without handles flattens to a few points on its line: the point drops onto it.
    EXPECT_LE(seg.S().m_PathPoints.size(), 3u);
    EXPECT_DOUBLE_EQ(seg.N().GetTop(), 0.0);
    EXPECT_DOUBLE_EQ(seg.N().GetLeft(), 40.0);
    EXPECT_TRUE(seg.S().m_CPSymmetrical);
}

TEST(SplitBezierAtPoint, NothingChangesWithoutAnEndOrASettledSearch) {
    {
        Segment seg({30, -60}, {-20, -50});
        seg.N().CDiagramEntity::SetRect(500, 500, 500, 500);
        const CPHandles before = seg.S().m_CP;
        EXPECT_FALSE(seg.shape.SplitBezierAtPoint(seg.Points(), 0, 2, seg.N(), 1));
        EXPECT_EQ(seg.S().m_CP, before);
        EXPECT_EQ(seg.N().GetRectF(), (CRectD{500, 500, 500, 500}));
        EXPECT_TRUE(seg.S().m_CPSymmetrical);
    }
    {
        // The last point of a sub-shape that is not closed has no segment to split.
        Segment seg({30, -60}, {-20, -50});
        seg.S().SetClosedPolygon(false);
        const CPHandles before = seg.E().m_CP;
        EXPECT_FALSE(seg.shape.SplitBezierAtPoint(seg.Points(), 1, 0, seg.N()));
        EXPECT_EQ(seg.E().m_CP, before);
    }
}

} // namespace
