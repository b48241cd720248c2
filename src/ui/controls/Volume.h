#pragma once
// The small wedge-shaped volume control: a right triangle rising from left to right, filled up to
// the level in the level colour and cut into thin bars. A click or horizontal drag sets the level;
// the parent hears WM_USER+9 at every change and WM_USER+8 when the drag ends or has rested about
// 620 ms.

#include "ui/controls/DrawnControl.h"

namespace qc::ui {

class CVolume : public CDragControl {
public:
    CVolume() : CDragControl("CVolume") {}

    // Either order; the level is clamped into it.
    void SetRange(int a, int b);
    void GetRange(int& lo, int& hi) const { lo = m_nMin, hi = m_nMax; }
    void SetPos(int pos); // clamped; no notification
    void SetTrackHeight(int pixels);
    void SetLevelColor(COLORREF color);
    void SetEnabled(BOOL enabled);

    // ---- geometry of the current client area ----
    RECT GetTrackRect() const;       // where clicks count
    int GetLevelX() const;           // the right edge of the level wedge
    int ValueFromPixel(int x) const; // not clamped

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint();
    void OnTimer(UINT_PTR id);
    void OnMouseLeave() { Invalidate(TRUE); }
    void OnMouseMove(UINT flags, POINT pt);
    void OnLButtonDown(UINT flags, POINT pt);
    void OnLButtonUp(UINT flags, POINT pt);
    void OnCaptureChanged(wk::Wnd* other);

private:
    void TrackTo(POINT pt);

    int m_nMin = 0;
    int m_nMax = 100;
    int m_nTrackHeight = 6;
    int m_bEnabled = 1;
    int m_bDragging = 0;
    COLORREF m_clrLevel = RGB(0, 102, 208);
};

} // namespace qc::ui
