/*
 * Reads Ctrl from the window layer; bit 0x8000 means held down.
 */
#include "ui/inputstate/WindowInputState.h"

#include "platform/window/core/Wnd.h"

namespace qc::ui {

bool CWindowInputState::IsCtrlDown() const {
    return (wk::GetKeyState(wk::VK_CONTROL) & 0x8000) != 0;
}

} // namespace qc::ui
