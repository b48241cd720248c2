/*
 * Gives the time-code edit its mask once its window exists, routes Select All through the mask,
 * and makes the bar control available by class name.
 */
#include "ui/controls/ControlEditEx.h"

#include "platform/window/core/MaskEngine.h"

namespace qc::ui {

LRESULT CMaskedControlEdit::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    const LRESULT r = wk::MaskEdit::WindowProc(msg, w, l);
    // A result of -1 means creation failed, so the mask is set only on a window that was made.
    if (msg == wk::WM_CREATE && r != -1)
        SetEditMask("00:00:00.00", "__:__:__.__", "00:00:00.00");
    return r;
}

bool CMaskedControlEdit::OnEditCommand(UINT id, int code, wk::MsgCall* call) {
    return wk::RunStandardEditCommand(*this, id, code, call, [](wk::Wnd& edit) {
        auto& masked = static_cast<CMaskedControlEdit&>(edit);
        // Without active masking the whole text is selected, as in a plain edit.
        if (wk::MaskEngine* engine = masked.GetMaskEngine(); engine && engine->IsMaskingActive())
            engine->SelectAll();
        else
            masked.SetSel(0, -1);
    });
}

void RegisterProgramBarControls() {
    wk::RegisterBarControlClass(
        "CControlEditEx", [](wk::CommandBar* parent, UINT id, std::string caption) {
            return std::make_unique<CControlEditEx>(parent, id, std::move(caption));
        });
}

} // namespace qc::ui
