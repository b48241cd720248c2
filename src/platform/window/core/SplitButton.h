#pragma once
// A themed push button with a drop-down part at its right edge: a press on the main part works as
// on any button (BN_CLICKED on release), a press on the drop-down part sends the parent WM_NOTIFY
// with code kSplitButtonDropDown instead (the parent opens its menu below the button). The text is
// left-aligned and vertically centred; the drop-down part shows an arrow behind a divider.

#include "platform/window/core/ThemedButton.h"

namespace wk {

// The WM_NOTIFY code of a press on the drop-down part (NMHDR from the button).
constexpr UINT kSplitButtonDropDown = 7;

class SplitButton : public ThemedButton {
public:
    // The width of the drop-down part (DPI scaled 14).
    int GetDropDownWidth() const;
    // The drop-down part in client coordinates.
    RECT GetDropDownRect() const;
    // The text and icon area: the client area without the drop-down part.
    RECT GetContentRect() const;
    // The screen point below the button where a drop-down menu opens (its bottom-left corner).
    POINT GetMenuPoint() const;

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void DrawButton(gfx::Canvas& dc) override;
};

} // namespace wk
