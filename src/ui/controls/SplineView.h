#pragma once
// The ten-band equalizer's curve: the band gains as a smooth curve over a dashed grid with rows at
// +12, 0 and −12 dB, frequency labels, a band's gain dragged with the mouse and all bands reset by
// double-clicking the "+0 dB" label.

#include <optional>
#include <string>

#include "platform/gfx/Font.h"
#include "platform/window/core/Dialog.h"

namespace qc::ui {

class CSplineViewEvents {
public:
    // band 0..9, or −1 when every band was reset (gain 0.0).
    virtual void OnBandGainChanged(int band, double gain) = 0;

protected:
    ~CSplineViewEvents() = default;
};

class CSplineView : public wk::Wnd {
public:
    CSplineView();

    // [0] the preamp (kept for the host, neither drawn nor edited); [1]..[10] bands 0..9 in dB.
    double m_dValues[11] = {};
    CSplineViewEvents* m_pEvents = nullptr;
    COLORREF m_clrText = 0;
    gfx::Font m_font;

    int GetHotBand() const { return m_nHotBand; }
    int GetDragBand() const { return m_nDragBand; }
    int GetLeftMargin() const { return m_nLeftMargin; }
    int GetVertMargin() const { return m_nVertMargin; }
    double GetDash() const { return m_dDash; }

    // Band i (0..9) or a row (−1 +12 dB, −2 0 dB, −3 −12 dB): its point for a label column a;
    // returns the band's gain as drawn (clamped to ±12, NaN as 0), 0 for rows.
    double GetBandPoint(int index, int leftMargin, double& x, double& y) const;
    // The band whose column holds the point, or −1.
    int HitTestBand(int height, POINT pt) const;
    RECT GetResetRect() const;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint();
    void OnMouseLeave();
    void OnMouseMove(UINT flags, POINT pt);
    void OnLButtonDown(UINT flags, POINT pt);
    void OnLButtonDblClk(UINT flags, POINT pt);
    void OnLButtonUp(UINT flags, POINT pt);
    void OnCaptureChanged(wk::Wnd* wnd);

private:
    void SetBandFromPoint(POINT pt);
    void SetHandCursorIn(const RECT& r, POINT pt) const;

    int m_nHotBand = -1;
    int m_nDragBand = -1;
    BOOL m_bTrackingLeave = FALSE;
    int m_nLeftMargin = -1;
    int m_nVertMargin = -1;
    double m_dDash = -1.0;
    wk::HCURSOR m_hHandCursor = 0;
};

} // namespace qc::ui
