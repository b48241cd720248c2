#pragma once
// An owner-drawn button showing one of four pictures by state (normal, highlighted, pressed,
// disabled), loaded by resource name, with a cross-fade between them when the state changes. It
// sits on a solid colour, or on a copy of its parent's pixels under it (black or textured bars).

#include <array>
#include <memory>
#include <string>

#include "platform/gfx/Canvas.h"
#include "platform/window/core/Controls.h"

namespace qc::ui {

class CBitmapButtonEx : public wk::Button {
public:
    enum State { StateNormal = 0, StatePressed = 1, StateHighlighted = 2, StateDisabled = 3 };
    // Background colour whose top byte is this: the copy of the parent's pixels is shown.
    static constexpr COLORREF kParentBackground = 0xFF000000u;
    // The cross-fade: 10 steps in 120 ms.
    static constexpr int kFadeSteps = 10;
    static constexpr UINT kFadeStepMs = 12;

    CBitmapButtonEx();
    // Pictures by resource name ("PNG", else "BITMAP"); the last three may be null. False when the
    // normal picture does not load (then nothing is set) or an optional one does not (loading
    // stops there; the pictures loaded so far stay).
    bool SetBitmaps(const char* normal, const char* highlighted = nullptr,
                    const char* pressed = nullptr, const char* disabled = nullptr);
    void SetBackground(COLORREF color);
    // Keeps a copy of the pixels the button covers on its parent's canvas, once. Owners call it
    // when they paint the parent.
    void CaptureBackground(gfx::Canvas& parentCanvas);
    // The picture of a state (State), or null.
    const gfx::Image* GetImage(int state) const;
    bool HasBackgroundCopy() const { return !m_Background.IsNull(); }
    int GetLastState() const { return m_nLastState; }
    bool IsFading() const { return m_nFadeStep >= 0; }

    int m_bDpiScaling = 0;
    COLORREF m_clrBackground;
    bool m_bDrawText = false;
    COLORREF m_clrText = RGB(255, 255, 255);
    int m_bAnimate = 1;

protected:
    void DrawItem(wk::DRAWITEMSTRUCT* dis) override;

    WK_DECLARE_MESSAGE_MAP()
    void PreSubclassWindow() override;
    void OnMouseMove(UINT flags, POINT pt);
    void OnMouseLeave();
    void OnTimer(UINT_PTR id);
    LRESULT OnReflectedCtlColor(WPARAM w, LPARAM l);

private:
    int StateFor(UINT itemState) const;
    // What a state looks like over the whole client area: background, picture, text.
    gfx::Image RenderState(int state);
    void Redraw();

    std::array<std::shared_ptr<const gfx::Image>, 4> m_Images; // by State
    gfx::Image m_Background;
    int m_nLastState = StateNormal;
    int m_bHover = 0;
    int m_nFadeStep = -1; // -1: no fade running
    gfx::Image m_FadeFrom;
};

} // namespace qc::ui
