// The crack patterns: winding, coverage, the clipping's guards, the Voronoi cells' closing over
// many random site sets and the bounds that keep extreme inputs finite.
#include "effects/transitions/CrackPatterns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

using namespace qc::effects::shattered;

namespace {

double TotalArea(const CrackPolygonList& list) {
    double sum = 0;
    for (const auto& p : list)
        sum += -SignedArea(p);
    return sum;
}

RadialInputs Radial(int rays, int cracks, float cx = 0, float cy = 0) {
    RadialInputs in;
    in.cx = cx;
    in.cy = cy;
    in.angleStep = float(2 * std::numbers::pi / rays);
    in.cracks = cracks;
    return in;
}

bool Inside(const CrackPolygon& poly, CrackPoint p, double eps) {
    // Clockwise convex polygon: every edge has the point on its right (or on it).
    const std::size_t n = poly.size();
    for (std::size_t i = 0; i < n; ++i) {
        const CrackPoint a = poly[i], b = poly[(i + 1) % n];
        const double cross =
            (double(b.x) - a.x) * (double(p.y) - a.y) - (double(b.y) - a.y) * (double(p.x) - a.x);
        if (cross > eps)
            return false;
    }
    return true;
}

} // namespace

TEST(CrackPatterns, RadialPatternsAreClockwiseAndCoverTheSquare) {
    struct Case {
        bool random;
        int rays, cracks;
        float cx, cy, multiplier, delta, aspect;
    } cases[] = {
        {false, 11, 7, 0, 0, 1, 0, 1},         {true, 11, 7, 0, 0, 1, 0, 1},
        {false, 4, 1, 0, 0, 1, 0, 1},          {true, 40, 11, 0.3f, -0.2f, 1.3f, 0.4f, 16.f / 9},
        {false, 11, 3, 2.f, 1.4f, 1, 0.4f, 1}, {true, 11, 3, 2.f, 1.4f, 1.3f, 0, 16.f / 9},
    };
    for (const Case& c : cases) {
        RadialInputs in = Radial(c.rays, c.cracks, c.cx, c.cy);
        in.multiplier = c.multiplier;
        in.offsetDelta = c.delta * float(std::numbers::sqrt2);
        in.aspect = c.aspect;
        CrackPolygonList list;
        (c.random ? GenerateRadialCracksRandom : GenerateRadialCracks)(list, in, 100);
        ASSERT_FALSE(list.empty());
        for (const auto& p : list) {
            ASSERT_GE(p.size(), 3u);
            EXPECT_LE(SignedArea(p), 1e-6) << c.rays << " " << c.cracks;
            for (CrackPoint q : p)
                EXPECT_TRUE(std::fabs(q.x) <= 1.00001f && std::fabs(q.y) <= 1.00001f);
        }
        EXPECT_NEAR(TotalArea(list), 4.0, 2e-3) << c.rays << " " << c.cracks << " " << c.random;
    }
}

TEST(CrackPatterns, SameSeedSamePatternOtherSeedAnother) {
    const RadialInputs in = Radial(11, 7);
    CrackPolygonList a, b, c;
    GenerateRadialCracksRandom(a, in, 1234);
    GenerateRadialCracksRandom(b, in, 1234);
    GenerateRadialCracksRandom(c, in, 1235);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    CrackPolygonList g1, g2;
    GenerateGridCells(g1, 5, 4, 2.f / 6, 2.f / 5, 1.5f, 1.5f, 9);
    GenerateGridCells(g2, 5, 4, 2.f / 6, 2.f / 5, 1.5f, 1.5f, 9);
    EXPECT_EQ(g1, g2);
}

TEST(CrackPatterns, RayCountFollowsTheAngleStepAndExtremesStayBounded) {
    // 11 rays with 7 cracks: 8 polygons per wedge before clipping drops any.
    CrackPolygonList list;
    GenerateRadialCracks(list, Radial(11, 7), 100);
    EXPECT_LE(list.size(), 11u * 8u);
    EXPECT_GE(list.size(), 11u * 3u);
    // 1000 rays x 10000 cracks is capped instead of exhausting memory.
    GenerateRadialCracks(list, Radial(1000, 10000), 100);
    EXPECT_LE(list.size(), kMaxShards);
    EXPECT_FALSE(list.empty());
    // A zero or negative step gives nothing.
    RadialInputs none = Radial(11, 7);
    none.angleStep = 0;
    GenerateRadialCracks(list, none, 100);
    EXPECT_TRUE(list.empty());
    none.angleStep = -1;
    GenerateRadialCracksRandom(list, none, 100);
    EXPECT_TRUE(list.empty());
}

TEST(CrackPatterns, ClippingKeepsWindingAndSurvivesParallelEdges) {
    CrackPolygon big{{-3, 3}, {3, 3}, {3, -3}, {-3, -3}}; // clockwise
    ClipPolygonToSquare(big);
    ASSERT_EQ(big.size(), 4u);
    EXPECT_NEAR(SignedArea(big), -4, 1e-6);
    // An edge lying on a clip line (parallel, zero determinant) yields finite points.
    CrackPolygon along{{-2, -1}, {0, 0.5f}, {2, -1}};
    ClipPolygonToSquare(along);
    for (CrackPoint p : along)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    CrackPolygon outside{{2, 2}, {3, 2}, {3, 3}};
    ClipPolygonToSquare(outside);
    EXPECT_LT(outside.size(), 3u);
}

TEST(CrackPatterns, GridCellsOfARegularGridAreRectangles) {
    for (auto [m, n] : {std::pair{1, 1}, std::pair{2, 3}, std::pair{15, 15}}) {
        CrackPolygonList list;
        GenerateGridCells(list, m, n, 2.f / (m + 1), 2.f / (n + 1), 0, 0, 100);
        ASSERT_EQ(list.size(), std::size_t(m * n));
        for (const auto& p : list) {
            EXPECT_EQ(p.size(), 4u);
            EXPECT_LT(SignedArea(p), 0);
        }
        EXPECT_NEAR(TotalArea(list), 4.0, 1e-4);
    }
    CrackPolygonList empty;
    GenerateGridCells(empty, 0, 5, 1, 1, 0, 0, 100);
    EXPECT_TRUE(empty.empty());
    GenerateGridCells(empty, 5, 0, 1, 1, 0, 0, 100);
    EXPECT_TRUE(empty.empty());
}

// Random site sets, duplicates and border piles included: every cell is closed, wound clockwise,
// holds its site, and the cells tile the square.
TEST(CrackPatterns, VoronoiCellsCloseForRandomSites) {
    std::mt19937 engine(5);
    std::uniform_real_distribution<float> coord(-1.4f, 1.4f);
    for (int round = 0; round < 1000; ++round) {
        const int count = 1 + round % 50;
        std::vector<CrackPoint> sites;
        for (int i = 0; i < count; ++i) {
            CrackPoint p{std::clamp(coord(engine), -1.f, 1.f),
                         std::clamp(coord(engine), -1.f, 1.f)};
            sites.push_back(p);
            if (i % 7 == 3)
                sites.push_back(p); // an exact duplicate
        }
        const auto cells = GenerateVoronoiCells(sites, VoronoiRect{});
        double area = 0;
        for (const auto& cell : cells) {
            if (cell.polygon.size() < 3)
                continue;
            EXPECT_LT(SignedArea(cell.polygon), 0);
            EXPECT_TRUE(Inside(cell.polygon, cell.site, 1e-4)) << round;
            area += -SignedArea(cell.polygon);
        }
        EXPECT_NEAR(area, 4.0, 1e-4) << round;
        for (std::size_t i = 1; i < cells.size(); ++i)
            EXPECT_FALSE(cells[i].site == cells[i - 1].site);
    }
}

// Two sites a few millionths apart on the border (clamped jitter): a float sweep loses the tiny
// edge between them and a cell stays open; the cells still tile the square.
TEST(CrackPatterns, VoronoiCellsOfNearlyCoincidentBorderSites) {
    const std::vector<CrackPoint> sites{
        {0.90346384f, 1},  {0.903468609f, 1}, {0.796316147f, 0.103689909f},
        {0.524515152f, 1}, {1, 0.995732307f}, {1, 1},
        {-1, -1},          {-1, -0.99999f}};
    double area = 0;
    const auto cells = GenerateVoronoiCells(sites, VoronoiRect{});
    EXPECT_EQ(cells.size(), sites.size());
    for (const auto& cell : cells) {
        ASSERT_GE(cell.polygon.size(), 3u);
        EXPECT_TRUE(Inside(cell.polygon, cell.site, 1e-4));
        area += -SignedArea(cell.polygon);
    }
    EXPECT_NEAR(area, 4.0, 1e-4);
}

TEST(CrackPatterns, ReductionCurvesAtTheirEnds) {
    // Threshold 0: every curve sees y = 1 (or nearly), weight 1.
    for (int curve = 0; curve < 8; ++curve) {
        const WeightPair w = ReductionWeights(curve, 0.5f, 0);
        EXPECT_NEAR(w.near, 1, 1e-3) << curve;
        EXPECT_NEAR(w.far, 1, 1e-3) << curve;
    }
    // y = 1 - 0.5: 0.5, 0.25, 0.5 smooth; the inverses 2, 4, 2.
    EXPECT_FLOAT_EQ(ReductionWeights(0, 0.5f, 1).near, 0.5f);
    EXPECT_FLOAT_EQ(ReductionWeights(1, 0.5f, 1).near, 0.25f);
    EXPECT_FLOAT_EQ(ReductionWeights(2, 0.5f, -1).far, 0.5f);
    EXPECT_FLOAT_EQ(ReductionWeights(4, 0.5f, 1).near, 2.f);
    EXPECT_FLOAT_EQ(ReductionWeights(5, 0.5f, 1).near, 4.f);
    // q approximates sqrt(y - y^2) within ten percent (the reciprocal is not refined).
    for (float y : {0.1f, 0.25f, 0.5f, 0.75f})
        EXPECT_NEAR(ApproxSqrtYMinusY2(y), std::sqrt(y - y * y), 0.1 * std::sqrt(y - y * y));
    // Thresholds near the clamp keep the inverse curves finite.
    EXPECT_TRUE(std::isfinite(ReductionWeights(7, 1.f, 0.99f).near));
}
