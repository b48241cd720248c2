/*
 * Reads the window layer's density on each call, with 96 for zero or less.
 */
#include "ui/inputstate/WindowDpiService.h"

#include "platform/window/core/Wnd.h"

namespace qc::ui {

int CWindowDpiService::GetDpiX() const {
    const int dpi = wk::Dpi().x;
    return dpi > 0 ? dpi : 96;
}

int CWindowDpiService::GetDpiY() const {
    const int dpi = wk::Dpi().y;
    return dpi > 0 ? dpi : 96;
}

} // namespace qc::ui
