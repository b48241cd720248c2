/*
 * Paints a list control onto a canvas from colours, fonts and pixel sizes that RefreshMetrics
 * caches in members; the drawing methods only read these, so a theme or scaling change shows after
 * the next refresh. Painting works in layers: FillRow lays down a row's background, DrawItem puts
 * icon and text over it and leaves the selection colour alone, and DrawGrid takes its lines from
 * the row and column rectangles the control has already laid out. GetItemBestWidth repeats
 * DrawItem's paddings as numbers, so the two have to change together.
 */
#include "platform/window/core/ReportPaint.h"

#include <algorithm>

#include "platform/gfx/Canvas.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/ReportControl.h"

namespace wk {

ReportPaint::ReportPaint() {
    // During construction a virtual call runs this class's version, so a derived painter's own
    // RefreshMetrics is not reached from here and needs a separate call.
    RefreshMetrics();
}

ReportPaint::~ReportPaint() = default;

// Overwrites every cached colour, font and size, so adjustments made from outside are lost and
// must be made again after each call. The two grid flags are left as they are.
void ReportPaint::RefreshMetrics() {
    const Theme& theme = Theme::Get();
    m_clrWindow = theme.GetColor(ThemeColor::Window);
    m_clrWindowText = theme.GetColor(ThemeColor::WindowText);
    m_clrHighlight = theme.GetColor(ThemeColor::Highlight);
    m_clrHighlightText = theme.GetColor(ThemeColor::HighlightText);
    m_clrHighlightInactive = theme.GetColor(ThemeColor::HighlightInactive);
    m_clrHighlightInactiveText = theme.GetColor(ThemeColor::HighlightInactiveText);
    m_clrHeaderFace = theme.GetColor(ThemeColor::HeaderFace);
    m_clrHeaderText = theme.GetColor(ThemeColor::HeaderText);
    m_clrHeaderBorder = theme.GetColor(ThemeColor::HeaderBorder);
    m_clrGridLine = theme.GetColor(ThemeColor::GridLine);
    m_clrDropMarker = theme.GetColor(ThemeColor::DropMarker);

    m_fontText = gfx::Font{"Sans", -ScaleY(12)};
    m_fontCaption = m_fontText;
    const int text = gfx::GetTextMetrics(m_fontText).height;
    // The scaled minimum holds until the font outgrows it: at 100% scaling a 13-pixel text gives
    // max(18, 17) = 18, a 16-pixel text gives max(18, 20) = 20.
    m_nRowHeight = std::max(ScaleY(18), text + ScaleY(4));
    m_nHeaderHeight = std::max(ScaleY(22), text + ScaleY(8));
    m_nTreeIndent = ScaleX(16);
    m_nIconSize = ScaleX(16);
}

int ReportPaint::GetRowHeight(ReportControl*, ReportRow* row) {
    // Zero counts as a height of the record's own; only a negative value falls through to the
    // default.
    if (row && row->GetRecord() && row->GetRecord()->GetRowHeight() >= 0)
        return row->GetRecord()->GetRowHeight();
    return m_nRowHeight;
}

int ReportPaint::GetHeaderHeight(ReportControl*) {
    return m_nHeaderHeight;
}

COLORREF ReportPaint::GetSelectionBack(ReportControl* control) const {
    const HWND focus = GetFocus();
    // Focus in a child window counts as focus in the control, so the selection keeps its active
    // colour while a child has the keyboard. A null control gets the inactive colour.
    const bool focused =
        control && focus && (focus == control->m_hWnd || control->IsChild(Wnd::FromHandle(focus)));
    return focused ? m_clrHighlight : m_clrHighlightInactive;
}

COLORREF ReportPaint::GetSelectionText(ReportControl* control) const {
    // Derives the text colour from the background GetSelectionBack returns, so the focus rule
    // stays in one place.
    return GetSelectionBack(control) == m_clrHighlight ? m_clrHighlightText
                                                       : m_clrHighlightInactiveText;
}

void ReportPaint::FillHeaderControl(gfx::Canvas& dc, const RECT& header) {
    dc.FillSolidRect(header, m_clrHeaderFace);
    dc.FillSolidRect(RECT{header.left, header.bottom - 1, header.right, header.bottom},
                     m_clrHeaderBorder);
}

void ReportPaint::DrawColumnHeader(gfx::Canvas& dc, ReportControl* control, ReportColumn* column,
                                   const RECT& r) {
    // Ends one pixel above the bottom so that the border line FillHeaderControl draws there stays
    // visible.
    dc.FillSolidRect(RECT{r.left, r.top, r.right, r.bottom - 1}, m_clrHeaderFace);
    // The separator sits on the last pixel column and keeps clear of both edges: in a header from
    // 0 to 22 it covers pixel rows 2 to 18.
    dc.FillSolidRect(RECT{r.right - 1, r.top + 2, r.right, r.bottom - 3}, m_clrHeaderBorder);
    RECT text{r.left + 3, r.top, r.right - 4, r.bottom - 1};
    if (column->GetIconID() >= 0) {
        const int size = std::min(m_nIconSize, std::max(0, r.Width() - 2));
        const std::string caption = column->GetHeaderText();
        // A column too narrow for its text shows the icon alone, centred.
        const bool iconOnly = r.Width() < m_nIconSize + ScaleX(24) || caption.empty();
        // The - 1 leaves out the separator column: in a 31-pixel column a 16-pixel icon starts at
        // r.left + 7, with 7 free pixels on either side.
        const int left = iconOnly ? r.left + (r.Width() - 1 - size) / 2 : r.left + 3;
        const int top = r.top + (r.Height() - 1 - size) / 2;
        DrawIcon(dc, control, column->GetIconID(), RECT{left, top, left + size, top + size});
        // Leaving here skips the sort triangle as well as the caption.
        if (iconOnly)
            return;
        text.left = left + size + 3;
    }
    const auto& sort = control->GetColumns()->GetSortOrder();
    // Only the first column of the sort order is marked, and the width tested is what remains
    // after the icon.
    if (!sort.empty() && sort.front() == column && text.Width() > ScaleX(16)) {
        // A small triangle at the right says the rows are sorted by this column.
        const int cx = text.right - ScaleX(5), cy = (r.top + r.bottom) / 2, h = ScaleX(3);
        // With h = 3 the upward triangle has its base at cy + 1, from cx - 3 to cx + 3, and its
        // tip at cy - 2; the downward one mirrors it.
        const POINT up[3] = {{cx - h, cy + h / 2}, {cx + h, cy + h / 2}, {cx, cy - h / 2 - 1}};
        const POINT down[3] = {{cx - h, cy - h / 2}, {cx + h, cy - h / 2}, {cx, cy + h / 2 + 1}};
        dc.SelectPen(gfx::Pen::Null());
        dc.SelectBrush(gfx::Brush::Solid(m_clrHeaderBorder));
        dc.Polygon(column->IsSortedIncreasing() ? up : down, 3);
        // Gives up the triangle's room before the caption is measured and drawn, so the text or
        // its ellipsis ends to the left of it.
        text.right -= ScaleX(12);
    }
    dc.SelectFont(m_fontCaption);
    // A column too narrow for even the caption's first letter and the ellipsis shows no caption
    // rather than a bare "..." (the header's tip gives the caption whole).
    const std::string caption = column->GetHeaderText();
    if (caption.empty() ||
        gfx::MeasureText(m_fontCaption, caption.substr(0, 1) + "...").cx > text.Width())
        return;
    dc.SetTextColor(m_clrHeaderText);
    dc.SetBkMode(gfx::TRANSPARENT);
    dc.DrawText(caption, text,
                UINT(column->GetHeaderAlignment() & 0x3) | gfx::DT_VCENTER | gfx::DT_SINGLELINE |
                    gfx::DT_END_ELLIPSIS | gfx::DT_NOPREFIX);
}

void ReportPaint::FillRow(gfx::Canvas& dc, ReportControl* control, ReportRow* row, const RECT& r) {
    // A null row is painted as plain window background.
    dc.FillSolidRect(r, row && row->IsSelected() ? GetSelectionBack(control) : m_clrWindow);
}

// Needs a canvas and an item in args; row and control may be null, in which case the cell counts
// as unselected or its icon is not drawn.
void ReportPaint::DrawItem(ReportDrawArgs* args, const ReportItemMetrics& metrics) {
    gfx::Canvas& dc = *args->pDC;
    RECT r = args->rcItem;
    const bool selected = args->pRow && args->pRow->IsSelected();
    // A cell's own background gives way to the selection, otherwise a selected row would show gaps
    // in its highlight.
    if (metrics.clrBackground != CLR_DEFAULT && !selected)
        dc.FillSolidRect(r, metrics.clrBackground);
    ReportItem* item = args->pItem;
    std::string caption = item->GetCaption(args->pColumn);
    // Markup is reduced to its plain text here, and GetItemBestWidth does the same so that it
    // measures what is drawn.
    if (args->pControl && args->pControl->IsMarkupEnabled())
        caption = ToolTips::PlainText(caption);
    const int align = metrics.nColumnAlignment;
    if (item->GetIconIndex() >= 0) {
        const int size = std::min(m_nIconSize, std::max(0, r.Width()));
        const int top = r.top + (r.Height() - size) / 2;
        int left = r.left + 2;
        // An icon without a caption is centred whatever the alignment says. With a caption, a
        // centred icon leaves the text only the part of the cell to its right.
        if (caption.empty() || (align & kReportIconMask) == kReportIconCenter)
            left = r.left + (r.Width() - size) / 2;
        else if ((align & kReportIconMask) == kReportIconRight)
            left = r.right - 2 - size;
        DrawIcon(dc, args->pControl, item->GetIconIndex(),
                 RECT{left, top, left + size, top + size});
        // Cuts the icon's side off the cell so text cannot run under it: with a 16-pixel icon at
        // the left of a cell starting at 0, the icon covers 2 to 17, r.left becomes 19 and the
        // text starts at 21.
        if (!caption.empty()) {
            if ((align & kReportIconMask) == kReportIconRight)
                r.right = left - 1;
            else
                r.left = left + size + 1;
        }
    }
    if (caption.empty())
        return;
    COLORREF color = metrics.clrForeground;
    // A foreground set in the metrics wins even in a selected row; only CLR_DEFAULT lets the
    // selection decide.
    if (color == CLR_DEFAULT)
        color = selected ? GetSelectionText(args->pControl) : m_clrWindowText;
    // A copy, so that bold for one cell does not carry over to the next.
    gfx::Font font = m_fontText;
    if (metrics.bBold)
        font.weight = gfx::FW_BOLD;
    dc.SelectFont(font);
    dc.SetTextColor(color);
    dc.SetBkMode(gfx::TRANSPARENT);
    RECT text{r.left + 2, r.top, r.right - 2, r.bottom};
    // The mask lets only the horizontal text bits through; the icon bits of the same value would
    // otherwise be taken as text flags.
    dc.DrawText(caption, text,
                UINT(align & 0x3) | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_END_ELLIPSIS |
                    gfx::DT_NOPREFIX);
}

void ReportPaint::DrawGroupRow(gfx::Canvas& dc, ReportControl* control, ReportRow* row,
                               const RECT& r) {
    const ReportGroupRecord* group = row->GetGroupRecord();
    // Group rows scroll sideways with the columns, hence the offset. At 100% scaling, unscrolled,
    // a row of depth 1 has its glyph from 16 to 32 and its caption from 34.
    const int left = r.left - control->GetLeftOffset() + row->GetTreeDepth() * m_nTreeIndent;
    DrawTreeGlyph(dc, RECT{left, r.top, left + m_nTreeIndent, r.bottom}, row->IsExpanded());
    // A line under the caption, as wide as the row.
    dc.FillSolidRect(RECT{left, r.bottom - ScaleY(2), r.right, r.bottom - ScaleY(1)},
                     m_clrHeaderBorder);
    // Without a group record or caption the row still keeps its glyph and line.
    if (!group || group->GetCaption().empty())
        return;
    gfx::Font font = m_fontText;
    font.weight = gfx::FW_BOLD;
    dc.SelectFont(font);
    dc.SetTextColor(row->IsSelected() ? GetSelectionText(control) : m_clrWindowText);
    dc.SetBkMode(gfx::TRANSPARENT);
    RECT text{left + m_nTreeIndent + ScaleX(2), r.top, r.right - 2, r.bottom - ScaleY(2)};
    dc.DrawText(group->GetCaption(), text,
                gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_END_ELLIPSIS |
                    gfx::DT_NOPREFIX);
}

void ReportPaint::DrawGroupBox(gfx::Canvas& dc, ReportControl* control, const RECT& box) {
    dc.FillSolidRect(box, m_clrHeaderFace);
    dc.FillSolidRect(RECT{box.left, box.bottom - 1, box.right, box.bottom}, m_clrHeaderBorder);
    // One framed caption per grouped column, each a step lower and further right.
    int x = box.left + ScaleX(6);
    int step = 0;
    // Every frame gets the same height, the box less 10 scaled pixels. In a 40-pixel box at 100%
    // scaling that is 30, and the tops run 4, 6, 8, so the fourth frame ends exactly at the box's
    // bottom.
    const int h = std::max(0, int(box.Height()) - ScaleY(10));
    dc.SelectFont(m_fontCaption);
    dc.SetTextColor(m_clrHeaderText);
    dc.SetBkMode(gfx::TRANSPARENT);
    for (ReportColumn* c : control->GetModel().GetActiveGroupColumns()) {
        const std::string caption = c->GetHeaderText();
        const int w = gfx::MeasureText(m_fontCaption, caption).cx + ScaleX(12);
        const int top = box.top + ScaleY(4) + step * ScaleY(2);
        const RECT frame{x, top, x + w, top + h};
        // A one-pixel frame made of two fills: the border colour first, then the face colour one
        // pixel further in.
        dc.FillSolidRect(frame, m_clrHeaderBorder);
        dc.FillSolidRect(RECT{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1},
                         m_clrHeaderFace);
        RECT text{frame.left + ScaleX(6), frame.top, frame.right, frame.bottom};
        dc.DrawText(caption, text,
                    gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_NOPREFIX);
        x += w + ScaleX(6);
        ++step;
    }
}

// Sums the same parts DrawItem uses, plus one pixel for the grid line. With a 16-pixel icon and a
// 50-pixel caption this is 1 + 19 + 54 = 74. A missing item needs no width.
int ReportPaint::GetItemBestWidth(ReportControl* control, ReportRow* row, ReportColumn* column,
                                  ReportItem* item) {
    if (!item)
        return 0;
    std::string caption = item->GetCaption(column);
    if (control && control->IsMarkupEnabled())
        caption = ToolTips::PlainText(caption);
    // As DrawItem lays the cell out, and the grid line on the last pixel column.
    const bool icon = item->GetIconIndex() >= 0;
    int width = 1;
    // An icon alone gets 2 pixels on both sides; beside a caption it takes 2 before it and 1 after
    // it.
    if (icon)
        width += m_nIconSize + (caption.empty() ? 4 : 3);
    if (!caption.empty())
        width += gfx::MeasureText(m_fontText, caption).cx + 4;
    // Even depth 0 takes one indent, and depth 2 takes three, 48 pixels at 100% scaling. DrawItem
    // adds no indent itself, so the rectangle it is given has to begin after it.
    if (column && column->IsTreeColumn() && row)
        width += (row->GetTreeDepth() + 1) * m_nTreeIndent;
    return width;
}

void ReportPaint::DrawGrid(gfx::Canvas& dc, ReportControl* control, const RECT& rows) {
    ReportRows* all = control->GetRows();
    int bottom = rows.top;
    // Starts at the first row scrolled into view and relies on the rows' rectangles running
    // downwards, since the first one below the area ends the loop.
    for (int i = control->GetTopRowIndex(); i < all->GetCount(); ++i) {
        const RECT rr = all->GetAt(i)->GetRect();
        if (rr.top >= rows.bottom)
            break;
        // Tracked even when horizontal lines are off, because the vertical lines end at the last
        // row: three 18-pixel rows in a 100-pixel area stop them at 54.
        bottom = rr.bottom;
        if (m_bHorizontalGrid)
            dc.FillSolidRect(RECT{rows.left, rr.bottom - 1, rows.right, rr.bottom}, m_clrGridLine);
    }
    if (!m_bVerticalGrid)
        return;
    for (ReportColumn* c : control->GetColumns()->GetVisibleColumns()) {
        const RECT cr = control->GetColumnRect(c);
        // A column scrolled partly out of view gets its line only if its last pixel column is
        // still inside the area.
        if (cr.right - 1 >= rows.left && cr.right - 1 < rows.right)
            dc.FillSolidRect(RECT{cr.right - 1, rows.top, cr.right, std::min(bottom, rows.bottom)},
                             m_clrGridLine);
    }
}

void ReportPaint::DrawTreeGlyph(gfx::Canvas& dc, const RECT& glyph, BOOL expanded) {
    // Forces an odd size so the bars have a true middle pixel: 16 and 17 both give 15. A cell side
    // below 6 gives less than 5, too small for a readable sign.
    const int size = std::min(glyph.Width(), glyph.Height()) / 2 * 2 - 1;
    if (size < 5)
        return;
    const int left = glyph.left + (glyph.Width() - size) / 2;
    const int top = glyph.top + (glyph.Height() - size) / 2;
    const RECT box{left, top, left + size, top + size};
    dc.FillSolidRect(box, m_clrWindow);
    dc.FrameRect(box, gfx::Brush::Solid(m_clrHeaderBorder));
    const int mid = size / 2;
    dc.FillSolidRect(RECT{left + 2, top + mid, left + size - 2, top + mid + 1}, m_clrWindowText);
    // The horizontal bar alone is the minus of an expanded row; this upright one makes it a plus.
    if (!expanded)
        dc.FillSolidRect(RECT{left + mid, top + 2, left + mid + 1, top + size - 2},
                         m_clrWindowText);
}

void ReportPaint::DrawDropMarker(gfx::Canvas& dc, const RECT& line) {
    dc.FillSolidRect(line, m_clrDropMarker);
}

void ReportPaint::DrawIcon(gfx::Canvas& dc, ReportControl* control, int icon, const RECT& box) {
    if (!control || icon < 0 || box.Width() <= 0)
        return;
    ImageManager* images = control->GetImageManager();
    // Asks for the scaled size first and falls back to 16 pixels; an icon found in neither size is
    // skipped without an error.
    const Icon* found = images->GetImage(UINT(icon), m_nIconSize);
    if (!found)
        found = images->GetImage(UINT(icon), 16);
    if (!found)
        return;
    const gfx::Image picture = found->Render(ImageNormal);
    if (picture.Width() <= 0)
        return;
    // Centres by the picture's real size, which may differ from the box; a larger picture extends
    // evenly past the box's edges.
    const int x = box.left + (box.Width() - picture.Width()) / 2;
    const int y = box.top + (box.Height() - picture.Height()) / 2;
    dc.DrawImage(x, y, picture, nullptr, true);
}

} // namespace wk
