#pragma once
// The time-code edits of command bars: CMaskedControlEdit is a masked edit that takes the mask
// "00:00:00.00" when its window is made; CControlEditEx is the command-bar edit control whose edit
// window is one, made by class name ("CControlEditEx") from a bar's layout.

#include <memory>
#include <string>

#include "platform/window/core/CommandBars.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/EditCommands.h"

namespace qc::ui {

// The standard edit commands reach it while it has the focus and act as its keys do (Copy takes
// only the entered characters; Select All starts at the first editable place).
class CMaskedControlEdit : public wk::MaskEdit, public wk::EditCommandTarget {
public:
    bool OnEditCommand(UINT id, int code, wk::MsgCall* call) override;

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
