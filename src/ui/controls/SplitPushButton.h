#pragma once
// A push button with a drop-down part at its right edge: a press on the main part clicks the
// button (BN_CLICKED to the parent), a press on the drop-down part tells the parent with the
// notification kDropDown in place of a click, and the parent opens its popup at the button's
// lower-left corner (DropDownPoint).

#include "platform/window/core/ThemedButton.h"

namespace qc::ui {

class CSplitPushButton : public wk::ThemedButton {
public:
    static constexpr UINT kDropDown = 7;
    // The drop-down part's width (96-dpi pixels).
    static constexpr int kDropWidth = 16;

    // Whether a client point lies on the drop-down part.
    bool IsOnDropDown(POINT client) const;
    // The screen point a popup of the button opens at.
    POINT DropDownPoint() const;

protected:
    void DrawButton(gfx::Canvas& dc) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
};

} // namespace qc::ui
