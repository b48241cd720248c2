#pragma once
// The painter of the track control: the list painter plus the track's slots, each replaceable by a
// derived painter: metrics refresh, row height, block drawing, the time header (markers and the
// time cursor), the time ruler, the work area and the time-text formatting. Colours come from
// wk::Theme.
//
// Header geometry (heights DPI-scaled): the header strip over the track column holds, from the top,
// the work-area band (10 px), the time ruler (22 px) and the marker line (24 px).

#include <string>

#include "platform/window/core/ReportPaint.h"
#include "platform/window/core/TrackModel.h"

namespace wk {

class TrackControl;

class TrackPaint : public ReportPaint {
public:
    TrackPaint();
    ~TrackPaint() override;

    void RefreshMetrics() override;
    int GetHeaderHeight(ReportControl* control) override;

    // Heights of the header's three bands.
    int GetWorkAreaBandHeight() const { return m_nWorkAreaBand; }
    int GetRulerHeight() const { return m_nRulerHeight; }
    int GetMarkerLineHeight() const { return m_nMarkerLine; }

    // Where a block lies in a lane: its fixed height, or the lane height times its height fraction
    // (0..1), aligned top (0), bottom (8) or centred; from x(position) to x(position + length). A
    // key is a symbol box centred on x(position).
    virtual RECT GetBlockRect(TrackControl* control, const RECT& lane, TrackBlock* block);
    // A marker's hit rectangle on the marker line ((-1, -1, -1, -1) when it lies off the track).
    virtual RECT GetMarkerRect(TrackControl* control, TrackMarker* marker);
    // Draws a block (a key as its symbol) and stores where it lies; 0 for no block, else 1.
    virtual int DrawBlock(gfx::Canvas& dc, TrackControl* control, const RECT& lane, BOOL selected,
                          TrackBlock* block);
    virtual void DrawKey(gfx::Canvas& dc, TrackControl* control, const RECT& lane, BOOL selected,
                         TrackBlock* block);
    // The row background of a track cell: the work area's shade and the marker lines.
    virtual void DrawTrackBackground(gfx::Canvas& dc, TrackControl* control, const RECT& cell);
    // The work-area band at the top of the header.
    virtual void DrawWorkArea(gfx::Canvas& dc, TrackControl* control);
    // The ruler: its background, ticks and time labels.
    virtual void DrawTimeRuler(gfx::Canvas& dc, TrackControl* control);
    // How a marker shows on the marker line: whether at all and with its caption, the half width
    // of its house and how far above the line's bottom its body ends (96 DPI pixels), and its
    // pen and fill (the painter's marker colours by default).
    struct MarkerLook {
        bool shown = true, caption = true;
        int halfWidth = 5, bodyBottom = 5;
        COLORREF pen = 0, fill = 0;
    };
    virtual MarkerLook GetMarkerLook(TrackControl* control, TrackMarker* marker);
    // The marker line (markers get their hit rectangles here) and the time cursor's head and line.
    virtual void DrawTimeHeader(gfx::Canvas& dc, TrackControl* control);
    // The time cursor's line over the rows.
    virtual void DrawTimeCursorLine(gfx::Canvas& dc, TrackControl* control, const RECT& rows);
    virtual void DrawRubberBand(gfx::Canvas& dc, const RECT& band);
    // The text of a time on the ruler (the default: the frame number).
    virtual std::string FormatTime(int time);
    // The ruler's step between labelled ticks, in frames.
    virtual int GetTickStep(TrackControl* control);
    // The labels the ruler drew last: where each lies (client coordinates) and its text. A label
    // at either end of the ruler is moved inside it, and one that would touch the label before
    // it is left out, so each label shows whole.
    struct RulerLabel {
        RECT rect{};
        std::string text;
    };
    const std::vector<RulerLabel>& GetRulerLabels() const { return m_RulerLabels; }

    // Public so controls and derived painters can read and adjust them after RefreshMetrics.
    COLORREF m_clrTrackBack = 0;
    COLORREF m_clrRulerBack = 0;
    COLORREF m_clrRulerText = 0;
    COLORREF m_clrTick = 0;
    COLORREF m_clrCursorHeadPen = 0;
    COLORREF m_clrCursorHeadFill = 0;
    COLORREF m_clrCursorLine = 0;
    COLORREF m_clrMarkerPen = 0;
    COLORREF m_clrMarkerFill = 0;
    COLORREF m_clrMarkerCaptionFill = 0;
    COLORREF m_clrMarkerCaptionFrame = 0;
    COLORREF m_clrMarkerLine = 0;
    COLORREF m_clrWorkArea = 0;      // the band
    COLORREF m_clrWorkAreaTrack = 0; // the shade over the rows
    COLORREF m_clrBlockFrame = 0;
    COLORREF m_clrSelectedFrame = 0;
    // Labelled tick step: fixed (frames), unless automatic.
    int m_nFixedTickStep = 10;
    BOOL m_bAutoTickStep = TRUE;

protected:
    std::vector<RulerLabel> m_RulerLabels;
    int m_nWorkAreaBand = 10;
    int m_nRulerHeight = 22;
    int m_nMarkerLine = 24;
};

} // namespace wk
