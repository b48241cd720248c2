#pragma once
// The arithmetic of the source viewer: frames and milliseconds, how the track's view follows the
// cursor while playing, cursor steps, the volume in hundredths of a decibel, the multicam grid
// and the message area's place.

#include <cstdint>
#include <vector>

#include "platform/win/WinTypes.h"

namespace qc::ui::sourceview {

// ceil(ms x fps / 1000) with a hair added against rounding; 0 for a bad rate.
int MsToFrame(double ms, double fps);
double FrameToMs(int frame, double fps);

struct FrameRange {
    int start = 0, end = 0;
    bool operator==(const FrameRange&) const = default;
};

// What the track keeps while playing: the width of the view when playback started, the
// cursor-to-view offset and whether the view was re-centred at the start.
struct FollowState {
    int width = 0;
    int offset = 0;
    bool centred = false;
};

// At playback start (modes 2 to 4): a cursor outside the view re-centres it (offset -w/2, the
// view moved to start at max(cursor + offset, r0)); inside, the offset is a - cursor.
FollowState RememberFollowOffset(FrameRange& view, int cursor, int rangeStart);

// The view while playing at frame e by `TimelineScrollingByCursor` m (see the table of modes in
// the .cpp); the range is the track's.
FrameRange FollowView(int mode, int e, FrameRange view, FrameRange range, const FollowState& state);

// The target of a cursor step: by frames cursor + n, else n milliseconds from the cursor's time,
// clamped to [0, rangeEnd].
int StepTarget(int cursor, int n, bool byFrames, double fps, int rangeEnd);

// trunc(2171 x ln(max(0.01, level / 100))), 0 level when muted.
int VolumeCentibels(int level, bool mute);

// The cells of a multicam grid of the first 25 cameras on the 640 x 480 preview, row by row.
std::vector<RECT> MulticamCells(int cameras);
// The waveform's block count for a cell width and `MulticamWaveDuration` (clamped to 20..100):
// lround((W - 2) x 2 / (d x 10 / 100)) clamped to [50, 300].
int MulticamWaveBlocks(int cellWidth, int waveDuration);

// The message's top and height over the canvas area [top, bandTop) of a client that is `width`
// wide (pixels at 96 dpi).
struct MessagePlace {
    int top = 0, height = 0;
};
MessagePlace PlaceMessage(int width, int top, int bandTop, bool dialogMode);

} // namespace qc::ui::sourceview
