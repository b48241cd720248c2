#pragma once
// The stroke tessellator: a polyline with one colour and one pen weight per vertex becomes
// anti-aliased coloured triangles. Every stroke has an opaque core and, on each side, a fade band
// whose outer vertices have alpha 0. Nearly straight or thin runs of the path are built as three
// cheap strips; sharp bends are joined exactly, vertex by vertex, in anchors (miter, bevel or
// round joints, caps at the path's ends, repairs where short segments make the inner edges cross).
// Geometry works in double precision; values strictly between -1e-11 and 1e-11 count as zero.

#include "pixel/stroke/StrokeBatch.h"

namespace qc::pixel::stroke {

// ---- Vector helpers -------------------------------------------------------------------------
inline StrokeVec operator+(StrokeVec a, StrokeVec b) {
    return {a.x + b.x, a.y + b.y};
}
inline StrokeVec operator-(StrokeVec a, StrokeVec b) {
    return {a.x - b.x, a.y - b.y};
}
inline StrokeVec operator-(StrokeVec a) {
    return {-a.x, -a.y};
}
inline StrokeVec operator*(StrokeVec a, double s) {
    return {a.x * s, a.y * s};
}
inline StrokeVec operator/(StrokeVec a, double s) {
    return {a.x / s, a.y / s};
}
inline double Dot(StrokeVec a, StrokeVec b) {
    return a.x * b.x + a.y * b.y;
}
inline bool IsNegligible(double v) {
    return v > -1e-11 && v < 1e-11;
}
// Divides by the length when it is above 1e-11; returns the length.
double Normalize(StrokeVec& v);
inline StrokeVec TurnLeft(StrokeVec v) {
    return {-v.y, v.x};
}
inline bool IsZeroVector(StrokeVec v) {
    return v.x == 0 && v.y == 0;
}
double SignedArea(StrokeVec a, StrokeVec b, StrokeVec c);
// Whether c and d lie on different sides (> 0 against not) of line a-b.
bool Crosses(StrokeVec a, StrokeVec b, StrokeVec c, StrokeVec d);
// Each component of v is negated where its sign (> 0 or not) disagrees with ref's.
void FollowSigns(StrokeVec& v, StrokeVec ref);
// Turns v to point along b - c (or against it when reversed); true when it was negated.
bool PointOutward(StrokeVec& v, StrokeVec b, StrokeVec c, bool reversed = false);
// Negates v when a + v and a + ref lie on different sides of line a-b.
void SameSideOfLine(StrokeVec& v, StrokeVec ref, StrokeVec a, StrokeVec b);

// Line p1-p2 against line p3-p4: 2 identical (midpoint of p1, p2), 0 parallel, 1 crossing within
// both pieces, 3 outside the first only, 4 outside the second only, 5 outside both.
struct LineIntersection {
    int result = 0;
    StrokeVec point;
    double ua = 0;
    double ub = 0;
};
LineIntersection IntersectLines(StrokeVec p1, StrokeVec p2, StrokeVec p3, StrokeVec p4);

// ---- Thickness and frames ------------------------------------------------------------------
struct StrokeThicknessPair {
    double t = 0; // half width of the opaque core
    double r = 0; // width of each fade band
};
// Negative or undefined weights draw as weight 0.
StrokeThicknessPair StrokeThickness(double weight);
double RoundJoinStep(double t, double r);

struct SegmentFrameResult {
    StrokeVec core;      // normal x t
    StrokeVec fade;      // normal x r
    StrokeVec direction; // unit direction p1 -> p2
    double t = 0;
    double r = 0;
};
// In segment mode thin axis-parallel lines on whole coordinates move onto pixel centres.
SegmentFrameResult SegmentFrame(StrokeVec& p1, StrokeVec& p2, double weight,
                                const StrokeOptions& options, bool segmentMode);

// Pairs of (centre + radius at angle, apparent centre or centre + radius2 at angle); y grows down.
void StrokeArc(StrokeBatch& batch, StrokeVec centre, const StrokeColor& color,
               const StrokeColor& color2, double step, double angle1, double angle2, double radius,
               double radius2, const StrokeVec* apparentCentre);
void StrokeArcFromVectors(StrokeBatch& batch, StrokeVec centre, const StrokeColor& color,
                          const StrokeColor& color2, StrokeVec a, StrokeVec b, double step,
                          double radius, double radius2, const StrokeVec* apparentCentre);

// ---- Anchors --------------------------------------------------------------------------------
struct StrokeJoinRecord {
    StrokeVec miterOffset;
    StrokeVec miterFadeOffset;
    StrokeVec coreOffset;
    StrokeVec fadeOffset;
    StrokeVec capStep;
    StrokeVec inCoreOffset;
    StrokeVec inFadeOffset;
    double coreHalfWidth = 0;
    double fadeWidth = 0;
    bool coreDegenerate = false;
    bool fadeDegenerate = false;
    bool keepPrevious = false;
    StrokeVec coreCutPoint;
    StrokeVec fadeCutPoint;
    double cutParameter = 0;
    bool fadeFullyDegenerate = false;
    uint8_t jointKind = 0;
};

// One join (points 0, 1, 2) or one segment (points 0, 1) and the batch that collects its triangles.
struct StrokeAnchor {
    StrokeVec points[3];
    StrokeColor colors[3];
    double weights[3] = {0, 0, 0};
    StrokeVec startCap;
    StrokeVec endCap;
    StrokeJoinRecord records[3];
    StrokeBatch batch;
};

// ---- Tessellation ---------------------------------------------------------------------------
void TessellatePolyline(const StrokePoint* points, const StrokeColor* colors, const double* weights,
                        int32_t count, const StrokeOptions& options,
                        const StrokeInnerOptions& innerOptions);
void TessellateRange(const StrokePoint* points, const StrokeColor* colors, const double* weights,
                     int32_t count, const StrokeOptions& options,
                     const StrokeInnerOptions& innerOptions, int32_t from, int32_t to,
                     bool approximate);
void TessellateExact(const StrokePoint* points, const StrokeColor* colors, const double* weights,
                     int32_t count, const StrokeOptions& options,
                     const StrokeInnerOptions& innerOptions);
void TessellateApproximate(const StrokePoint* points, const StrokeColor* colors,
                           const double* weights, int32_t count, const StrokeOptions& options,
                           const StrokeInnerOptions& innerOptions);

struct InterpolatedStrokePoint {
    StrokeVec point;
    StrokeColor color;
    double weight = 0;
};
InterpolatedStrokePoint InterpolateStrokePoint(const StrokePoint* points, const StrokeColor* colors,
                                               const double* weights,
                                               const StrokeInnerOptions& innerOptions,
                                               int32_t index, double factor);

// One straight segment from anchor point 0 to point 1 into the anchor's batch.
void StrokeSegment(StrokeAnchor& anchor, const StrokeOptions& options, bool capFirst, bool capLast,
                   uint8_t lastCapKind);
void TriangulateSegment(StrokeVec p0, StrokeVec p1, const StrokeColor& c0, const StrokeColor& c1,
                        const StrokeJoinRecord* records, StrokeBatch& batch, StrokeVec startCap,
                        StrokeVec endCap, const StrokeOptions& options);

// The join at anchor point 1, with caps at point 0 (capFirst) and point 2 (capLast).
void BuildAnchor(StrokeAnchor& anchor, const StrokeOptions& options, bool capFirst, bool capLast);
void BuildAnchorCaps(const StrokeVec* points, const StrokeColor* colors,
                     const StrokeJoinRecord* records, StrokeBatch& batch, StrokeVec startCap,
                     StrokeVec endCap, const StrokeOptions& options);
void TriangulateAnchor(const StrokeVec* points, const StrokeColor* colors,
                       const StrokeJoinRecord* records, StrokeBatch& batch, StrokeVec startCap,
                       StrokeVec endCap, const StrokeOptions& options);

// A triangle cut by a line: the kept part and the cut-away part, up to four vertices each.
struct KnifeCutRecord {
    StrokeVec points[3];
    StrokeColor colors[3];
    StrokeVec keptPoints[4];
    StrokeColor keptColors[4];
    int keptCount = 0;
    StrokeVec cutPoints[4];
    StrokeColor cutColors[4];
    int cutCount = 0;
};
// The number of the triangle's vertices on kOut's side of line k1-k2.
int KnifeCutTriangle(StrokeVec k1, StrokeVec k2, StrokeVec kOut, KnifeCutRecord& record);
// Removes from every triangle of a triangle batch what lies on kOut's side of line k1-k2.
void KnifeCutBatch(StrokeBatch& batch, StrokeVec k1, StrokeVec k2, StrokeVec kOut);

} // namespace qc::pixel::stroke
