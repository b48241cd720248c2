#pragma once
// The program's theme over its windows: a themed window passes the theme message to every
// descendant and redraws in full; a themed dialog is the same for dialogs run modally (the frame
// decoration is not drawn on this desktop). Every dialog and pane folder makes its windows with
// these wrappers.

#include <functional>

#include "platform/window/core/Dialog.h"
#include "platform/window/core/PaintCanvas.h"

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

// Whether the application's theme supplies its own colours, and its second colour (the separators'
// frame without a base colour). The settings object installs the source; none: no own colours.
struct ThemedBorderTheme {
    bool ownColours = false;
    COLORREF second = 0;
};
void SetThemedBorderTheme(std::function<ThemedBorderTheme()> source);
ThemedBorderTheme GetThemedBorderTheme();

// The separator frame's two colours: without a base colour, the theme's second colour darkened by
// 100 at the top left and as it is at the bottom right; with automatic shading on a dark base
// (below 0x808080) the shades lighten for negative values (bottom right from shade 1, top left
// from shade 2), else the shades darken for negative values (top left from shade 1, bottom right
// from shade 2); positive values shade the other way.
void ThemedBorderColours(const COLORREF* base, bool autoShade, int shade1, int shade2,
                         COLORREF second, COLORREF& topLeft, COLORREF& bottomRight);

// A window with a frame in the theme's colours around its client area, drawn after the window's
// own painting while the theme supplies its own colours (the separators of the colour pages).
template <class T> class CThemedBorder : public T {
public:
    using T::T;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        const LRESULT r = T::WindowProc(msg, w, l);
        if (msg == wk::WM_PAINT)
            PaintBorder();
        return r;
    }
    void PaintBorder() {
        const ThemedBorderTheme theme = GetThemedBorderTheme();
        if (!theme.ownColours || !this->GetSafeHwnd())
            return;
        COLORREF topLeft = 0, bottomRight = 0;
        ThemedBorderColours(m_pBaseColour, m_bAutoShade != 0, m_nShade1, m_nShade2, theme.second,
                            topLeft, bottomRight);
        RECT r{};
        this->GetClientRect(&r);
        wk::ClientCanvas dc(this);
        dc.Draw3dRect(r, topLeft, bottomRight);
    }

    int m_bAutoShade = 1;
    const COLORREF* m_pBaseColour = nullptr;
    int m_nShade1 = 0;
    int m_nShade2 = 0;
    void* m_pExtra = nullptr;
};

} // namespace qc::ui
