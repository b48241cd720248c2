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
//   WM_SLIDER_CHANGED    wParam = slider window       the value (or, deferred, the drag delta)
//   changed WM_SLIDER_DRAGBEGIN  lParam = slider window       a drag began (band slider)

#include <cstdint>
#include <string>

#include "platform/gfx/Canvas.h"
#include "platform/gfx/Image.h"
#include "platform/window/core/TrackingTip.h"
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

// The two-thumb range slider: a low and a high value over the owner's picture, horizontal or
// vertical, with soft-edge wedges beyond both ends, a wrap-around mode for circular quantities
// (hue) in which the low value may lie above the high one, dragging of either thumb or of the
// band between them, and a value tip beside the thumb under the pointer. Values are tenths of
// the unit the tip shows. A double click selects the whole range (WM_SLIDER_RANGERESET).
class CSliderBackgroundCtrlVert : public CSliderBackgroundCtrl {
public:
    enum Part { kNone = -1, kLow = 0, kHigh = 1, kBand = 3 };

    CSliderBackgroundCtrlVert();
    ~CSliderBackgroundCtrlVert() override;

    void SetRange(int a, int b) override; // the values are left as they are
    // Cyclic: each value wrapped into the range. Straight: both clamped, and a low above the high
    // makes both the high. No repaint.
    void SetValues(int low, int high);
    void GetValues(int& low, int& high) const { low = m_nLow, high = m_nHigh; }
    // Straight: the lower and upper wedge lengths as fractions of the range; cyclic: the total and
    // the share of it above the high value.
    void SetSoftness(double a, double b) { m_dSoftness[0] = a, m_dSoftness[1] = b; }
    void GetSoftness(double& a, double& b) const { a = m_dSoftness[0], b = m_dSoftness[1]; }
    void SetCyclic(bool on) { m_bCyclic = on; }
    bool IsCyclic() const { return m_bCyclic; }
    void SetVertical(bool on) { m_bVertical = m_bVerticalAxis = on; }
    bool IsVertical() const { return m_bVertical; }
    int WrapValue(int v) const;
    void SetLowHotColor(BYTE r, BYTE g, BYTE b);
    void SetHighHotColor(BYTE r, BYTE g, BYTE b);
    void SetLowColor(BYTE r, BYTE g, BYTE b);
    void SetHighColor(BYTE r, BYTE g, BYTE b);
    void SetLowBorderColor(BYTE r, BYTE g, BYTE b);
    void SetHighBorderColor(BYTE r, BYTE g, BYTE b);

    // The value tip; false when its window cannot be made (the slider then works without it).
    bool CreateValueTip();
    void SetValueSuffix(const std::string& suffix) { m_strSuffix = suffix; }
    void SetTipCaption(const std::string& caption);
    void ShowValueTip(int part, bool activate);
    void HideValueTip();
    const wk::TrackingTip& GetValueTip() const { return m_Tip; }
    bool IsTipShown() const { return m_bTipShown; }

    int GetTrackMarginX() const;
    int GetTrackMarginY() const;
    RECT GetLowThumbRect() const;
    RECT GetHighThumbRect() const;
    RECT GetDragTrackRect() const;
    bool IsWrapped() const;
    // Below and above the range, as fractions of it.
    void GetWedgeFractions(double& below, double& above) const;
    int HitTest(POINT pt) const;
    int GetHotPart() const { return m_nHotPart; }
    int GetDragPart() const { return m_nDragPart; }
    int GetLastGrabbed() const { return m_nLastGrabbed; }
    void EndDrag() override;

    static constexpr UINT_PTR kTipTimerId = 115;
    static constexpr UINT kTipTimerMs = 250;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnMouseMove(UINT flags, POINT pt);
    void OnLButtonDown(UINT flags, POINT pt);
    void OnLButtonUp(UINT flags, POINT pt);
    void OnLButtonDblClk(UINT flags, POINT pt);
    void OnCaptureChanged(wk::Wnd* other);
    void OnMouseLeave();
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    void Paint(gfx::Canvas& dc, const RECT& client) override;
    bool UsesCtrlForFineDrag() const override { return true; }

private:
    bool CoversWholeRange() const { return m_nLow == m_nMin && m_nHigh == m_nMax; }
    double AxisPos(int v) const;
    wk::HCURSOR CursorFor(int part) const;
    void DrawWedges(gfx::Canvas& dc, const RECT& client, COLORREF cover);

    int m_nLow = 0;
    int m_nHigh = 100;
    double m_dSoftness[2] = {0, 0};
    bool m_bCyclic = false;
    int m_nDragPart = -1;
    int m_nLastGrabbed = -2;
    bool m_bTipShown = false;
    wk::TrackingTip m_Tip;
    int m_nHotPart = -1;
    int m_nGrabOffset = 0;
    int m_nDragOtherValue = 0;
    std::string m_strSuffix;
    std::string m_strCaption;
    std::uint32_t m_clrLowHot = kThumbHot, m_clrHighHot = kThumbHot;
    std::uint32_t m_clrLow = kThumb, m_clrHigh = kThumb;
    std::uint32_t m_clrLowBorder = 0xFF000000u, m_clrHighBorder = 0xFF000000u;
    UINT_PTR m_nTipTimer = 0;
    bool m_bVertical = true;
    bool m_bDragStarted = false;
};

} // namespace qc::ui
