// Pure geometry of the canvas window: zoom limits, scroll ranges, snapping to grid and guides,
// restraints, proportional and outline resizing, rotation angles and auto-scroll directions.
// Canvas units are the entities' own; image pixels are canvas units times the zoom.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "model/entities/DiagramEntity.h"

namespace qc::ui::canvas {

// Rounds halves away from zero and clamps to a quarter of the int range, so that sums of a few
// such values (paper plus two margins) stay representable. NaN gives 0.
int RoundToInt(double v);

// The zoom that a request leaves: unchanged while locked or for NaN/infinity; the minimum at or
// below it, else at most the maximum.
double ClampZoom(double requested, double current, double minZoom, double maxZoom, bool locked);

// The extent of the objects in canvas units. Points that are not finite or lie beyond
// kMaxCanvasCoord are skipped.
inline constexpr double kMaxCanvasCoord = 1e9;
struct Extent {
    double minX = 131072, minY = 131072, maxX = -131072, maxY = -131072;
    bool counted = false;
    void Add(double x, double y);
};

struct ScrollInfo {
    int min = 0, max = 0, page = 0, pos = 0;
    friend bool operator==(const ScrollInfo&, const ScrollInfo&) = default;
};

// One axis of the scroll update.
struct ScrollAxisInput {
    int client = 0;         // client width or height in pixels
    double virtualSize = 0; // paper size in canvas units
    double zoom = 1;
    bool hasExtent = false; // any object counted
    double extentMin = 0, extentMax = 0;
    int prevMargin = 0;
    ScrollInfo old;
    bool zooming = false;
    bool atAnchor = false; // zooming from the wheel
    int anchorOld = 0;     // the wheel's client coordinate
    int anchorNew = 0;     // the anchor's canvas point in client pixels after the zoom
    int oldOrigin = 0;     // the origin before this update
};
struct ScrollAxisResult {
    ScrollInfo info;
    int origin = 0; // scroll position at which image pixel 0 is at the client's edge
    int margin = 0; // margin used, for the next update
    bool enable = false;
    friend bool operator==(const ScrollAxisResult&, const ScrollAxisResult&) = default;
};
ScrollAxisResult ComputeScrollAxis(const ScrollAxisInput& in);

// Snapping.
double SnapToGuide(double value, double guide, int snapSize);
double SnapToGrid(double v, int grid); // a grid below 1 leaves the value
int SnapIntToGrid(int v, int grid);

// Restraints: 0 free, 1 on the paper, 2 inside the margins.
struct Margins {
    int left = 0, top = 0, right = 0, bottom = 0;
};
struct RestraintArea {
    bool active = false;
    double left = 0, top = 0, right = 0, bottom = 0;
};
RestraintArea GetRestraintArea(int mode, double paperW, double paperH, const Margins& margins);
void RestrainRect(const RestraintArea& a, double& left, double& top, double& right, double& bottom);
void RestrainPoint(const RestraintArea& a, double& x, double& y);
// `boxes` are the rectangles of the selected objects.
void RestrainMoveDelta(const RestraintArea& a, const std::vector<CRectD>& boxes, double& dx,
                       double& dy);

// The drag threshold: zoom × |moved| reaching the mouse snap size scaled to the screen's dpi.
bool DragThresholdReached(double zoom, double movedX, double movedY, int mouseSnapSize, int dpiX,
                          int dpiY);

// Shift resize keeping the start rectangle's ratio. Returns the rectangle for the marker: for
// corners only the moving corner changes; for middle markers the cross extent is centred.
struct SizeLimits {
    double minW = -1, maxW = -1, minH = -1, maxH = -1; // -1: no limit
};
CRectD ProportionalResize(const CRectD& start, int marker, double x, double y,
                          const SizeLimits& limits);

// The point where the line through p1 and p2 meets the line through q parallel to e→p2.
std::optional<CPointD> IntersectLines(CPointD p1, CPointD p2, CPointD e, CPointD q);

// The outline resize: moves the sides touching `marker` of the start outline (top-left, top-right,
// bottom-right, bottom-left) through a target that starts at the mouse and steps back one unit at
// a time towards the marker's start position. `toRect` turns an outline into the object's
// unrotated rectangle; `accept` answers whether the rectangle keeps the size limits. Returns the
// first accepted rectangle, or none.
std::optional<CRectD>
OutlineResize(const std::vector<CPointD>& startOutline, int marker, CPointD mouse,
              const std::function<CRectD(const std::vector<CPointD>&)>& toRect,
              const std::function<bool(const CRectD&)>& accept);

// Resizing one of several selected objects: each edge of `other` moves by the dragged object's
// change of that edge.
CRectD FollowEdges(const CRectD& before, const CRectD& after, const CRectD& other);

// Rotation by drag.
double PointAngle(double x, double y, double cx, double cy);
bool RotationClockwise(const std::vector<CPointD>& outline, CPointD centre);
double RotatedAngle(double startAngle, double startMouseAngle, double mouseAngle, bool clockwise);

// Auto-scroll cursor directions.
enum class ScrollDirection { Up, UpRight, Right, DownRight, Down, DownLeft, Left, UpLeft };
ScrollDirection AutoScrollDirection(int px, int py, int ax, int ay);

// Alignment: the best guide along one axis.
struct AxisBest {
    bool any = false;
    double value = 0, distance = 0;
    int kind = 0;
    bool margin = false;
    // Compares `source` (of `kind`, or no kind when negative) against guide `v`: the first
    // comparison wins, afterwards only a strictly smaller distance.
    void Test(double source, int kind, double v, bool marginGuide = false);
};

} // namespace qc::ui::canvas
