/*
 * Turns menu picks, slider scrolls and frame sizes into scene zoom percentages, and works out how
 * a timeline range moves to show a given time. The functions share no state and don't call one
 * another. Each result goes back to the caller to apply.
 */
#include "ui/scene/SceneZoom.h"

#include <algorithm>
#include <array>

#include "ui/commands/CommandIds.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {

bool ZoomOfMenuItem(unsigned id, int& zoom) {
    static constexpr std::array<int, 13> kPercent{25,  50,  60,  70,  80,  90, 100,
                                                  110, 120, 130, 140, 150, 200};
    // The menu ids must stay consecutive and in table order, because the offset from the first id
    // is the index.
    if (id >= ID_ZOOM_25 && id < ID_ZOOM_25 + kPercent.size()) {
        zoom = kPercent[id - ID_ZOOM_25];
        return true;
    }
    if (id == ID_ZOOM_TO_SCREEN2 || id == ID_ZOOM_TO_FIT) {
        zoom = id == ID_ZOOM_TO_SCREEN2 ? 0 : -1;
        return true;
    }
    return false;
}

int ZoomAfterSliderScroll(int code, int z, int position) {
    // Integer division drops the units, so code 1 takes 95 to 100, while code 3 gives 105.
    const int tens = z / 10 * 10;
    switch (code) {
    case 0:
        return std::max(tens - 10, kMinSceneZoom);
    case 1:
        return std::min(tens + 10, kMaxSceneZoom);
    case 2:
        return std::max(z - 10, kMinSceneZoom);
    case 3:
        return std::min(z + 10, kMaxSceneZoom);
    case 5:
        return SliderPosToZoomPercent(position);
    case 6:
        return kMinSceneZoom;
    case 7:
        return kMaxSceneZoom;
    default:
        return z;
    }
}

int FitZoomPercent(int clientW, int clientH, int frameW, int frameH) {
    if (frameW <= 0 || frameH <= 0)
        return 0;
    // Multiplying before dividing keeps the precision: 960 * 95 / 1920 gives 47.
    return std::min(clientW * 95 / frameW, clientH * 95 / frameH);
}

EnsureVisibleResult EnsureTimeInRange(std::int64_t time, std::int64_t start, std::int64_t end,
                                      std::int64_t firstVisible) {
    EnsureVisibleResult r;
    r.start = start, r.end = end;
    if (time >= start && time <= end) {
        r.offset = start - time;
        return r;
    }
    const std::int64_t width = end - start;
    // For range 100-200 and time 500, the new range is 450-550, unless firstVisible is later than
    // 450.
    r.start = std::max(time - width / 2, firstVisible);
    r.end = r.start + width;
    r.offset = -(width / 2);
    r.scrolled = true;
    return r;
}

} // namespace qc::ui
