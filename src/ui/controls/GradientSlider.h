#pragma once
// The sliders of the colour pages: a one-value slider with a round thumb over a picture the owner
// paints (a hue, saturation or lightness ramp), and a band-thumbed variant that shows the picture
// only from the minimum up to the value. Both drag relatively: while the thumb is dragged the
// cursor is hidden and put back where the drag began after every move, and the movement adds up in
// value units times a drag factor, so a long range can be set finely on a short control. In
// immediate mode the value follows the drag; in deferred mode it stays and only the accumulated
// movement is reported (pages that apply relative changes, such as a hue shift).
//
// Messages to the parent (SendMessage):
//   WM_SLIDER_DRAGEND    wParam = slider window       a drag ended
//   WM_SLIDER_CHANGED    wParam = slider window       the value (or, deferred, the drag delta) changed
//   WM_SLIDER_DRAGBEGIN  lParam = slider window       a drag began (band slider)

#include <cstdint>

#include "platform/gfx/Canvas.h"
#include "platform/gfx/Image.h"
#include "platform/window/core/Wnd.h"

namespace qc::ui {

constexpr UINT WM_SLIDER_DRAGEND = wk::WM_USER + 8;
constexpr UINT WM_SLIDER_CHANGED = wk::WM_USER + 9;
constexpr UINT WM_SLIDER_DRAGBEGIN = wk::WM_USER + 13;
constexpr UINT WM_SLIDER_RANGERESET = wk::WM_USER + 14;

// The theme colours the sliders paint with. The program fills it from its settings when the theme
// changes; the defaults are the light theme's.
struct GradientSliderTheme {
    bool dark = false;
    COLORREF grayText = RGB(109, 109, 109);
    COLORREF background = RGB(240, 240, 240);
    COLORREF accent = RGB(0, 120, 215);
};
void SetGradientSliderTheme(const GradientSliderTheme& theme);
const GradientSliderTheme& GetGradientSliderTheme();
// The dark theme's defaults.
GradientSliderTheme DarkGradientSliderTheme();

class CSliderBackgroundCtrl : public wk::Wnd {
public:
    CSliderBackgroundCtrl();
    ~CSliderBackgroundCtrl() override;

    // Takes the place of a dialog's placeholder (same id, rectangle and z-order).
    BOOL SubclassWindow(wk::HWND placeholder);

    // Either order. The one-value slider clamps its position into the new range.
    virtual void SetRange(int a, int b);
    void GetRange(int& lo, int& hi) const { lo = m_nMin, hi = m_nMax; }
    // Clamped; clears the drag accumulator and repaints at once.
    virtual void SetPos(int v);
    void SetPosNoRedraw(int v) { m_nPos = v; }
    int GetPos() const { return m_nPos; }

    // The picture the owner creates and paints (any size; drawn from the top-left corner and never
    // read past its end).
    gfx::Image& GetBackgroundImage() { return m_imgBackground; }
    void SetThumbSize(int n);
    int GetTrackMargin() const { return m_nThumbHalfWidth + 1; }
    void SetDeferredDrag(bool on) { m_bDeferredDrag = on ? 1 : 0; }
    void SetAutoDragFactor(bool on) { m_bAutoDragFactor = on ? 1 : 0; }
    // 0 is taken as 1; a negative or not finite factor is refused (logged once) and the factor
    // stays as it was.
    void SetDragFactor(double f);
    double GetDragFactorSetting() const { return m_dDragFactor; }
    int GetDragDelta() const { return int(m_dDragAccum); }
    int GetClampedDragDelta() const;
    int GetDragMoveCount() const { return m_nMoveCount; }
    bool IsDeferredDragging() const { return m_bDragging && m_bDeferredDrag; }
    bool IsDragging() const { return m_bDragging != 0; }
    bool IsHot() const { return m_bHot != 0; }

    // Enables or disables the window with the grey look. rebuild = 1 when enabling a greyed
    // slider: the owner repaints the picture and clears the flag, and the slider does not repaint.
    // Returns 1 when the window already was in that state.
    BOOL EnableSlider(bool enable, int& rebuild);
    void SetBackgroundGreyed(bool on) { m_bBackgroundGreyed = on ? 1 : 0; }
    bool IsBackgroundGreyed() const { return m_bBackgroundGreyed != 0; }
    // Each pixel of the picture's first row becomes c / 2 + 32 per component (opaque) and that row
    // is copied over the others.
    void GreyBackground();

    virtual void EndDrag();

    // ---- geometry of the current client area ----
    RECT GetTrackRect() const; // the one-value slider's track
    RECT GetThumbRect() const;
    // The drag factor in use (Ctrl held counts for the band and range sliders).
    double GetDragFactor() const;
    int Range() const;

    static constexpr std::uint32_t kThumbHot = 0xFFF0F000u;
    static constexpr std::uint32_t kThumb = 0xFFFFFFFFu;

protected:
    WK_DECLARE_MESSAGE_MAP()
    BOOL OnEraseBkgnd() { return TRUE; }
    void OnPaint();
    void OnDestroy();
    void OnMouseMove(UINT flags, POINT pt);
    void OnLButtonDown(UINT flags, POINT pt);
    void OnLButtonUp(UINT flags, POINT pt);
    void OnCaptureChanged(wk::Wnd* other);
    void OnMouseLeave();

    virtual void Paint(gfx::Canvas& dc, const RECT& client);
    virtual bool UsesCtrlForFineDrag() const { return false; }
    void Notify(UINT message);
    void HideCursorForDrag();
    void ShowCursorAfterDrag(POINT clientPoint);
    void PinCursorToAnchor();
    void ReleaseOwnCapture();
    bool IsVerticalAxis() const { return m_bVerticalAxis; }

    int m_nMin = 0;
    int m_nMax = 100;
    int m_nPos = 0;
    double m_dDragAccum = 0;
    bool m_bOwnRelease = false;
    gfx::Image m_imgBackground;
    int m_bDeferredDrag = 1;
    int m_bBackgroundGreyed = 0;
    int m_nLastDragDelta = 0;
    int m_nThumbHalfWidth;
    int m_nThumbHalfHeight;
    POINT m_ptDragAnchor{};
    int m_nDragStartValue = 0;
    int m_nMoveCount = 0;
    int m_bDragging = 0;
    int m_bAutoDragFactor = 1;
    double m_dDragFactor = 1.0;
    std::uint32_t m_clrThumbHot = kThumbHot;
    std::uint32_t m_clrThumb = kThumb;
    int m_bHot = 0;
    bool m_bVerticalAxis = false; // the axis the automatic factor measures
    bool m_bCursorHidden = false; // this slider hid the cursor for its drag
};

// The band-thumbed slider, horizontal or vertical: the picture shows from the minimum end up to the
// thumb, with an optional mark at the middle of the track. It moves its value while dragged; a drag
// starts after 3 px of movement, upwards increases, and Ctrl drags at the track's own scale.
class CSliderBackgroundCtrlVertTop : public CSliderBackgroundCtrl {
public:
    CSliderBackgroundCtrlVertTop();

    void SetRange(int a, int b) override; // the value is left as it is
    void SetPos(int v) override;          // clamped, no repaint
    void SetSolidBackground(bool on, COLORREF colour);
    void ShowCenterMark(bool on) { m_bCenterMark = on; }
    void SetThumbHotColor(BYTE r, BYTE g, BYTE b);
    void SetThumbColor(BYTE r, BYTE g, BYTE b);
    void SetThumbBorderColor(BYTE r, BYTE g, BYTE b);
    void SetVertical(bool on) { m_bVertical = m_bVerticalAxis = on; }
    bool IsVertical() const { return m_bVertical; }
    void EndDrag() override;

    RECT GetBandTrackRect() const;
    RECT GetBandThumbRect() const;
    int HitTest(POINT pt) const; // 1 on the thumb, else -1
    int GetHotPart() const { return m_nHotPart; }
    int GetDragPart() const { return m_nDragPart; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnMouseMove(UINT flags, POINT pt);
    void OnLButtonDown(UINT flags, POINT pt);
    void OnLButtonUp(UINT flags, POINT pt);
    void OnCaptureChanged(wk::Wnd* other);
    void OnMouseLeave();
    void Paint(gfx::Canvas& dc, const RECT& client) override;
    bool UsesCtrlForFineDrag() const override { return true; }

    bool m_bSolidBackground = false;
    bool m_bVertical = false;
    bool m_bCenterMark = true;
    COLORREF m_clrSolidBackground = 0xFFFFFF;
    int m_nDragPart = -1;
    int m_nHotPart = -1;
    std::uint32_t m_clrThumbBorder = 0xFF000000u;
    bool m_bDragStarted = false;
};

} // namespace qc::ui
