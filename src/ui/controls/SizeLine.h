#pragma once
// A horizontal gauge with a ruler that compares an amount of data with a capacity (the disc
// burner). The scale is a row of segments, each with a size in the ruler's unit and two colours; a
// shown size cuts the bar off at the amount to be written, and a thinner bar shows the progress.
// Ticks are labelled with the value and the unit suffix; segment boundaries are marked in red.

#include <optional>
#include <string>
#include <vector>

#include "platform/window/core/Dialog.h"

namespace qc::ui {

class CSizeLine : public wk::Wnd {
    WK_DECLARE_DYNCREATE(CSizeLine)

public:
    struct Segment {
        COLORREF start = 0;
        COLORREF end = 0;
        int size = 0;
    };

    // Appends a segment; the next paint works out the tick step again. A colour whose low 24 bits
    // are all set (white or -1) stands for the default segment colour.
    void AddSegment(int size, COLORREF start, COLORREF end, BOOL redraw = TRUE);
    void ClearSegments(BOOL redraw = TRUE);
    // The progress never passes the shown size.
    void SetProgress(int value, BOOL redraw = TRUE);
    void SetShownSize(int value, BOOL redraw = TRUE);

    const std::vector<Segment>& GetSegments() const { return m_Segments; }
    int GetShownSize() const { return m_nShownSize; }
    int GetProgress() const { return m_nProgress; }
    int GetTickStep() const { return m_nTickStep; }

    std::optional<gfx::Font> m_Font; // the labels' font, when set
    UINT m_nTextFormat = 0;          // DrawText flags added to the labels'
    int m_nTail = -1; // units of gradient at each segment's end; -1: a third of the tick step
    std::string m_strUnit = " Mb";
    COLORREF m_clrProgress1 = RGB(224, 160, 0);
    COLORREF m_clrProgress2 = RGB(224, 64, 0);

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint();

private:
    void Redraw(BOOL redraw);

    std::vector<Segment> m_Segments;
    int m_nShownSize = 0;
    int m_nProgress = 0;
    int m_nTickStep = 0;
};

} // namespace qc::ui
