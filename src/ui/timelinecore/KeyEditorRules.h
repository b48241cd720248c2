#pragma once
// The rules of the key editor page that need no window: the changing-mode and key-alignment
// cycles, the vertical zoom and its initial value, the ruler's visible range under the wheel, the
// horizontal scroll bar, zoom steps and a stored range, the work-area commands and reactions, the
// Shift-click range, the selection after removing all points, typed point positions, the next and
// previous key targets with their stops, and how the page follows its object's start and duration.
//
// Frames are object-local; a key's frame is round(position × duration), halves away from zero.

#include <optional>
#include <utility>
#include <vector>

#include "ui/commands/CommandIds.h"

namespace qc::ui {

// ---- changing mode (7212, 7223..7226, 7247) and key alignment (7213, 7227..7229) ----
constexpr int kCmdNextChangingMode = 7212;
constexpr int kCmdNextAlignment = 7213;
// The mode command of each changing mode 0..4, and the mode of a command (-1: none).
int ChangingModeCommand(int mode);
int ChangingModeOfCommand(int command);
// Whether a parameter kind (6, 7, 15, 16) may take the mode: colours skip 3, booleans 3 and 4.
bool KindAllowsMode(int kind, int mode);
// The mode after `current` on the split button (a colour's 3 becomes 4, a boolean's 3 becomes 0).
int NextChangingMode(int kind, int current);
int NextAlignment(int current);
int AlignmentOfCommand(int command); // 7227..7229 → 0..2; -1 otherwise

// ---- vertical zoom: z = s³ / 10000 ----
double ZoomFromSlider(double s);
double SliderFromZoom(double z);
// Commands 2253 / 2254: the slider position after a step in / out.
double ZoomInSlider(double z);
double ZoomOutSlider(double z);
struct TInitialZoom {
    double zoom = 0;
    double slider = 0;
    double offset = 0; // vertical offset in pixels
    bool keepRatio = true;
};
// The zoom a page opens with for values spanning [minimum, maximum] on a curve of height h pixels,
// centred on `value` (the value at frame 0 in display units).
TInitialZoom InitialVerticalZoom(double minimum, double maximum, int h, double value);
// The vertical scroll bar (codes of WM_VSCROLL, 100/101 the wheel's line up/down): new position.
int VerticalScrollPosition(int code, int position, int track, int minimum, int maximum);

// ---- the ruler's visible range ----
struct TViewRange {
    int start = 0, end = 0;
    friend bool operator==(const TViewRange&, const TViewRange&) = default;
};
// One wheel event without modifiers: the range moves by −delta × width ÷ 1200 frames, kept inside
// [lineMin, lineMax] with its width where it fits.
TViewRange WheelScrollRange(TViewRange view, int lineMin, int lineMax, int delta);
// The host scroll bar (SB_* codes): the new range, keeping the width.
TViewRange HorizontalScrollRange(int code, TViewRange view, int track, int limit);
// One zoom step about the cursor (sliderPermille < 0: none). cursorInView: the cursor is shown
// at least 7 pixels inside the ruler.
TViewRange ComputeZoomRange(int lower, int upper, double viewStart, double viewEnd, int cursor,
                            bool zoomIn, bool cursorInView, int sliderPermille = -1);
// The range a page opens with when ranges are stored per parameter.
TViewRange StoredViewRange(int duration, int storedStart, int storedEnd);
// The new range when the object's key-frame span changes from oldSpan to newSpan.
TViewRange RangeAfterDurationChange(TViewRange view, int oldSpan, int newSpan);
// The host's timeline-scale control value: duration − width × duration ÷ full width.
int ScaleControlValue(TViewRange view, int lineMin, int lineMax, int duration);

// ---- work area ----
constexpr int kCmdScaleByWorkArea = ID_TIMELINE_SCALE_BY_WORK_AREA;
constexpr int kCmdStartWorkArea = ID_TIMELINE_START_WORK_AREA;
constexpr int kCmdEndWorkArea = ID_TIMELINE_END_WORK_AREA;
constexpr int kCmdMoveWorkArea = ID_TIMELINE_MOVE_WORK_AREA;
constexpr int kCmdAlignWorkArea = ID_TIMELINE_ALIGN_WORK_AREA;
// 7011..7014 at the cursor; other commands leave the area as it is.
TViewRange WorkAreaCommand(int command, TViewRange area, int cursor, int lineMax);
// The ruler's work area changed from the remembered one: the frame the cursor goes to (the moved
// end), or none.
std::optional<int> WorkAreaReactionCursor(TViewRange remembered, TViewRange changed);
// A Shift-click at `cursor`: the work area between the anchor (taken from sceneCursorLocal when
// none is active) and the cursor; the anchor is updated.
TViewRange ShiftClickRange(std::optional<int>& anchor, int sceneCursorLocal, int cursor);

// ---- key points ----
// The selection after removing all points but the ends of `count` points (-1: none).
int SelectionAfterRemoveAll(int selected, int count);
// The key the cursor goes to (7245 next, 7240 previous) and its frame: in modes 2..4 the first key
// after the cursor (the last when none) / the key before the first at or after the cursor (key 0
// when none); in modes 0 and 1 the last / first key. -1 without keys.
struct TKeyTarget {
    int index = -1;
    int frame = 0;
};
TKeyTarget NextKeyTarget(const std::vector<double>& positions, int mode, int cursor, int duration);
TKeyTarget PreviousKeyTarget(const std::vector<double>& positions, int mode, int cursor,
                             int duration);
// The frame the cursor goes to: the nearest stop strictly nearer than the key target, else the
// target's frame. Stops on the wrong side of the cursor are ignored.
int CursorTargetWithStops(int cursor, int targetFrame, const std::vector<int>& stops, bool next);

// ---- the object's start ----
// The cursor keeping its scene time when the object's start moves from oldStart to newStart.
int CursorAfterStartChange(int cursor, int oldStart, int newStart);

} // namespace qc::ui
