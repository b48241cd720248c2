#pragma once
// The shards of the shattered-glass transition: a crack pattern broken further at random, every
// polygon cut into a fan of triangles around its centroid at the picture plane z = 4, side walls
// when the shards have thickness, and per shard its centroid, normalised distance from the crack
// centre, push direction and random value. Face fans come first in the triangle list, in shard
// order, then the side walls, so every shard draws with one call per pass.

#include <cstdint>
#include <vector>

#include "effects/transitions/CrackPatterns.h"

namespace qc::effects::shattered {

struct ShardVertex {
    float x, y, z, u, v;
};
struct ShardTriangle {
    ShardVertex p[3];
};
static_assert(sizeof(ShardVertex) == 20 && sizeof(ShardTriangle) == 60);

struct ShardRecord {
    std::int32_t SideFirst = 0;
    std::int32_t SideCount = 0;
    float CenterDistance = 0;
    float DistanceWeights[2] = {0, 0};
    float CentrifugalWeights[2] = {0, 0};
    float Centroid[2] = {0, 0};
    float Direction[2] = {0, 0};
    std::int32_t FrontFirst = 0;
    std::int32_t FrontCount = 0;
    float Random = 0;
};

struct ShardMotion {
    float Lift = 0;
    float OffsetX = 0, OffsetY = 0;
    std::uint8_t Rotating = 0;
    float RotZ = 0, RotY = 0, RotX = 0;
};

// Everything the drawing callback reads; one block per effect, reused every frame.
struct ShardDrawData {
    std::vector<ShardTriangle> Triangles;
    std::vector<ShardRecord> Shards;
    std::vector<ShardMotion> Motion;
    std::vector<std::int32_t> DrawOrder;
    std::int32_t ShardCount = 0;
    std::int32_t SideWallShards = 0;
    std::int32_t m_BuiltStamp = -1;
    float Thickness = 0;
    float BorderColor[3] = {0, 0, 0};
    float BackColor[3] = {0, 0, 0};
    bool OverlayOn = false;
    float Level = 1;
    float BackAlpha = 0;
    float Placement[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::int32_t Viewport[4] = {0, 0, 0, 0};
    bool PlacementOn = false;
    std::int32_t Samples = -1;
};

struct MeshInputs {
    bool randomDirections = false;
    float cx = 0, cy = 0;
    float thickness = 0;
    float spread = 0;
    float splitThreshold = 0.2f; // 0.2: no further breaking
    float maxArea = 1;
    std::int32_t seed = 100;
};

// Breaks, fans and walls the pattern into data. The pattern is used up (empty afterwards). False,
// with data untouched, when the pattern is empty.
bool BuildShardMesh(ShardDrawData& data, CrackPolygonList& cells, const MeshInputs& in);

// Two polygons cut across the two longest edges at fractions a and b of them.
void SplitPolygonInTwo(const CrackPolygon& polygon, float a, float b, CrackPolygon& first,
                       CrackPolygon& second);
float PolygonArea(const CrackPolygon& polygon);
void MakeShardVertex(ShardVertex& vertex);

} // namespace qc::effects::shattered
