#pragma once
// The timeline's painter over the kit's track painter: block bodies, frames, grips, captions and
// link badges, row heights that grow with thumbnails and waveforms, and ruler labels in the
// program's time-code format. Two looks: the plain one with a fixed grey scheme, and the themed
// one ("TimelineStyle" 35618 to 35620) with the accent colour on frames and grips.

#include <string>

#include "base/timecode/TimeCode.h"
#include "platform/window/core/TrackPaint.h"

class CMyTrackBlock;
class CMyTrackControl;

class CTrackControlPaintManager : public wk::TrackPaint {
public:
    // style: the "TimelineStyle" in force.
    explicit CTrackControlPaintManager(int style);

    static bool IsThemedStyle(int style) { return style >= 35618 && style <= 35620; }
    bool IsThemed() const { return IsThemedStyle(m_nStyle); }
    int GetStyle() const { return m_nStyle; }

    void RefreshMetrics() override;
    int GetRowHeight(wk::ReportControl* control, wk::ReportRow* row) override;
    int DrawBlock(gfx::Canvas& dc, wk::TrackControl* control, const RECT& lane, BOOL selected,
                  wk::TrackBlock* block) override;
    std::string FormatTime(int time) override;
    // The timeline's markers: hidden ones and their captions, a lower body for inherited ones,
    // their own colour (a narrower house) unless they use the default one.
    MarkerLook GetMarkerLook(wk::TrackControl* control, wk::TrackMarker* marker) override;

    // Draws the block's link badge at the area's left (at most once per block draw) and moves the
    // area's left past it.
    void DrawBlockBadges(gfx::Canvas& dc, RECT& area, CMyTrackBlock* block,
                         CMyTrackControl* control);

    // The time-code format of the labels: the owner's record when one is set (its mode and its
    // scene's frame rate, read at every paint), else the painter's own ("TimeFormat" + 1 with
    // "ShowTimeScale", else frames; 30 fps).
    void SetTimeCodeFormat(const qc::TimeCodeFormat* format) { m_pFormat = format; }
    const qc::TimeCodeFormat& GetTimeCodeFormat() const {
        return m_pFormat ? *m_pFormat : m_Format;
    }
    qc::TimeCodeFormat m_Format;
    // The themed look's block accent colour.
    COLORREF m_clrAccent = RGB(0x38, 0xBD, 0xBC);
    // The themed look's grip fill (the marker caption fill).
    COLORREF m_clrGripFill = RGB(255, 255, 255);

private:
    void DrawCaption(gfx::Canvas& dc, wk::TrackControl* control, const RECT& lane,
                     const RECT& block, wk::TrackBlock* kitBlock);

    int m_nStyle = 0;
    const qc::TimeCodeFormat* m_pFormat = nullptr;
};

// The extra height of a timeline row over the kit's (96 DPI): from the first block whose object
// is video (16, plus the waveform height of its size when shown and filled) or audio.
int GetTimelineRowExtraHeight(wk::TrackItem* item);
