#pragma once
// The crack patterns of the shattered-glass transition: polygons in the picture square (x from -1
// at the left to 1 at the right, y from -1 at the bottom to 1 at the top), each wound clockwise.
//
// Two generators: radial fissures from a centre with in-between cracks (two variants), and the
// Voronoi cells of a jittered grid of sites. Both are pure functions of their arguments and the
// seed: every call seeds its own Mersenne Twister engines afresh. All arithmetic that shapes a
// point is single precision, so an independent float32 model reproduces the points bit for bit.
//
// The reduction curves turn a shard's normalised distance from the crack centre into the weights
// of its pushes.

#include <cstdint>
#include <random>
#include <vector>

namespace qc::effects::shattered {

struct CrackPoint {
    float x = 0, y = 0;
    bool operator==(const CrackPoint&) const = default;
};
using CrackPolygon = std::vector<CrackPoint>;
using CrackPolygonList = std::vector<CrackPolygon>;

// Caps that keep extreme inputs from exhausting memory or time: the shards a pattern and its
// further breaking may make, and the nesting of the further breaking.
constexpr std::size_t kMaxShards = 262144;
constexpr int kMaxSplitDepth = 24;

// (next output >> 8) x 2^-24: a float in [0, 1).
float RandomFloat01(std::mt19937& engine);
// Two outputs a then b: (b x 2^21 + (a >> 11)) x 2^-53, a double in [0, 1).
double RandomDouble01(std::mt19937& engine);
// The sign a random offset v takes: + when the wrapped product of v's bit pattern and 16807 is
// positive.
float RandomSign(float v);

struct RadialInputs {
    float cx = 0, cy = 0;    // the crack centre in the square
    float angleStep = 0;     // 2 pi / rays, single precision
    float startShift = 0;    // radians
    float shiftDelta = 0;    // 0..1
    float offsetDelta = 0;   // share of a crack step, x sqrt 2
    float multiplier = 1;    // growth of the crack steps outwards
    std::int32_t cracks = 7; // in-between cracks per ray
    float aspect = 1;        // picture width / height
};

// Radial fissures with in-between cracks at the same distances on both sides of a ray
// (randomCracks false) or at independent distances on each side (true).
void GenerateRadialCracks(CrackPolygonList& out, const RadialInputs& in, std::int32_t seed);
void GenerateRadialCracksRandom(CrackPolygonList& out, const RadialInputs& in, std::int32_t seed);

// Sutherland-Hodgman clipping to the square, in place; the winding is kept.
void ClipPolygonToSquare(CrackPolygon& polygon);

// The Voronoi cells of M x N jittered grid sites, appended to out.
void GenerateGridCells(CrackPolygonList& out, std::int32_t columns, std::int32_t rows,
                       float columnPitch, float rowPitch, float jitterX, float jitterY,
                       std::int32_t seed);

// The Voronoi cell of every distinct site inside the rectangle, in the diagram's site order
// (ascending y, then x; exact duplicates merged). Each cell is wound clockwise and starts as the
// diagram's boundary edges, sorted by the angle of their midpoints around the site, give it.
struct VoronoiRect {
    float left = -1, bottom = -1, right = 1, top = 1;
};
struct VoronoiCell {
    CrackPoint site;
    std::int32_t index = 0; // in the input
    CrackPolygon polygon;   // clockwise
};
// At most maxCells cells are made (the first ones in site order).
std::vector<VoronoiCell> GenerateVoronoiCells(const std::vector<CrackPoint>& sites,
                                              const VoronoiRect& rect,
                                              std::size_t maxCells = kMaxShards);

// Shoelace sum / 2 over all edges (negative: clockwise with y up).
double SignedArea(const CrackPolygon& polygon);

// The eight reduction curves (values 0..7) of one threshold for a distance D in 0..1: the weight
// from D x |t| and the weight from (1 - D) x |t|.
struct WeightPair {
    float near = 0, far = 0;
};
WeightPair ReductionWeights(std::int32_t curve, float distance, float threshold);
// q(y): the bit-level approximation of sqrt(y - y^2) the smooth curves use.
float ApproxSqrtYMinusY2(float y);

} // namespace qc::effects::shattered
