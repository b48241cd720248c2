#pragma once
// The time-line window: a self-drawn time ruler for one media source made of clips. It shows the
// scale line (ticks, labels, the position cursor or a selection, markers, marks of deleted zones,
// header buttons) over the preview line (one box per clip, or one strip the owner draws), with a
// horizontal scroll bar and zoom. Positions on the ruler are in displayed time, in which every
// delete zone is collapsed to a point.
//
// Owns: the cut list (CTimeLineModel: clips, zones, markers, selection, zoom and scroll state), the
// two lines and, once attached, two scroll bars. Every operation works on the cut list alone while
// there is no window; what touches the screen checks the window first. The owner hears of clicks
// and drags through CTimeLineEvents.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/cutlist/TimeLineModel.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Wnd.h"
#include "ui/timeruler/TimeRulers.h"

// The owner's side: what the window reports, and the strip of a kind-0 clip that the owner draws.
class CTimeLineEvents {
public:
    virtual ~CTimeLineEvents() = default;
    virtual void OnHeaderButtonClick(int /*buttonId*/) {}
    virtual void OnPositionClick(double /*time*/) {}
    virtual void OnSelectionStartChanged(double /*time*/) {}
    virtual void OnSelectionEndChanged(double /*time*/) {}
    virtual void OnLineDoubleClick(int /*lineId*/, int /*hitFlags*/) {}
    virtual void OnLineButtonDown(int /*lineId*/, int /*hitFlags*/) {}
    virtual void OnLineButtonUp(int /*lineId*/, int /*hitFlags*/) {}
    virtual void OnMarkerDropped(int /*markerIndex*/) {}
    // start: displayed time at the view's left edge; secondsPerPixel: displayed duration over the
    // zoomed width. The result is not used.
    virtual BOOL DrawClipStrip(TimeLineClip* /*clip*/, gfx::Canvas& /*dc*/, const RECT& /*r*/,
                               double /*start*/, double /*secondsPerPixel*/) {
        return FALSE;
    }
};

class CTimeLine : public wk::Wnd {
public:
    static constexpr UINT kVertBarId = 100;
    static constexpr UINT kHorzBarId = 101;

    CTimeLine();
    ~CTimeLine() override;

    // Takes the place of a placeholder control (same id, rectangle and z-order) and adds the two
    // scroll bars, both disabled.
    BOOL Attach(wk::HWND placeholder);
    void SetEvents(CTimeLineEvents* events, double framesPerSecond);
    wk::ScrollBar* GetHorzScrollBar() { return &m_HorzBar; }
    // Id of the line whose rectangle holds the point, or -1.
    int HitTestLine(POINT pt) const;

    // ---- clips ----
    void AddClip(std::unique_ptr<TimeLineClip> clip, int* id);
    TimeLineClip* FindClip(int id);

    // ---- delete zones ----
    int AddDelZone(double from, double to);
    void RemoveDelZone(int id);
    void RemoveAllDelZones();
    void SelectDelZone(int id);
    int GetSelectedDelZone() const { return m_Model.GetSelectedDelZone(); }
    void GetDelZone(int id, double* start, double* length) const {
        m_Model.GetDelZone(id, start, length);
    }
    int GetDelZoneCount() const { return m_Model.GetDelZoneCount(); }
    int GetDelZoneId(int index) const { return m_Model.GetDelZoneId(index); }
    int GetZoneMarkCount() const { return m_Model.GetZoneMarkCount(); }
    int GetZoneMarkZoneId(int index) const { return m_Model.GetZoneMarkZoneId(index); }

    // ---- markers ----
    int AddMarker(double position, int flag);
    void RemoveMarker(int id);
    void RemoveAllMarkers();
    void SelectMarker(int id);
    int GetSelectedMarker() const { return m_Model.GetSelectedMarker(); }
    int GetMarkerCount() const { return m_Model.GetMarkerCount(); }
    int GetMarkerId(int index) const { return m_Model.GetMarkerId(index); }
    double GetMarkerPosition(int id) const { return m_Model.GetMarkerPosition(id); }
    double GetMarkerSourcePosition(int id) const { return m_Model.GetMarkerSourcePosition(id); }

    // ---- selection, zoom, conversions ----
    void SetSelection(double start, double end);
    BOOL HasSelection() const { return m_Model.HasSelection(); }
    double GetSelectionMin() const { return m_Model.GetSelectionMin(); }
    double GetSelectionMax() const { return m_Model.GetSelectionMax(); }
    int SetSelectionMode(int on) { return m_Model.SetSelectionMode(on); }
    std::int64_t GetZoom() const { return m_Model.GetZoom(); }
    void SetZoom(std::int64_t percent);
    std::int64_t GetMaxZoom(double framesPerSecond) const {
        return m_Model.GetMaxZoom(framesPerSecond);
    }
    double SourceToDisplay(double time) const { return m_Model.SourceToDisplay(time); }
    double DisplayToSource(double time) const { return m_Model.DisplayToSource(time); }
    double GetDisplayedDuration() const { return m_Model.GetDisplayedDuration(); }

    // ---- what the lines read ----
    CTimeLineModel& GetModel() { return m_Model; }
    const CTimeLineModel& GetModel() const { return m_Model; }
    CTimeLineEvents* GetEvents() const { return m_pEvents; }
    CScaleLine* GetScaleLine() { return m_pScaleLine; }
    CPreviewLine* GetPreviewLine() { return m_pPreviewLine; }
    // The client rectangle less the frame and the scroll bars' room.
    RECT GetLinesArea() const;
    // The line's rectangle by the stacking rule; false when it is hidden or below the area.
    bool GetLineRect(const CBaseLine* line, RECT* r) const;
    int GetHeaderWidth() const { return m_nHeaderWidth; }
    int GetTimeAreaLeft() const; // x of offset 0
    int GetVisibleWidth() const { return m_Model.GetVisibleWidth(); }
    // After the owner changed the cut list directly: the clips' deleted time, the scroll range
    // (kept relative) and a repaint.
    void ModelChanged();
    // Scrolls the view by pixels (clamped), moving the thumb.
    void ScrollBy(int dx);
    void RepaintTimeArea(bool now = false);
    void RepaintHeader();

    COLORREF m_clrBackground = 0;
    COLORREF m_clrFill = 0;
    COLORREF m_clrBorder = 0;
    COLORREF m_clrText = 0;
    int m_nCaptureLine = -1;
    wk::HCURSOR m_hHandCursor = 0;
    wk::HCURSOR m_hSizeCursor = 0;
    int m_nVertOffset = 0;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    void OnHScroll(UINT code, UINT pos, wk::Wnd* bar);
    void OnVScroll(UINT code, UINT pos, wk::Wnd* bar);
    void OnMouseMove(UINT flags, POINT pt);
    void OnLButtonDblClk(UINT flags, POINT pt);
    void OnLButtonDown(UINT flags, POINT pt);
    void OnLButtonUp(UINT flags, POINT pt);
    void OnRButtonDown(UINT flags, POINT pt);
    void OnRButtonUp(UINT flags, POINT pt);
    BOOL OnMouseWheel(UINT flags, short delta, POINT pt);
    BOOL OnCommand(WPARAM w, LPARAM l) override;

private:
    using LineEvent = bool (CBaseLine::*)(UINT, POINT, bool);
    void Dispatch(LineEvent event, UINT flags, POINT pt);
    bool HasWindow() const { return m_hWnd != 0 && wk::IsWindow(m_hWnd); }
    void Layout();
    void ResetHorzRange(bool keepRelative);
    void SyncHorzBar();
    void UpdateVertRange();
    void SyncClips();
    void TakeColors();
    int FixedLinesBottom() const;

    CTimeLineModel m_Model;
    std::vector<std::unique_ptr<CBaseLine>> m_Lines;
    CScaleLine* m_pScaleLine = nullptr;
    CPreviewLine* m_pPreviewLine = nullptr;
    int m_nNextLineId = 0;
    CTimeLineEvents* m_pEvents = nullptr;
    int m_nHeaderWidth = 0;
    wk::ScrollBar m_VertBar;
    wk::ScrollBar m_HorzBar;
};
