#pragma once
// The horizontal seek bar of the player-like windows: a channel, a filled span (the selection, or
// the part up to the position), two selection markers above the channel that can be dragged, and a
// thumb. During a drag it reports the position to the parent at every change (WM_USER+9) and once
// more when the drag ends or the mouse has rested about 620 ms (WM_USER+8), so owners preview while
// dragging and seek when it settles. Marker drags report WM_USER+11/+12 and end with WM_USER+10.

#include <cstdint>

#include "platform/gfx/Image.h"
#include "ui/controls/DrawnControl.h"

namespace qc::ui {

class CSliderEx3 : public CDragControl {
public:
    CSliderEx3() : CDragControl("CSliderEx3") {}
    ~CSliderEx3() override;

    // Either order; the selection is narrowed into the range, never widened.
    void SetRange(int a, int b);
    void GetRange(int& lo, int& hi) const { lo = m_nMin, hi = m_nMax; }
    void SetSelection(int a, int b);
    void GetSelection(int& start, int& end) const { start = m_nSelStart, end = m_nSelEnd; }
    // Clamped; no notification.
    void SetPos(int pos);
    void SetLimitToSelection(BOOL limit);
    void SetFillToPos(BOOL fill);
    void SetChannelHeight(int pixels);
    void SetThumbWidth(int pixels);
    void SetThumbHeight(int pixels);
    void SetMarkersVisible(BOOL visible);
    void SetEnabled(BOOL enabled);
    void SetSettleNotify(BOOL notify);

    // ---- geometry of the current client area ----
    RECT GetChannelRect() const;
    RECT GetThumbRect() const;
    RECT GetSpanRect() const; // the filled span
    RECT GetStartMarkerRect() const;
    RECT GetEndMarkerRect() const;
    int ValueToPixel(int value) const;
    int ValueFromPixel(int x) const; // not clamped
    // The thumb's opacity on the screen in tenths (it fades in and out in 10 steps over 120 ms).
    int GetThumbFadeLevel() const { return m_nFadeLevel; }

    int m_bMarkersMovable = 1;

    static constexpr UINT_PTR kFadeTimerId = 1;
    static constexpr UINT kFadeStepMs = 12;
    static constexpr int kFadeSteps = 10;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnDestroy();
    BOOL OnEraseBkgnd() { return TRUE; }
    void OnPaint();
    void OnTimer(UINT_PTR id);
    void OnMouseLeave();
    void OnMouseMove(UINT flags, POINT pt);
    void OnLButtonDown(UINT flags, POINT pt);
    void OnLButtonUp(UINT flags, POINT pt);
    void OnCaptureChanged(wk::Wnd* other);

private:
    struct Layout {
        int width = 0, height = 0;
        int markerRoom = 0; // m: 16 with markers, else 0
        int shift = 0;      // 8 with markers, else 0
    };
    Layout GetLayout() const;
    int ClampToLimit(int v) const;
    void ClampPos();
    void Redraw();
    void MoveThumbTo(POINT pt);
    void EndDrag(bool buttonUp);
    bool OverThumbOrChannel(POINT pt) const;
    bool OverMovableMarker(POINT pt) const;
    bool CursorIn(const RECT& r) const;
    void DrawChannel(gfx::Canvas& dc) const;
    void DrawSpan(gfx::Canvas& dc) const;
    void DrawMarkers(gfx::Canvas& dc) const;
    void DrawThumb(gfx::Canvas& dc, const RECT& thumb) const;
    void ShowThumbArea(gfx::Canvas& dc) const;

    int m_nMin = 0;
    int m_nMax = 100;
    int m_nSelStart = 0;
    int m_nSelEnd = 100;
    int m_nChannelHeight = 6;
    int m_nThumbWidth = 24;
    int m_nThumbHeight = 8;
    int m_bLimitToSelection = 1;
    int m_bMarkersShown = 1;
    int m_bEnabled = 1;
    int m_bDraggingStart = 0;
    int m_bDraggingEnd = 0;
    int m_bDraggingThumb = 0;
    int m_bHover = 0;
    int m_bPressed = 0;
    int m_bFillToPos = 0;
    int m_bThumbShown = 0;

    // The thumb's fade: the area under the thumb without it and with it, as last painted, shown
    // mixed by the fade level.
    gfx::Image m_Under;
    gfx::Image m_WithThumb;
    RECT m_rcFade{};
    int m_nFadeLevel = 0;
    bool m_bFadeRunning = false;
};

} // namespace qc::ui
