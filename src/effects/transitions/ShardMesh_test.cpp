// The shard mesh: fans and walls, the further breaking's chance and bounds, the cut across the two
// longest edges, distances and push directions, and that a seed rebuilds the same shards.
#include "effects/transitions/ShardMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace qc::effects::shattered;

namespace {

const CrackPolygon kSquare{{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};

float TriangleArea(const ShardTriangle& t) {
    const ShardVertex &a = t.p[0], &b = t.p[1], &c = t.p[2];
    return std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
}

} // namespace

TEST(ShardMesh, ASquareGivesFourFacesAndEightWalls) {
    ShardDrawData d;
    CrackPolygonList cells{kSquare};
    MeshInputs in;
    in.thickness = 0.1f;
    ASSERT_TRUE(BuildShardMesh(d, cells, in));
    EXPECT_TRUE(cells.empty());
    ASSERT_EQ(d.ShardCount, 1);
    EXPECT_EQ(d.SideWallShards, 1);
    ASSERT_EQ(d.Triangles.size(), 12u);
    const ShardRecord& s = d.Shards[0];
    EXPECT_EQ(s.FrontFirst, 0);
    EXPECT_EQ(s.FrontCount, 4);
    EXPECT_EQ(s.SideFirst, 4);
    EXPECT_EQ(s.SideCount, 8);
    EXPECT_EQ(d.Motion.size(), 1u);
    // Faces at the picture plane with the picture's coordinates; walls reach 4 - thickness.
    for (int i = 0; i < 4; ++i)
        for (const ShardVertex& v : d.Triangles[std::size_t(i)].p) {
            EXPECT_FLOAT_EQ(v.z, 4.f);
            EXPECT_FLOAT_EQ(v.u, (v.x + 1) / 2);
            EXPECT_FLOAT_EQ(v.v, (v.y + 1) / 2);
        }
    EXPECT_FLOAT_EQ(d.Triangles[4].p[1].z, 3.9f);
    // The first fan triangle closes the polygon: (last, centroid, first).
    EXPECT_FLOAT_EQ(d.Triangles[0].p[0].x, -0.5f);
    EXPECT_FLOAT_EQ(d.Triangles[0].p[0].y, -0.5f);
    EXPECT_FLOAT_EQ(d.Triangles[0].p[1].x, 0.f);
    // Flat: no walls.
    CrackPolygonList again{kSquare};
    in.thickness = 0;
    ASSERT_TRUE(BuildShardMesh(d, again, in));
    EXPECT_EQ(d.SideWallShards, 0);
    EXPECT_EQ(d.Triangles.size(), 4u);
}

TEST(ShardMesh, AnEmptyPatternKeepsThePreviousMesh) {
    ShardDrawData d;
    CrackPolygonList cells{kSquare};
    ASSERT_TRUE(BuildShardMesh(d, cells, MeshInputs{}));
    CrackPolygonList none;
    EXPECT_FALSE(BuildShardMesh(d, none, MeshInputs{}));
    EXPECT_EQ(d.ShardCount, 1);
    EXPECT_EQ(d.Triangles.size(), 4u);
    // Polygons of fewer than three points give no shard.
    CrackPolygonList small{{{0, 0}, {1, 1}}, kSquare};
    ASSERT_TRUE(BuildShardMesh(d, small, MeshInputs{}));
    EXPECT_EQ(d.ShardCount, 1);
}

TEST(ShardMesh, BreakingChanceZeroDrawsNoNumberAndFullChanceBreaksToTheArea) {
    // Chance 0: the shards' random values are the first numbers of the seed.
    ShardDrawData a, b;
    CrackPolygonList one{kSquare, kSquare}, two{kSquare, kSquare};
    MeshInputs in;
    in.seed = 77;
    in.maxArea = 0.01f;
    ASSERT_TRUE(BuildShardMesh(a, one, in));
    std::mt19937 engine(77);
    EXPECT_EQ(a.Shards[0].Random, RandomFloat01(engine));
    EXPECT_EQ(a.Shards[1].Random, RandomFloat01(engine));
    // Chance 100 %: every piece ends at most maxArea, and the pieces keep the area.
    in.splitThreshold = 0.8f;
    ASSERT_TRUE(BuildShardMesh(b, two, in));
    EXPECT_GT(b.ShardCount, 2 * 25);
    float total = 0;
    for (const ShardRecord& s : b.Shards) {
        float area = 0;
        for (int k = 0; k < s.FrontCount; ++k)
            area += TriangleArea(b.Triangles[std::size_t(s.FrontFirst + k)]);
        EXPECT_LE(area, in.maxArea * 1.0001f);
        total += area;
    }
    EXPECT_NEAR(total, 2.f, 1e-3);
    // A tiny maximum area is bounded by the split depth and the shard cap.
    ShardDrawData c;
    CrackPolygonList three{kSquare};
    in.maxArea = 1e-30f;
    ASSERT_TRUE(BuildShardMesh(c, three, in));
    EXPECT_LE(std::size_t(c.ShardCount), kMaxShards);
}

TEST(ShardMesh, SplitCutsTheTwoLongestEdges) {
    // A long rectangle: edges 0 and 2 are the longest, not adjacent.
    const CrackPolygon rect{{-1, 0.1f}, {1, 0.1f}, {1, -0.1f}, {-1, -0.1f}};
    CrackPolygon A, B;
    SplitPolygonInTwo(rect, 0.5f, 0.25f, A, B);
    ASSERT_EQ(A.size(), 4u);
    ASSERT_EQ(B.size(), 4u);
    EXPECT_FLOAT_EQ(A[1].x, 0.f);  // P: halfway along edge 0
    EXPECT_FLOAT_EQ(A[2].x, 0.5f); // Q: a quarter along edge 2 (from (1, -0.1))
    EXPECT_NEAR(PolygonArea(A) + PolygonArea(B), PolygonArea(rect), 1e-6);
    // A right triangle whose two longest edges share a point: a = min(max(a, 0.1), 0.7) x b.
    const CrackPolygon tri{{0, 0}, {2, 0}, {0, 1}};
    SplitPolygonInTwo(tri, 0.9f, 0.5f, A, B);
    // Edges: 0 (len 4), 1 (len 5), 2 (len 1): lo 0, hi 1, adjacent; a = 0.7 x 0.5 = 0.35.
    EXPECT_FLOAT_EQ(A[1].x, 0.7f);
    EXPECT_FLOAT_EQ(A[1].y, 0.f);
    EXPECT_FLOAT_EQ(PolygonArea({{0, 0}}), 0.f);
}

TEST(ShardMesh, DistancesAndDirections) {
    // Four squares around the centre: equal distances normalise to 0; directions are signs.
    ShardDrawData d;
    CrackPolygonList cells{{{-1, 1}, {0, 1}, {0, 0}, {-1, 0}},
                           {{0, 1}, {1, 1}, {1, 0}, {0, 0}},
                           {{-0.25f, 1}, {0.25f, 1}, {0.25f, 0.5f}, {-0.25f, 0.5f}},
                           {{-0.25f, 0.25f}, {0.25f, 0.25f}, {0.25f, -0.25f}, {-0.25f, -0.25f}}};
    ASSERT_TRUE(BuildShardMesh(d, cells, MeshInputs{}));
    EXPECT_FLOAT_EQ(d.Shards[0].Direction[0], -1);
    EXPECT_FLOAT_EQ(d.Shards[0].Direction[1], 1);
    EXPECT_FLOAT_EQ(d.Shards[2].Direction[0], 0); // straight above
    EXPECT_FLOAT_EQ(d.Shards[2].Direction[1], 1);
    EXPECT_FLOAT_EQ(d.Shards[3].Direction[0], 0); // at the centre: not pushed
    EXPECT_FLOAT_EQ(d.Shards[3].Direction[1], 0);
    EXPECT_FLOAT_EQ(d.Shards[3].CenterDistance, 0);
    EXPECT_FLOAT_EQ(d.Shards[2].CenterDistance, 1);
    EXPECT_NEAR(d.Shards[0].CenterDistance, std::sqrt(0.5) / 0.75, 1e-6);
    CrackPolygonList same{{{-1, 1}, {0, 1}, {0, 0}, {-1, 0}}, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}};
    ASSERT_TRUE(BuildShardMesh(d, same, MeshInputs{}));
    EXPECT_FLOAT_EQ(d.Shards[0].CenterDistance, 0);
    EXPECT_FLOAT_EQ(d.Shards[1].CenterDistance, 0);
    // Random directions stay within the spread of the ray through the centroid.
    CrackPolygonList spread{{{-1, 1}, {0, 1}, {0, 0}, {-1, 0}}};
    MeshInputs in;
    in.randomDirections = true;
    in.spread = 0.3f;
    ASSERT_TRUE(BuildShardMesh(d, spread, in));
    const float angle = std::atan2(d.Shards[0].Direction[1], d.Shards[0].Direction[0]);
    EXPECT_NEAR(angle, std::atan2(0.5f, -0.5f), 0.3f + 1e-5f);
}

TEST(ShardMesh, TheSameSeedBuildsTheSameMeshAndFansKeepTheArea) {
    auto build = [](std::int32_t seed) {
        ShardDrawData d;
        CrackPolygonList cells;
        GenerateGridCells(cells, 6, 5, 2.f / 7, 2.f / 6, 1.5f, 1.5f, seed);
        MeshInputs in;
        in.seed = seed;
        in.splitThreshold = 0.5f;
        in.maxArea = 0.05f;
        in.thickness = 0.02f;
        EXPECT_TRUE(BuildShardMesh(d, cells, in));
        return d;
    };
    const ShardDrawData a = build(3), b = build(3), c = build(4);
    ASSERT_EQ(a.Triangles.size(), b.Triangles.size());
    EXPECT_EQ(std::memcmp(a.Triangles.data(), b.Triangles.data(),
                          a.Triangles.size() * sizeof(ShardTriangle)),
              0);
    EXPECT_EQ(std::memcmp(a.Shards.data(), b.Shards.data(), a.Shards.size() * sizeof(ShardRecord)),
              0);
    EXPECT_FALSE(a.Triangles.size() == c.Triangles.size() &&
                 std::memcmp(a.Triangles.data(), c.Triangles.data(),
                             a.Triangles.size() * sizeof(ShardTriangle)) == 0);
    float faces = 0;
    for (const ShardRecord& s : a.Shards)
        for (int k = 0; k < s.FrontCount; ++k)
            faces += TriangleArea(a.Triangles[std::size_t(s.FrontFirst + k)]);
    EXPECT_NEAR(faces, 4.f, 1e-3);
}
