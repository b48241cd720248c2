#pragma once
// The scene window's zoom values: the zoom menu, the slider's scroll codes and the fit of the
// project's frame into the canvas window.

#include <cstdint>

namespace qc::ui {

constexpr int kMinSceneZoom = 10;
constexpr int kMaxSceneZoom = 500;

// Zoom menu items 34852-34866: a percentage, 0 for "Zoom to screen" (34865), -1 for "Zoom to fit"
// (34866); false for other ids.
bool ZoomOfMenuItem(unsigned id, int& zoom);

// The zoom after a scroll notification of the zoom slider (code 0-7) from zoom z; the position is
// the slider's for the thumb code 5. Other codes keep z.
int ZoomAfterSliderScroll(int code, int z, int position);

// The zoom that fits a frame into 95 % of a client area: the smaller of the two ratios in whole
// percent; 0 for an empty frame.
int FitZoomPercent(int clientW, int clientH, int frameW, int frameH);

// Keeping a time visible in a timeline's range [start, end]: inside it, the offset is
// start - time and nothing scrolls; outside it the range keeps its width w and begins at
// time - w/2 (not before the first visible frame), and the offset is -w/2.
struct EnsureVisibleResult {
    std::int64_t offset = 0;
    bool scrolled = false;
    std::int64_t start = 0, end = 0; // the range after the call
};
EnsureVisibleResult EnsureTimeInRange(std::int64_t time, std::int64_t start, std::int64_t end,
                                      std::int64_t firstVisible);

} // namespace qc::ui
