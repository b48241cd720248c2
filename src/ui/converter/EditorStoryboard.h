#pragma once
// The cutting panel's own drawing of a media object's row: a storyboard of frames along the clip
// and, below it, the object's waveform. The plan is window-free: which part of the row each takes,
// the storyboard cells and the (source time, tolerance) each cell asks the thumbnail cache for,
// and the sample walk of the waveform columns.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/win/WinTypes.h"

namespace qc::ui {

struct ClipDrawInput {
    RECT row{};                 // the ruler's row for the clip
    double leftTime = 0;        // displayed seconds at row.left
    double secondsPerPixel = 0; // displayed seconds per pixel
    int minHeight = 28;         // rows lower than this draw nothing (already scaled)
    bool audioOnly = false;     // an audio object or a visualisation: the row is all waveform
    bool hasVideoResource = false;
    bool hasVideoStream = false; // the source descriptor has a current video stream
    bool hasWaveform = false;    // the project has channels and the object an audio track
    int waveformShare = 500;     // thousandths of the row height ("WaveformSizeInTessalon")
    bool storyboardOn = true;    // "DrawStoryboardInTessalon"
    int aspectX = 0, aspectY = 0;
    double frameLength = 40; // ms of one source frame
    double limit = 0;        // ms: the source less all applied zones
    double speed = 1;
    std::vector<std::pair<double, double>> zones; // applied zones (start, length) ms
    // Object time (ms) → source time (ms) with a margin before the limit; default: speed × t.
    std::function<double(double objectMs, double margin, double limit)> objectToSource;
};

struct ClipDrawCell {
    RECT cell{};                // cut at the row's right edge
    int fullWidth = 0;          // the cell's width before the cut
    std::int32_t time = 0;      // source ms asked for
    std::int32_t tolerance = 0; // ms asked with (a quarter of the cell's own)
};

struct ClipDrawPlan {
    bool tooSmall = false; // the row is lower than the minimum: nothing drawn
    bool waveform = false; // a waveform is drawn in `wave`
    RECT storyboard{};     // empty: no storyboard
    RECT wave{};           // empty: no waveform area
    int thumbWidth = 0;
    std::vector<ClipDrawCell> cells; // only with the storyboard on
};

ClipDrawPlan PlanClipDrawing(const ClipDrawInput& in);

// The waveform's sample index of channel 0 for each column of an area `width` wide, counted from
// the display time `leftTime` (s); samples interleaved by `channels`, `count` samples over
// `durationMs`; limited to the last complete sample. Empty when there is nothing to walk.
std::vector<std::int64_t> WaveformColumnIndices(int width, double leftTime, double secondsPerPixel,
                                                std::int64_t count, double durationMs,
                                                int channels);

// The y of a sample in its channel's band (top of the area, band height, channel, peak).
int WaveformSampleY(int top, int bandHeight, int channel, int sample, int peak);

// Luminance on the 0–240 scale of a colour, and the colour with another luminance.
int LuminanceOf(COLORREF c);
COLORREF WithLuminance(COLORREF c, int luminance);

} // namespace qc::ui
