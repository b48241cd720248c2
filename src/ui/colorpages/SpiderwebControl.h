#pragma once
// The colour-web editor of a LUT colour correction: a dark hue/saturation wheel with a web of
// points laid over it (rays from the centre crossed by rings, plus the centre point). The user
// selects points (click, Ctrl-click, rubber band) and drags them over the wheel; the mouse wheel
// changes the lightness of the selection. The control keeps a ten-step undo history of its web
// (or, owned by a grading pane, asks the pane to take the undo step) and, 250 ms after the last
// change, writes the web into its stored record and reports it so that the owner bakes the LUT.
//
// Notifications on the owner's signal: 10002 preview redraw, 10007 web or selection changed,
// 10009 the record was rebuilt (payload: the CColorWebData), 10010 an undo step is wanted
// (owned by a pane), 10012 right button released.

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>

#include "model/colorweb/ColorWeb.h"
#include "platform/gfx/Image.h"
#include "platform/window/core/Wnd.h"
#include "ui/controls/ColorPageSignal.h"
#include "ui/controls/SlideredSpinEdit.h"

namespace qc::ui {

constexpr UINT kSpiderwebLutTimer = 115;
constexpr UINT kSpiderwebRefreshTimer = 116;
constexpr int kSpiderwebUndoDepth = 10;

class CSpiderwebControl;

// A painter that lays something over the wheel (the picture's colours, say): it changes the
// frame's background pixels before the web is drawn on them.
class ISpiderwebBackgroundPainter {
public:
    virtual ~ISpiderwebBackgroundPainter() = default;
    virtual void PaintBackground(const CSpiderwebControl& web, gfx::Image& image) = 0;
};

class CSpiderwebControl : public wk::Wnd {
public:
    CSpiderwebControl();
    ~CSpiderwebControl() override;

    // ---- owner ----
    void SetNotifySignal(ColorPageSignal* signal) { m_pNotify = signal; }
    // With a grading pane as owner the pane takes the undo steps (10010) and redraws (10002).
    void SetPaneOwned(bool owned) { m_bPaneOwned = owned; }
    void EnableUndo(bool enable) { m_bUndoEnabled = enable; }
    // Linked to a grading pane (while its object has a 3-D LUT): before a bake the web asks the
    // pane for a LUT to bake into (10011 with {10, 0}); it bakes when the pane answers the first
    // value 0 or less (an empty LUT) or the second above 0 (a working copy of a file LUT).
    void SetPaneLink(bool linked) { m_bPaneLinked = linked; }
    bool IsPaneLinked() const { return m_bPaneLinked; }

    // ---- the web and its record ----
    // Takes a record (its current stage into the web); the undo history starts again.
    void LoadFromData(const colorweb::CColorWebData& data);
    // The web into the record's current stage (with or without the selection).
    void SaveToLayer(bool withSelection);
    const colorweb::CColorWebData& GetData() const { return m_Data; }
    colorweb::CColorWeb& Web() { return m_Web; }
    const colorweb::CColorWeb& Web() const { return m_Web; }
    // 0 without rays, else rays × points per ray + 1.
    int GetPointCount() const;
    // The regular counts (inserted rays and rings left out); rings 0 without rays.
    void GetWebSize(int* rays, int* rings) const;
    void SetWebSize(int rings, int rays);
    void ResetAll(bool ranges, bool deselect);

    // ---- selection tools ----
    void SelectAll();
    void SelectRay();
    void SelectCircle();
    void SelectCenter();
    void SelectOuter();
    // Grows the selection by the neighbours of every selected point (the centre's by every ray's
    // innermost point), or shrinks it to the points whose four neighbours are all selected.
    void IncreaseSelection();
    void DecreaseSelection();
    // The selection one ring inward (a fully selected innermost ring into the centre; nothing
    // while the centre or only part of the innermost ring is selected) or outward (the centre's
    // to the innermost ring; nothing while an outermost point is selected).
    bool MoveSelectionInward();
    bool MoveSelectionOutward();
    // The selection turned by step rays (cyclic over the regular rays; positive clockwise).
    bool RotateSelection(int step);
    // A picked colour selects the web point standing for the nearest hue and saturation (the
    // points' base colours; the centre for a grey). Returns the point.
    colorweb::CColorWebPoint* SelectNearestToColor(double r, double g, double b);
    int SelectedCount() const;

    // ---- colour picking ----
    // On: from idle only (false otherwise), the mouse captured and the pick markers shown; while
    // the pointer moves the colour under it is located on the web (a magenta square) with its
    // nearest point (a light green one); a click selects that point (10007) and ends picking.
    // Off: the markers hidden, 10008 reported.
    bool SetColorPicking(bool on);
    bool IsPickingColor() const { return m_nMouseMode == 3; }
    // Locates a colour (0..1 channels): the ray whose point of the colour's inner ring is nearer
    // in hue, then the nearer of its two rings in saturation (base values). Null without rays.
    colorweb::CColorWebPoint* PickColor(double r, double g, double b);
    colorweb::CColorWebPoint* NearestPickPoint() const { return m_pNearestPoint; }
    void ShowPickMarkers(bool show) { m_bShowPickMarkers = show; }
    bool PickMarkersShown() const { return m_bShowPickMarkers; }
    POINT PickMarkerPosition() const { return WebToClient(m_PickX, m_PickY); }
    // The colour of the screen under a client point (null: the desktop's pixel).
    std::function<COLORREF(POINT)> m_ReadPixel;

    // ---- undo history ----
    // Stores the live web as the state to return to; false when skipped (unchanged).
    bool PushUndoState(bool skipIfUnchanged);
    // apply: back to the previous state; otherwise the newest stored state is dropped.
    void Undo(bool apply);
    void Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    int UndoSize() const { return int(m_Undo.size()); }

    // ---- LUT ----
    // Writes the web into the record and reports it (10009); a rebuild while one runs returns.
    void RebuildLut(bool refresh);
    void StartLutTimer();
    // True while the scene is busy: the timers then fire without effect (null: never busy).
    std::function<bool()> m_IsBusy;
    void StopLutTimer();
    bool IsLutTimerRunning() const { return m_nLutTimer != 0; }
    int RebuildCount() const { return m_nRebuilds; }

    // ---- geometry and painting ----
    void Resize(int width, int height);
    double Radius() const { return m_dRadius; }
    POINT WebToClient(double x, double y) const;
    // The nearest point to a client position within the hit distance, or null.
    colorweb::CColorWebPoint* HitTest(POINT pt);
    // ---- ranges and softness ----
    // The pairs of the hue (0..1 of a turn), saturation and lightness ranges; a negative argument
    // keeps that bound.
    void SetHueRange(double from, double to) { SetPair(m_Web.m_Ranges, 0, from, to); }
    void SetSaturationRange(double from, double to) { SetPair(m_Web.m_Ranges, 2, from, to); }
    void SetLightnessRange(double from, double to) { SetPair(m_Web.m_Ranges, 4, from, to); }
    // The fades below and above a saturation or lightness range; a negative argument keeps it.
    void SetSaturationSoftness(double a, double b) { SetPair(m_Web.m_Fades, 2, a, b); }
    void SetLightnessSoftness(double a, double b) { SetPair(m_Web.m_Fades, 4, a, b); }
    // The hue fade's width and balance (a negative argument keeps that value); the fades below
    // and above the hue range become (1 - balance) x width and width x balance of the arguments.
    void SetHueSoftness(double width, double balance);

    // While a range is dragged: the wheel shaded outside the hue and saturation ranges' sector,
    // without the web and its markers.
    void ShowRangeOverlay(bool show);
    bool IsRangeOverlayShown() const { return m_bRangeOverlay; }
    // The frame as painted: background, web, markers, rubber band.
    void RenderToImage(gfx::Image& image) const;
    void Repaint();
    void NotifyChanged() { Notify(nullptr, 10007); }
    // Not owned; null paints the wheel alone.
    void SetBackgroundPainter(ISpiderwebBackgroundPainter* painter) {
        m_pBackgroundPainter = painter;
    }
    int ClientWidth() const { return m_nWidth; }
    int ClientHeight() const { return m_nHeight; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint();
    BOOL OnEraseBkgnd() { return TRUE; }
    void OnSize(UINT type, int cx, int cy);
    void OnTimer(UINT_PTR id);
    void OnLButtonDown(UINT flags, POINT pt);
    void OnMouseMove(UINT flags, POINT pt);
    void OnLButtonUp(UINT flags, POINT pt);
    void OnRButtonUp(UINT flags, POINT pt);
    BOOL OnMouseWheel(UINT flags, short delta, POINT pt);
    void OnCaptureChanged(wk::Wnd*);

private:
    void Notify(double* payload, int code);
    void BuildBackground(double lightness);
    void RestoreState(const colorweb::CColorWebData& state);
    colorweb::CColorWebData LiveState() const;
    void ApplyRubberBand(POINT a, POINT b, bool remove);
    void DrawRangeOverlay(gfx::Image& image) const;
    static void SetPair(std::vector<double>& values, std::size_t at, double a, double b);
    void EndGesture();

    colorweb::CColorWeb m_Web;
    colorweb::CColorWebData m_Data;
    ColorPageSignal* m_pNotify = nullptr;
    bool m_bPaneOwned = false;
    bool m_bPaneLinked = false;
    bool m_bUndoEnabled = true;
    bool m_bCaptured = false;
    bool m_bInClickSlop = false;
    bool m_bDragPushed = false;
    bool m_bWheelEditOpen = false;
    bool m_bBandRemoves = false;
    int m_nMouseMode = 0; // 0 idle, 1 dragging points, 2 rubber band, 3 colour picking
    bool m_bShowPickMarkers = false;
    bool m_bRangeOverlay = false;
    double m_PickX = 0, m_PickY = 0;
    colorweb::CColorWebPoint* m_pNearestPoint = nullptr;
    COLORREF PixelAt(POINT client);
    POINT m_DownPoint{0, 0};
    RECT m_SelRect{0, 0, 0, 0};
    bool m_bShowSelRect = false;
    UINT_PTR m_nLutTimer = 0;
    std::atomic<bool> m_bRebuilding{false};
    int m_nRebuilds = 0;
    std::vector<std::uint32_t> m_Background;
    int m_nWidth = 0, m_nHeight = 0;
    double m_dRadius = 1.0;
    double m_dCenterX = 0, m_dCenterY = 0;
    // Undo ring: states; m_nShown is the index of the state the web shows, -1 when the live web
    // was edited after the newest stored state.
    std::deque<colorweb::CColorWebData> m_Undo;
    int m_nShown = -1;
    ISpiderwebBackgroundPainter* m_pBackgroundPainter = nullptr;
};

// The hue, saturation and lightness fields of a page that edits a web's selected points: hue in
// hundredths of a degree (0..36000), saturation in hundredths of a percent (0..15000, neutral
// 10000), lightness an offset in hundredths of a percent (-10000..10000).
struct WebPointFields {
    std::array<CSlideredSpinEdit*, 3> edits{};

    // Subclasses the page's three edits (with spin buttons) and sets ranges, steps and suffixes.
    void Attach(wk::Dialog& page, const std::array<UINT, 3>& ids);
    // Each field shows the value the selected points share (the field disabled when they differ
    // or none is selected, hideMixed hides it instead); the summary is returned.
    colorweb::ColorWebSelectionSummary Show(const CSpiderwebControl& web, bool hideMixed);
    // The typed value of one field (0 hue, 1 saturation, 2 lightness) to the selected points, the
    // web repainted and its LUT timer restarted.
    void Apply(CSpiderwebControl& web, int component);
};

} // namespace qc::ui
