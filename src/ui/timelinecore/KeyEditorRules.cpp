/*
 * Computes the next state of the key editor page from plain numbers: the caller passes in the
 * current range, cursor or selection and applies what comes back. Nothing is kept between calls;
 * the one argument written to is the anchor of ShiftClickRange. Sums that could leave the int
 * range are mostly done in long long and narrowed by ClampFrame. NextKeyTarget and
 * PreviousKeyTarget supply the target frame that CursorTargetWithStops weighs against the stops.
 */
#include "ui/timelinecore/KeyEditorRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "model/objectbase/KeyPointOps.h"
#include "ui/commands/CommandIds.h"

namespace qc::ui {

namespace {

// The index is the changing mode, and both lookups read this table, so its order must follow the
// mode numbers.
constexpr int kModeCommands[5] = {ID_KEYS_MODE_CONSTANT, ID_KEYS_MODE_LINEAR,
                                  ID_KEYS_MODE_MULTILINEAR, ID_KEYS_MODE_SPLINE,
                                  ID_KEYS_MODE_BEZIER_SPLINE};

int ClampFrame(long long f) {
    return int(std::clamp<long long>(f, -(1LL << 31) + 1, (1LL << 31) - 1));
}

} // namespace

int ChangingModeCommand(int mode) {
    return mode >= 0 && mode < 5 ? kModeCommands[mode] : -1;
}

int ChangingModeOfCommand(int command) {
    for (int m = 0; m < 5; ++m)
        if (kModeCommands[m] == command)
            return m;
    return -1;
}

bool KindAllowsMode(int kind, int mode) {
    if (mode < 0 || mode > 4)
        return false;
    if (kind == 15)
        return mode != 3;
    if (kind == 6 || kind == 7)
        return true;
    return mode < 3; // booleans
}

int NextChangingMode(int kind, int current) {
    int next = (current + 1) % 5;
    // The remainder of a negative number is negative in C++, so a current mode below -1 would
    // otherwise give an invalid mode.
    if (next < 0)
        next = 0;
    if (next == 3 && kind == 15)
        next = 4;
    else if (next == 3 && kind != 6 && kind != 7)
        next = 0;
    return next;
}

int NextAlignment(int current) {
    const int next = (current + 1) % 3;
    return next < 0 ? 0 : next;
}

int AlignmentOfCommand(int command) {
    const UINT id = UINT(command);
    return id >= ID_KEYS_ALIGN_LEFT && id <= ID_KEYS_ALIGN_RIGHT ? int(id - ID_KEYS_ALIGN_LEFT)
                                                                 : -1;
}

double ZoomFromSlider(double s) {
    return s * s * s / 10000.0;
}

double SliderFromZoom(double z) {
    return std::cbrt(z * 10000.0);
}

// Steps are even on the slider, not in zoom: zoom 12.5 is slider 50, so a step in gives 70 and a
// step out 30.
double ZoomInSlider(double z) {
    return std::min(100.0, std::round(SliderFromZoom(z)) + 20.0);
}

double ZoomOutSlider(double z) {
    return std::max(0.0, std::round(SliderFromZoom(z)) - 20.0);
}

TInitialZoom InitialVerticalZoom(double minimum, double maximum, int h, double value) {
    TInitialZoom r;
    const double n = maximum - minimum;
    // Written as a negated comparison so that a NaN span also returns the defaults.
    if (!(n > 360.0) || h <= 0)
        return r;
    r.keepRatio = false;
    // Picks the zoom at which 400 units fill the curve height. With n = 800 and h = 200 this gives
    // 2.5, and x below becomes 400 pixels. Spans between 360 and 400 come out negative and are
    // clamped to 0.
    r.zoom = std::clamp((h * n / 400.0 - h) * 100.0 / (n * 10.0), 0.0, 100.0);
    r.slider = SliderFromZoom(r.zoom);
    const int x = int(n * 10.0 * r.zoom / 100.0 + h);
    // Puts value in the middle of the view. For -400..400, value 0 and the sizes above: 400 * 400
    // / 800 - 100 = 100, within the allowed 0..200.
    const double offset = (maximum - value) * x / n - h / 2.0;
    r.offset = std::clamp(std::isfinite(offset) ? offset : 0.0, 0.0, double(std::max(0, x - h)));
    return r;
}

int VerticalScrollPosition(int code, int position, int track, int minimum, int maximum) {
    const int step = std::max(1, (maximum - minimum) / 10);
    int p = position;
    switch (code) {
    case 0: // line up
    case 100:
        p = position - 1;
        break;
    case 1: // line down
    case 101:
        p = position + 1;
        break;
    case 2:
        p = position - step;
        break;
    case 3:
        p = position + step;
        break;
    case 4:
    case 5:
        p = track;
        break;
    case 6:
        p = 0;
        break;
    case 7:
        p = maximum;
        break;
    default:
        break;
    }
    // The inner max keeps the bounds in order when maximum is below minimum, as std::clamp
    // requires.
    return std::clamp(p, minimum, std::max(minimum, maximum));
}

TViewRange WheelScrollRange(TViewRange view, int lineMin, int lineMax, int delta) {
    const long long width = (long long)view.end - view.start;
    // A view of 500..1500 with delta 120 moves by -100 to 400..1400. With the same delta, a view
    // narrower than 10 frames does not move, because the result truncates to 0.
    const long long move = -(long long)delta * width / 1200; // truncated toward zero
    long long start = view.start + move, end = view.end + move;
    if (end > lineMax) {
        start -= end - lineMax;
        end = lineMax;
    }
    if (start < lineMin) {
        end += lineMin - start;
        start = lineMin;
    }
    // Matters only for a view wider than the line: pushing start up to lineMin may carry end past
    // the line, and this caps it at lineMax or the old end, whichever is larger.
    end = std::min<long long>(end, std::max(lineMax, view.end));
    return {ClampFrame(start), ClampFrame(end)};
}

TViewRange HorizontalScrollRange(int code, TViewRange view, int track, int limit) {
    // limit bounds the start, not the end, so the returned end can lie past it by the width.
    const int a = view.start, b = view.end, width = b - a;
    int start = a;
    switch (code) {
    case 0:
        start = std::max(0, a - 1);
        break;
    case 1:
        start = std::min(a + 1, limit);
        break;
    case 2:
        start = std::max(0, 2 * a - b);
        break;
    case 3:
        start = std::min(b, limit);
        break;
    case 4:
    case 5:
        start = track;
        break;
    case 6:
        start = 0;
        break;
    case 7:
        start = limit;
        break;
    default:
        break;
    }
    return {start, start + width};
}

TViewRange ComputeZoomRange(int lower, int upper, double viewStart, double viewEnd, int cursor,
                            bool zoomIn, bool cursorInView, int sliderPermille) {
    const int s = int(viewStart), e = int(viewEnd), f = e - s;
    int w = 0;
    // On the slider, 0 shows the whole span and 1000 a single frame.
    if (sliderPermille >= 0)
        w = std::max(1, int((long long)(upper - lower) * (1000 - sliderPermille) / 1000));
    else if (zoomIn)
        w = std::max(1, int(f / 1.5));
    else
        w = std::clamp(int(std::lround(f * 1.5)), 2, std::max(2, upper - lower));
    long long start = 0;
    const long long c = cursor;
    // Without a visible cursor the view's middle is the fixed point. An empty view takes this path
    // too, since the slider formula divides by f.
    if (!cursorInView || (sliderPermille >= 0 && f == 0))
        start = (s + e) / 2 - w / 2;
    else if (sliderPermille >= 0)
        start = std::lround((c * double(f) - double(w) * (c - s)) / f);
    else if (zoomIn)
        start = std::lround((c * 1.5 - (c - s)) / 1.5);
    else
        start = c - (long long)((c - s) * 1.5);
    start = std::max<long long>(lower, start);
    // Tested after the lower bound, so the upper bound wins when w is wider than the span.
    if (start + w > upper)
        start = upper - w;
    return {ClampFrame(start), ClampFrame(start + w)};
}

TViewRange StoredViewRange(int duration, int storedStart, int storedEnd) {
    const int s = std::min(duration, storedStart), e = std::min(duration, storedEnd);
    // Both ends were cut to the duration: the stored width is kept and placed against the end.
    // Stored 150..180 with duration 100 becomes 70..100.
    if (s == e)
        return {std::max(0, storedStart + duration - storedEnd), duration};
    return {s, e};
}

TViewRange RangeAfterDurationChange(TViewRange view, int oldSpan, int newSpan) {
    // A view of the whole span stays whole; any other only has its ends clamped, so 20..80 with a
    // new span of 50 becomes 20..50.
    if (view.start == 0 && view.end == oldSpan)
        return {0, newSpan};
    return {std::clamp(view.start, 0, std::max(0, newSpan)),
            std::clamp(view.end, 0, std::max(0, newSpan))};
}

int ScaleControlValue(TViewRange view, int lineMin, int lineMax, int duration) {
    const long long full = (long long)lineMax - lineMin;
    // Also guards the division below.
    if (full <= 0)
        return 0;
    return int(duration - ((long long)view.end - view.start) * duration / full);
}

TViewRange WorkAreaCommand(int command, TViewRange area, int cursor, int lineMax) {
    const int length = area.end - area.start;
    switch (command) {
    case kCmdStartWorkArea:
        return {cursor, std::max(area.end, cursor)};
    case kCmdEndWorkArea:
        return {std::min(area.start, cursor), cursor};
    case kCmdMoveWorkArea:
        // The area is shortened at the line's end, not pushed back: length 50 at cursor 980 with
        // lineMax 1000 gives 980..1000.
        return {cursor, int(std::min<long long>(lineMax, (long long)cursor + length))};
    case kCmdAlignWorkArea:
        return {std::max(0, cursor - length), cursor};
    default:
        return area;
    }
}

std::optional<int> WorkAreaReactionCursor(TViewRange remembered, TViewRange changed) {
    // Reacts only when exactly one end moved; a shift of both ends leaves the cursor alone.
    if (changed.start == remembered.start && changed.end != remembered.end)
        return changed.end;
    if (changed.end == remembered.end && changed.start != remembered.start)
        return changed.start;
    return std::nullopt;
}

TViewRange ShiftClickRange(std::optional<int>& anchor, int sceneCursorLocal, int cursor) {
    // The anchor outlives the call, so later clicks pivot on it: with anchor 50, a click at 80
    // gives 50..80 and one at 30 then gives 30..50.
    if (!anchor)
        anchor = sceneCursorLocal;
    return {std::min(*anchor, cursor), std::max(*anchor, cursor)};
}

int SelectionAfterRemoveAll(int selected, int count) {
    if (count < 3)
        return selected >= 0 && selected < count ? selected : -1;
    if (selected == 0)
        return 0;
    // Only the two end points remain, so the former last point now has index 1.
    if (selected == count - 1)
        return 1;
    return -1;
}

TKeyTarget NextKeyTarget(const std::vector<double>& positions, int mode, int cursor, int duration) {
    const int n = int(positions.size());
    if (n == 0)
        return {};
    int index = n - 1;
    // The search takes the first match, so positions must be in ascending order.
    if (mode >= 2)
        for (int i = 0; i < n; ++i)
            if (KeyPointFrame(positions[i], duration) > cursor) {
                index = i;
                break;
            }
    return {index, ClampFrame(KeyPointFrame(positions[index], duration))};
}

TKeyTarget PreviousKeyTarget(const std::vector<double>& positions, int mode, int cursor,
                             int duration) {
    const int n = int(positions.size());
    if (n == 0)
        return {};
    int index = 0;
    if (mode >= 2) {
        // Staying at n means every key lies before the cursor, and the last key is chosen. For
        // keys at 0, 50 and 100, cursor 60 finds index 2 and goes to 50.
        int atOrAfter = n;
        for (int i = 0; i < n; ++i)
            if (KeyPointFrame(positions[i], duration) >= cursor) {
                atOrAfter = i;
                break;
            }
        index = std::max(0, atOrAfter - 1);
    }
    return {index, ClampFrame(KeyPointFrame(positions[index], duration))};
}

int CursorTargetWithStops(int cursor, int targetFrame, const std::vector<int>& stops, bool next) {
    std::optional<int> nearest;
    for (int s : stops) {
        if (next ? s <= cursor : s >= cursor)
            continue;
        if (!nearest || std::abs((long long)s - cursor) < std::abs((long long)*nearest - cursor))
            nearest = s;
    }
    // The target may lie behind the cursor, so distances are compared. From cursor 100 with the
    // last key at 80, a stop at 110 wins but one at 130 loses.
    if (nearest &&
        std::abs((long long)*nearest - cursor) < std::abs((long long)targetFrame - cursor))
        return *nearest;
    return targetFrame;
}

int CursorAfterStartChange(int cursor, int oldStart, int newStart) {
    // Start 100 and cursor 20 is scene frame 120; a new start of 130 gives -10, as the result is
    // not limited to the object.
    return ClampFrame((long long)oldStart + cursor - newStart);
}

} // namespace qc::ui
