#pragma once
// The numeric field of the colour pages and of the dialogs whose fields drag like sliders: the
// spin edit with mouse-drag editing on from construction, showing the program's horizontal-drag
// cursor over the unfocused field.

#include "ui/controls/SpinEditEx.h"

namespace qc::ui {

class CSlideredSpinEdit : public CSpinEditEx {
public:
    CSlideredSpinEdit() { m_bDragEnabled = true; }

protected:
    wk::HCURSOR GetDragCursor(POINT client) override;
};

} // namespace qc::ui
