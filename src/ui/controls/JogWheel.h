#pragma once
// Two small drawn controls of the lift/gamma/gain page. CWheelControl is a jog wheel: a striped
// strip dragged sideways to nudge a value without limit; it reports tiny deltas through the pane's
// signal (5004 at the first change of a drag, 5010 with a JogWheelDelta for each change).
// CGradientLine shows a horizontal multi-stop colour gradient under an edit.

#include <vector>

#include "platform/gfx/Canvas.h"
#include "platform/window/core/Wnd.h"
#include "ui/controls/ColorPageSignal.h"

namespace qc::ui {

class CWheelControl : public wk::Wnd {
public:
    CWheelControl() = default;
    ~CWheelControl() override;

    BOOL SubclassWindow(wk::HWND placeholder);
    void ResetOffset() { m_dStripeOffset = 0, m_dPendingDelta = 0; }
    void SetEventHub(ColorPageSignal* signal) { m_pSignal = signal; }
    double GetStripeOffset() const { return m_dStripeOffset; }
    bool IsDragging() const { return m_bDragging; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    BOOL OnEraseBkgnd() { return TRUE; }
    void OnPaint();
    void OnMouseMove(UINT flags, POINT pt);
    void OnLButtonDown(UINT flags, POINT pt);
    void OnLButtonUp(UINT flags, POINT pt);
    void OnCaptureChanged(wk::Wnd* other);

private:
    void Apply(int x);
    void PutCursorBack();

    bool m_bDragging = false;
    bool m_bIgnoreNextMove = false;
    POINT m_ptStart{};
    POINT m_ptStartScreen{};
    double m_dPendingDelta = 0;
    double m_dStripeOffset = 0;
    bool m_bChangeStarted = false;
    bool m_bCursorHidden = false;
    ColorPageSignal* m_pSignal = nullptr;
};

class CGradientLine : public wk::Wnd {
public:
    BOOL SubclassWindow(wk::HWND placeholder);
    // With clear the list is emptied first.
    void AddColor(BYTE red, BYTE green, BYTE blue, bool clear);
    int GetColorCount() const { return int(m_Stops.size()); }

protected:
    WK_DECLARE_MESSAGE_MAP()
    BOOL OnEraseBkgnd() { return TRUE; }
    void OnPaint();

private:
    std::vector<gfx::TRIVERTEX> m_Stops;
};

} // namespace qc::ui
