/*
 * Edits a rectangular region of an effect whose four borders (left, top, right, bottom) are
 * parameters counted in 1/100000 of the owner's rectangle, so 0 to 100000 spans it. A mouse drag
 * goes from HitCode, which names the grabbed handle, through BeginDrag, which stores the starting
 * values, to Drag, which turns the new rectangle into border values and writes those the handle
 * moves. Menu commands take another path: Compute works out four new values without changing
 * anything, and Write stores them. Both paths write at the owner's cursor frame, adding key points
 * where needed, then notify the container and invalidate the owner's cache.
 */
#include "effects/base/RegionBorders.h"

#include <algorithm>
#include <cmath>

#include "model/objectbase/KeyPointOps.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterGrid.h"
#include "platform/win/Log.h"

namespace qc::effects {

namespace {

// Smallest side or key point span that is still accepted as a divisor.
constexpr double kTiny = 1e-8;

// Rounds halves away from zero and clamps to the 32-bit range; NaN and infinities give 0 because
// lround has no defined result for them.
int Nearest(double v) {
    if (!std::isfinite(v))
        return 0;
    return int(std::clamp(std::lround(v), long(INT32_MIN), long(INT32_MAX)));
}

CParameterComplexLong* AsLong(CBaseParameter* p) {
    return dynamic_cast<CParameterComplexLong*>(p);
}

// Handle codes: 1 is the whole region, 2, 3 and 4 the top left, top middle and top right, 5, 6 and
// 7 the same along the bottom, 8 the left side and 9 the right. Each of these four tests lists the
// codes that move one border, so a corner appears in two of them and code 1 in all.
bool MovesLeft(int c) {
    return c == 1 || c == 2 || c == 5 || c == 8;
}
bool MovesTop(int c) {
    return c == 1 || c == 2 || c == 3 || c == 4;
}
bool MovesRight(int c) {
    return c == 1 || c == 4 || c == 7 || c == 9;
}
bool MovesBottom(int c) {
    return c == 1 || c == 5 || c == 6 || c == 7;
}

// Shared by all owners, so the missing key operations are logged once per run and not on every
// mouse move.
bool g_loggedNoKeyOps = false;

} // namespace

int ChooseFromMenu(const std::vector<MenuItem>& items) {
    return ChooseMenuItemAtMouse(items);
}

// Gives 0 unless the answer is the id of an enabled item. The test for a positive command keeps
// separators, whose id is 0, from counting as a choice.
int ChooseEnabledFromMenu(const std::vector<MenuItem>& items) {
    const int command = ChooseFromMenu(items);
    for (const MenuItem& item : items)
        if (command > 0 && item.id == command && item.enabled)
            return command;
    return 0;
}

// Can be negative: MenuItems relies on that to grey its items, while the methods that read or
// write values clamp it to 0.
int RegionCursorFrame(const CBaseObject& owner) {
    int t = 0;
    owner.GetLocalCursorTime(&t);
    return t;
}

// Serves as the length that key positions are scaled by: a duration of 100 gives 99, so frame 99
// is position 1. Durations below 2 give 1, which keeps the divisor from being 0.
int RegionLastFrame(const CBaseObject& owner) {
    const int duration = owner.GetDuration();
    return duration < 2 ? 1 : duration - 1;
}

// A border without a parameter, or one whose value is not finite, counts as 0.
void RegionBorders::ValuesAt(const CBaseObject& owner, int frame, double out[4]) const {
    for (int i = 0; i < 4; ++i) {
        const double v = border[i] ? GetLongParamValueAt(border[i], frame, owner.GetDuration()) : 0;
        out[i] = std::isfinite(v) ? v : 0;
    }
}

// For example, a left border of 25000 on a rectangle from x = 10 to 210 lies at 10 + 25000 * 200 /
// 100000 = 60.
CRectD RegionBorders::OnRect(const CBaseObject& owner, const CRectD& r, int frame) const {
    double v[4];
    ValuesAt(owner, frame, v);
    const double w = r.right - r.left, h = r.bottom - r.top;
    return {r.left + v[0] * w / 100000, r.top + v[1] * h / 100000, r.left + v[2] * w / 100000,
            r.top + v[3] * h / 100000};
}

// Code 1 gives the centre, the same point Drag measures a move of the whole region from. An
// unknown code leaves *p untouched.
bool RegionBorders::HandlePoint(int code, const CRectD& g, CPointD* p) {
    const double mx = (g.left + g.right) / 2, my = (g.top + g.bottom) / 2;
    switch (code) {
    case 1:
        *p = {mx, my};
        return true;
    case 2:
        *p = {g.left, g.top};
        return true;
    case 3:
        *p = {mx, g.top};
        return true;
    case 4:
        *p = {g.right, g.top};
        return true;
    case 5:
        *p = {g.left, g.bottom};
        return true;
    case 6:
        *p = {mx, g.bottom};
        return true;
    case 7:
        *p = {g.right, g.bottom};
        return true;
    case 8:
        *p = {g.left, my};
        return true;
    case 9:
        *p = {g.right, my};
        return true;
    default:
        return false;
    }
}

int RegionBorders::HitCode(const CBaseObject& owner, POINT point, const RECT& rect,
                           int frame) const {
    if (!Complete())
        return -1;
    const CRectD g = OnRect(
        owner, {double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)},
        frame);
    const int l = Nearest(g.left), t = Nearest(g.top), r = Nearest(g.right), b = Nearest(g.bottom);
    const int mx = (l + r) / 2, my = (t + b) / 2;
    const SIZE marker = owner.GetSelectionMarkerSize();
    const int hx = marker.cx / 2, hy = marker.cy / 2;
    // The order decides when handles overlap on a small region: the first match wins, starting at
    // the top left and going clockwise.
    const struct {
        int code, x, y;
    } handles[] = {{2, l, t}, {3, mx, t}, {4, r, t}, {9, r, my},
                   {7, r, b}, {6, mx, b}, {5, l, b}, {8, l, my}};
    for (const auto& h : handles)
        if (point.x >= h.x - hx && point.x <= h.x + hx && point.y >= h.y - hy &&
            point.y <= h.y + hy)
            return h.code;
    // Handles come first, so the inside counts only where none was hit. The min and max are needed
    // because the borders may be crossed, with left beyond right or top below bottom.
    if (point.x >= std::min(l, r) && point.x <= std::max(l, r) && point.y >= std::min(t, b) &&
        point.y <= std::max(t, b))
        return 1;
    return -1;
}

// Must run before the first Drag: the origins stored here are what every later Drag of the same
// gesture measures from, so movements do not add up. They are reset even when the code or the
// borders are unusable.
void RegionBorders::BeginDrag(const CBaseObject& owner, int code) {
    std::fill(std::begin(dragOrigin), std::end(dragOrigin), 0.0);
    if (code <= 0 || !Complete())
        return;
    ValuesAt(owner, std::max(RegionCursorFrame(owner), 0), dragOrigin);
    for (CBaseParameter* p : border)
        if (CParameterComplexLong* l = AsLong(p))
            l->RememberKeyValues();
}

int RegionBorders::Drag(CBaseObject& owner, int code, double x1, double y1, double x2, double y2) {
    if (code <= 0 || !Complete())
        return 0;
    const CRectD r = owner.GetRectF();
    const double rw = r.right - r.left, rh = r.bottom - r.top;
    // Written as a negated comparison so that a NaN size is refused too.
    if (!(std::fabs(rw) > kTiny) || !(std::fabs(rh) > kTiny))
        return 0;
    const double L = std::round((x1 - r.left) * 100000 / rw);
    const double T = std::round((y1 - r.top) * 100000 / rh);
    const double R = std::round((x2 - r.left) * 100000 / rw);
    const double B = std::round((y2 - r.top) * 100000 / rh);
    const double* o = dragOrigin;
    double d[4];
    if (code == 1) {
        // A move uses only the first point, as the new centre, and shifts opposite borders equally
        // to keep the size. With origins 20000 and 60000 the centre is 40000; a point at 50000
        // gives dx = 10000 and borders 30000 and 70000.
        const double dx = L - (o[2] + o[0]) / 2, dy = T - (o[3] + o[1]) / 2;
        d[0] = d[2] = dx;
        d[1] = d[3] = dy;
    } else {
        d[0] = L - o[0];
        d[1] = T - o[1];
        d[2] = R - o[2];
        d[3] = B - o[3];
    }
    // Past the edge it started opposite to, a handle becomes its mirror.
    static const int pairsX[3][2] = {{2, 4}, {8, 9}, {5, 7}};
    // The horizontal swap runs first and the vertical one works on its result, so a corner can
    // flip twice: bottom right (7) dragged past the left and top borders becomes 5, then 2. Code 1
    // is in no pair and stays.
    static const int pairsY[3][2] = {{2, 5}, {3, 6}, {4, 7}};
    if (R < o[0] || L > o[2])
        for (const auto& p : pairsX) {
            if (R < o[0] && code == p[1])
                code = p[0];
            else if (L > o[2] && code == p[0])
                code = p[1];
        }
    if (B < o[1] || T > o[3])
        for (const auto& p : pairsY) {
            if (B < o[1] && code == p[1])
                code = p[0];
            else if (T > o[3] && code == p[0])
                code = p[1];
        }
    const bool changed[4] = {MovesLeft(code), MovesTop(code), MovesRight(code), MovesBottom(code)};
    double values[4];
    for (int i = 0; i < 4; ++i)
        values[i] = o[i] + d[i];
    WriteDragged(owner, values, changed);
    // The code may have changed to the mirrored handle, so the caller learns which handle is now
    // being dragged.
    return code;
}

// Uses the border pointers unchecked; Drag has tested Complete before calling.
void RegionBorders::WriteDragged(CBaseObject& owner, const double values[4],
                                 const bool changed[4]) {
    const int t = std::max(RegionCursorFrame(owner), 0);
    const int last = RegionLastFrame(owner);
    // One flag for all four borders: a single border that needs a key point makes all four get
    // one. Implementations of the key operations must therefore only raise it and never clear it.
    bool needed = false;
    IKeyPointOps* ops = GetKeyPointOps();
    for (CBaseParameter* p : border)
        if (ops)
            ops->NeedsKeyPointAtTime(t, last, p, &needed);
        else
            needed = needed || p->GetChangingMode() != 0;
    if (needed) {
        // Without key operations an animated border cannot get a key at this frame, so nothing is
        // written at all; borders that do not change over time never get here.
        if (!ops) {
            if (!g_loggedNoKeyOps)
                QC_LOG_ERROR("%s: no key point operations for a drag at a frame",
                             owner.GetRuntimeClassName());
            g_loggedNoKeyOps = true;
            return;
        }
        // New keys take the values from the start of the drag, also on borders the handle does not
        // move, before the dragged values are written over them.
        for (int i = 0; i < 4; ++i)
            ops->AddKeyPointIfMissing(t, last, border[i], dragOrigin[i]);
    }
    std::vector<CBaseParameter*> collected;
    for (int i = 0; i < 4; ++i) {
        if (!changed[i])
            continue;
        const int value = Nearest(values[i]), origin = Nearest(dragOrigin[i]);
        // Passes the new value together with its distance from the drag's start and that start
        // value.
        SetKeyValueAtTimeInt(t, last, border[i], value, value - origin, origin);
        border[i]->RecalcCurves();
        int first = 0, end = 0;
        GetStartEndIntValues(border[i], &first, &end);
        SetVarItemValues(border[i], first, end);
        collected.push_back(border[i]);
    }
    if (IObjectsContainer* container = owner.GetContainer())
        container->OnParametersChanged(&owner, collected);
    owner.InvalidateCache();
}

std::vector<MenuItem> RegionBorders::MenuItems(CBaseObject& owner, bool firstItems, bool toolsOpen,
                                               std::initializer_list<int> greyedWhenHidden) const {
    std::vector<MenuItem> items;
    if (firstItems) {
        items.push_back({kRegionEdit, toolsOpen ? "Apply effect" : "Edit parameter"});
        items.push_back({0, {}});
    }
    // Marks where the region commands begin, so that greying for a hidden owner cannot reach the
    // first items.
    const auto at = items.size();
    items.insert(
        items.end(),
        {{kRegionParentBorders, "Set same borders as parent has"},
         {kRegionParentWidth, "Set width according to parent's aspect ratio"},
         {kRegionParentHeight, "Set height according to parent's aspect ratio"},
         {kRegionZeroSize, "Set zero size"},
         {0, {}},
         {kRegionPreviousBorders, "Set same borders as previous point has"},
         {kRegionPreviousSize, "Set width and height according to aspect ratio of previous point"},
         {kRegionPreviousWidth, "Set width according to aspect ratio of previous point"},
         {kRegionPreviousHeight, "Set height according to aspect ratio of previous point"},
         {0, {}},
         {kRegionNextBorders, "Set same borders as next point has"},
         {kRegionNextSize, "Set width and height according to aspect ratio of next point"},
         {kRegionNextWidth, "Set width according to aspect ratio of next point"},
         {kRegionNextHeight, "Set height according to aspect ratio of next point"}});
    const int t = RegionCursorFrame(owner);
    if (t < 0 || t > RegionLastFrame(owner)) {
        // Only the first item stays (none without the first items).
        for (std::size_t i = firstItems ? 1 : 0; i < items.size(); ++i)
            items[i].enabled = false;
    } else if (!owner.UpdateShownAtCursor()) {
        for (std::size_t i = at; i < items.size(); ++i)
            if (std::find(greyedWhenHidden.begin(), greyedWhenHidden.end(), items[i].id) !=
                greyedWhenHidden.end())
                items[i].enabled = false;
    }
    return items;
}

// Returns false when the command is unknown or a needed divisor is too small or zero. Use out only
// after true: a value that is not finite ends the copy after earlier ones were stored.
bool RegionBorders::Compute(const CBaseObject& owner, int command, const CRectD& parent,
                            double out[4]) const {
    if (!Complete())
        return false;
    const int t = std::max(RegionCursorFrame(owner), 0);
    double v[4];
    ValuesAt(owner, t, v);
    // These are references into v, so each case below changes the array that is checked and copied
    // out at the end.
    double &L = v[0], &T = v[1], &R = v[2], &B = v[3];
    const CRectD r = owner.GetRectF();
    const double rw = r.right - r.left, rh = r.bottom - r.top;
    const double pw = parent.right - parent.left, ph = parent.bottom - parent.top;
    // A neighbouring key point of each border.
    double p[4] = {0, 0, 0, 0};
    // Depends on the command ids running from the four "previous" ones straight on to the four
    // "next" ones.
    if (command >= kRegionPreviousBorders && command <= kRegionNextHeight) {
        IKeyPointOps* ops = GetKeyPointOps();
        const bool previous = command <= kRegionPreviousHeight;
        for (int i = 0; i < 4; ++i) {
            const int count = border[i]->GetKeyPointCount();
            bool exact = false;
            const int n =
                ops ? ops->FindKeyPointAtFrame(t, RegionLastFrame(owner), border[i], &exact) : -1;
            int index = previous ? std::max(n - 1, 0) : n + 1;
            // Keeps the index on an existing key; without key operations n is -1 and both
            // directions read key 0.
            index = std::clamp(index, 0, std::max(count - 1, 0));
            std::int32_t value = 0;
            border[i]->GetKeyValue(index, &value);
            p[i] = value;
        }
    }
    const double pL = p[0], pT = p[1], pR = p[2], pB = p[3];
    switch (command) {
    case kRegionParentBorders:
        if (std::fabs(rw) < kTiny || std::fabs(rh) < kTiny)
            return false;
        // The parent's rectangle is expressed in the owner's units and may lie outside 0 to
        // 100000: a parent from 0 to 300 over an owner from 100 to 300 gives -50000 and 100000.
        L = (parent.left - r.left) * 100000 / rw;
        T = (parent.top - r.top) * 100000 / rh;
        R = (parent.right - r.left) * 100000 / rw;
        B = (parent.bottom - r.top) * 100000 / rh;
        break;
    case kRegionParentWidth: {
        if (ph == 0 || std::fabs(rw) < kTiny)
            return false;
        // Widths and heights are fractions of different lengths, hence the factor rh / rw. With an
        // owner of 200 x 100, a parent of 300 x 100 and a region height of 50000, nw = 50000 * 3 *
        // 0.5 = 75000, which is 150 wide and 50 high.
        const double nw = (B - T) * (pw / ph) * (rh / rw);
        // The centre stays put: L is worked out while R still holds its old value, then R follows
        // from the new L. The other size cases depend on the same order.
        L = (L + R) / 2 - nw / 2;
        R = L + nw;
        break;
    }
    case kRegionParentHeight: {
        if (pw == 0 || std::fabs(rh) < kTiny)
            return false;
        const double nh = (R - L) * (ph / pw) * (rw / rh);
        T = (T + B) / 2 - nh / 2;
        B = T + nh;
        break;
    }
    case kRegionZeroSize:
        L = R = (L + R) / 2;
        T = B = (T + B) / 2;
        break;
    case kRegionPreviousBorders:
    case kRegionNextBorders:
        L = pL, T = pT, R = pR, B = pB;
        break;
    case kRegionPreviousSize:
    case kRegionNextSize:
        if (std::fabs(pB - pT) < kTiny)
            return false;
        // Copies the neighbour's height and width as they are, around the region's own centre.
        T = (T + B) / 2 - (pB - pT) / 2;
        B = T + (pB - pT);
        L = (L + R) / 2 - (pR - pL) / 2;
        R = L + (pR - pL);
        break;
    case kRegionPreviousWidth:
    case kRegionNextWidth: {
        if (std::fabs(pB - pT) < kTiny)
            return false;
        // Both sizes are in the owner's units, so no rectangle enters the ratio: a neighbour of
        // 40000 by 20000 and a height of 30000 give 60000.
        const double nw = (pR - pL) / (pB - pT) * (B - T);
        L = (L + R) / 2 - nw / 2;
        R = L + nw;
        break;
    }
    case kRegionPreviousHeight:
    case kRegionNextHeight: {
        if (std::fabs(pR - pL) < kTiny)
            return false;
        const double nh = (R - L) * (pB - pT) / (pR - pL);
        T = (T + B) / 2 - nh / 2;
        B = T + nh;
        break;
    }
    default:
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        if (!std::isfinite(v[i]))
            return false;
        out[i] = v[i];
    }
    return true;
}

// Expects four finite values such as Compute gives; unlike a drag, it writes all four borders.
void RegionBorders::Write(CBaseObject& owner, const double values[4]) {
    if (!Complete())
        return;
    const int t = std::max(RegionCursorFrame(owner), 0);
    const int last = RegionLastFrame(owner);
    // Every key's drag origin becomes the new value, so no origin of an earlier drag stays behind.
    for (int i = 0; i < 4; ++i)
        if (CParameterComplexLong* l = AsLong(border[i]))
            for (auto& key : l->GetPoints())
                key->SetDragOrigin(Nearest(values[i]));
    bool needed = false;
    IKeyPointOps* ops = GetKeyPointOps();
    for (CBaseParameter* p : border)
        if (ops)
            ops->NeedsKeyPointAtTime(t, last, p, &needed);
    // Only the key operations can raise the flag, so ops is not null here. Without them the values
    // are still written below, just with no key added.
    if (needed)
        for (int i = 0; i < 4; ++i)
            ops->AddKeyPointIfMissing(t, last, border[i], Nearest(values[i]));
    for (int i = 0; i < 4; ++i) {
        const int value = Nearest(values[i]);
        // The distance is 0 and the origin equals the value, as there is no drag to measure.
        SetKeyValueAtTimeInt(t, last, border[i], value, 0, value);
        border[i]->RecalcCurves();
        border[i]->UpdateGridItem();
    }
    if (IObjectsContainer* container = owner.GetContainer())
        container->OnParametersChanged(&owner, {border[0], border[1], border[2], border[3]});
    // Runs after all four borders hold their final values, so parameters synchronised with them do
    // not receive a half-changed region.
    for (CBaseParameter* p : border)
        owner.SyncSameTypeParameters(p, -1);
    owner.InvalidateCache();
}

} // namespace qc::effects
