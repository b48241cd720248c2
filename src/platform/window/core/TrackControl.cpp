/*
 * Adds a time line to the report control: the cells of one column hold blocks that are placed by
 * position and length in a shared track model. Layout gives blocks and markers their rectangles,
 * which the rubber band and the tooltips rely on. A block drag runs from StartBlockDrag through
 * repeated StepDrag calls to FinishDrag, and each step computes from the values recorded at the
 * start, so rounding does not add up. Notifications let the owner end a drag from inside a
 * handler, which is why m_bDragging is tested again after them.
 */
#include "platform/window/core/TrackControl.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/gfx/Canvas.h"
#include "platform/window/core/Dialog.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/WindowData.h"

namespace wk {
namespace {

// Runs during static initialisation, so Create can later make the window by class name. The comma
// expression exists to give the registration a value to initialise from.
[[maybe_unused]] const bool g_TrackClassRegistered =
    (RegisterWindowClass(kTrackControlClass, [] { return static_cast<Wnd*>(new TrackControl); }),
     true);

// The high bit means the key is down; the low bit is the toggle state and is masked out.
bool ShiftHeld() {
    return (GetKeyState(VK_SHIFT) & 0x8000) != 0;
}

// The comparisons are strict because right and bottom are exclusive: a rectangle ending at 10 does
// not meet one starting at 10.
bool RectsIntersect(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

// The track header and paint manager replace the base's. Their getters find them by cast and
// return null if another kind is installed, so callers test the paint manager before using it.
TrackControl::TrackControl() {
    m_Track.SetHost(this);
    SetReportHeader(new TrackHeader(this));
    SetPaintManager(new TrackPaint);
}

TrackControl::~TrackControl() {
    // Destroyed here, while the object is still a TrackControl; from the base destructor on,
    // virtual calls would no longer reach this class.
    if (m_hWnd)
        DestroyWindow();
    // Items outlive the model only in records still referenced elsewhere: cut them loose.
    for (int i = 0; i < GetRows()->GetCount(); ++i)
        if (TrackItem* item = GetTrackItem(GetRows()->GetAt(i)->GetRecord()))
            item->SetModel(nullptr);
    m_Track.SetHost(nullptr);
}

BOOL TrackControl::Create(DWORD style, const RECT& rect, Wnd* parent, UINT id) {
    return CreateEx(0, kTrackControlClass, "", style, rect, parent, id);
}

TrackHeader* TrackControl::GetTrackHeader() const {
    return dynamic_cast<TrackHeader*>(GetReportHeader());
}

TrackPaint* TrackControl::GetTrackPaintManager() const {
    return dynamic_cast<TrackPaint*>(GetPaintManager());
}

// ---- track column and geometry --------------------------------------------------------------

void TrackControl::SetTrackColumnIndex(int itemIndex) {
    m_nTrackColumn = itemIndex;
    RedrawControl();
}

// A negative index means the last visible column. Otherwise the column is matched by item index,
// not by its place on screen, and a hidden track column gives null.
ReportColumn* TrackControl::GetTrackColumn() const {
    const auto visible = const_cast<TrackControl*>(this)->GetColumns()->GetVisibleColumns();
    if (m_nTrackColumn < 0)
        return visible.empty() ? nullptr : visible.back();
    for (ReportColumn* c : visible)
        if (c->GetItemIndex() == m_nTrackColumn)
            return c;
    return nullptr;
}

// Null records are accepted, so loops can pass a row's record straight in. Cells of another kind
// also give null.
TrackItem* TrackControl::GetTrackItem(ReportRecord* record) const {
    const ReportColumn* column = GetTrackColumn();
    if (!record || !column)
        return nullptr;
    return dynamic_cast<TrackItem*>(record->GetItem(column->GetItemIndex()));
}

RECT TrackControl::GetTrackArea() const {
    const ReportColumn* column = GetTrackColumn();
    return column ? GetColumnRect(column) : RECT{};
}

// The band at the top of the header, cut off at the header's bottom. GetRulerRect starts at the
// same top and so includes this strip: with a band of 10 and a ruler of 20 it covers the first 30
// pixels.
RECT TrackControl::GetWorkAreaStripRect() const {
    const RECT a = GetTrackArea(), h = GetHeaderRect();
    const TrackPaint* paint = GetTrackPaintManager();
    const int band = paint ? paint->GetWorkAreaBandHeight() : 0;
    return RECT{a.left, h.top, a.right, std::min<LONG>(h.bottom, h.top + band)};
}

RECT TrackControl::GetRulerRect() const {
    const RECT a = GetTrackArea(), h = GetHeaderRect();
    const TrackPaint* paint = GetTrackPaintManager();
    const int height = paint ? paint->GetWorkAreaBandHeight() + paint->GetRulerHeight() : 0;
    return RECT{a.left, h.top, a.right, std::min<LONG>(h.bottom, h.top + height)};
}

// Measured up from the header's bottom, unlike the strip and the ruler, and stopped at its top
// when the header is too low.
RECT TrackControl::GetTimeHeaderRect() const {
    const RECT a = GetTrackArea(), h = GetHeaderRect();
    const TrackPaint* paint = GetTrackPaintManager();
    const int line = paint ? paint->GetMarkerLineHeight() : 0;
    return RECT{a.left, std::max<LONG>(h.top, h.bottom - line), a.right, h.bottom};
}

// Takes x from the rows' left edge, so a drag finds the row at the pointer's height even when the
// pointer is beside the rows.
ReportRow* TrackControl::RowAtY(int y) const {
    const RECT rows = GetRowsRect();
    return HitTestRow(POINT{rows.left, y});
}

// ---- ranges ---------------------------------------------------------------------------------

void TrackControl::SetTimeLineRange(int min, int max) {
    m_Track.SetTimeLineRange(min, max);
    RedrawControl();
}

BOOL TrackControl::SetViewPort(double min, double max) {
    // A range the model refuses causes neither a redraw nor a notification.
    if (!m_Track.SetViewPort(min, max))
        return FALSE;
    RedrawControl();
    NotifyTrack(TRVN_VIEWPORTCHANGED, nullptr, nullptr, nullptr);
    return TRUE;
}

void TrackControl::SetWorkArea(int min, int max) {
    m_Track.SetWorkArea(min, max);
    RedrawControl();
}

void TrackControl::SetTimeLinePosition(int position) {
    m_Track.SetTimeLinePosition(position);
    RedrawControl();
}

BOOL TrackControl::EnsureVisible(TrackBlock* block) {
    // A block without an item, or whose item is in none of the current rows, cannot be scrolled
    // to.
    if (!block || !block->GetItem())
        return FALSE;
    ReportRow* row = nullptr;
    for (int i = 0; !row && i < GetRows()->GetCount(); ++i)
        if (GetTrackItem(GetRows()->GetAt(i)->GetRecord()) == block->GetItem())
            row = GetRows()->GetAt(i);
    if (!row)
        return FALSE;
    ReportControl::EnsureVisible(row);
    const double min = m_Track.GetViewPortMin(), max = m_Track.GetViewPortMax();
    const double start = block->GetPosition(), end = double(block->GetEnd());
    if (start >= min && end <= max)
        return TRUE;
    // Left of the view its start comes in at the left; past the right edge its end comes in at the
    // right, unless the block is wider than the view.
    const double width = max - min;
    // In a view of 100 to 200, a block from 250 to 280 gives min(250, 180) = 180, so its end lands
    // on the right edge. One from 250 to 400 gives min(250, 300) = 250, which shows its start.
    const double left = start < min ? start : std::min(start, end - width);
    SetViewPort(left, left + width);
    return TRUE;
}

// ---- host -----------------------------------------------------------------------------------

LRESULT TrackControl::NotifyTrack(UINT code, TrackBlock* block, TrackMarker* marker,
                                  const TrackBlockArray* blocks) {
    NMTrackControl nm;
    nm.pBlock = block;
    nm.pMarker = marker;
    nm.pBlocks = blocks;
    POINT pt{};
    GetCursorPos(&pt);
    // Handlers get the pointer in client coordinates; without a window it remains in screen
    // coordinates.
    if (m_hWnd)
        ScreenToClient(&pt);
    nm.pt = pt;
    return SendNotifyMessage(code, &nm.hdr);
}

void TrackControl::TrackChanged() {
    RedrawControl();
}

LRESULT TrackControl::NotifyClick(UINT code, ReportClickArgs* args) {
    if (!args)
        return 0;
    // The press's handling (a selection, a drag written back to the model) may have built the
    // rows again: the row, cell and column are those under the point now.
    ReportHitTestInfo hit;
    HitTest(args->ptClient, &hit);
    // The caller's arguments are updated as well, so it goes on with the same fresh row, cell and
    // column as the parent.
    args->pRow = hit.pRow;
    args->pItem = hit.pItem;
    args->pColumn = hit.pColumn;
    return SendMessageToParent(hit.pRow, hit.pItem, hit.pColumn, code, &args->ptClient);
}

void TrackControl::SetTrackCursor(int mode) {
    // Remembered so that OnSetCursor can set the same cursor again. A mode other than drag or
    // resize leaves the current cursor alone.
    m_nCursorMode = mode;
    if (mode == kTrackCursorDrag)
        ::wk::SetCursor(GetDragCursor());
    else if (mode == kTrackCursorResize)
        ::wk::SetCursor(LoadCursor(IDC_SIZEWE));
}

HCURSOR TrackControl::GetDragCursor() const {
    return m_hDragCursor ? m_hDragCursor : LoadCursor(IDC_SIZEALL);
}

INT_PTR TrackControl::OnToolHitTest(POINT pt, ToolInfo* ti) {
    ReportHitTestInfo hit;
    HitTest(pt, &hit);
    if (auto* item = dynamic_cast<TrackItem*>(hit.pItem); item && !hit.bHeader) {
        const TrackBlockArray blocks = item->HitTest(pt);
        // Over a track cell with no block under the pointer the answer is no tool, without asking
        // the base for a tip.
        if (blocks.empty())
            return -1;
        const std::string text = blocks.front()->GetTooltipText();
        if (text.empty())
            return -1;
        if (ti) {
            ti->rect = blocks.front()->GetRect();
            ti->text = text;
        }
        // The id joins row and block: row 3, block 5 gives 2097152 + 12288 + 5 = 2109445. Ids stay
        // distinct between rows as long as an item has no more than 4096 blocks.
        return INT_PTR(0x200000) + hit.pRow->GetIndex() * 4096 + item->IndexOf(blocks.front());
    }
    return ReportControl::OnToolHitTest(pt, ti);
}

// ---- layout and drawing ---------------------------------------------------------------------

void TrackControl::Populate() {
    ReportControl::Populate();
    // Comes after the base has built the rows, since the items are reached through them.
    for (int i = 0; i < GetRows()->GetCount(); ++i)
        if (TrackItem* item = GetTrackItem(GetRows()->GetAt(i)->GetRecord()))
            item->SetModel(&m_Track);
    RedrawControl();
}

void TrackControl::AdjustLayout() {
    ReportControl::AdjustLayout();
    // With no window or with updates locked, the old rectangles stay until a later layout.
    if (!m_hWnd || IsUpdateLocked())
        return;
    const RECT a = GetTrackArea();
    // The model gets the column's pixel range before LayoutBlocks asks for rectangles, so that
    // blocks are placed against the current column.
    m_Track.SetTrackArea(a.left, a.right);
    m_Track.SetEdgeTolerance(ScaleX(4));
    LayoutBlocks();
}

void TrackControl::LayoutBlocks() {
    TrackPaint* paint = GetTrackPaintManager();
    ReportColumn* column = GetTrackColumn();
    if (!paint)
        return;
    for (int i = 0; column && i < GetRows()->GetCount(); ++i) {
        ReportRow* row = GetRows()->GetAt(i);
        TrackItem* item = GetTrackItem(row->GetRecord());
        if (!item)
            continue;
        // Set again at each layout, so an item placed in a record after Populate gets the model
        // too.
        item->SetModel(&m_Track);
        RECT lane = GetItemRect(row, column);
        // One pixel is kept free above and below. DrawTrackItem insets its lane in the same way,
        // and the two must agree for blocks to be hit where they are drawn.
        lane.top += 1;
        lane.bottom -= 1;
        for (int b = 0; b < item->GetBlockCount(); ++b)
            item->GetBlock(b)->SetRect(paint->GetBlockRect(this, lane, item->GetBlock(b)));
    }
    // Markers belong to the time line and not to a row, so they are laid out even without a track
    // column.
    TrackMarkers* markers = m_Track.GetMarkers();
    for (int i = 0; i < markers->GetCount(); ++i)
        markers->GetAt(i)->SetRect(paint->GetMarkerRect(this, markers->GetAt(i)));
}

int TrackControl::DrawTrackItem(TrackItem* item, ReportDrawArgs* args) {
    TrackPaint* paint = GetTrackPaintManager();
    // Returns 0 when it could not draw and 1 when the cell has been painted.
    if (!item || !args || !args->pDC || !paint)
        return 0;
    gfx::Canvas& dc = *args->pDC;
    paint->DrawTrackBackground(dc, this, args->rcItem);
    RECT lane = args->rcItem;
    lane.top += 1;
    lane.bottom -= 1;
    for (int i = 0; i < item->GetBlockCount(); ++i) {
        TrackBlock* block = item->GetBlock(i);
        if (block->IsKeyBlock())
            continue;
        paint->DrawBlock(dc, this, lane, block->IsSelected(), block);
    }
    // Keys lie on top of the spans.
    for (int i = 0; i < item->GetBlockCount(); ++i) {
        TrackBlock* block = item->GetBlock(i);
        if (block->IsKeyBlock())
            paint->DrawBlock(dc, this, lane, block->IsSelected(), block);
    }
    return 1;
}

void TrackControl::DrawControl(gfx::Canvas& dc, const RECT& client) {
    ReportControl::DrawControl(dc, client);
    TrackPaint* paint = GetTrackPaintManager();
    if (!paint)
        return;
    const RECT rows = GetRowsRect();
    // The cursor line and then the rubber band go on after the base has drawn the rows, so they
    // lie over the blocks.
    if (m_Track.IsTimeCursorShown())
        paint->DrawTimeCursorLine(dc, this, rows);
    if (m_bRubberBand)
        paint->DrawRubberBand(dc, m_rcBand);
}

// ---- block drags ----------------------------------------------------------------------------

void TrackControl::CollectDraggedBlocks(int) {
    TrackDragList* list = m_Track.GetDragList();
    list->RemoveAll();
    const TrackSelectedBlocks* sel = m_Track.GetSelectedBlocks();
    for (int i = 0; i < sel->GetCount(); ++i) {
        TrackBlock* block = sel->GetAt(i);
        // Locked blocks and blocks without an item stay behind while the rest of the selection
        // moves.
        if (block->IsLockedOrItemLocked() || !block->GetItem())
            continue;
        TrackDragEntry entry;
        TrackModel::MakeDragEntry(&entry, block, TRUE);
        list->Add(entry);
    }
}

BOOL TrackControl::StartBlockDrag(TrackBlock* block, int dragMode, POINT pt) {
    // One drag or rubber band at a time: both use the capture and the model's mouse action.
    if (m_bDragging || m_bRubberBand || !m_hWnd)
        return FALSE;
    if (dragMode < kTrackDragMove || dragMode > kTrackDragResizeRight)
        return FALSE;
    // Mode, start point and action are in place before the notification, so the owner can read
    // them and change the mode in its handler.
    m_Track.SetDragMode(dragMode);
    m_Track.SetDragStartPoint(pt);
    m_Track.SetMouseAction(dragMode == kTrackDragMove ? kTrackActionMove : kTrackActionResize);
    // Keeps the block alive should the owner remove it while handling the notification.
    qc::TRef<TrackBlock> hold(block);
    NotifyTrack(TRVN_ACTIONBEGIN, block, nullptr, nullptr);
    // The owner may have changed the drag mode for this action.
    dragMode = m_Track.GetDragMode();
    CollectDraggedBlocks(dragMode);
    TrackDragList* list = m_Track.GetDragList();
    // Nothing can be dragged, or the handler destroyed the window. The done notification is still
    // sent, so the begin one gets its counterpart.
    if (list->GetCount() == 0 || !m_hWnd) {
        m_Track.SetMouseAction(kTrackActionNone);
        NotifyTrack(TRVN_DRAGDONE, nullptr, nullptr, nullptr);
        return FALSE;
    }
    // The pressed block leads the drag. When it is not in the list, for instance because it is
    // locked, the first entry leads instead.
    m_pDragBlock =
        qc::TRef<TrackBlock>(list->Contains(block) ? block : list->GetAt(0)->pBlock.Get());
    m_bDragOverlap = m_pDragBlock->AllowsOverlap();
    m_nRowOffset = 0;
    m_Origins.clear();
    // Origins run parallel to the drag list: entry i of one belongs to entry i of the other, and
    // the moving, trimming and cancelling code relies on that. The record is held by reference so
    // that a cancel can still find the block's first item.
    for (int i = 0; i < list->GetCount(); ++i) {
        TrackBlock* b = list->GetAt(i)->pBlock.Get();
        Origin o;
        o.position = b->GetPosition();
        o.length = b->GetLength();
        for (int r = 0; r < GetRows()->GetCount(); ++r)
            if (GetTrackItem(GetRows()->GetAt(r)->GetRecord()) == b->GetItem()) {
                o.record = qc::TRef<ReportRecord>(GetRows()->GetAt(r)->GetRecord());
                o.row = r;
                break;
            }
        m_Origins.push_back(std::move(o));
    }
    m_bTrimming = false;
    m_TrimStart.clear();
    // The source offsets are copied because StepResize overwrites those in the drag entries.
    for (int i = 0; i < list->GetCount(); ++i)
        m_TrimStart.emplace_back(list->GetAt(i)->dCuttedLOffset, list->GetAt(i)->dCuttedROffset);
    // Reads m_pDragBlock, so it must follow the choice of the leading block.
    UpdateTrimming();
    // Set before the capture and the notification, so that a handler ending the drag finds one to
    // end.
    m_bDragging = true;
    m_ptLastStep = pt;
    m_nCursorMode = dragMode == kTrackDragMove ? kTrackCursorDrag : kTrackCursorResize;
    SetCapture();
    const TrackBlockArray blocks = list->Blocks();
    NotifyTrack(TRVN_BEGINDRAGBLOCKS, m_pDragBlock.Get(), nullptr, &blocks);
    if (!m_bDragging)
        return FALSE; // ended by the owner
    return TRUE;
}

void TrackControl::UpdateTrimming() {
    const int mode = m_Track.GetDragMode();
    const int direction = m_pDragBlock ? m_pDragBlock->GetMediaDirection() : kTrackMediaNone;
    // Trimming needs a resize and a leading block with media. Shift has to be held only when the
    // control is set to require it.
    m_bTrimming = mode != kTrackDragMove && direction != kTrackMediaNone &&
                  (GetTrimWithShift() == 0 || ShiftHeld());
    if (!m_bTrimming) {
        m_Track.SetTrimState(kTrackTrimNone, nullptr);
        return;
    }
    // The media direction changes the state for the right edge; a left trim is reported the same
    // way in both directions.
    const int state = mode == kTrackDragResizeLeft      ? kTrackTrimLeft
                      : direction == kTrackMediaReverse ? kTrackTrimRightReverse
                                                        : kTrackTrimRight;
    m_Track.SetTrimState(state, m_pDragBlock.Get());
}

void TrackControl::StepDrag(POINT pt) {
    m_ptLastStep = pt;
    TrackDragList* list = m_Track.GetDragList();
    struct State {
        TrackItem* item;
        int position;
        int length;
    };
    // A snapshot taken before the step, compared afterwards to find what really changed. The item
    // pointers in it are compared and not followed.
    std::vector<State> before;
    for (int i = 0; i < list->GetCount(); ++i) {
        TrackBlock* b = list->GetAt(i)->pBlock.Get();
        before.push_back({b->GetItem(), b->GetPosition(), b->GetLength()});
    }
    // One update lock spans the whole step, so its many small changes are not laid out one by one.
    BeginUpdate();
    if (m_Track.GetDragMode() == kTrackDragMove)
        StepMove(pt);
    else
        StepResize(pt);
    EndUpdate();
    // The step itself can end the drag, and FinishDrag empties the list read below.
    if (!m_bDragging)
        return;
    TrackBlockArray changed;
    for (int i = 0; i < list->GetCount() && i < int(before.size()); ++i) {
        TrackBlock* b = list->GetAt(i)->pBlock.Get();
        if (b->GetItem() != before[size_t(i)].item ||
            b->GetPosition() != before[size_t(i)].position ||
            b->GetLength() != before[size_t(i)].length) {
            changed.push_back(b);
            b->SetDragFields(TRUE, TRUE);
        }
    }
    // A pointer move too small to change a position, length or row sends no notification.
    if (changed.empty())
        return;
    // The blocks stay alive through the owner's handlers.
    std::vector<qc::TRef<TrackBlock>> hold(changed.begin(), changed.end());
    NotifyTrack(TRVN_BLOCKSCHANGING, m_pDragBlock.Get(), nullptr, &changed);
    // A handler may end the drag at any block, so the flag is tested before each notification.
    for (TrackBlock* b : changed) {
        if (!m_bDragging)
            return;
        NotifyTrack(TRVN_BLOCKCHANGED, b, nullptr, nullptr);
    }
    if (!m_bDragging)
        return;
    // This last notification carries all dragged blocks, including those the step left unchanged.
    const TrackBlockArray all = list->Blocks();
    NotifyTrack(TRVN_BLOCKSMOVED, m_pDragBlock.Get(), nullptr, &all);
}

// Returns delta, corrected so that a moving edge lands on the nearest target. start and end must
// already include delta, and left and right tell which edges may snap. Distance is judged in
// pixels, so the margin is the same on screen at every zoom, while the correction is made in
// frames.
int TrackControl::Snap(int delta, const TrackBlock* block, int start, std::int64_t end, bool left,
                       bool right) const {
    if (!m_Track.IsSnapToBlocks() || m_Track.GetSnapMargin() <= 0)
        return delta;
    std::vector<std::int64_t> targets;
    const TrackDragList* list = const_cast<TrackModel&>(m_Track).GetDragList();
    ReportRows* rows = const_cast<TrackControl*>(this)->GetRows();
    for (int r = 0; r < rows->GetCount(); ++r) {
        const TrackItem* item = GetTrackItem(rows->GetAt(r)->GetRecord());
        for (int i = 0; item && i < item->GetBlockCount(); ++i) {
            const TrackBlock* b = item->GetBlock(i);
            // Dragged blocks are no targets; otherwise the block would be drawn to itself or to
            // those moving with it.
            if (b == block || list->Contains(b))
                continue;
            targets.push_back(b->GetPosition());
            targets.push_back(b->GetEnd());
        }
    }
    if (m_Track.IsTimeCursorShown())
        targets.push_back(m_Track.GetTimeLinePosition());
    const TrackMarkers* markers = const_cast<TrackModel&>(m_Track).GetMarkers();
    for (int i = 0; i < markers->GetCount(); ++i)
        targets.push_back(markers->GetAt(i)->GetPosition());
    // Starts one past the margin so that only distances within it can win; of equal ones the first
    // stays. With a margin of 5 and one frame per pixel, an edge at 203 and a target at 200 turn a
    // delta of 50 into 47.
    int best = m_Track.GetSnapMargin() + 1;
    std::int64_t shift = 0;
    for (std::int64_t t : targets) {
        const int tx = m_Track.PositionToTrack(double(t));
        for (const auto& [use, edge] :
             {std::pair{left, std::int64_t(start)}, std::pair{right, end}}) {
            if (!use)
                continue;
            const int d = std::abs(tx - m_Track.PositionToTrack(double(edge)));
            if (d < best) {
                best = d;
                shift = t - edge;
            }
        }
    }
    return best <= m_Track.GetSnapMargin()
               ? int(std::clamp<std::int64_t>(delta + shift, kTrackMinPosition, kTrackMaxPosition))
               : delta;
}

void TrackControl::StepMove(POINT pt) {
    TrackDragList* list = m_Track.GetDragList();
    const POINT start = m_Track.GetDragStartPoint();
    const double fpp = m_Track.FramesPerPixel();
    // Measured from the start of the drag: 30 pixels to the right at 2 frames per pixel is 60
    // frames. The clamp comes before the narrowing to int.
    int delta = int(std::clamp(std::lround((pt.x - start.x) * fpp), long(kTrackMinPosition),
                               long(kTrackMaxPosition)));
    TrackDragEntry* pe = list->Find(m_pDragBlock.Get());
    if (!pe)
        return;
    // Snapping: an edge of the block under the pointer onto a target.
    delta = Snap(delta, m_pDragBlock.Get(), pe->nPosition + delta,
                 std::int64_t(pe->nPosition) + delta + pe->nLength, true, true);

    // Rows: every dragged block moves by the same row offset, when all may and all targets take
    // blocks; otherwise they stay where the last step put them.
    int offset = m_nRowOffset;
    bool through = true;
    for (int i = 0; i < list->GetCount(); ++i)
        through = through && list->GetAt(i)->pBlock->CanDragThroughRows();
    ReportRow* under = RowAtY(pt.y);
    // The row in which the leading block began, found through the shared index of list and
    // origins; -1 if it had none.
    const int startRow = [&] {
        for (size_t i = 0; i < m_Origins.size(); ++i)
            if (list->GetAt(int(i))->pBlock.Get() == m_pDragBlock.Get())
                return m_Origins[i].row;
        return -1;
    }();
    // A single block that may not change rows holds the whole group in its rows.
    if (!through) {
        offset = 0;
    } else if (under && startRow >= 0) {
        // With the leading block begun in row 3 and the pointer over row 5 the offset is 2, so a
        // companion from row 4 is meant for row 6.
        const int wanted = under->GetIndex() - startRow;
        bool ok = true;
        for (size_t i = 0; ok && i < m_Origins.size(); ++i) {
            // A block that began outside the rows has no target, so it accepts only an offset of
            // 0.
            if (m_Origins[i].row < 0) {
                ok = wanted == 0;
                continue;
            }
            ReportRow* target = GetRows()->GetAt(m_Origins[i].row + wanted);
            TrackItem* item = target ? GetTrackItem(target->GetRecord()) : nullptr;
            // One missing row, locked item or unwilling record refuses the offset for all. A
            // block's own first record needs no permission, so it can return there.
            ok = item && !item->IsLocked() &&
                 (wanted == 0 || target->GetRecord() == m_Origins[i].record.Get() ||
                  target->GetRecord()->CanReceiveBlocks());
        }
        if (ok)
            offset = wanted;
    }

    // Range limits of every dragged block in its target item.
    std::int64_t lo = std::numeric_limits<std::int64_t>::min(),
                 hi = std::numeric_limits<std::int64_t>::max();
    for (int i = 0; i < list->GetCount(); ++i) {
        const TrackDragEntry* e = list->GetAt(i);
        const TrackItem* item = e->pBlock->GetItem();
        // The limits are those of the item the block is about to enter, not of the one it is in.
        if (size_t(i) < m_Origins.size() && m_Origins[size_t(i)].row >= 0)
            if (ReportRow* target = GetRows()->GetAt(m_Origins[size_t(i)].row + offset))
                item = GetTrackItem(target->GetRecord());
        const bool unbounded = item && item->IsUnbounded();
        const std::int64_t min = unbounded ? kTrackMinPosition : m_Track.GetTimeLineMin();
        const std::int64_t max =
            (unbounded ? std::int64_t(kTrackMaxPosition) : m_Track.GetTimeLineMax()) - e->nLength;
        lo = std::max(lo, min - e->nPosition);
        // For a block longer than the time line, max falls below min; taking the larger pins its
        // start to the beginning.
        hi = std::min(hi, std::max(min, max) - e->nPosition);
    }
    if (lo <= hi)
        delta = int(std::clamp<std::int64_t>(delta, lo, hi));

    // Items: blocks go to their target rows.
    std::vector<TrackItem*> touched;
    // Collects each item once, so none is adjusted twice in the last loop.
    auto touch = [&](TrackItem* item) {
        if (item && std::find(touched.begin(), touched.end(), item) == touched.end())
            touched.push_back(item);
    };
    for (int i = 0; i < list->GetCount(); ++i) {
        TrackBlock* b = list->GetAt(i)->pBlock.Get();
        if (size_t(i) >= m_Origins.size() || m_Origins[size_t(i)].row < 0)
            continue;
        ReportRow* target = GetRows()->GetAt(m_Origins[size_t(i)].row + offset);
        TrackItem* item = target ? GetTrackItem(target->GetRecord()) : nullptr;
        if (item && item != b->GetItem()) {
            // The item being left is noted before Add hands the block over, because it needs
            // adjusting as well.
            touch(b->GetItem());
            item->Add(b);
        }
    }
    m_nRowOffset = offset;

    // The block under the pointer first, placed by its item; the others follow its offset.
    TrackBlock* p = m_pDragBlock.Get();
    p->SetPosition(int(std::int64_t(pe->nPosition) + delta));
    if (TrackItem* item = p->GetItem())
        item->AdjustDraggedBlocks(p, list, kTrackDragMove, m_bDragOverlap);
    // Must return before pe is read again: it points into the list, which FinishDrag empties.
    if (!m_bDragging)
        return;
    // The item may have placed the leading block elsewhere than asked. If it began at 100, was
    // sent to 140 and ended at 130, the others move by 30 as well, which keeps the group together.
    const std::int64_t actual = std::int64_t(p->GetPosition()) - pe->nPosition;
    for (int i = 0; i < list->GetCount(); ++i) {
        TrackDragEntry* e = list->GetAt(i);
        if (e->pBlock.Get() != p)
            e->pBlock->SetPosition(ClampTrackPosition(e->nPosition + actual));
        touch(e->pBlock->GetItem());
    }
    // Runs after all blocks have their positions, so items do not adjust around a half-moved
    // group.
    for (TrackItem* item : touched) {
        item->AdjustBlockPosition(nullptr, kTrackDragMove);
        if (!m_bDragging)
            return;
    }
}

void TrackControl::StepResize(POINT pt) {
    UpdateTrimming(); // asked again at every step: Shift may go down or up during the drag
    TrackDragList* list = m_Track.GetDragList();
    const int mode = m_Track.GetDragMode();
    const bool leftEdge = mode == kTrackDragResizeLeft;
    const POINT start = m_Track.GetDragStartPoint();
    int delta = int(std::clamp(std::lround((pt.x - start.x) * m_Track.FramesPerPixel()),
                               long(kTrackMinPosition), long(kTrackMaxPosition)));
    TrackDragEntry* pe = list->Find(m_pDragBlock.Get());
    if (!pe)
        return;
    const std::int64_t pEnd = std::int64_t(pe->nPosition) + pe->nLength;
    // Only the dragged edge may snap; the other one stays where it is.
    delta =
        Snap(delta, m_pDragBlock.Get(), pe->nPosition + delta, pEnd + delta, leftEdge, !leftEdge);
    // Limits over every resizable dragged block.
    std::int64_t lo = std::numeric_limits<std::int64_t>::min(),
                 hi = std::numeric_limits<std::int64_t>::max();
    const bool placed = m_Track.GetBlockDragMode() == kTrackBlockDragPlace;
    for (int i = 0; i < list->GetCount(); ++i) {
        const TrackDragEntry* e = list->GetAt(i);
        TrackBlock* b = e->pBlock.Get();
        // Keys and fixed blocks neither limit the delta nor change; the loop that applies it skips
        // them by the same test.
        if (!b->CanResize() || b->IsKeyBlock())
            continue;
        const TrackItem* item = b->GetItem();
        const bool unbounded = item && item->IsUnbounded();
        const std::int64_t minPos = unbounded ? kTrackMinPosition : m_Track.GetTimeLineMin();
        const std::int64_t maxEnd = unbounded ? kTrackMaxPosition : m_Track.GetTimeLineMax();
        const std::int64_t end = std::int64_t(e->nPosition) + e->nLength;
        const std::int64_t minLen = b->GetMinLength(), maxLen = b->GetMaxLength();
        // Neighbours that the block may not run into.
        std::int64_t before = minPos, after = maxEnd;
        // In place mode a neighbour that may not be overlapped acts as a wall. Sides are judged by
        // the span the block had at the start, so a neighbour cannot change sides during the drag.
        if (placed && !b->AllowsOverlap() && item)
            for (int k = 0; k < item->GetBlockCount(); ++k) {
                const TrackBlock* o = item->GetBlock(k);
                if (o == b || o->IsKeyBlock() || list->Contains(o))
                    continue;
                if (o->GetEnd() <= e->nPosition)
                    before = std::max(before, o->GetEnd());
                if (o->GetPosition() >= end)
                    after = std::min(after, std::int64_t(o->GetPosition()));
            }
        // Media left for a trim on each side.
        std::int64_t media = std::numeric_limits<std::int64_t>::max();
        if (m_bTrimming && b->GetMediaDirection() != kTrackMediaNone &&
            size_t(i) < m_TrimStart.size()) {
            const bool reverse = b->GetMediaDirection() == kTrackMediaReverse;
            const auto [startL, startR] = m_TrimStart[size_t(i)];
            // Forward media spends its left offset at the left edge and its right offset at the
            // right edge; reversed media swaps them. With 30 frames hidden on the side in
            // question, the edge can move out by 30 at most.
            const double offset = leftEdge != reverse ? startL : startR;
            media = std::max(0, b->SourceTimeToFrames(std::max(0.0, offset)));
        }
        // For a block at 100 of length 50, with lengths of 10 to 80 allowed and a time line from
        // 0, the left edge may move from max(-100, 50 - 80) = -30 to 50 - 10 = 40.
        if (leftEdge) {
            lo = std::max(
                {lo, minPos - e->nPosition, before - e->nPosition, e->nLength - maxLen, -media});
            hi = std::min(hi, e->nLength - minLen);
        } else {
            // At the right edge the signs turn round: shrinking is negative, so the shortest
            // length sets the lower bound and the room, longest length and media set the upper
            // one.
            lo = std::max(lo, minLen - e->nLength);
            hi = std::min({hi, maxEnd - end, after - end, maxLen - e->nLength, media});
        }
    }
    // When the blocks' limits contradict each other, a delta of 0 leaves them at their starting
    // size.
    if (lo <= hi)
        delta = int(std::clamp<std::int64_t>(delta, lo, hi));
    else
        delta = 0;
    std::vector<TrackItem*> touched;
    for (int i = 0; i < list->GetCount(); ++i) {
        TrackDragEntry* e = list->GetAt(i);
        TrackBlock* b = e->pBlock.Get();
        if (!b->CanResize() || b->IsKeyBlock())
            continue;
        if (leftEdge) {
            // Position and length take opposite changes, so the right end stays put: 100 with
            // length 50 and a delta of 10 becomes 110 with length 40.
            b->SetPosition(ClampTrackPosition(std::int64_t(e->nPosition) + delta));
            b->SetLength(int(std::int64_t(e->nLength) - delta));
        } else {
            b->SetLength(int(std::int64_t(e->nLength) + delta));
        }
        if (b->GetMediaDirection() != kTrackMediaNone && size_t(i) < m_TrimStart.size()) {
            // Trimming, the media stays where it was: the moved edge cuts more or less of it.
            // Otherwise the source offsets are those the drag found (Shift let go in between).
            const auto [startL, startR] = m_TrimStart[size_t(i)];
            const bool reverse = b->GetMediaDirection() == kTrackMediaReverse;
            // Counts the frames cut away, positive when the edge moves inwards on either side: a
            // right end going from 150 to 140 gives 10, as does a left edge going from 100 to 110.
            const int moved = leftEdge
                                  ? b->GetPosition() - e->nPosition
                                  : -int(b->GetEnd() - (std::int64_t(e->nPosition) + e->nLength));
            double l = startL, r = startR;
            if (m_bTrimming && leftEdge != reverse)
                l = b->OffsetSourceTime(startL, moved);
            else if (m_bTrimming)
                r = b->OffsetSourceTime(startR, moved);
            // Written to the drag entry as well as the block, so both describe the same cut.
            e->dCuttedLOffset = l;
            e->dCuttedROffset = r;
            b->SetCuttedLOffset(l);
            b->SetCuttedROffset(r);
        }
        if (std::find(touched.begin(), touched.end(), b->GetItem()) == touched.end())
            touched.push_back(b->GetItem());
    }
    for (TrackItem* item : touched) {
        if (item)
            item->AdjustBlockPosition(nullptr, mode);
        if (!m_bDragging)
            return;
    }
}

void TrackControl::FinishDrag(bool drop) {
    if (!m_bDragging)
        return;
    TrackDragList* list = m_Track.GetDragList();
    const int mode = m_Track.GetDragMode();
    // These references keep the blocks alive after the list is emptied and through the
    // notifications.
    std::vector<qc::TRef<TrackBlock>> hold;
    for (int i = 0; i < list->GetCount(); ++i)
        hold.emplace_back(list->GetAt(i)->pBlock.Get());
    BeginUpdate();
    if (drop) {
        // All drop positions are set before any item is adjusted, so an adjustment sees the
        // complete drop.
        for (auto& b : hold)
            b->SetDropPosition(b->GetPosition());
        for (auto& b : hold)
            if (TrackItem* item = b->GetItem())
                item->AdjustBlockPosition(b.Get(), mode);
    } else {
        // Back where the drag found them.
        for (size_t i = 0; i < hold.size() && i < m_Origins.size(); ++i) {
            TrackBlock* b = hold[i].Get();
            const TrackDragEntry* e = list->GetAt(int(i));
            // Undoes a change of rows first, then restores position, length and source offsets.
            if (m_Origins[i].record)
                if (TrackItem* item = GetTrackItem(m_Origins[i].record.Get());
                    item && item != b->GetItem())
                    item->Add(b);
            // The remembered position is given a value that differs from the one about to be
            // restored: 1 when that is 0, otherwise 0.
            b->SetRememberedPosition(m_Origins[i].position == 0 ? 1 : 0);
            b->SetPosition(m_Origins[i].position);
            b->SetLength(m_Origins[i].length);
            if (e && i < m_TrimStart.size()) {
                b->SetCuttedLOffset(m_TrimStart[i].first);
                b->SetCuttedROffset(m_TrimStart[i].second);
            }
        }
    }
    EndUpdate();
    // Copied now because the list is emptied below. Clearing the flag before notifying makes a
    // FinishDrag called from the handler return at once.
    const TrackBlockArray blocks = list->Blocks();
    m_bDragging = false;
    if (drop)
        NotifyTrack(TRVN_ENDDRAGBLOCKS, m_pDragBlock.Get(), nullptr, &blocks);
    // Cleared after the end notification, so its handler can still see the drag fields.
    for (auto& b : hold)
        b->SetDragFields(FALSE, FALSE);
    list->RemoveAll();
    m_Origins.clear();
    m_TrimStart.clear();
    m_bTrimming = false;
    m_Track.SetTrimState(kTrackTrimNone, nullptr);
    m_Track.SetMouseAction(kTrackActionNone);
    m_pDragBlock.Reset();
    m_nCursorMode = kTrackCursorNone;
    // m_bDragging is already false, so the capture change this causes does not finish the drag a
    // second time.
    if (GetCapture() == this)
        ReleaseCapture();
    // Sent after a drop and after a cancel alike, whereas the end notification goes out for a drop
    // only.
    NotifyTrack(TRVN_DRAGDONE, nullptr, nullptr, nullptr);
    RedrawControl();
}

void TrackControl::EndBlockDrag() {
    FinishDrag(true);
}

// ---- rubber band ----------------------------------------------------------------------------

BOOL TrackControl::StartRubberBand(POINT pt) {
    if (m_bDragging || m_bRubberBand || !m_hWnd)
        return FALSE;
    m_bRubberBand = true;
    m_ptBand = pt;
    m_rcBand = RECT{pt.x, pt.y, pt.x, pt.y};
    // The selection at the start is the base the band adds to; a caller wanting a fresh selection
    // must clear it beforehand.
    m_BandBase.clear();
    const TrackSelectedBlocks* sel = m_Track.GetSelectedBlocks();
    for (int i = 0; i < sel->GetCount(); ++i)
        m_BandBase.emplace_back(sel->GetAt(i));
    m_Track.SetMouseAction(kTrackActionRubberBand);
    SetCapture();
    return TRUE;
}

void TrackControl::StepRubberBand(POINT pt) {
    // Right and bottom are exclusive, so the extra pixel covers the pointer itself and gives a
    // band without movement a size of 1 by 1.
    m_rcBand = RECT{std::min(m_ptBand.x, pt.x), std::min(m_ptBand.y, pt.y),
                    std::max(m_ptBand.x, pt.x) + 1, std::max(m_ptBand.y, pt.y) + 1};
    TrackSelectedBlocks* sel = m_Track.GetSelectedBlocks();
    // Built anew at each step from the base and the blocks now touched, so a block the band has
    // left is deselected again unless it was selected before.
    std::vector<TrackBlock*> wanted;
    for (auto& b : m_BandBase)
        wanted.push_back(b.Get());
    for (int r = 0; r < GetRows()->GetCount(); ++r) {
        TrackItem* item = GetTrackItem(GetRows()->GetAt(r)->GetRecord());
        for (int i = 0; item && i < item->GetBlockCount(); ++i) {
            TrackBlock* b = item->GetBlock(i);
            if (b->IsShown() && RectsIntersect(b->GetRect(), m_rcBand) &&
                std::find(wanted.begin(), wanted.end(), b) == wanted.end())
                wanted.push_back(b);
        }
    }
    const TrackBlockArray now = sel->Blocks();
    // The selection is rewritten, and the owner told, only when the result differs, not on each
    // mouse move.
    if (now != wanted) {
        sel->RemoveAll();
        for (TrackBlock* b : wanted)
            sel->Add(b);
        NotifyTrack(TRVN_SELECTEDBLOCKSCHANGED, nullptr, nullptr, nullptr);
    }
    Invalidate(FALSE);
}

void TrackControl::EndRubberBand() {
    if (!m_bRubberBand)
        return;
    // Cleared before the capture is released, so the resulting call from OnCaptureChanged returns
    // at once. The selection stays as the last step left it.
    m_bRubberBand = false;
    m_BandBase.clear();
    m_Track.SetMouseAction(kTrackActionNone);
    if (GetCapture() == this)
        ReleaseCapture();
    Invalidate(FALSE);
}

// ---- mouse and keys -------------------------------------------------------------------------

void TrackControl::OnMouseMove(UINT flags, POINT pt) {
    if (m_bDragging) {
        StepDrag(pt);
        SetTrackCursor(m_nCursorMode);
        return;
    }
    if (m_bRubberBand) {
        StepRubberBand(pt);
        return;
    }
    // Cleared before the base handles the move, so a cursor mode from an earlier place does not
    // linger.
    m_nCursorMode = kTrackCursorNone;
    ReportControl::OnMouseMove(flags, pt);
}

void TrackControl::OnLButtonUp(UINT flags, POINT pt) {
    if (m_bDragging) {
        // The release may come at a point no move reported. Stepping there first makes the drop
        // use the real end point, and the test avoids a needless step.
        if (pt.x != m_ptLastStep.x || pt.y != m_ptLastStep.y)
            StepDrag(pt);
        FinishDrag(true);
        return;
    }
    if (m_bRubberBand) {
        StepRubberBand(pt);
        EndRubberBand();
        return;
    }
    ReportControl::OnLButtonUp(flags, pt);
}

void TrackControl::OnKeyDown(UINT vk, UINT repeat, UINT flags) {
    // Escape restores the starting state of a block drag. For a rubber band it just ends the band
    // and keeps what it has selected.
    if (vk == UINT(VK_ESCAPE) && m_bDragging) {
        FinishDrag(false);
        return;
    }
    if (vk == UINT(VK_ESCAPE) && m_bRubberBand) {
        EndRubberBand();
        return;
    }
    ReportControl::OnKeyDown(vk, repeat, flags);
}

void TrackControl::OnCaptureChanged(Wnd* wnd) {
    if (wnd != this) {
        // The capture went elsewhere (the toolkit took it): the drag ends as a release does.
        if (m_bDragging)
            FinishDrag(true);
        EndRubberBand();
    }
    ReportControl::OnCaptureChanged(wnd);
}

BOOL TrackControl::OnSetCursor(Wnd* wnd, UINT hit, UINT msg) {
    // Returning TRUE keeps the base from putting its own cursor over the drag or resize one.
    if (wnd == this && m_nCursorMode != kTrackCursorNone) {
        SetTrackCursor(m_nCursorMode);
        return TRUE;
    }
    return ReportControl::OnSetCursor(wnd, hit, msg);
}

} // namespace wk
