/*
 * Turns camera counts, placements and stored settings into the plain numbers the multicam page
 * draws with, keeping no state of its own. ComputeGrid gives each tile's cell corner and size, and
 * ComputeTileRects divides one such cell into label, video, waveform and frame.
 */
#include "ui/multicam/MulticamLayout.h"

#include "ui/commands/CommandIds.h"

#include <algorithm>
#include <cmath>

namespace qc::ui::multicam {

GridLayout ComputeGrid(int cameras, int placement) {
    GridLayout g;
    const int n = std::max(0, cameras);
    if (n == 0)
        return g;
    int s = 1;
    switch (std::clamp(placement, 0, 6)) {
    case 0: {
        // The smallest square that holds all cameras: 5 cameras give k = 2, and 4 < 5 makes the
        // side 3; 4 cameras stay at 2.
        const int k = int(std::sqrt(double(n)));
        s = k * k < n ? k + 1 : k;
        g.tiles = n;
        g.columns = g.rows = s;
        break;
    }
    case 1:
        g.tiles = 1;
        g.columns = g.rows = 1;
        break;
    case 2:
        g.tiles = std::min(n, 2);
        g.columns = 2;
        g.rows = 1;
        break;
    default:
        s = std::clamp(placement, 3, 6) - 1;
        g.tiles = std::min(n, s * s);
        g.columns = g.rows = s;
        break;
    }
    if (placement == 2) {
        g.cellWidth = 320;
        g.cellHeight = 280;
    } else {
        g.cellWidth = kCanvasWidth / g.columns;
        g.cellHeight = kCanvasHeight / g.rows;
    }
    // A single row is centred vertically: two tiles 280 high start at (560 - 280) / 2 = 140.
    const bool oneRow = g.tiles <= g.columns;
    for (int t = 0; t < g.tiles; ++t) {
        const int c = t % g.columns, r = t / g.columns;
        const int x0 = c * kCanvasWidth / g.columns;
        // Multiplying before dividing keeps rounding from adding up: row 2 of 3 starts at 1120 / 3
        // = 373, not 2 * 186 = 372.
        const int y0 = oneRow ? (kCanvasHeight - g.cellHeight) / 2 : r * kCanvasHeight / g.rows;
        g.corners.push_back(POINT{x0, y0});
    }
    return g;
}

// With a waveform, a cell 280 high at y = 0 has its video from 41 to 239 and its waveform from 241
// to 275.
TileRects ComputeTileRects(POINT p, int w, int h, bool waveform) {
    const int band = waveform ? 40 : 60;
    TileRects r{};
    r.video = RECT{p.x + 1, p.y + 1 + band, p.x + w - 1, p.y + h - 1 - (waveform ? 40 : 0)};
    r.label = RECT{p.x + 5, p.y + 3, p.x + w - 5, p.y + 1 + band};
    r.waveform = RECT{p.x + 1, p.y + h - 39, p.x + w - 1, p.y + h - 5};
    r.frame = RECT{p.x + 1, p.y + 1, p.x + w - 1, p.y + h - 1};
    return r;
}

SettingsItemState SettingsCommandState(unsigned id, bool busy, bool waveformsShown) {
    SettingsItemState s;
    if (busy)
        return s;
    switch (id) {
    case ID_MULTICAM_SHOW_WAVEFORM:
        s.enabled = true;
        s.checked = waveformsShown;
        break;
    case ID_MULTICAM_HIDE_WAVEFORM:
        s.enabled = true;
        s.checked = !waveformsShown;
        break;
    case ID_THUMBNAILS_DURATION2:
        s.enabled = true;
        break;
    default: // ID_THUMBNAILS_DURATION, the caption
        break;
    }
    return s;
}

int WaveDuration(int stored) {
    return std::clamp(stored, 20, 100);
}

// A width of 318 and a stored 50 give 636 / 5 = 127.2, so 127 bands.
int WaveBandCount(int innerWidth, int stored) {
    const int d = WaveDuration(stored);
    const long k = std::lround(2.0 * double(innerWidth) / (double(d) * 10.0 / 100.0));
    return int(std::clamp(k, 50L, 300L));
}

} // namespace qc::ui::multicam
