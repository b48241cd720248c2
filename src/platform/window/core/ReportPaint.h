#pragma once
// The painter of the list (report) control: its fonts, heights and colours (from wk::Theme), and
// the drawing of the header, the rows, the cells, the grid, the tree glyphs and the drop marker.
// A derived painter (the track control's) overrides the slots it draws differently.
//
// Grid lines: a vertical line on the last pixel column of every visible column, through the rows
// area, and a horizontal line on the last pixel row of every row.

#include "platform/gfx/Font.h"
#include "platform/window/core/ReportRecord.h"
#include "platform/window/core/Theme.h"

namespace gfx {
class Canvas;
}

namespace wk {

class ReportColumn;
class ReportControl;
class ReportRow;

class ReportPaint {
public:
    ReportPaint();
    virtual ~ReportPaint();

    // Takes the theme's colours and the screen's DPI; the control calls it when either changed.
    virtual void RefreshMetrics();

    // Heights in pixels: a row's own height when its record has one, else the default.
    virtual int GetRowHeight(ReportControl* control, ReportRow* row);
    int GetDefaultRowHeight() const { return m_nRowHeight; }
    virtual int GetHeaderHeight(ReportControl* control);
    // Room of one tree level, and the size of icons in cells and captions.
    int GetTreeIndent() const { return m_nTreeIndent; }
    int GetIconSize() const { return m_nIconSize; }

    virtual void FillHeaderControl(gfx::Canvas& dc, const RECT& header);
    virtual void DrawColumnHeader(gfx::Canvas& dc, ReportControl* control, ReportColumn* column,
                                  const RECT& r);
    // The row's background (the selection colour for selected rows).
    virtual void FillRow(gfx::Canvas& dc, ReportControl* control, ReportRow* row, const RECT& r);
    // A cell's icon and caption.
    virtual void DrawItem(ReportDrawArgs* args, const ReportItemMetrics& metrics);
    virtual void DrawGrid(gfx::Canvas& dc, ReportControl* control, const RECT& rows);
    // A group row: its glyph at its depth and its caption.
    virtual void DrawGroupRow(gfx::Canvas& dc, ReportControl* control, ReportRow* row,
                              const RECT& r);
    // The group box above the header with the captions of the grouped columns.
    virtual void DrawGroupBox(gfx::Canvas& dc, ReportControl* control, const RECT& box);
    // The width a cell needs to show its icon and caption whole.
    virtual int GetItemBestWidth(ReportControl* control, ReportRow* row, ReportColumn* column,
                                 ReportItem* item);
    virtual void DrawTreeGlyph(gfx::Canvas& dc, const RECT& glyph, BOOL expanded);
    virtual void DrawDropMarker(gfx::Canvas& dc, const RECT& line);
    void DrawIcon(gfx::Canvas& dc, ReportControl* control, int icon, const RECT& box);

    // Whether rows are drawn as selected with the focus colours.
    COLORREF GetSelectionBack(ReportControl* control) const;
    COLORREF GetSelectionText(ReportControl* control) const;

    // Public so controls and derived painters can read and adjust them after RefreshMetrics.
    gfx::Font m_fontText;
    gfx::Font m_fontCaption;
    COLORREF m_clrWindow = 0;
    COLORREF m_clrWindowText = 0;
    COLORREF m_clrHighlight = 0;
    COLORREF m_clrHighlightText = 0;
    COLORREF m_clrHighlightInactive = 0;
    COLORREF m_clrHighlightInactiveText = 0;
    COLORREF m_clrHeaderFace = 0;
    COLORREF m_clrHeaderText = 0;
    COLORREF m_clrHeaderBorder = 0;
    COLORREF m_clrGridLine = 0;
    COLORREF m_clrDropMarker = 0;
    BOOL m_bVerticalGrid = TRUE;
    BOOL m_bHorizontalGrid = TRUE;

protected:
    int m_nRowHeight = 18;
    int m_nHeaderHeight = 22;
    int m_nTreeIndent = 16;
    int m_nIconSize = 16;
};

} // namespace wk
