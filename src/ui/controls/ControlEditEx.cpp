#include "ui/controls/ControlEditEx.h"

namespace qc::ui {

LRESULT CMaskedControlEdit::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    const LRESULT r = wk::MaskEdit::WindowProc(msg, w, l);
    if (msg == wk::WM_CREATE && r != -1)
        SetEditMask("00:00:00.00", "__:__:__.__", "00:00:00.00");
    return r;
}

void RegisterProgramBarControls() {
    wk::RegisterBarControlClass(
        "CControlEditEx", [](wk::CommandBar* parent, UINT id, std::string caption) {
            return std::make_unique<CControlEditEx>(parent, id, std::move(caption));
        });
}

} // namespace qc::ui
