#pragma once
// The curve view of key-framed parameters: the keys of one active parameter (integer, double,
// colour or boolean) drawn and edited over a horizontal axis of relative position 0..1, with other
// parameters drawn behind it. Hosts (the key editor page, the curves pages) implement the eventor
// and fill the public members; the editor never owns the parameters or the eventor.
//
// Pixel sizes are at 96 DPI and scaled per axis by the display DPI.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "platform/window/core/Dialog.h"

class CBaseObject;
class CBaseParameter;
class CParameterCPPoint;

namespace gfx {
class Canvas;
}

namespace wk {
class StatusBar;
}

namespace qc::ui {

// Notifications of the editor to its host.
class CSplineEditorEventor {
public:
    virtual ~CSplineEditorEventor() = default;
    virtual void OnPointSelected() {}
    virtual void OnActiveParameterChanged() {}
    virtual void OnPointsChanged() {}
    virtual void OnCurveShifted() {}
    // index: the drawn point hit, -10/-20 for the first/second Bezier handle, -1 for empty space;
    // position 0..1 and value in stored units.
    virtual void OnDoubleClick(int /*index*/, double /*position*/, double /*value*/) {}
    virtual void OnKeyDown(unsigned /*key*/, unsigned /*repeat*/, unsigned /*flags*/) {}
    virtual void OnContextMenu() {}
    virtual void OnCursorMoved(double /*position*/, double /*value*/) {}
};

// What a host page needs of the editor, so that pages do not depend on the control's window class.
class ISplineEditor {
public:
    virtual ~ISplineEditor() = default;
    virtual wk::Wnd* GetEditorWindow() = 0;
    virtual void SetEventor(CSplineEditorEventor* eventor) = 0;
    virtual void SetSteps(int steps) = 0;
    virtual int GetSteps() const = 0;
    virtual std::vector<CBaseParameter*>& Parameters() = 0;
    virtual void SetActiveParameter(CBaseParameter* parameter) = 0;
    virtual CBaseParameter* GetActiveParameter() const = 0;
    virtual void SetParameterShown(CBaseParameter* parameter, bool show) = 0;
    virtual void SetMarkers(std::vector<int> markers) = 0;
    virtual void SetObject(CBaseObject* object) = 0;
    virtual void SelectPoint(int index) = 0;
    // The selected key in the parameter's key list and in the drawn point list (-1: none).
    virtual int GetSelectedPoint() const = 0;
    virtual int GetInternalSelectedPoint() const = 0;
    virtual void NotifyObjectChanged() = 0;
    virtual void UpdateColorLevels() = 0;
    virtual void Redraw() = 0;
};

// The geometry of one paint or mouse event.
struct SplineDrawArea {
    RECT plot{};
    int stripHeight = 0;
    int width = 0, height = 0;
    double minValue = 0, maxValue = 0;
    double range = 0, range2 = 0;
    int virtualHeight = 0;
    double scrollXPixels = 0;
};

using SplinePoints = boost::container::small_vector<POINT, 16>;
using SplineKeyFlags = boost::container::small_vector<std::uint8_t, 16>;

class CSplineEditor : public wk::Wnd, public ISplineEditor {
    WK_DECLARE_DYNCREATE(CSplineEditor)

public:
    CSplineEditor();
    ~CSplineEditor() override;

    // ---- ISplineEditor ----
    wk::Wnd* GetEditorWindow() override { return this; }
    void SetEventor(CSplineEditorEventor* eventor) override { m_pEventor = eventor; }
    void SetSteps(int steps) override { m_nSteps = steps; }
    int GetSteps() const override { return m_nSteps; }
    std::vector<CBaseParameter*>& Parameters() override { return m_Parameters; }
    void SetActiveParameter(CBaseParameter* parameter) override { m_pActiveParameter = parameter; }
    CBaseParameter* GetActiveParameter() const override { return m_pActiveParameter; }
    void SetParameterShown(CBaseParameter* parameter, bool show) override;
    void SetMarkers(std::vector<int> markers) override { m_Markers = std::move(markers); }
    // Re-binds to another object of the same structure: parameters found by their path in the new
    // object replace the old ones; nothing changes when the active parameter's path is missing.
    void SetObject(CBaseObject* object) override;
    void SelectPoint(int index) override;
    int GetSelectedPoint() const override { return m_SelectedPoint; }
    int GetInternalSelectedPoint() const override { return m_InternalSelectedPoint; }
    void NotifyObjectChanged() override;
    void UpdateColorLevels() override {}
    void Redraw() override;

    bool IsParameterShown(const CBaseParameter* parameter) const;
    // Whether pt lies in the box of a drawn key point (4 px each way, right and bottom excluded).
    static bool InKeyBox(POINT key, POINT pt);
    // Key names up the owner chain, outermost first, joined with ":".
    static std::string GetParameterPath(const CBaseParameter* parameter);
    CBaseObject* GetObject() const { return m_pObject; }
    // Holds the object whose parameters the host hands over itself (the curves pages' curve
    // sets are not among the object's parameters): no re-binding, the steps are kept.
    void SetEditedObject(CBaseObject* object);
    void UpdateScrollBar(bool keepRelative);
    // Sets the level of a colour key: bits 16..23 of the level replace the key's lightness.
    static void SetColorKeyLevel(CParameterCPPoint& key, std::uint32_t& color, std::uint32_t level);

    // ---- geometry (display units: stored value / divider) ----
    void GetParameterMinMaxValues(CBaseParameter* parameter, double& min, double& max);
    void GetValueRange(double& min, double& max);
    SplineDrawArea GetDrawArea();
    RECT GetPlotRect(bool withVerticalMargins) const;
    int PositionToX(const SplineDrawArea& a, double p) const;
    int ValueToY(const SplineDrawArea& a, double v) const;
    POINT ValueToPoint(const SplineDrawArea& a, double p, double v) const;
    std::pair<double, double> PointToValue(const SplineDrawArea& a, POINT pt, bool clampToActive);
    int BuildCurvePoints(const SplineDrawArea& a, CBaseParameter* parameter, SplinePoints& points,
                         SplineKeyFlags* keyFlags, bool includeSamples, bool extendEnds) const;
    bool HitCurve(const SplineDrawArea& a, CBaseParameter* parameter, POINT pt) const;
    // The first distinct drawn point of the active parameter under pt, or -1.
    int HitPoint(const SplineDrawArea& a, CBaseParameter* parameter, POINT pt) const;
    // 1 or 2 for a shown handle of the key under pt, else 0.
    int HitHandle(const SplineDrawArea& a, int key, POINT pt);
    std::pair<bool, bool> GetVisibleHandles(CBaseParameter* parameter,
                                            const SplineKeyFlags* keyFlags) const;
    // The handle's end point on the plot (first or second handle of the key).
    POINT HandlePoint(const SplineDrawArea& a, CBaseParameter* parameter, int key, int handle,
                      double min, double max) const;

    // ---- editing (Part of the input handlers, public for the hosts) ----
    void FixPointMoved(const SplineDrawArea& a, POINT pt);
    void ShiftCurve(const SplineDrawArea& a, POINT pt);
    void UpdateToolTipText(POINT pt);

    // ---- members the host writes ----
    CSplineEditorEventor* m_pEventor = nullptr;
    wk::StatusBar* m_pStatusBar = nullptr;
    wk::Wnd* m_pScrollBar = nullptr;
    int m_nSteps = 0;
    CBaseParameter* m_pActiveParameter = nullptr;
    std::vector<CBaseParameter*> m_Parameters;
    std::vector<CBaseParameter*> m_ShownParameters;
    std::unordered_map<const CBaseParameter*, std::pair<double, double>> m_RangeCache;
    std::vector<int> m_Markers;
    bool m_bFastDense = false;
    bool m_bKeyboard = false;
    bool m_bMovableEnds = false;
    bool m_bCentreLine = true;
    bool m_bDiagonal = false;
    bool m_bCursorLine = true;
    bool m_bParameterColors = false;
    double m_ZoomX = 1.0;
    double m_ScrollX = 0;
    double m_CursorPos = 0;
    double m_ZoomY = 0;
    double m_ScrollY = 0;
    int m_InternalSelectedPoint = -1;
    int m_SelectedHandle = -1;
    double m_DragStartPos = 0, m_DragStartValue = 0;
    double m_Handle1Angle = 0, m_Handle2Angle = 0;
    int m_SelectedPoint = -1;
    bool m_bSwitchOnClick = false;
    std::string m_ToolTipText;
    // The value labels' font face ("Tahoma", or the sans-serif family when it is missing).
    std::string m_LabelFont = "Tahoma";
    // What redraws the view that shows the object (null: nothing).
    std::function<void(CBaseObject*)> m_RedrawObjectView;
    // What refreshes the command bars after a drag with undo (the timeline's and the main
    // window's; null: nothing).
    std::function<void()> m_UpdateCommandBars;

    // Drag state.
    POINT m_DragStart{};
    bool m_bUndoRecorded = false, m_bDragging = false, m_bMovingPoint = false, m_bLockY = false,
         m_bLockX = false, m_bShifting = false, m_bDragStarted = false;
    int m_PendingParameter = -1;
    bool m_bSwitchedByTimer = false;

    // What the last paint drew of its thinned rows (line primitives of the last polyline, dots of
    // the last dot row).
    int m_LastPolylineSegments = 0;
    int m_LastDots = 0;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint();
    void OnSize(UINT, int, int) {}
    void OnLButtonDown(UINT flags, POINT pt);
    void OnLButtonUp(UINT flags, POINT pt);
    void OnLButtonDblClk(UINT flags, POINT pt);
    void OnRButtonDown(UINT flags, POINT pt);
    void OnRButtonUp(UINT flags, POINT pt);
    void OnMButtonDown(UINT, POINT) { SetFocus(); }
    void OnMButtonUp(UINT, POINT) { SetFocus(); }
    void OnMouseMove(UINT flags, POINT pt);
    void OnCaptureChanged(wk::Wnd* other);
    void OnTimer(UINT_PTR id);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    UINT OnGetDlgCode();

private:
    void Publish();
    void ReadOut(double position, double value);
    void SelectDrawnPoint(int index);
    void MoveKey(const SplineDrawArea& a, POINT pt, double pos, double value);
    void MoveHandle(const SplineDrawArea& a, double pos, double value);
    double HandleScale(const SplineDrawArea& a);
    void DrawCurvePolyline(gfx::Canvas& dc, const SplineDrawArea& a, const SplinePoints& points,
                           std::uint32_t argb, double width, bool& fast);
    void DrawCurveDots(gfx::Canvas& dc, const SplineDrawArea& a, const SplinePoints& points,
                       double radius, const std::function<std::uint32_t(int)>& colorOf, bool& fast);
    void DrawSquares(gfx::Canvas& dc, const SplineDrawArea& a, const SplinePoints& points,
                     const std::function<std::uint32_t(int)>& fillOf, std::uint32_t outline,
                     bool& fast);
    void DrawColorCurve(gfx::Canvas& dc, const SplineDrawArea& a, bool dark);

    CBaseObject* m_pObject = nullptr;
    std::uint32_t m_SelectedOutline = 0xFF00FF00;
    bool m_bHaveScrollMax = false;
    int m_ScrollMax = 0;
};

} // namespace qc::ui
