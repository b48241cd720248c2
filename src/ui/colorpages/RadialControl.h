#pragma once
// The hue wheel of the HSL/HSV colour-point pages: a ring coloured by hue around the circle and by
// saturation across it, a closed curve around the ring through the colour points, and the points
// themselves, which the user drags along and across the ring, adds on the curve and deletes. The
// control knows nothing of effects: it reports changes, selection and hover to its eventor.
//
// Angles are degrees, 0 at the top, growing counter-clockwise on the screen; values run from -50
// at the ring's inner edge to +50 at its outer edge.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/window/core/Wnd.h"
#include "ui/colorpages/AngularSplineGenerator.h"

namespace qc::ui::nsRadialControl {

struct RadialPoint {
    double angle = 0;
    double value = 0;
    int control = 1;
    int visible = 1;
    int enabled = 1;
    int selected = 0;
};

struct RadialMapping {
    double centerX = 0, centerY = 0;
    double angleScale = 2 * 3.14159265358979323846 / 360;
    double middleRadius = 0;
    double unitsPerTurn = 360;
    double bandWidth = 0;
    double halfBand = 0;
    double valueScale = 1.0;
    int transformOn = 1;
    int selectedIndex = -1;
    std::vector<RadialPoint> points;
    std::vector<RadialPoint> curve;

    void ScreenToPolar(double x, double y, double& angle, double& value) const;
    void PolarToScreen(double& x, double& y) const; // in place: (angle, value) -> (x, y)
};

class CRadialControlEventor {
public:
    virtual ~CRadialControlEventor() = default;
    virtual void OnPointsChanging() = 0;
    virtual void OnPointsChanged() = 0;
    virtual void OnPointSelected(int index) = 0;
    virtual void OnHover(double angle, double value) = 0;
    virtual void OnContextMenu(int angle, int value, int x, int y) = 0;
    virtual void OnKeyDown(UINT key, UINT flags) = 0;
};

class CRadialControl : public wk::Wnd {
public:
    CRadialControl();
    ~CRadialControl() override;

    // ---- configuration ----
    void SetEventor(CRadialControlEventor* eventor) { m_pEventor = eventor; }
    void SetClickSelect(bool on) { m_bClickSelect = on; }
    void SetGradientMode(bool hsv) { m_bHsv = hsv; }
    void SetRingDimmed(bool dimmed, bool hsl);
    void SetPointColors(std::uint32_t hot, std::uint32_t normal) {
        m_clrPointHot = hot;
        m_clrPoint = normal;
    }
    void SetSelectedPointColor(std::uint32_t c) { m_clrPointSelected = c; }
    void SetSquarePoints(bool square);
    void SetRadii(double outerPercent, double innerPercent);

    // ---- points ----
    void SetPoints(const std::vector<RadialPoint>& points);
    void GetPoints(std::vector<RadialPoint>& out) const { out = m_Mapping.points; }
    const std::vector<RadialPoint>& Points() const { return m_Mapping.points; }
    bool AddPoint(double a, double b, bool polar);
    void ClearPoints();
    int DeleteSelected();
    bool RotateSelected(double delta, bool notify);
    bool ShiftSelected(double delta, bool notify);
    int GetFirstSelected(RadialPoint** out = nullptr);
    bool GetSelectedPoint(double& angle, double& value) const;
    void ExportCurveSpline(LinearSpline& spline) const;
    bool SetPoint(double angle, double value, CRadialControlEventor* eventor);

    // ---- drawing ----
    void Rebuild();
    void Recompose();
    // Builds the curve vertices from the points (into the mapping's curve list).
    void BuildCurve();
    const RadialMapping& Mapping() const { return m_Mapping; }
    RadialMapping& Mapping() { return m_Mapping; }
    const gfx::Image& Bitmap() const { return m_Bitmap; }
    // Largest pixel buffer the control allocates (bytes); a larger size fails as an allocation.
    static std::size_t s_MaxBufferBytes;

    // ---- the mapping, public for the page and the tests ----
    RadialPoint* FindPointAt(POINT pt, int* index, double radiusSq);
    bool ConstrainMove(double& prevAngle, RadialPoint*& point);
    void SortPoints(RadialPoint*& point);
    void Resize(int width, int height);

    bool m_bCaptured = false;
    bool m_bDragStart = false;
    bool m_bClickSelect = false;
    double m_dDragPrevAngle = -1;
    int m_nWidth = 0, m_nHeight = 0;
    std::size_t m_nBufferSize = 0;
    double m_dOuterFraction = 0.4;
    double m_dBandFraction = 0.3;
    double m_dBandWidth = 0;
    double m_dCurveWidth = 2.0;
    double m_dMarkerRadius = 4.0;
    double m_dMarkerCorner = 2, m_dMarkerInnerCorner = 1;
    std::uint32_t m_clrCurve = 0xFFFFFFFF;
    COLORREF m_clrBackground = 0;
    std::uint32_t m_clrPointHot = 0xFF00FF00;
    std::uint32_t m_clrPoint = 0xFF0000FF;
    std::uint32_t m_clrTicks = 0xFFFFFFFF;
    std::uint32_t m_clrPointSelected = 0xFF00FFFF;
    std::uint32_t m_clrPointBorder = 0xFF000000;
    double m_dHalfBand = 0;
    double m_dHitRadiusSq = 16.0;
    CRadialControlEventor* m_pEventor = nullptr;
    RadialMapping m_Mapping;
    bool m_bPointAdded = false;
    RadialPoint* m_pHotPoint = nullptr;
    double m_dRingLevel = 0.5;
    bool m_bHsv = false;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint();
    BOOL OnEraseBkgnd() { return TRUE; }
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnGetDlgCode() { return wk::DLGC_WANTARROWS; }
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnMouseMove(UINT flags, POINT pt);
    void OnLButtonDown(UINT flags, POINT pt);
    void OnLButtonUp(UINT flags, POINT pt);
    void OnLButtonDblClk(UINT flags, POINT pt);
    void OnRButtonDown(UINT flags, POINT pt);
    void OnCaptureChanged(wk::Wnd* other);
    void OnMouseLeave();

private:
    void RenderBackground();
    void Compose();
    void UpdateMapping();
    void UpdateCursor();
    int IndexOf(const RadialPoint* p) const;
    double CurveValueAt(double angle) const;
    POINT CursorInClient() const;

    gfx::Image m_Bitmap;
    std::vector<std::uint8_t> m_Background;
    LinearSpline m_CurveSpline; // the knots of the last drawn curve
};

// The ring colour of a polar position (Part of the painting, public for the tests): saturation
// from the value, hue from the angle; BGRA bytes packed as 0xAARRGGBB.
std::uint32_t RingColor(double angle, double value, double level, bool hsv);

} // namespace qc::ui::nsRadialControl
