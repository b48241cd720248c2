#pragma once
// The arithmetic of the multicam page: which cameras a layout shows and where, the rectangles of
// a tile's objects and the waveform's band count.

#include <vector>

#include "platform/win/WinTypes.h"

namespace qc::ui::multicam {

constexpr int kCanvasWidth = 640, kCanvasHeight = 560;

struct GridLayout {
    int tiles = 0, columns = 0, rows = 0, cellWidth = 0, cellHeight = 0;
    std::vector<POINT> corners; // each tile's cell corner, row by row
};

// The grid of `cameras` by "MulticamPlacement" (0 automatic, 1 1x1, 2 2x1, 3..6 2x2..5x5). No
// cameras: no tiles.
GridLayout ComputeGrid(int cameras, int placement);

struct TileRects {
    RECT video, label, waveform, frame;
};
TileRects ComputeTileRects(POINT corner, int width, int height, bool waveform);

// The settings menu's items 35700 (show waveform), 35701 (hide), 35702 (the duration's caption)
// and 35703 (the duration): all off while the timeline plays or is busy or no scene is open;
// otherwise the waveform items on, the one of the present state checked, the caption disabled.
struct SettingsItemState {
    bool enabled = false, checked = false;
};
SettingsItemState SettingsCommandState(unsigned id, bool busy, bool waveformsShown);

// "MulticamWaveDuration" as used: 20..100.
int WaveDuration(int stored);
// lround(2 w / (d x 10 / 100)) clamped to 50..300 for the inner width w.
int WaveBandCount(int innerWidth, int stored);

} // namespace qc::ui::multicam
