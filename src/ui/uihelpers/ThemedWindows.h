#pragma once
// The program's theme over its windows: a themed window passes the theme message to every
// descendant and redraws in full; a themed dialog is the same for dialogs run modally (the frame
// decoration is not drawn on this desktop). Every dialog and pane folder makes its windows with
// these wrappers.

#include "platform/window/core/Dialog.h"

namespace qc::ui {

// The theme changed: every themed window passes it on to its children and redraws.
constexpr UINT WM_THEME_CHANGED = 10059;

// Sends the message to every descendant of h.
void SendToDescendants(wk::HWND h, UINT msg, WPARAM w, LPARAM l);

template <class T> class CThemedFrame : public T {
public:
    using T::T;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_THEME_CHANGED) {
            const LRESULT r = T::WindowProc(msg, w, l);
            SendToDescendants(this->m_hWnd, msg, w, l);
            this->RedrawWindow(nullptr, nullptr,
                               wk::RDW_INVALIDATE | wk::RDW_ERASE | wk::RDW_ALLCHILDREN |
                                   wk::RDW_FRAME);
            return r;
        }
        return T::WindowProc(msg, w, l);
    }
};

template <class T> class CThemedDialog : public CThemedFrame<T> {
public:
    using CThemedFrame<T>::CThemedFrame;
};

} // namespace qc::ui
