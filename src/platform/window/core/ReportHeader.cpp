/*
 * Turns mouse input over the header strip into column resizes, moves and sorts, and paints the
 * captions and the drop marker. A press picks the mode, mouse moves carry it on, and the release
 * or a lost capture puts it back to None; m_Mode, m_pColumn and m_nDropPosition hold the gesture
 * between messages. A resize takes effect while the mouse moves, but a sort or a column move waits
 * for the button to come up. Column rectangles are asked of the control on each call and not kept
 * here.
 */
#include "platform/window/core/ReportHeader.h"

#include <algorithm>
#include <cstdlib>

#include "platform/gfx/Canvas.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/ReportControl.h"

namespace wk {

ReportHeader::ReportHeader(ReportControl* control) : m_pControl(control) {}

ReportHeader::~ReportHeader() = default;

void ReportHeader::SetAutoColumnSizing(BOOL on) {
    if (m_bAutoColumnSizing == on)
        return;
    m_bAutoColumnSizing = on;
    m_pControl->RedrawControl();
}

void ReportHeader::Draw(gfx::Canvas& dc, const RECT& header) {
    ReportPaint* paint = m_pControl->GetPaintManager();
    paint->FillHeaderControl(dc, header);
    for (ReportColumn* c : m_pControl->GetColumns()->GetVisibleColumns()) {
        RECT r = m_pControl->GetColumnRect(c);
        r.top = header.top;
        r.bottom = header.bottom;
        // Empty columns and those wholly outside the strip are skipped; a derived header can leave
        // out others through IsCaptionShown.
        if (r.right > header.left && r.left < header.right && r.Width() > 0 && IsCaptionShown(c))
            paint->DrawColumnHeader(dc, m_pControl, c, r);
    }
    if (m_Mode == Mode::MoveColumn && m_nDropPosition >= 0) {
        // Where the dragged column would go.
        const auto order = m_pControl->GetColumns()->GetDisplayOrder();
        int x = 0;
        // The drop position is an index into the display order; a value equal to its size means
        // behind the last column, hence the right edge of back().
        if (m_nDropPosition < int(order.size()))
            x = m_pControl->GetColumnRect(order[size_t(m_nDropPosition)]).left;
        else if (!order.empty())
            x = m_pControl->GetColumnRect(order.back()).right;
        paint->DrawDropMarker(dc, RECT{x - 1, header.top, x + 1, header.bottom});
    }
}

ReportColumn* ReportHeader::HitTestColumn(POINT pt) const {
    const RECT h = m_pControl->GetHeaderRect();
    if (!PtInRect(&h, pt))
        return nullptr;
    for (ReportColumn* c : m_pControl->GetColumns()->GetVisibleColumns()) {
        const RECT r = m_pControl->GetColumnRect(c);
        // The right edge is exclusive, so a point on the border of two adjoining columns belongs
        // to the right one.
        if (pt.x >= r.left && pt.x < r.right)
            return c;
    }
    return nullptr;
}

ReportColumn* ReportHeader::NearestEdge(POINT pt) const {
    const RECT h = m_pControl->GetHeaderRect();
    if (!PtInRect(&h, pt))
        return nullptr;
    const int reach = ScaleX(3);
    ReportColumn* nearest = nullptr;
    // Starting one above the reach lets a distance equal to it still count: with a reach of 3, an
    // edge 3 pixels away is taken and one 4 away is not. On a tie the column that comes first
    // wins, because the comparison is strict.
    int best = reach + 1;
    for (ReportColumn* c : m_pControl->GetColumns()->GetVisibleColumns()) {
        const int d = std::abs(pt.x - m_pControl->GetColumnRect(c).right);
        if (d < best) {
            best = d;
            nearest = c;
        }
    }
    return nearest;
}

ReportColumn* ReportHeader::HitTestResizeEdge(POINT pt) const {
    const RECT h = m_pControl->GetHeaderRect();
    if (!m_bAllowResize || !PtInRect(&h, pt))
        return nullptr;
    const auto visible = m_pControl->GetColumns()->GetVisibleColumns();
    ReportColumn* nearest = NearestEdge(pt);
    // Only the nearest edge is asked, so a fixed column's edge does not hand the drag to a
    // resizable neighbour that is also within reach. A nearest column also implies that the
    // visible list is not empty, which back() below needs.
    if (!nearest || !nearest->IsResizable())
        return nullptr;
    // With automatic sizing the last column's edge is the control's edge.
    if (m_bAutoColumnSizing && nearest == visible.back())
        return nullptr;
    return nearest;
}

void ReportHeader::OnLButtonDown(UINT, POINT pt) {
    m_Mode = Mode::None;
    // Edges go before captions, because the reach around an edge overlaps the captions beside it.
    if (ReportColumn* edge = HitTestResizeEdge(pt)) {
        m_Mode = Mode::Resize;
        m_pColumn = edge;
        m_nStartWidth = edge->GetWidth();
    } else if (NearestEdge(pt)) {
        return; // the edge of a column the user may not resize: nothing moves
    } else if (ReportColumn* c = HitTestColumn(pt)) {
        m_Mode = Mode::Pressed;
        m_pColumn = c;
    } else {
        return;
    }
    m_ptStart = pt;
    // With the capture, moves and the release still arrive when the pointer leaves the header.
    m_pControl->SetCapture();
}

void ReportHeader::OnMouseMove(UINT, POINT pt) {
    ReportColumns* columns = m_pControl->GetColumns();
    switch (m_Mode) {
    case Mode::Resize: {
        // The width is worked out from the press and not from the last move, so limits hit on the
        // way leave no error behind. Pressed at x 200 with width 100, the pointer at 230 wants
        // 130, and back at 200 it wants 100 again.
        const int wanted = m_nStartWidth + (pt.x - m_ptStart.x);
        const int width =
            columns->LimitResize(m_pColumn, wanted, m_bAutoColumnSizing, m_nMaxColumnWidth);
        if (width != m_pColumn->GetWidth() || width != m_pColumn->GetIdealWidth()) {
            m_pColumn->SetWidth(width);
            m_pControl->RedrawControl();
        }
        return;
    }
    case Mode::Pressed:
        // Movement up to the system drag distance still counts as a click, so a slightly unsteady
        // hand sorts. Once past it the gesture stays a move, even if the pointer returns to where
        // it started.
        if (!m_bAllowReorder || std::abs(pt.x - m_ptStart.x) <= GetSystemMetrics(SM_CXDRAG))
            return;
        m_Mode = Mode::MoveColumn;
        [[fallthrough]];
    case Mode::MoveColumn: {
        // The place before the column whose middle lies right of the pointer.
        const auto order = columns->GetDisplayOrder();
        int position = int(order.size());
        for (size_t i = 0; i < order.size(); ++i) {
            if (!order[i]->IsVisible())
                continue;
            const RECT r = m_pControl->GetColumnRect(order[i]);
            // For a column from 100 to 200 the middle is 150: x 149 drops before it, x 150 goes on
            // to the next. Hidden columns are passed over but still counted in the index.
            if (pt.x < (r.left + r.right) / 2) {
                position = int(i);
                break;
            }
        }
        if (position != m_nDropPosition) {
            m_nDropPosition = position;
            m_pControl->Invalidate(FALSE);
        }
        return;
    }
    case Mode::None:
        return;
    }
}

void ReportHeader::OnLButtonUp(UINT, POINT) {
    // The state is copied and reset first, since ReleaseCapture sends WM_CAPTURECHANGED, which can
    // lead to OnCaptureLost and wipe the members before they are used.
    const Mode mode = m_Mode;
    ReportColumn* column = m_pColumn;
    const int dropPosition = m_nDropPosition;
    m_Mode = Mode::None;
    m_pColumn = nullptr;
    if (GetCapture() == m_pControl->m_hWnd)
        ReleaseCapture();
    ReportColumns* columns = m_pControl->GetColumns();
    if (mode == Mode::Pressed && m_bAllowSort && column->IsSortable()) {
        const auto& sort = columns->GetSortOrder();
        // A click on the column that already leads the sort order flips its direction; another
        // column starts increasing.
        const BOOL increasing =
            !sort.empty() && sort.front() == column ? !column->IsSortedIncreasing() : TRUE;
        columns->SetSortColumn(column, increasing);
        m_pControl->Populate();
    } else if (mode == Mode::MoveColumn) {
        const int from = columns->GetDisplayPosition(column);
        int to = dropPosition;
        // With the order A B C D, dropping A before D gives 3, which becomes 2 once A is taken
        // out: B C A D.
        if (to > from)
            --to; // the column leaves its own place first
        if (to >= 0)
            columns->ChangeColumnOrder(to, column);
        m_pControl->RedrawControl();
    }
    m_nDropPosition = -1;
}

void ReportHeader::OnLButtonDblClk(UINT, POINT) {}

void ReportHeader::OnRButtonUp(UINT, POINT pt) {
    m_pControl->SendMessageToParent(nullptr, nullptr, HitTestColumn(pt), RVN_HEADERRCLICK, &pt);
}

void ReportHeader::OnCaptureLost() {
    // The mode must be read before it is reset, so that the drop marker gets painted away. A move
    // is dropped without effect here, whereas a resize keeps the width it has reached.
    if (m_Mode == Mode::MoveColumn)
        m_pControl->Invalidate(FALSE);
    m_Mode = Mode::None;
    m_pColumn = nullptr;
    m_nDropPosition = -1;
}

HCURSOR ReportHeader::GetCursorAt(POINT pt) const {
    // While resizing, the cursor stays even when a limit holds the edge back from the pointer.
    if (m_Mode == Mode::Resize || HitTestResizeEdge(pt))
        return LoadCursor(IDC_SIZEWE);
    return 0;
}

INT_PTR ReportHeader::OnToolHitTest(POINT pt, ToolInfo* ti) {
    ReportColumn* c = HitTestColumn(pt);
    if (!c || c->GetTooltip().empty())
        return -1;
    RECT r = m_pControl->GetColumnRect(c);
    const RECT h = m_pControl->GetHeaderRect();
    r.top = h.top;
    r.bottom = h.bottom;
    ti->rect = r;
    ti->text = c->GetTooltip();
    return c->GetIndex();
}

} // namespace wk
