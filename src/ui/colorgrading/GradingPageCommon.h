#pragma once
// What the grading pane's pages share: the bus call, the virtual-clock time of an edit, template
// rectangles in dialog units and opaque picture colours.

#include <cstdint>

#include "platform/window/core/App.h"
#include "ui/controls/ColorPageSignal.h"

namespace qc::ui::grading {

// Emits on the bus; nothing without one.
inline void Notify(ColorPageSignal* bus, double* payload, int code) {
    if (bus)
        (*bus)(payload, code);
}
inline void NotifyValue(ColorPageSignal* bus, double value, int code) {
    Notify(bus, &value, code);
}
// An undo caption as the bus carries it (5102).
inline void NotifyUndo(ColorPageSignal* bus, const char* caption) {
    Notify(bus, reinterpret_cast<double*>(const_cast<char*>(caption)), 5102);
}
// The time edits are grouped by (the backend's clock: virtual under the test harness).
inline std::uint64_t NowMs() {
    wk::App* app = wk::App::Get();
    return app && app->GetBackend() ? app->GetBackend()->NowMs() : 0;
}
// A template rectangle from position and size.
inline RECT Du(int x, int y, int w, int h) {
    return RECT{x, y, x + w, y + h};
}
inline std::uint32_t Argb(int r, int g, int b) {
    return 0xFF000000u | (std::uint32_t(r & 0xFF) << 16) | (std::uint32_t(g & 0xFF) << 8) |
           std::uint32_t(b & 0xFF);
}

} // namespace qc::ui::grading
