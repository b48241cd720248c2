#pragma once
// The centre handle that effects with a point (lights, shadow, distortion centres, shift
// position, water) show on the canvas: where the point lies in the effect's rectangle for its
// coordinate type (cartesian in hundredths of a percent, polar angle and distance from the
// rectangle's middle, or bound to a tracking point), the hit square around it, and the drag that
// writes the two active parameters at the cursor time through the key operations, so a drag of
// a constant parameter moves it by the delta and one between keys adds a key there.

#include <cstdint>
#include <utility>
#include <vector>

#include "model/objectbase/BaseObject.h"

namespace qc::pointhandle {

enum CoordType : int { kCartesian = 0, kPolar = 1, kBound = 10 };

// The handle's number (HitTestHandle) and the canvas hit code of a handle.
constexpr int kHandle = 1;
constexpr int kHitHandle = 10;

// The two values a drag started from and its reference: the rectangle's middle (polar) or its
// width and height (cartesian).
struct DragState {
    double start[2] = {0, 0};
    double reference[2] = {0, 0};
};

// The point of offset (a, b) in the rectangle: cartesian a, b in percent of the size from the top
// left; polar a, b times the zoom from the middle; bound (a, b) itself.
CPointD PointInRect(int type, double a, double b, const CRectD& rect, double zoom);
// Polar offset of an angle and a distance in stored units (hundredths of a degree and of a
// pixel): (cos A · d, sin A · d), y pointing down, in single-precision pi.
std::pair<double, double> PolarOffset(double storedAngle, double storedDistance);
// The stored angle (0 <= angle < 36000) and distance of a point relative to the reference.
std::pair<double, double> PolarValues(double dx, double dy);
// 1 when the mouse lies in the marker-sized square about the point (truncated to whole pixels;
// right and bottom edges excluded), else -1.
int HitTest(POINT mouse, CPointD point, SIZE marker);

// The cursor time of the effect (0 without one) and the key span of a drag (duration - 1, at least
// 1).
int CursorTime(const CBaseObject& effect);
int KeySpan(const CBaseObject& effect);

// Starts a drag of the pair (first, second): their values at the cursor time, the keys' drag
// origins, the reference. False when a parameter is missing.
bool BeginDrag(const CBaseObject& effect, CBaseParameter* first, CBaseParameter* second, bool polar,
               DragState* drag);
// One move of the drag to (x, y) in unscaled canvas units: both parameters get a key at the
// cursor time when either needs one, then the new values (polar from the reference, cartesian
// in hundredths of a percent of the reference size from the rectangle's top left), the curves,
// the grid rows, the timeline's key editors and the effect's caches.
void MoveHandle(CBaseObject& effect, CBaseParameter* first, CBaseParameter* second, bool polar,
                const DragState& drag, double x, double y);

// The sub-selection of a binding parameter (its one value) and writing one back (-1 for none).
std::vector<std::int32_t> BindingSubSelection(const CBaseParameter* binding);
void SetBindingSubSelection(CBaseParameter* binding, const std::vector<std::int32_t>& ids);

} // namespace qc::pointhandle
