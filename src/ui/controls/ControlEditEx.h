#pragma once
// The time-code edits of command bars: CMaskedControlEdit is a masked edit that takes the mask
// "00:00:00.00" when its window is made; CControlEditEx is the command-bar edit control whose edit
// window is one, made by class name ("CControlEditEx") from a bar's layout.

#include <memory>
#include <string>

#include "platform/window/core/CommandBars.h"
#include "platform/window/core/Controls.h"

namespace qc::ui {

class CMaskedControlEdit : public wk::MaskEdit {
protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
};

class CControlEditEx : public wk::BarControl {
public:
    CControlEditEx(wk::CommandBar* parent, UINT id, std::string caption)
        : wk::BarControl(parent, wk::ControlEdit, id, std::move(caption)) {}
    wk::Edit* CreateEditControl() override { return new CMaskedControlEdit(); }
};

// Registers the program's command-bar controls for creation by class name.
void RegisterProgramBarControls();

} // namespace qc::ui
