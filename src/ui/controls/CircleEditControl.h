#pragma once
// The colour wheel of the lift/gamma/gain page: a square drawn window with a draggable puck inside
// a hue ring, a value ring around it and up to two side arcs with knobs (pivots and thresholds).
// It holds positions only; every user change goes out through the pane's event signal with the
// control itself as the argument. A puck drag re-centres the hidden cursor on the screen after
// every move, so one drag can go any distance.

#include <optional>

#include "platform/gfx/Canvas.h"
#include "platform/window/core/Wnd.h"
#include "ui/controls/ColorPageSignal.h"

namespace qc::ui {

class CCircleEditControl : public wk::Wnd {
public:
    enum Part { kNone = -1, kLeftArc = 0, kRightArc = 1, kPuck = 2 };

    CCircleEditControl();
    ~CCircleEditControl() override;

    BOOL SubclassWindow(wk::HWND placeholder);

    void SetArcs(bool linked, bool leftOn, bool rightOn);
    void SetArcsAllowed(bool allowed);
    void SetArcValues(std::optional<double> left, std::optional<double> right);
    void GetArcValues(double& left, double& right) const { left = m_dArc[0], right = m_dArc[1]; }
    void SetScale(double s);
    void SetRingValue(double v, bool redraw);
    void SetKeepLumaStyle(bool on, bool redraw);
    bool IsKeepLumaStyle() const { return m_bKeepLuma; }
    void SetPuckPosition(double x, double y, bool redraw);
    void GetPuckPosition(double& x, double& y) const { x = m_dPuck[0], y = m_dPuck[1]; }
    void SetEventHub(ColorPageSignal* signal) { m_pSignal = signal; }

    // The wheel position of a colour offset.
    static void RgbToWheel(double r, double g, double b, double& x, double& y);
    // The colour offset of the puck's movement since the drag began: right adds blue, up adds
    // red, and green keeps the Rec. 709 luma of (1 + r, 1 + g, 1 + b) at 1; each in -1..1.
    void WheelDeltaToRgb(double& r, double& g, double& b) const;

    // ---- geometry ----
    RECT GetWheelRect() const { return m_rcWheel; }
    double GetPuckRadius() const; // r, the centre line of the hue ring
    double GetKnobSize() const;
    bool AreArcsShown() const { return m_bArcsShown; }
    POINT GetPuckPoint() const;
    POINT GetArcKnobPoint(int arc) const;
    int HitTest(POINT pt) const;
    int GetHotPart() const { return m_nHotPart; }
    int GetDragPart() const { return m_nDragPart; }

    static constexpr std::uint32_t kHue[8] = {0xFFFF0080u, 0xFFBF00FFu, 0xFF0000FFu, 0xFF00BFFFu,
                                              0xFF00FF80u, 0xFF40FF00u, 0xFFFFFF00u, 0xFFFF4000u};

protected:
    WK_DECLARE_MESSAGE_MAP()
    BOOL OnEraseBkgnd() { return TRUE; }
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    void OnMouseMove(UINT flags, POINT pt);
    void OnLButtonDown(UINT flags, POINT pt);
    void OnLButtonUp(UINT flags, POINT pt);
    void OnLButtonDblClk(UINT flags, POINT pt);
    void OnCaptureChanged(wk::Wnd* other);
    void OnMouseLeave();

private:
    void Layout(int cx, int cy);
    void Send(int code) { SendColorPageEvent(m_pSignal, this, code); }
    void EndDrag(bool restore);
    void CentreCursor();
    void Paint(gfx::Canvas& dc, const RECT& client);

    int m_nHotPart = -1;
    double m_dPuck[2] = {0, 0};
    double m_dDragStart[2] = {0, 0};
    int m_nDragPart = -1;
    POINT m_ptLast{};
    int m_nAccum[2] = {0, 0};
    double m_dScale = 0.3;
    double m_dDragSpeed = 1.0;
    int m_nArcOffset = 0;
    bool m_bArcsAllowed = true;
    bool m_bArcsShown = false;
    double m_dArc[2] = {0, 0};
    bool m_bArcOn[2] = {true, true};
    double m_dRingValue = 0;
    double m_dThickness;
    double m_dHalfWidth;
    double m_dRingPen;
    int m_nGap;
    bool m_bRestoreCursor = false;
    RECT m_rcWheel{};
    double m_dCentre[2] = {0, 0};
    bool m_bArcsLinked = true;
    bool m_bKeepLuma = false;
    bool m_bChangeStarted = false;
    bool m_bIgnoreNextMove = false;
    POINT m_ptWarp{};
    bool m_bCursorHidden = false;
    ColorPageSignal* m_pSignal = nullptr;
};

} // namespace qc::ui
