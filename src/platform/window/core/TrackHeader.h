#pragma once
// The header of the track control: the list's column header, and over the track column the
// work-area band, the time ruler and the marker line. Over the track column a press
//   - on a marker's hit rectangle drags the marker: TRVN_BEGINDRAGMARKER, TRVN_MARKERCHANGED at
//     every move that changes its position, TRVN_ENDDRAGMARKER at the release (or capture loss);
//   - in the work-area band (work area enabled and not locked) drags an end of the work area (near
//     an end), the whole area (inside it) or a new area from the press: TRVN_WORKAREACHANGED at
//     every change;
//   - anywhere else runs TrackTimeCursor, an own mouse loop that moves the time cursor
//     (TRVN_TIMELINECHANGED at every change) and, with the range flag and Shift held, sets the work
//     area between where the cursor started and where it is (TRVN_WORKAREACHANGED).
// A double click on a marker sends TRVN_MARKERDBLCLICK, in the work-area band
// TRVN_WORKAREADBLCLICK. A right click on a marker sends TRVN_MARKERRCLICK; else, with the work
// area enabled and unlocked, on the work-area band TRVN_WORKAREARCLICK or on the track band
// TRVN_TRACKAREARCLICK; else in the lower part (below the work-area band's strip)
// TRVN_HEADERRCLICK. Markers show their tooltip text.

#include "platform/window/core/ReportHeader.h"
#include "platform/window/core/TrackModel.h"

namespace wk {

class TrackControl;

class TrackHeader : public ReportHeader {
public:
    explicit TrackHeader(TrackControl* control);
    ~TrackHeader() override;

    TrackControl* GetTrackControl() const { return m_pTrack; }

    void Draw(gfx::Canvas& dc, const RECT& header) override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnMouseMove(UINT flags, POINT pt) override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnLButtonDblClk(UINT flags, POINT pt) override;
    void OnRButtonUp(UINT flags, POINT pt) override;
    void OnCaptureLost() override;
    HCURSOR GetCursorAt(POINT pt) const override;
    INT_PTR OnToolHitTest(POINT pt, ToolInfo* ti) override;

    // The time cursor's drag from a press in the ruler (an own mouse loop until the release, Escape
    // or a capture loss).
    virtual void TrackTimeCursor(POINT pt, BOOL range);

    // ---- areas (client coordinates) ----
    // The marker whose hit rectangle holds the point, the last drawn on top.
    TrackMarker* HitTestMarker(POINT pt) const;
    // The work-area band: the work area's x span (within the track area) over the header height
    // less 3 px, widened by 7 px on each side; empty when the work area is disabled or locked.
    RECT GetWorkAreaBandRect() const;
    // The track band: the track area over the same heights, widened the same way.
    RECT GetTrackBandRect() const;
    // The lower part: the track area below the work-area strip.
    RECT GetLowerPartRect() const;

protected:
    // Moves the time cursor to the frame at x (within the time range); TRVN_TIMELINECHANGED when
    // it moved.
    void MoveTimeCursor(int x);

    enum class TrackMode { None, Marker, WorkAreaStart, WorkAreaEnd, WorkAreaMove };
    TrackControl* m_pTrack;
    TrackMode m_TrackMode = TrackMode::None;
    qc::TRef<TrackMarker> m_pMarker;
    int m_nPressFrame = 0;
    int m_nStartMin = 0;
    int m_nStartMax = 0;

private:
    void EndTrack(bool notify);
};

} // namespace wk
