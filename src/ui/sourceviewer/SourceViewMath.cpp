/*
 * Computes the preview's timing, scrolling, sound level and layout from plain values, with no
 * state of its own. FollowView takes its width and offset from the FollowState that
 * RememberFollowOffset fills, so that call comes first and may itself move the view. Millisecond
 * steps pass through FrameToMs and back through MsToFrame, which rounds up to a whole frame.
 */
#include "ui/sourceviewer/SourceViewMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace qc::ui::sourceview {

int MsToFrame(double ms, double fps) {
    if (!std::isfinite(ms) || !std::isfinite(fps) || fps <= 0)
        return 0;
    // Without the subtraction, 3.0000000001 left by a round trip would become frame 4 instead of
    // 3; 3.2 still gives 4.
    const double frames = std::ceil(ms * fps / 1000.0 - 1e-8);
    const double limit = double(std::numeric_limits<int>::max());
    // Clamped before the cast, since converting a double outside int's range is undefined.
    return int(std::clamp(frames, -limit, limit));
}

double FrameToMs(int frame, double fps) {
    if (!std::isfinite(fps) || fps <= 0)
        return 0.0;
    return double(frame) * 1000.0 / fps;
}

FollowState RememberFollowOffset(FrameRange& view, int cursor, int rangeStart) {
    FollowState s;
    s.width = view.end - view.start;
    if (cursor < view.start || cursor > view.end) {
        // View 0..100 with the cursor at 250 gives offset -50 and the view 200..300.
        s.offset = -(view.end - view.start) / 2;
        const int start = std::max(cursor + s.offset, rangeStart);
        view = {start, start + s.width};
        s.centred = true;
    } else {
        s.offset = view.start - cursor;
    }
    return s;
}

// m <= 0: the view stays; 1 (and 6 and more): a cursor that left the view starts a new page at
// it; 5: the cursor is put in the middle once it left; 2 and 4: the view keeps the offset from the
// cursor; 3: as 2, but the start stays until the cursor is |offset| into the view.
FrameRange FollowView(int mode, int e, FrameRange view, FrameRange range,
                      const FollowState& state) {
    // The remembered width is used because a page cut short at range.end would otherwise shrink
    // the next ones.
    const int w = state.width;
    const bool outside = e > view.end || e < view.start;
    if (mode <= 0)
        return view;
    if (mode == 1 || mode >= 6) {
        if (outside)
            return {std::max(e, range.start), std::min(range.end, e + w)};
        return view;
    }
    if (mode == 5) {
        if (outside)
            return {std::max(e - w / 2, range.start), std::min(range.end, e - w / 2 + w)};
        return view;
    }
    int s = std::max(e + state.offset, range.start);
    if (state.centred && e - view.start >= state.offset)
        s = e + state.offset;
    // With offset -30 and a view starting at 100, the start holds until frame 130, where e +
    // offset is also 100, so scrolling begins without a jump.
    if (mode == 3 && e - view.start < std::abs(state.offset))
        s = view.start;
    return {s, s + w};
}

int StepTarget(int cursor, int n, bool byFrames, double fps, int rangeEnd) {
    long long target = cursor;
    if (byFrames)
        target = (long long)cursor + n;
    else
        target = MsToFrame(FrameToMs(cursor, fps) + n, fps);
    // The inner max keeps the bounds ordered when rangeEnd is negative.
    return int(std::clamp<long long>(target, 0, std::max(0, rangeEnd)));
}

int VolumeCentibels(int level, bool mute) {
    const double a = mute ? 0.0 : std::clamp(level, 0, 100) / 100.0;
    // The 0.01 floor keeps the logarithm finite: level 50 gives -1504, mute -9997.
    return int(std::trunc(2171.0 * std::log(std::max(0.01, a))));
}

std::vector<RECT> MulticamCells(int cameras) {
    const int n = std::clamp(cameras, 0, 25);
    std::vector<RECT> cells;
    if (n == 0)
        return cells;
    int c = 1;
    while (c * c < n)
        ++c;
    // Five cameras give 3 columns and 2 rows.
    const int r = (n + c - 1) / c;
    const int w = 640 / c;
    const bool oneRow = n <= c;
    const int h = oneRow ? 480 / c : 480 / r;
    for (int k = 0; k < n; ++k) {
        const int column = k % c, row = k / c;
        const int x = 640 * column / c;
        const int y = oneRow ? (480 - h) / 2 : 480 * row / r;
        cells.push_back(RECT{x, y, x + w, y + h});
    }
    return cells;
}

int MulticamWaveBlocks(int cellWidth, int waveDuration) {
    const int d = std::clamp(waveDuration, 20, 100);
    // Width 213 and duration 50 give 211 x 2 / 5 = 84.4, so 84 blocks.
    const double k = std::lround(double(cellWidth - 2) * 2.0 / (double(d) * 10.0 / 100.0));
    return int(std::clamp(k, 50.0, 300.0));
}

MessagePlace PlaceMessage(int width, int top, int bandTop, bool dialogMode) {
    const int mid = (top + bandTop) / 2;
    const int inner = width - 16;
    if (inner < (dialogMode ? 550 : 400))
        return {std::max(mid - 20, 0), dialogMode ? 80 : 40};
    return {std::max(mid - 10, 0), 20};
}

} // namespace qc::ui::sourceview
