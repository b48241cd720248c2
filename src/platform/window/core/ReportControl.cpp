/*
 * Runs the list control's window: it lays out and paints header, group box and rows, and turns
 * mouse, keyboard, scrolling, in-place editing and row dragging into changes of a model and
 * notifications to the parent. Changes to records, sorting or grouping pass through Populate,
 * which rebuilds the rows, and RedrawControl, which lays them out and asks for a repaint. Since a
 * notification may let the owner rebuild the rows or destroy the window, longer actions hold the
 * record by reference, look its row up again and test m_hWnd. ReportView is a window that hosts
 * such a control and passes its notifications on.
 */
#include "platform/window/core/ReportControl.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <random>

#include "platform/gfx/Canvas.h"
#include "platform/win/Log.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/PaintCanvas.h"
#include "platform/window/core/WindowData.h"

namespace wk {
namespace {

constexpr int VK_F2 = VK_F1 + 1;
constexpr UINT kInplaceEditId = 0xFFFE;
// Rows a wheel notch scrolls.
constexpr int kWheelRows = 3;
// Records one drag may carry.
constexpr int kMaxDraggedRecords = 1 << 16;
// OwnRows compares a received token with this length, so making and checking the token must share
// it.
constexpr size_t kTokenBytes = 16;
// The timer of a delayed edit.
constexpr UINT_PTR kDelayEditTimer = 0x5E01;

// Registered by a static initializer, so the class name is known before Create uses it; the comma
// expression only gives the constant a value.
[[maybe_unused]] const bool g_ReportClassRegistered =
    (RegisterWindowClass(kReportControlClass, [] { return static_cast<Wnd*>(new ReportControl); }),
     true);

// The drag this process runs: its source and the records it carries, so a move inside the
// process moves the records themselves.
struct ActiveDrag {
    // Neither pointer owns anything. The records are a local array of StartRowDrag, so both hold
    // only while its DoDragDrop call runs.
    ReportControl* source = nullptr;
    ReportRecordArray* records = nullptr;
};
ActiveDrag g_Drag;

// Climbs from the second record to its root, so the depth of the tree bounds the work. A null
// second record gives false, which is the case of a collection without an owner record.
bool IsAncestorOrSelf(const ReportRecord* record, const ReportRecord* of) {
    for (const ReportRecord* r = of; r; r = r->GetParentRecord())
        if (r == record)
            return true;
    return false;
}

std::string RecordSection(int i) {
    return "Record" + std::to_string(i);
}

} // namespace

// Made at the first call and then the same until the process ends; the static's initialization
// runs once even with several threads. StartRowDrag writes it into the dragged data and OwnRows
// compares it.
const std::string& ReportControl::ProcessDragToken() {
    static const std::string token = [] {
        std::string t;
        try {
            std::random_device device;
            for (size_t i = 0; i < kTokenBytes; ++i)
                t += char(device() & 0xFF);
        } catch (const std::exception&) {
            // No entropy source: a generator seeded from the clock and this process's addresses
            // still tells this process's drags from another's.
            std::seed_seq seed{
                std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()),
                std::uint64_t(std::chrono::system_clock::now().time_since_epoch().count()),
                std::uint64_t(reinterpret_cast<std::uintptr_t>(&t))};
            std::mt19937_64 generator(seed);
            // The random device may have failed after some bytes, and the token must have exactly
            // kTokenBytes.
            t.clear();
            for (size_t i = 0; i < kTokenBytes; ++i)
                t += char(generator() & 0xFF);
        }
        return t;
    }();
    return token;
}

// ---- in-place edit --------------------------------------------------------------------------

class ReportControl::InplaceEdit : public Edit {
public:
    explicit InplaceEdit(ReportControl* control) : m_pControl(control) {}
    // Return and Tab commit, Escape cancels, and losing the focus commits. EndEdit only hides this
    // window and does not delete the object, so it can be called from inside the object's own
    // message handler.
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        switch (msg) {
        case WM_KEYDOWN:
            if (w == WPARAM(VK_RETURN) || w == WPARAM(VK_TAB)) {
                m_pControl->EndEdit(true);
                return 0;
            }
            if (w == WPARAM(VK_ESCAPE)) {
                m_pControl->EndEdit(false);
                return 0;
            }
            break;
        case WM_CHAR:
            // The key press was handled above, but its character message still follows and would
            // otherwise reach the edit.
            if (w == '\r' || w == '\t' || w == 27)
                return 0;
            break;
        case WM_GETDLGCODE:
            // Claims all keys, so a dialog around the control does not use Return, Tab or Escape
            // for itself while a cell is edited.
            return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTARROWS;
        case WM_KILLFOCUS: {
            // The base class finishes its own focus handling before the edit is hidden. When
            // EndEdit itself moved the focus, m_bEnding turns this second call into nothing.
            const LRESULT r = Edit::WindowProc(msg, w, l);
            m_pControl->EndEdit(true);
            return r;
        }
        default:
            break;
        }
        return Edit::WindowProc(msg, w, l);
    }

private:
    ReportControl* m_pControl;
};

// ---- drop target ----------------------------------------------------------------------------

class ReportControl::DropTargetImpl : public DropTarget {
public:
    // Translates the drag protocol for the control: screen points become client points, and the
    // control's answer becomes the effect. The data object is borrowed from DragEnter until the
    // drag leaves or drops.
    explicit DropTargetImpl(ReportControl* control) : m_pControl(control) {}
    HRESULT DragEnter(DataObject* data, DWORD keyState, POINT screen, DWORD* effect) override {
        m_pData = data;
        // The effects the source allows arrive in the same variable that carries the answer out,
        // so they are read before it is overwritten. Without a usable value, both copy and move
        // count as allowed.
        m_dwAllowed = effect ? *effect : DROPEFFECT_COPY | DROPEFFECT_MOVE;
        if (m_dwAllowed == DROPEFFECT_NONE)
            m_dwAllowed = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        // Forgets the row of the last drag, so the first DragOver asks the owner again even over
        // the same record.
        m_pControl->m_pOverRecord.Reset();
        m_pControl->m_bOverRow = false;
        // The owner hears of the drag from the first DragOver on, which follows at once.
        if (effect)
            *effect = m_pControl->DefaultDropEffect(keyState);
        (void)screen;
        return S_OK;
    }
    HRESULT DragOver(DWORD keyState, POINT screen, DWORD* effect) override {
        POINT pt = screen;
        m_pControl->ScreenToClient(&pt);
        const DWORD e = m_pControl->DragOver(m_pData, keyState, pt);
        if (effect)
            *effect = e;
        return S_OK;
    }
    HRESULT DragLeave() override {
        m_pControl->DragLeave();
        m_pData = nullptr;
        return S_OK;
    }
    // The key state is ignored here: the control uses the effect worked out at the last DragOver.
    HRESULT Drop(DataObject* data, DWORD, POINT screen, DWORD* effect) override {
        POINT pt = screen;
        m_pControl->ScreenToClient(&pt);
        const DWORD e = m_pControl->Drop(data ? data : m_pData, pt);
        if (effect)
            *effect = e;
        m_pData = nullptr;
        return S_OK;
    }
    DWORD Allowed() const { return m_dwAllowed; }

private:
    ReportControl* m_pControl;
    DataObject* m_pData = nullptr;
    DWORD m_dwAllowed = DROPEFFECT_NONE;
};

// ---- construction ---------------------------------------------------------------------------

WK_BEGIN_MESSAGE_MAP(ReportControl, Wnd)
WK_ON_WM_PAINT()
WK_ON_WM_SIZE()
WK_ON_WM_LBUTTONDOWN()
WK_ON_WM_LBUTTONUP()
WK_ON_WM_LBUTTONDBLCLK()
WK_ON_WM_RBUTTONDOWN()
WK_ON_WM_RBUTTONUP()
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_MOUSEWHEEL()
WK_ON_WM_KEYDOWN()
WK_ON_WM_VSCROLL()
WK_ON_WM_HSCROLL()
WK_ON_WM_SETCURSOR()
WK_ON_WM_CAPTURECHANGED()
WK_ON_WM_SETFOCUS()
WK_ON_WM_KILLFOCUS()
WK_ON_WM_GETDLGCODE()
WK_ON_WM_DESTROY()
WK_ON_WM_TIMER()
WK_END_MESSAGE_MAP()

ReportControl::ReportControl()
    : m_pPaint(std::make_unique<ReportPaint>()), m_pHeader(std::make_unique<ReportHeader>(this)) {}

// The window goes first, while the members its destroy handler uses still exist. The edit object
// is deleted here because EndEdit only hides it.
ReportControl::~ReportControl() {
    if (m_hWnd)
        DestroyWindow();
    delete m_pEdit;
}

BOOL ReportControl::Create(DWORD style, const RECT& rect, Wnd* parent, UINT id) {
    return CreateEx(0, kReportControlClass, "", style, rect, parent, id);
}

LRESULT ReportControl::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    // Tooltips and the drop target need a window handle, so they are attached at the first message
    // that finds one. That is how EnableDragDrop can be called before the window is created.
    if (!m_bAttached && m_hWnd) {
        m_bAttached = true;
        m_ToolTips.Attach(this, this);
        if (m_cfRows && (m_dwDragFlags & kReportAllowDrop))
            RegisterDragDrop(m_hWnd, m_pDropTarget.get());
    }
    switch (msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MOUSEWHEEL:
    case WM_MOUSELEAVE:
    case WM_KEYDOWN:
        m_ToolTips.RelayEvent(msg, w, l);
        break;
    default:
        break;
    }
    return Wnd::WindowProc(msg, w, l);
}

ReportColumn* ReportControl::AddColumn(ReportColumn* column) {
    ReportColumn* c = GetColumns()->Add(column);
    RedrawControl();
    return c;
}

// Only stores the record; no row is made and nothing is redrawn. Add a batch and call Populate
// once.
ReportRecord* ReportControl::AddRecord(ReportRecord* record) {
    return GetRecords()->Add(record);
}

// The edit is cancelled before the records go, since it points at an item of one of them.
void ReportControl::ResetContent() {
    EndEdit(false);
    GetRecords()->RemoveAll();
    Populate();
}

// Call this after any change to records, sorting or grouping. Row pointers taken before it should
// not be used after it; look the row up again by its record, as the handlers here do. An edit
// whose record has no row any more is cancelled, and inside an update bracket the layout waits for
// EndUpdate.
void ReportControl::Populate() {
    m_Model.Populate();
    if (IsEditMode() && !GetRows()->Find(m_pEditRecord.Get()))
        EndEdit(false);
    if (m_hWnd && !IsUpdateLocked())
        m_Model.SetTopRowIndex(GetTopRowIndex(), GetMaxTopRow());
    RedrawControl();
}

void ReportControl::ShowHeader(BOOL show) {
    m_bShowHeader = show;
    RedrawControl();
}

// An empty format name gives format 0, which turns both dragging and dropping off whatever the
// flags say. The drop target is made once and kept, because the registration holds its plain
// pointer.
UINT ReportControl::EnableDragDrop(const std::string& format, DWORD flags, BOOL dropMarker) {
    m_cfRows = format.empty() ? 0 : RegisterClipboardFormat(format);
    m_dwDragFlags = m_cfRows ? flags : 0;
    m_bDropMarker = dropMarker;
    if (!m_pDropTarget)
        m_pDropTarget = std::make_unique<DropTargetImpl>(this);
    if (m_hWnd) {
        if (m_dwDragFlags & kReportAllowDrop)
            RegisterDragDrop(m_hWnd, m_pDropTarget.get());
        else
            RevokeDragDrop(m_hWnd);
    }
    return m_cfRows;
}

// Takes ownership and deletes the former header; null brings back a standard one, so m_pHeader is
// never null.
void ReportControl::SetReportHeader(ReportHeader* header) {
    m_pHeader.reset(header ? header : new ReportHeader(this));
    RedrawControl();
}

void ReportControl::SetPaintManager(ReportPaint* paint) {
    m_pPaint.reset(paint ? paint : new ReportPaint);
    // A value chosen to differ from the theme's revision, so the next AdjustLayout has the new
    // painter compute its metrics.
    m_nThemeRevision = ~0u;
    RedrawControl();
}

// ---- focus, selection, scrolling --------------------------------------------------------------

void ReportControl::SetFocusedRow(ReportRow* row, BOOL select) {
    // The anchor is where a later Shift selection starts, so it moves only when the row is
    // selected as well, not when just the focus moves.
    m_Model.SetFocusedRow(row);
    if (row && select) {
        GetSelectedRows()->Select(row);
        m_nAnchorRow = row->GetIndex();
    }
    GetSelectedRows()->m_bChanged = false; // the program's own change: no notification
    if (row)
        EnsureVisible(row);
    RedrawControl();
}

// Finds the first row at which the end of the list just fills the view, by adding heights from the
// last row upwards. With ten rows of 20 and an area of 70, three fit, so the answer is 7. A last
// row taller than the area gives its own index, and an empty list gives -1, which callers raise to
// 0. It reads m_rcRows, so that must be set first.
int ReportControl::GetMaxTopRow() {
    const int count = GetRows()->GetCount();
    if (!m_hWnd || count == 0)
        return count - 1;
    RECT client;
    GetClientRect(&client);
    const int area = client.Height() - m_rcRows.top;
    if (area <= 0)
        return count - 1;
    int used = 0, fit = 0;
    for (int i = count - 1; i >= 0; --i) {
        used += m_pPaint->GetRowHeight(this, GetRows()->GetAt(i));
        if (used > area)
            break;
        ++fit;
    }
    return fit == 0 ? count - 1 : count - fit;
}

void ReportControl::SetTopRow(int index) {
    // The edit sits over a cell that is about to move, so it is committed before the scroll.
    if (IsEditMode())
        EndEdit(true);
    m_Model.SetTopRowIndex(index, GetMaxTopRow());
    RedrawControl();
}

// Scrolls no further than needed. A row above the view becomes the top row; for one below, rows
// are added upwards from it while they fit. With rows of 20, an area of 70, top 0 and row 5, rows
// 5, 4 and 3 use 60 and a fourth would need 80, so row 3 becomes the top.
void ReportControl::EnsureVisible(ReportRow* row) {
    if (!row || !m_hWnd)
        return;
    const int index = row->GetIndex();
    const int top = GetTopRowIndex();
    if (index < top) {
        SetTopRow(index);
        return;
    }
    RECT client;
    GetClientRect(&client);
    const int area = client.Height() - m_rcRows.top;
    int used = 0;
    for (int i = top; i <= index; ++i)
        used += m_pPaint->GetRowHeight(this, GetRows()->GetAt(i));
    if (used <= area)
        return;
    // The smallest first row from which the row is wholly in view.
    int first = index;
    used = m_pPaint->GetRowHeight(this, row);
    while (first > 0) {
        const int h = m_pPaint->GetRowHeight(this, GetRows()->GetAt(first - 1));
        if (used + h > area)
            break;
        used += h;
        --first;
    }
    SetTopRow(first);
}

// ---- update brackets and layout -------------------------------------------------------------

void ReportControl::BeginUpdate() {
    // Brackets nest: after two calls, the first EndUpdate only lowers the count and the second one
    // redraws.
    ++m_nLockUpdate;
}

void ReportControl::EndUpdate() {
    // A call without a matching BeginUpdate finds 0 and does nothing, so the count cannot go
    // negative.
    if (m_nLockUpdate > 0 && --m_nLockUpdate == 0)
        RedrawControl();
}

// The layout is brought up to date at once, while painting waits for the next paint message;
// geometry can therefore be asked for right after this call.
void ReportControl::RedrawControl() {
    if (!m_hWnd || IsUpdateLocked())
        return;
    AdjustLayout();
    Invalidate(FALSE);
}

// The order matters: metrics give the header height, the rectangles give the rows' area, and only
// then can the top row be limited, the rows placed and the scroll bars set.
void ReportControl::AdjustLayout() {
    if (!m_hWnd || IsUpdateLocked())
        return;
    if (m_nThemeRevision != Theme::Get().GetRevision() || m_nDpi != Dpi().y) {
        m_nThemeRevision = Theme::Get().GetRevision();
        m_nDpi = Dpi().y;
        m_pPaint->RefreshMetrics();
    }
    // Showing or hiding a scroll bar changes the client area: lay out again, at most twice.
    for (int pass = 0; pass < 3; ++pass) {
        RECT client;
        GetClientRect(&client);
        const int box =
            m_bShowGroupBox
                ? std::min<int>(client.bottom, m_pPaint->GetHeaderHeight(this) + ScaleY(10))
                : 0;
        const int header = m_bShowHeader ? m_pPaint->GetHeaderHeight(this) : 0;
        m_rcGroupBox = m_bShowGroupBox ? RECT{0, 0, client.right, box} : RECT{};
        m_rcHeader = m_bShowHeader ? RECT{0, box, client.right, box + header} : RECT{};
        // In a window lower than the box and header, the top stops at the client's bottom, so the
        // area becomes empty and not negative.
        m_rcRows =
            RECT{0, std::min<LONG>(box + header, client.bottom), client.right, client.bottom};
        const bool autoSize = m_pHeader->IsAutoColumnSizing();
        const int total = GetColumns()->AdjustLayout(client.Width(), autoSize);
        // Columns of 500 in a client of 300 allow an offset of 200 at most. With automatic sizing
        // there is no sideways scrolling, so an older offset is dropped.
        m_nLeftOffset =
            autoSize ? 0 : std::clamp(m_nLeftOffset, 0, std::max(0, total - int(client.Width())));
        m_Model.SetTopRowIndex(GetTopRowIndex(), GetMaxTopRow());
        LayoutRows();
        // The style bits tell whether a bar came or went; if they are unchanged, the client area
        // measured above still holds.
        const DWORD before = GetStyle() & (WS_HSCROLL | WS_VSCROLL);
        UpdateScrollBars();
        if ((GetStyle() & (WS_HSCROLL | WS_VSCROLL)) == before)
            break;
    }
    // The edit follows its cell. A row above the top has an empty rectangle, and the edit is then
    // left where it is.
    if (IsEditMode()) {
        ReportRow* row = GetRows()->Find(m_pEditRecord.Get());
        if (row && row->GetRect().Height() > 0) {
            m_pEdit->MoveWindow(EditRect(row, m_pEditColumn));
        }
    }
}

// Rows above the top get empty rectangles, so no point hits them. Rows below the view still get
// real ones past the bottom edge, and painting and hit testing stop at the rows' area themselves.
void ReportControl::LayoutRows() {
    ReportRows* rows = GetRows();
    int y = m_rcRows.top;
    const int top = GetTopRowIndex();
    for (int i = 0; i < rows->GetCount(); ++i) {
        ReportRow* row = rows->GetAt(i);
        if (i < top) {
            row->SetRect(RECT{});
            continue;
        }
        const int h = std::max(0, m_pPaint->GetRowHeight(this, row));
        row->SetRect(RECT{m_rcRows.left, y, m_rcRows.right, y + h});
        y += h;
    }
}

// The vertical bar counts rows, the horizontal one pixels. A scroll bar's last position is the
// maximum less the page plus 1: ten rows with a highest top row of 7 give a maximum of 9 and a
// page of 3, so the thumb stops at 7, in step with GetMaxTopRow.
void ReportControl::UpdateScrollBars() {
    const int count = GetRows()->GetCount();
    const int maxTop = std::max(0, GetMaxTopRow());
    SCROLLINFO v{};
    v.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    v.nMin = 0;
    v.nMax = std::max(0, count - 1);
    v.nPage = UINT(std::max(1, count - maxTop));
    v.nPos = GetTopRowIndex();
    SetScrollInfo(SB_VERT, &v, FALSE);
    SCROLLINFO h{};
    h.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (m_pHeader->IsAutoColumnSizing()) {
        // The page covers the whole range, which leaves nothing to scroll.
        h.nMax = 0;
        h.nPage = 1;
        h.nPos = 0;
    } else {
        h.nMax = std::max(0, GetColumns()->GetTotalWidth() - 1);
        h.nPage = UINT(std::max<LONG>(1, m_rcRows.Width()));
        h.nPos = m_nLeftOffset;
    }
    SetScrollInfo(SB_HORZ, &h, FALSE);
}

// ---- geometry -------------------------------------------------------------------------------

RECT ReportControl::GetColumnRect(const ReportColumn* column) const {
    if (!column)
        return RECT{};
    const RECT c = column->GetRect();
    return RECT{c.left - m_nLeftOffset, m_rcRows.top, c.right - m_nLeftOffset, m_rcRows.bottom};
}

RECT ReportControl::GetItemRect(ReportRow* row, ReportColumn* column) const {
    if (!row || !column)
        return RECT{};
    const RECT c = GetColumnRect(column);
    const RECT r = row->GetRect();
    return RECT{c.left, r.top, c.right, r.bottom};
}

// The text stands one indent further in than the depth asks for, which leaves room for the glyph:
// depth 1 with an indent of 16 gives 32. The cell's right edge is the limit, so a narrow cell
// never gets a negative width.
int ReportControl::CellTextLeft(ReportRow* row, ReportColumn* column, const RECT& cell) const {
    if (!column->IsTreeColumn())
        return cell.left;
    const int indent = m_pPaint->GetTreeIndent();
    return std::min<int>(cell.right, cell.left + (row->GetTreeDepth() + 1) * indent);
}

// Relies on LayoutRows having placed the rows from top to bottom, so the search can stop at the
// first one below the point. A row without height never matches.
ReportRow* ReportControl::HitTestRow(POINT pt) const {
    if (!PtInRect(&m_rcRows, pt))
        return nullptr;
    const ReportRows* rows = m_Model.GetRows();
    for (int i = GetTopRowIndex(); i < rows->GetCount(); ++i) {
        const RECT r = rows->GetAt(i)->GetRect();
        if (r.top > pt.y)
            break;
        if (pt.y >= r.top && pt.y < r.bottom)
            return rows->GetAt(i);
    }
    return nullptr;
}

// Fills the result even when it returns FALSE, so callers may read it without testing the return
// value. TRUE means the header or a row was hit.
BOOL ReportControl::HitTest(POINT pt, ReportHitTestInfo* info) const {
    ReportHitTestInfo hit;
    if (m_bShowHeader && PtInRect(&m_rcHeader, pt)) {
        hit.bHeader = true;
        hit.pColumn = m_pHeader->HitTestColumn(pt);
        if (info)
            *info = hit;
        return TRUE;
    }
    if (!PtInRect(&m_rcRows, pt)) {
        if (info)
            *info = hit;
        return FALSE;
    }
    if (m_bRowHeightDrag) {
        const ReportRows* rows = m_Model.GetRows();
        const int reach = ScaleY(2);
        for (int i = GetTopRowIndex(); i < rows->GetCount(); ++i) {
            const RECT r = rows->GetAt(i)->GetRect();
            if (r.top > pt.y + reach)
                break;
            // Measured from the row's last pixel line. With a bottom of 40 and a reach of 2, the
            // points 37 to 41 count, and 40 and 41 already lie in the next row; that is why edges
            // are tried before the plain row search.
            if (std::abs(pt.y - (r.bottom - 1)) <= reach) {
                hit.pRow = rows->GetAt(i);
                hit.bRowBottomEdge = true;
                break;
            }
        }
    }
    if (!hit.pRow)
        hit.pRow = HitTestRow(pt);
    for (ReportColumn* c : m_Model.GetColumns()->GetVisibleColumns()) {
        const RECT r = GetColumnRect(c);
        // The right edge is left out, so a point on a border belongs to one column only.
        if (pt.x >= r.left && pt.x < r.right) {
            hit.pColumn = c;
            break;
        }
    }
    if (hit.pRow && hit.pRow->IsGroupRow()) {
        // A group row spans the columns: only its glyph is a part of its own.
        const int left =
            m_rcRows.left - m_nLeftOffset + hit.pRow->GetTreeDepth() * m_pPaint->GetTreeIndent();
        hit.bTreeGlyph =
            !hit.bRowBottomEdge && pt.x >= left && pt.x < left + m_pPaint->GetTreeIndent();
    } else if (hit.pRow && hit.pColumn) {
        // The item may be null when the record has none for this column. On a group row it is not
        // looked up at all.
        hit.pItem = hit.pRow->GetRecord()->GetItem(hit.pColumn->GetItemIndex());
        if (hit.pColumn->IsTreeColumn() && hit.pRow->HasChildren() && !hit.bRowBottomEdge) {
            const RECT cell = GetItemRect(hit.pRow, hit.pColumn);
            const int left = cell.left + hit.pRow->GetTreeDepth() * m_pPaint->GetTreeIndent();
            // The same strip in which DrawRow paints the glyph; change both together.
            hit.bTreeGlyph = pt.x >= left && pt.x < left + m_pPaint->GetTreeIndent();
        }
    }
    if (info)
        *info = hit;
    return hit.pRow != nullptr;
}

ReportClickArgs ReportControl::MakeClickArgs(const ReportHitTestInfo& hit, POINT pt) const {
    ReportClickArgs args;
    args.pControl = const_cast<ReportControl*>(this);
    args.pRow = hit.pRow;
    args.pItem = hit.pItem;
    args.pColumn = hit.pColumn;
    // Without a row or a column this is an empty rectangle.
    args.rcItem = GetItemRect(hit.pRow, hit.pColumn);
    args.ptClient = pt;
    return args;
}

// ---- notifications --------------------------------------------------------------------------

LRESULT ReportControl::SendNotifyMessage(UINT code, NMHDR* hdr) {
    // The parent handles the message before this returns and may destroy the window while doing
    // so, which is why many callers test m_hWnd again afterwards.
    if (!m_hWnd || !hdr)
        return 0;
    hdr->code = code;
    return NotifyParent(m_hWnd, *hdr);
}

LRESULT ReportControl::SendMessageToParent(ReportRow* row, ReportItem* item, ReportColumn* column,
                                           UINT code, const POINT* pt, const std::string& text) {
    // The structure and its text live on the stack, so the parent must copy what it wants to keep.
    NMReportRecordItem nm;
    nm.pRow = row;
    nm.pItem = item;
    nm.pColumn = column;
    if (pt)
        nm.pt = *pt;
    nm.text = text;
    return SendNotifyMessage(code, &nm.hdr);
}

// Gathers the changes of one user action into a single message. The flag is cleared before
// sending, so a change the handler makes is not wiped out afterwards.
void ReportControl::NotifySelectionChanged() {
    if (!GetSelectedRows()->m_bChanged)
        return;
    GetSelectedRows()->m_bChanged = false;
    Invalidate(FALSE);
    NMHDR hdr;
    SendNotifyMessage(RVN_SELCHANGED, &hdr);
}

// ---- painting -------------------------------------------------------------------------------

void ReportControl::OnPaint() {
    PaintCanvas dc(this);
    RECT client;
    GetClientRect(&client);
    DrawControl(dc, client);
}

// The painting order is the stacking order: rows lie over the background, header and group box
// over the rows, and the drop marker over all of them. A marker position of -1 means none.
void ReportControl::DrawControl(gfx::Canvas& dc, const RECT& client) {
    dc.FillSolidRect(client, m_pPaint->m_clrWindow);
    DrawRows(dc, m_rcRows);
    if (m_bShowHeader && m_rcHeader.Height() > 0)
        m_pHeader->Draw(dc, m_rcHeader);
    if (m_bShowGroupBox && m_rcGroupBox.Height() > 0)
        m_pPaint->DrawGroupBox(dc, this, m_rcGroupBox);
    if (m_nDropMarkerY >= 0)
        m_pPaint->DrawDropMarker(
            dc, RECT{m_rcRows.left, m_nDropMarkerY - 1, m_rcRows.right, m_nDropMarkerY + 1});
}

// Clips to the rows' area, since the last row may reach past it, and stops at the first row that
// starts below. The grid is drawn last so that row backgrounds do not cover it.
void ReportControl::DrawRows(gfx::Canvas& dc, const RECT& rows) {
    if (rows.Height() <= 0)
        return;
    dc.SaveDC();
    dc.IntersectClipRect(rows);
    ReportRows* all = GetRows();
    for (int i = GetTopRowIndex(); i < all->GetCount(); ++i) {
        ReportRow* row = all->GetAt(i);
        const RECT r = row->GetRect();
        if (r.top >= rows.bottom)
            break;
        DrawRow(dc, row, r);
    }
    m_pPaint->DrawGrid(dc, this, rows);
    dc.RestoreDC();
}

// A group row is one piece without cells. For other rows the cells outside the row's rectangle are
// skipped before their items are looked up.
void ReportControl::DrawRow(gfx::Canvas& dc, ReportRow* row, const RECT& r) {
    m_pPaint->FillRow(dc, this, row, r);
    if (row->IsGroupRow()) {
        m_pPaint->DrawGroupRow(dc, this, row, r);
        return;
    }
    ReportRecord* record = row->GetRecord();
    for (ReportColumn* column : GetColumns()->GetVisibleColumns()) {
        RECT cell = GetItemRect(row, column);
        if (cell.right <= r.left || cell.left >= r.right || cell.Width() <= 0)
            continue;
        if (column->IsTreeColumn()) {
            const int indent = m_pPaint->GetTreeIndent();
            const int left = cell.left + row->GetTreeDepth() * indent;
            if (row->HasChildren())
                m_pPaint->DrawTreeGlyph(dc, RECT{left, cell.top, left + indent, cell.bottom},
                                        row->IsExpanded());
            cell.left = CellTextLeft(row, column, cell);
        }
        ReportItem* item = record->GetItem(column->GetItemIndex());
        if (!item)
            continue;
        ReportDrawArgs args;
        args.pControl = this;
        args.pRow = row;
        args.pItem = item;
        args.pColumn = column;
        args.rcItem = cell;
        args.pDC = &dc;
        ReportItemMetrics metrics;
        // Looks are settled in steps: the item's own alignment or else the column's, with the
        // item's colours and weight, and then the record gets the metrics to change before
        // anything is drawn.
        metrics.nColumnAlignment = item->GetAlignment() != kReportAlignDefault
                                       ? item->GetAlignment()
                                       : column->GetAlignment();
        metrics.clrForeground = item->GetTextColor();
        metrics.clrBackground = item->GetBackgroundColor();
        metrics.bBold = item->IsBold() != FALSE;
        record->GetItemMetrics(&args, &metrics);
        args.nTextAlign = metrics.nColumnAlignment;
        dc.SaveDC();
        dc.IntersectClipRect(cell);
        // An item that returns true has painted itself. Clip and state are restored per cell, so
        // its settings do not reach the next one.
        if (!item->Draw(&args))
            m_pPaint->DrawItem(&args, metrics);
        dc.RestoreDC();
    }
}

// ---- mouse ----------------------------------------------------------------------------------

void ReportControl::OnLButtonDown(UINT flags, POINT pt) {
    // The press is offered in a fixed order: header, bottom edge of a row, empty space, tree
    // glyph, the item's own handler and last the selection. Whoever takes it ends the handling,
    // and only the last case records a press that can become a click or a drag.
    m_nLastMouseMessage = WM_LBUTTONDOWN;
    // A new press, perhaps the second half of a double click, calls off an edit still waiting for
    // its timer.
    CancelDelayedEdit();
    if (GetFocus() != this)
        SetFocus();
    ReportHitTestInfo hit;
    HitTest(pt, &hit);
    // Noted before the selection changes below, because afterwards the row would be focused in any
    // case. The release uses it to tell a second click from the first.
    m_bPressOnFocused = hit.pRow && !hit.bHeader && hit.pRow->IsFocused() && hit.pRow->IsSelected();
    if (hit.bHeader) {
        m_bHeaderMouse = true;
        m_pHeader->OnLButtonDown(flags, pt);
        return;
    }
    if (hit.pRow && hit.bRowBottomEdge) {
        // The record is held and not the row, since rows may be rebuilt while the edge is dragged.
        m_pHeightRecord = qc::TRef<ReportRecord>(hit.pRow->GetRecord());
        m_nHeightStartY = pt.y;
        m_nHeightStart = hit.pRow->GetRect().Height();
        SetCapture();
        return;
    }
    if (!hit.pRow) {
        // A press on empty space clears the selection, but not with Ctrl or Shift, where the user
        // is still building one.
        if (!(flags & (MK_CONTROL | MK_SHIFT)))
            GetSelectedRows()->Clear();
        NotifySelectionChanged();
        return;
    }
    if (hit.bTreeGlyph) {
        ToggleExpanded(hit.pRow, pt);
        return;
    }
    ReportClickArgs args = MakeClickArgs(hit, pt);
    // An item that handles the press keeps it from the selection, and as no press is recorded, the
    // release sends no click either.
    if (hit.pItem && hit.pItem->OnLButtonDown(&args))
        return;
    ReportSelectedRows* sel = GetSelectedRows();
    const bool multiple = m_Model.IsMultipleSelection() != FALSE;
    m_bDeferSelect = false;
    m_bDeferToggle = false;
    if ((flags & MK_SHIFT) && multiple && m_nAnchorRow >= 0) {
        // The anchor stays where it was, so further Shift clicks measure from the same row: with
        // anchor 3, a click on 6 and then on 1 asks for the blocks 3 to 6 and 3 to 1.
        sel->SelectBlock(m_nAnchorRow, hit.pRow->GetIndex());
    } else if ((flags & MK_CONTROL) && multiple) {
        // A selected row leaves the selection at the release, so Ctrl can still copy it by a drag.
        if (hit.pRow->IsSelected())
            m_bDeferToggle = true;
        else
            sel->Add(hit.pRow);
        m_nAnchorRow = hit.pRow->GetIndex();
    } else {
        // A press on a row of a larger selection keeps it, so the rows can be dragged.
        if (hit.pRow->IsSelected() && sel->GetCount() > 1)
            m_bDeferSelect = true;
        else
            sel->Select(hit.pRow);
        m_nAnchorRow = hit.pRow->GetIndex();
    }
    m_Model.SetFocusedRow(hit.pRow);
    EnsureVisible(hit.pRow);
    NotifySelectionChanged();
    Invalidate(FALSE);
    m_bPressed = true;
    m_ptPress = pt;
    m_pPressRecord = qc::TRef<ReportRecord>(hit.pRow->GetRecord());
    m_pPressColumn = hit.pColumn;
    SetCapture();
}

void ReportControl::OnMouseMove(UINT flags, POINT pt) {
    // Leave tracking ends after each leave message, so it is requested again on every move.
    TrackMouseEvent(m_hWnd, TME_LEAVE);
    if (m_bHeaderMouse || m_pHeader->IsTracking()) {
        m_pHeader->OnMouseMove(flags, pt);
        return;
    }
    if (m_pHeightRecord) {
        // From a height of 20, dragging up by 15 would give 5; the scaled minimum of 8 keeps the
        // row large enough to grab again.
        const int height = std::max(ScaleY(8), m_nHeightStart + (pt.y - m_nHeightStartY));
        if (height != m_pHeightRecord->GetRowHeight()) {
            m_pHeightRecord->SetRowHeight(height);
            RedrawControl();
        }
        return;
    }
    if (m_bPressed && (flags & MK_LBUTTON) && m_cfRows && (m_dwDragFlags & kReportAllowDrag)) {
        // The press becomes a drag only beyond the system's drag distance, so a slightly shaky
        // click stays a click.
        const int dx = std::abs(pt.x - m_ptPress.x), dy = std::abs(pt.y - m_ptPress.y);
        if (dx > GetSystemMetrics(SM_CXDRAG) || dy > GetSystemMetrics(SM_CYDRAG)) {
            StartRowDrag();
            return;
        }
    }
    ReportHitTestInfo hit;
    HitTest(pt, &hit);
    if (hit.bHeader)
        return;
    if (hit.pItem)
        hit.pItem->OnMouseMove(pt, this);
    // Sent over empty space as well, with a null row.
    SendMessageToParent(hit.pRow, hit.pItem, hit.pColumn, RVN_MOUSEMOVE, &pt);
}

void ReportControl::OnLButtonUp(UINT flags, POINT pt) {
    m_nLastMouseMessage = WM_LBUTTONUP;
    if (m_bHeaderMouse) {
        m_bHeaderMouse = false;
        m_pHeader->OnLButtonUp(flags, pt);
        return;
    }
    if (m_pHeightRecord) {
        // Moved out before the capture is released, because OnCaptureChanged resets
        // m_pHeightRecord and the record would be lost.
        qc::TRef<ReportRecord> record = std::move(m_pHeightRecord);
        if (GetCapture() == this)
            ReleaseCapture();
        if (ReportRow* row = GetRows()->Find(record.Get()))
            SendMessageToParent(row, nullptr, nullptr, RVN_ROWHEIGHTCHANGED, &pt);
        return;
    }
    if (!m_bPressed)
        return;
    m_bPressed = false;
    qc::TRef<ReportRecord> pressed = std::move(m_pPressRecord);
    if (GetCapture() == this)
        ReleaseCapture();
    ReportHitTestInfo hit;
    HitTest(pt, &hit);
    if (m_bDeferSelect || m_bDeferToggle) {
        if (hit.pRow && hit.pRow->GetRecord() == pressed.Get()) {
            if (m_bDeferSelect)
                GetSelectedRows()->Select(hit.pRow);
            else
                GetSelectedRows()->Remove(hit.pRow);
            NotifySelectionChanged();
        }
        m_bDeferSelect = m_bDeferToggle = false;
    }
    // A click needs press and release on the same record; records are compared because the row
    // object may be a new one.
    if (!hit.pRow || hit.pRow->GetRecord() != pressed.Get())
        return;
    ReportClickArgs args = MakeClickArgs(hit, pt);
    // An item that handles the click stops both the notification and the edits below.
    if (hit.pItem && hit.pItem->OnClick(&args))
        return;
    SendMessageToParent(hit.pRow, hit.pItem, hit.pColumn, NM_CLICK, &pt);
    // Only for a press on a row that was already focused and selected, and only if single clicks
    // do not start an edit anyway. The record and column wait for OnTimer.
    if (m_bEditOnDelayClick && !m_bEditOnClick && m_bPressOnFocused && m_hWnd &&
        !(flags & (MK_CONTROL | MK_SHIFT)) && hit.pItem && hit.pItem->IsEditable()) {
        // A second click on the focused row: the edit starts unless a double click follows.
        m_pDelayRecord = pressed;
        m_pDelayColumn = hit.pColumn;
        SetTimer(kDelayEditTimer, kDelayEditMs);
    }
    if (m_bEditOnClick && !(flags & (MK_CONTROL | MK_SHIFT))) {
        // The click's handler may have changed the rows: edit what lies under the point now.
        ReportHitTestInfo now;
        HitTest(pt, &now);
        if (now.pRow && now.pRow->GetRecord() == pressed.Get() && now.pColumn == hit.pColumn)
            EditItem(now.pRow, now.pColumn);
    }
}

void ReportControl::OnLButtonDblClk(UINT flags, POINT pt) {
    m_nLastMouseMessage = WM_LBUTTONDBLCLK;
    CancelDelayedEdit();
    ReportHitTestInfo hit;
    HitTest(pt, &hit);
    if (hit.bHeader) {
        m_pHeader->OnLButtonDblClk(flags, pt);
        return;
    }
    if (!hit.pRow || hit.bRowBottomEdge)
        return;
    // On a group row any point works, elsewhere only the glyph.
    if (hit.bTreeGlyph || hit.pRow->IsGroupRow()) {
        ToggleExpanded(hit.pRow, pt);
        return;
    }
    ReportClickArgs args = MakeClickArgs(hit, pt);
    if (hit.pItem && hit.pItem->OnDblClick(&args))
        return;
    // Keeps the record alive through the notification, so the comparison after it cannot meet
    // another record at the same address.
    qc::TRef<ReportRecord> record(hit.pRow->GetRecord());
    SendMessageToParent(hit.pRow, hit.pItem, hit.pColumn, NM_DBLCLK, &pt);
    if (m_bEditOnDblClick) {
        ReportHitTestInfo now;
        HitTest(pt, &now);
        if (now.pRow && now.pRow->GetRecord() == record.Get() && now.pColumn == hit.pColumn)
            EditItem(now.pRow, now.pColumn);
    }
}

void ReportControl::OnRButtonDown(UINT, POINT pt) {
    m_nLastMouseMessage = WM_RBUTTONDOWN;
    // The focus stays put when a child, such as the in-place edit, has it.
    if (GetFocus() != this && !IsChild(GetFocus()))
        SetFocus();
    ReportHitTestInfo hit;
    HitTest(pt, &hit);
    if (hit.bHeader || !hit.pRow)
        return;
    // A right press inside a larger selection keeps it, so a menu opened at the release can act on
    // all its rows.
    if (!hit.pRow->IsSelected()) {
        GetSelectedRows()->Select(hit.pRow);
        m_nAnchorRow = hit.pRow->GetIndex();
    }
    m_Model.SetFocusedRow(hit.pRow);
    NotifySelectionChanged();
    Invalidate(FALSE);
}

void ReportControl::OnRButtonUp(UINT flags, POINT pt) {
    m_nLastMouseMessage = WM_RBUTTONUP;
    ReportHitTestInfo hit;
    HitTest(pt, &hit);
    if (hit.bHeader) {
        m_pHeader->OnRButtonUp(flags, pt);
        return;
    }
    // Also sent when no row was hit, with a null row, so the owner can offer a menu for empty
    // space.
    SendMessageToParent(hit.pRow, hit.pItem, hit.pColumn, NM_RCLICK, &pt);
}

BOOL ReportControl::OnMouseWheel(UINT, short delta, POINT) {
    // A full notch of 120 gives -3, three rows up. Smaller steps round towards zero and are not
    // added up: 40 gives one row, 30 none.
    const int rows = -delta * kWheelRows / WHEEL_DELTA;
    if (rows != 0)
        SetTopRow(GetTopRowIndex() + rows);
    return TRUE;
}

// The expanded state lives in the record, so it survives the rebuilding of the rows. The message
// carries the row found afterwards, since the one passed in belongs to the old set.
void ReportControl::ToggleExpanded(ReportRow* row, POINT pt) {
    ReportRecord* record = row->GetRecord();
    record->SetExpanded(!record->IsExpanded());
    Populate();
    if (ReportRow* now = GetRows()->Find(record))
        SendMessageToParent(now, nullptr, nullptr, RVN_ROWEXPANDED, &pt);
}

BOOL ReportControl::OnSetCursor(Wnd* wnd, UINT, UINT) {
    if (wnd != this)
        return Default() != 0;
    POINT pt;
    GetCursorPos(&pt);
    ScreenToClient(&pt);
    HCURSOR cursor = 0;
    ReportHitTestInfo hit;
    HitTest(pt, &hit);
    // While the header or a row edge is being dragged, the cursor stays even if the pointer has
    // left that place.
    if (m_pHeader->IsTracking() || hit.bHeader)
        cursor = m_pHeader->GetCursorAt(pt);
    else if (m_pHeightRecord || hit.bRowBottomEdge)
        cursor = LoadCursor(IDC_SIZENS);
    if (!cursor)
        return Default() != 0;
    ::wk::SetCursor(cursor);
    return TRUE;
}

// The argument is the window that gains the capture, so nothing is lost when it is this one.
// Otherwise a header drag, a press or a row height drag ends, as its release may never arrive.
void ReportControl::OnCaptureChanged(Wnd* wnd) {
    if (wnd == this)
        return;
    m_pHeader->OnCaptureLost();
    m_bHeaderMouse = false;
    m_bPressed = false;
    m_bDeferSelect = false;
    m_bDeferToggle = false;
    m_pHeightRecord.Reset();
}

// ---- keyboard -------------------------------------------------------------------------------

void ReportControl::OnKeyDown(UINT vk, UINT, UINT flags) {
    NMReportKey key;
    key.nVKey = vk;
    key.uFlags = flags;
    // The owner hears of the key before the control acts on it. Its answer is not used, but it may
    // have closed the window.
    SendNotifyMessage(RVN_KEYDOWN, &key.hdr);
    if (!m_hWnd)
        return;
    // Turned into mouse flags, the form in which MoveFocus takes its modifiers.
    UINT mods = 0;
    if (GetKeyState(VK_SHIFT) & 0x8000)
        mods |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) & 0x8000)
        mods |= MK_CONTROL;
    ReportRow* focused = GetFocusedRow();
    // Without a focused row this is -1, so Down goes to row 0, and Up asks for -2, which MoveFocus
    // clamps to 0.
    const int at = focused ? focused->GetIndex() : -1;
    const int count = GetRows()->GetCount();
    // The number of rows that fit at the end of the list: ten rows with a highest top row of 7
    // make a page of 3.
    const int page = std::max(1, count - std::max(0, GetMaxTopRow()));
    switch (int(vk)) {
    case VK_UP:
        MoveFocus(at - 1, mods);
        break;
    case VK_DOWN:
        MoveFocus(at + 1, mods);
        break;
    case VK_HOME:
        MoveFocus(0, mods);
        break;
    case VK_END:
        MoveFocus(count - 1, mods);
        break;
    case VK_PRIOR:
        MoveFocus(at - page, mods);
        break;
    case VK_NEXT:
        MoveFocus(at + page, mods);
        break;
    case VK_LEFT:
    case VK_RIGHT:
        // Right opens a closed row and Left closes an open one; the other two combinations do
        // nothing.
        if (focused && focused->HasChildren() &&
            (vk == UINT(VK_RIGHT)) != bool(focused->IsExpanded()))
            ToggleExpanded(focused, POINT{});
        break;
    case VK_F2:
        if (focused) {
            // The first visible column that accepts an edit gets it; columns that refuse are
            // passed over.
            for (ReportColumn* c : GetColumns()->GetVisibleColumns())
                if (EditItem(focused, c))
                    break;
        }
        break;
    default:
        break;
    }
}

// Shift selects from the anchor, which stays; Ctrl alone moves the focus and leaves the selection;
// a plain move selects the row and sets the anchor. An empty list returns before the clamp, which
// needs a valid range.
void ReportControl::MoveFocus(int index, UINT mods) {
    const int count = GetRows()->GetCount();
    if (count == 0)
        return;
    index = std::clamp(index, 0, count - 1);
    ReportRow* row = GetRows()->GetAt(index);
    if ((mods & MK_SHIFT) && m_Model.IsMultipleSelection() && m_nAnchorRow >= 0) {
        GetSelectedRows()->SelectBlock(m_nAnchorRow, index);
    } else if (!(mods & MK_CONTROL)) {
        GetSelectedRows()->Select(row);
        m_nAnchorRow = index;
    }
    m_Model.SetFocusedRow(row);
    EnsureVisible(row);
    NotifySelectionChanged();
    Invalidate(FALSE);
}

// Positions here are row indexes. Targets such as -1 or the row count are passed on unchecked,
// since SetTopRow hands the model the highest top row as its limit.
void ReportControl::OnVScroll(UINT code, UINT pos, Wnd*) {
    const int top = GetTopRowIndex();
    const int page = std::max(1, GetRows()->GetCount() - std::max(0, GetMaxTopRow()));
    switch (code) {
    case SB_LINEUP:
        SetTopRow(top - 1);
        break;
    case SB_LINEDOWN:
        SetTopRow(top + 1);
        break;
    case SB_PAGEUP:
        SetTopRow(top - page);
        break;
    case SB_PAGEDOWN:
        SetTopRow(top + page);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        SetTopRow(int(pos));
        break;
    case SB_TOP:
        SetTopRow(0);
        break;
    case SB_BOTTOM:
        SetTopRow(GetRows()->GetCount());
        break;
    default:
        break;
    }
}

void ReportControl::OnHScroll(UINT code, UINT pos, Wnd*) {
    const int width = std::max<LONG>(1, m_rcRows.Width());
    int offset = m_nLeftOffset;
    switch (code) {
    case SB_LINEUP:
        offset -= ScaleX(16);
        break;
    case SB_LINEDOWN:
        offset += ScaleX(16);
        break;
    case SB_PAGEUP:
        offset -= width;
        break;
    case SB_PAGEDOWN:
        offset += width;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        offset = int(pos);
        break;
    default:
        // Codes that move nothing, such as the end of scrolling, return here, so they do not end a
        // running edit.
        return;
    }
    if (IsEditMode())
        EndEdit(true);
    // Only the lower limit is applied here; AdjustLayout applies the upper one once it knows the
    // total width.
    m_nLeftOffset = std::max(0, offset);
    RedrawControl();
}

void ReportControl::OnSize(UINT, int, int) {
    AdjustLayout();
    Invalidate(FALSE);
}

void ReportControl::OnSetFocus(Wnd*) {
    Invalidate(FALSE);
}

void ReportControl::OnKillFocus(Wnd*) {
    Invalidate(FALSE);
}

UINT ReportControl::OnGetDlgCode() {
    // Tab and Return are not claimed, so a dialog can still use them to move on or press its
    // default button.
    return UINT(DLGC_WANTARROWS | DLGC_WANTCHARS);
}

void ReportControl::OnDestroy() {
    CancelDelayedEdit();
    // With the item cleared IsEditMode is false, so nothing later tries to commit into a window
    // that is going away.
    m_pEditItem = nullptr;
    m_pEditRecord.Reset();
    if (m_pDropTarget)
        RevokeDragDrop(m_hWnd);
    m_ToolTips.Detach();
    m_bAttached = false;
    Default();
}

// ---- editing --------------------------------------------------------------------------------

void ReportControl::EditOnDelayClick(BOOL on) {
    m_bEditOnDelayClick = on;
    if (!on)
        CancelDelayedEdit();
}

// The waiting record doubles as the sign that the timer runs. May be called at any time, with or
// without a waiting edit.
void ReportControl::CancelDelayedEdit() {
    if (m_pDelayRecord && m_hWnd)
        KillTimer(kDelayEditTimer);
    m_pDelayRecord.Reset();
    m_pDelayColumn = nullptr;
}

void ReportControl::OnTimer(UINT_PTR id) {
    if (id != kDelayEditTimer) {
        Default();
        return;
    }
    // Windows timers repeat, so this one is stopped at its first tick.
    KillTimer(kDelayEditTimer);
    qc::TRef<ReportRecord> record = std::move(m_pDelayRecord);
    ReportColumn* column = m_pDelayColumn;
    m_pDelayColumn = nullptr;
    ReportRow* row = GetRows()->Find(record.Get());
    // The column may have been removed during the wait. IndexOf compares addresses only, so it
    // must come before IsVisible, which reads the column.
    if (row && column && GetColumns()->IndexOf(column) >= 0 && column->IsVisible())
        EditItem(row, column);
}

BOOL ReportControl::IsEditMode() const {
    // The edit object outlives a single edit, so the item is what tells whether one is running.
    return m_pEdit && m_pEditItem;
}

Edit* ReportControl::GetInplaceEdit() const {
    return m_pEdit;
}

RECT ReportControl::EditRect(ReportRow* row, ReportColumn* column) {
    RECT cell = GetItemRect(row, column);
    cell.left = CellTextLeft(row, column, cell);
    // A column wider than the control: the edit ends at the control's right edge.
    RECT client{};
    GetClientRect(&client);
    // A cell from 250 to 500 in a client of 300 gives an edit from 250 to 300. A cell that starts
    // beyond the client gets no width, and never a negative one.
    cell.right = std::max(cell.left, std::min(cell.right, client.right));
    return cell;
}

// Control, column, record and item must all allow the edit, and after them the owner, who refuses
// with a nonzero answer to RVN_BEGINEDIT. While EndEdit runs no new edit can start, so its
// notifications cannot nest one.
BOOL ReportControl::EditItem(ReportRow* row, ReportColumn* column) {
    if (!m_hWnd || !row || !column || !m_bAllowEdit || !column->IsEditable() || m_bEnding)
        return FALSE;
    ReportRecord* record = row->GetRecord();
    if (!record || !record->IsEditable())
        return FALSE;
    ReportItem* item = record->GetItem(column->GetItemIndex());
    if (!item || !item->IsEditable())
        return FALSE;
    if (IsEditMode())
        EndEdit(true);
    // The reference keeps the record, and so the address looked up below, valid while the owner is
    // asked.
    qc::TRef<ReportRecord> keep(record);
    if (SendMessageToParent(row, item, column, RVN_BEGINEDIT, nullptr, item->GetEditText()) != 0)
        return FALSE;
    // The owner may have changed the rows while it was asked.
    row = GetRows()->Find(record);
    if (!row || record->IndexOf(item) < 0)
        return FALSE;
    // Scrolling moves the cell, so its rectangle is taken afterwards. It also has to happen before
    // the edit state is set, because SetTopRow ends a running edit.
    EnsureVisible(row);
    const RECT cell = EditRect(row, column);
    // One edit window is made at the first use and reused; if it cannot be created, the pointer
    // returns to null so a later call tries again.
    if (!m_pEdit) {
        m_pEdit = new InplaceEdit(this);
        if (!m_pEdit->Create(WS_CHILD, cell, this, kInplaceEditId)) {
            delete m_pEdit;
            m_pEdit = nullptr;
            return FALSE;
        }
    }
    m_pEditRecord = keep;
    m_pEditItem = item;
    m_pEditColumn = column;
    m_pEdit->SetFont(m_pPaint->m_fontText);
    m_pEdit->SetWindowText(item->GetEditText());
    m_pEdit->MoveWindow(cell);
    m_pEdit->ShowWindow(SW_SHOW);
    m_pEdit->SetFocus();
    m_pEdit->SetSel(0, -1);
    return TRUE;
}

// The state is taken into locals and cleared first, then focus, window and notifications follow.
// RVN_VALUECHANGED goes out only for a committed text that differs, RVN_ENDEDIT for a cancelled
// edit as well.
void ReportControl::EndEdit(bool commit) {
    if (!IsEditMode() || m_bEnding)
        return;
    // Giving the focus back sends the edit WM_KILLFOCUS, which calls this method again; the flag
    // makes that call return.
    m_bEnding = true;
    const std::string text = m_pEdit->GetWindowText();
    qc::TRef<ReportRecord> record = std::move(m_pEditRecord);
    ReportItem* item = m_pEditItem;
    ReportColumn* column = m_pEditColumn;
    m_pEditItem = nullptr;
    m_pEditColumn = nullptr;
    const bool hadFocus = GetFocus() == m_pEdit;
    // If the user has already moved the focus to another window, it is left there.
    if (hadFocus)
        SetFocus();
    m_pEdit->ShowWindow(SW_HIDE);
    if (!record || record->IndexOf(item) < 0)
        item = nullptr; // the cell went while it was edited
    ReportRow* row = record ? GetRows()->Find(record.Get()) : nullptr;
    if (commit && item && text != item->GetEditText()) {
        item->OnEditChanged(text);
        RedrawControl();
        SendMessageToParent(row, item, column, RVN_VALUECHANGED, nullptr, text);
    }
    // The row is looked up again, because the handler of the value change may have rebuilt the
    // rows.
    if (m_hWnd)
        SendMessageToParent(GetRows()->Find(record.Get()), item, column, RVN_ENDEDIT, nullptr);
    m_bEnding = false;
}

// ---- tooltips -------------------------------------------------------------------------------

INT_PTR ReportControl::OnToolHitTest(POINT pt, ToolInfo* ti) {
    ReportHitTestInfo hit;
    HitTest(pt, &hit);
    if (hit.bHeader)
        return m_pHeader->OnToolHitTest(pt, ti);
    if (!hit.pRow || !hit.pColumn || !hit.pItem)
        return -1;
    RECT cell = GetItemRect(hit.pRow, hit.pColumn);
    std::string text = hit.pItem->GetTooltip();
    if (text.empty()) {
        // A caption cut short shows whole in the tip.
        std::string caption = hit.pItem->GetCaption(hit.pColumn);
        if (m_bMarkup)
            caption = ToolTips::PlainText(caption);
        // A cell of 100 leaves 96 for the caption, or 78 when the item has an icon. A caption that
        // fits needs no tip, so the answer is -1.
        const int room = cell.Width() - 4 - (hit.pItem->GetIconIndex() >= 0 ? 18 : 0);
        if (caption.empty() || gfx::MeasureText(m_pPaint->m_fontText, caption).cx <= room)
            return -1;
        text = caption;
    }
    ti->rect = cell;
    ti->text = text;
    // Gives each cell its own id, so the tip changes from cell to cell: row 2 and column 3 give 3
    // * 4096 + 3 = 12291. Ids stay distinct while column indexes are below 4096.
    return INT_PTR(hit.pRow->GetIndex() + 1) * 4096 + hit.pColumn->GetIndex();
}

// ---- filter, grouping, sorting, column fitting -------------------------------------------------

void ReportControl::ShowGroupBox(BOOL show) {
    if (m_bShowGroupBox == show)
        return;
    m_bShowGroupBox = show;
    // The box only takes room from the rows and does not change them, so a new layout is enough
    // and Populate is not needed.
    RedrawControl();
}

void ReportControl::ShowInGroups(BOOL on) {
    m_Model.SetShowInGroups(on);
    Populate();
}

// Replaces the whole sort order by this column. The check refuses columns of another control as
// well as those marked not sortable.
BOOL ReportControl::SortBy(ReportColumn* column, BOOL increasing) {
    if (!column || GetColumns()->IndexOf(column) < 0 || !column->IsSortable())
        return FALSE;
    GetColumns()->SetSortColumn(column, increasing);
    Populate();
    return TRUE;
}

void ReportControl::ClearSort() {
    GetColumns()->ResetSortOrder();
    Populate();
}

// Measures the rows that exist now, so records without a row do not count, and neither does the
// header text. An empty list gives 0.
int ReportControl::GetBestFitWidth(ReportColumn* column) {
    if (!column)
        return 0;
    int widest = 0;
    ReportRows* rows = GetRows();
    for (int i = 0; i < rows->GetCount(); ++i) {
        ReportRow* row = rows->GetAt(i);
        if (row->IsGroupRow())
            continue;
        ReportItem* item = row->GetRecord()->GetItem(column->GetItemIndex());
        widest = std::max(widest, m_pPaint->GetItemBestWidth(this, row, column, item));
    }
    return widest;
}

void ReportControl::BestFit(ReportColumn* column) {
    if (!column || GetColumns()->IndexOf(column) < 0)
        return;
    if (IsEditMode())
        EndEdit(true);
    // SetWidth clamps, so a list without rows brings the column to its minimum width and no
    // further.
    column->SetWidth(GetBestFitWidth(column));
    RedrawControl();
}

// ---- layout state ---------------------------------------------------------------------------

std::string ReportControl::SaveLayoutState() const {
    const ReportColumns::GroupSwitches switches{m_bShowGroupBox, m_Model.IsShowInGroups()};
    return m_Model.GetColumns()->SaveState(&switches);
}

BOOL ReportControl::LoadLayoutState(const std::string& bytes) {
    // The switches are filled in only when the whole state is accepted, so a refusal leaves both
    // columns and grouping as they were.
    ReportColumns::GroupSwitches switches;
    if (!GetColumns()->LoadState(bytes, &switches))
        return FALSE;
    m_bShowGroupBox = switches.showGroupBox;
    m_Model.SetShowInGroups(switches.showInGroups);
    Populate(); // the sort and the grouping may have changed
    return TRUE;
}

// ---- row drag and drop ----------------------------------------------------------------------

void ReportControl::StartRowDrag() {
    // The press is over before the drag begins, so the release that ends the drag is not taken for
    // a click. The capture is given up as well, because the drag follows the mouse itself.
    m_bPressed = false;
    qc::TRef<ReportRecord> pressed = std::move(m_pPressRecord);
    if (GetCapture() == this)
        ReleaseCapture();
    ReportRow* row = GetRows()->Find(pressed.Get());
    if (!row)
        return;
    if (!row->IsSelected()) {
        GetSelectedRows()->Select(row);
        NotifySelectionChanged();
    }
    m_bDeferSelect = m_bDeferToggle = false;
    // Holds the dragged records for the whole drag, even if the rows are rebuilt meanwhile. Those
    // that may not be dragged are left out, and so are any beyond 65536.
    ReportRecordArray records;
    for (ReportRow* r : m_Model.SelectedRowsInOrder())
        if (r->GetRecord()->CanDrag() && records.GetCount() < kMaxDraggedRecords)
            records.Add(r->GetRecord());
    if (records.GetCount() == 0)
        return;
    DataObject data;
    NMReportDragDrop nm;
    nm.pRow = row;
    nm.pRecords = &records;
    nm.pt = m_ptPress;
    nm.pDataObject = &data;
    // The owner can refuse with -1, or add formats of its own to the data object before the drag
    // starts.
    if (SendNotifyMessage(RVN_BEGINDRAG, &nm.hdr) == -1 || !m_hWnd)
        return;

    PropExchange px;
    // Token, source window and count are what Drop later compares to decide whether the live
    // records can be moved. The record bags serve the case where copies are needed.
    std::string token = ProcessDragToken();
    px.ExchangeBytes("Token", token);
    DWORD source = m_hWnd;
    PX_DWord(&px, "Source", source);
    int count = records.GetCount();
    PX_Int(&px, "Count", count);
    for (int i = 0; i < count; ++i)
        records.GetAt(i)->StoreTo(px.GetSection(RecordSection(i)));
    data.SetBytes(m_cfRows, px.GetBytes());
    DropSource dropSource;
    const DWORD allowed = ((m_dwDragFlags & kReportAllowDragCopy) ? DROPEFFECT_COPY : 0u) |
                          ((m_dwDragFlags & kReportAllowDragMove) ? DROPEFFECT_MOVE : 0u);
    // Saved and put back rather than cleared, so a drag started inside another one does not wipe
    // the outer one.
    const ActiveDrag previous = g_Drag;
    g_Drag = ActiveDrag{this, &records};
    DWORD effect = DROPEFFECT_NONE;
    const HRESULT hr = DoDragDrop(&data, &dropSource, allowed, &effect);
    g_Drag = previous;
    if (!m_hWnd)
        return;
    if (hr == DRAGDROP_S_DROP && effect == DROPEFFECT_MOVE)
        Populate(); // rows moved to another control left this one
    // The row may be gone by now, so it is not sent. A cancelled drag reports no effect, whatever
    // the last feedback was.
    nm.pRow = nullptr;
    nm.dropEffect = hr == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
    nm.pDataObject = &data;
    SendNotifyMessage(RVN_DRAGDROPCOMPLETED, &nm.hdr);
}

namespace {

// The row format's bag when it carries this process's token; null for foreign data.
std::unique_ptr<PropExchange> OwnRows(DataObject* data, UINT format) {
    // Null covers three cases: no such format, a bag that cannot be read, and a token of another
    // process. Only the unreadable one is logged, as the others are ordinary foreign data.
    std::string bytes;
    if (!data || !format || !data->GetBytes(format, bytes))
        return nullptr;
    std::string error;
    auto px = PropExchange::Parse(bytes, &error);
    if (!px) {
        QC_LOG_ERROR("Dragged rows were refused: %s", error.c_str());
        return nullptr;
    }
    std::string token;
    px->ExchangeBytes("Token", token);
    // A missing token leaves the string empty, which the length check refuses.
    if (token.size() != kTokenBytes || token != ReportControl::ProcessDragToken())
        return nullptr;
    return px;
}

} // namespace

// Ctrl asks for a copy, everything else for a move, each limited to what the source allows. A
// source that allows only copying gets a copy without Ctrl too, and one that allows neither gets
// 0.
DWORD ReportControl::DefaultDropEffect(DWORD keyState) const {
    const DWORD allowed = m_pDropTarget ? m_pDropTarget->Allowed() : DROPEFFECT_NONE;
    if ((keyState & MK_CONTROL) && (allowed & DROPEFFECT_COPY))
        return DROPEFFECT_COPY;
    if (allowed & DROPEFFECT_MOVE)
        return DROPEFFECT_MOVE;
    return allowed & DROPEFFECT_COPY;
}

DWORD ReportControl::DragOver(DataObject* data, DWORD keyState, POINT pt) {
    const bool own = OwnRows(data, m_cfRows) != nullptr;
    BOOL above = FALSE;
    ReportRow* row = DropRowAt(pt, &above);
    // Foreign data gets the same default; the owner changes it in RVN_DRAGFEEDBACK and decides at
    // the drop.
    DWORD effect = DefaultDropEffect(keyState);
    if (own) {
        // The owner is asked once per row the pointer reaches.
        ReportRecord* record = row ? row->GetRecord() : nullptr;
        // The flag tells "over no row", where the record is null, from "nothing asked yet", so
        // empty space is also entered just once.
        if (!m_bOverRow || record != m_pOverRecord.Get()) {
            m_bOverRow = true;
            m_pOverRecord = qc::TRef<ReportRecord>(record);
            m_bOverRefused = false;
            if (row) {
                NMReportDragDrop nm;
                nm.pRow = row;
                nm.pt = pt;
                nm.pTargetRecord = record;
                nm.bAbove = above;
                nm.dropEffect = effect;
                nm.pDataObject = data;
                nm.pRecords = g_Drag.records;
                m_bOverRefused = SendNotifyMessage(RVN_DRAGOVER, &nm.hdr) == -1;
                if (!m_hWnd)
                    return DROPEFFECT_NONE;
                // The handler may have rebuilt the rows, so the row is taken again from the point.
                row = HitTestRow(pt);
            }
        }
        if (m_bOverRefused)
            effect = DROPEFFECT_NONE;
    }
    NMReportDragDrop nm;
    nm.pRow = row;
    nm.pt = pt;
    nm.pTargetRecord = row ? row->GetRecord() : nullptr;
    nm.bAbove = above;
    nm.dropEffect = effect;
    nm.pDataObject = data;
    nm.pRecords = own ? g_Drag.records : nullptr;
    SendNotifyMessage(RVN_DRAGFEEDBACK, &nm.hdr);
    // The owner has the last word at every move, even after a refusal. The result is kept for
    // Drop, which gets no key state of its own.
    effect = nm.dropEffect;
    m_dwLastEffect = effect;
    int marker = -1;
    // The marker shows only where own rows would go in: at the target's upper or lower edge, or
    // under the last row when the pointer is over empty space.
    if (own && effect != DROPEFFECT_NONE && m_bDropMarker) {
        if (row)
            marker = above ? row->GetRect().top : row->GetRect().bottom - 1;
        else if (GetRows()->GetCount() > 0)
            marker = GetRows()->GetAt(GetRows()->GetCount() - 1)->GetRect().bottom - 1;
    }
    SetDropMarker(marker);
    return effect;
}

// Splits the row at its middle: for a row from 20 to 40, y 29 is above and y 30 is below.
ReportRow* ReportControl::DropRowAt(POINT pt, BOOL* above) const {
    ReportRow* row = HitTestRow(pt);
    const RECT r = row ? row->GetRect() : RECT{};
    *above = row && pt.y < (r.top + r.bottom) / 2;
    return row;
}

void ReportControl::DragLeave() {
    SetDropMarker(-1);
    m_pOverRecord.Reset();
    m_bOverRow = false;
    m_bOverRefused = false;
}

// Mouse moves arrive often, so the control is repainted only when the marker really moves.
void ReportControl::SetDropMarker(int y) {
    if (y == m_nDropMarkerY)
        return;
    m_nDropMarkerY = y;
    Invalidate(FALSE);
}

DWORD ReportControl::Drop(DataObject* data, POINT pt) {
    // Both values are taken before DragLeave, which clears the refusal together with the marker.
    const bool refused = m_bOverRefused;
    DWORD effect = m_dwLastEffect;
    DragLeave();
    BOOL above = FALSE;
    ReportRow* row = DropRowAt(pt, &above);
    // Holds the target record through the notifications below; its row may not survive them.
    qc::TRef<ReportRecord> target(row ? row->GetRecord() : nullptr);
    std::unique_ptr<PropExchange> px = OwnRows(data, m_cfRows);
    NMReportDragDrop nm;
    nm.pRow = row;
    nm.pt = pt;
    nm.pTargetRecord = target.Get();
    nm.bAbove = above;
    nm.dropEffect = effect;
    nm.pDataObject = data;
    if (!px) {
        // Foreign data: the owner takes it or nothing happens.
        if (SendNotifyMessage(RVN_BEFOREDROP, &nm.hdr) == 0 || !m_hWnd)
            return DROPEFFECT_NONE;
        // The first handler may have written to the structure, so the second starts again from the
        // agreed effect.
        nm.dropEffect = effect;
        SendNotifyMessage(RVN_DROP, &nm.hdr);
        // The owner may answer that it took nothing.
        return nm.dropEffect;
    }
    if (refused || effect == DROPEFFECT_NONE)
        return DROPEFFECT_NONE;

    // The records: the dragged ones themselves when they move inside this process, else copies
    // re-created from their bags (all or none).
    ReportRecordArray records;
    DWORD sourceHwnd = 0;
    int count = 0;
    PX_DWord(px.get(), "Source", sourceHwnd);
    PX_Int(px.get(), "Count", count);
    // All conditions must hold before the live records are used: a move, a drag running in this
    // process, the same source window and the same count. Otherwise the data is treated as a
    // description to build copies from.
    const bool moveOwn = effect == DROPEFFECT_MOVE && g_Drag.source && g_Drag.records &&
                         g_Drag.source->m_hWnd == sourceHwnd && g_Drag.records->GetCount() == count;
    if (moveOwn) {
        for (int i = 0; i < count; ++i)
            records.Add(g_Drag.records->GetAt(i));
    } else {
        // The count comes from the data, so it is checked before it drives a loop.
        if (count < 0 || count > kMaxDraggedRecords) {
            QC_LOG_ERROR("Dropped rows were refused: a record count out of range");
            return DROPEFFECT_NONE;
        }
        for (int i = 0; i < count; ++i) {
            ReportRecord* r = px->HasSection(RecordSection(i))
                                  ? ReportRecord::CreateFrom(px->GetSection(RecordSection(i)))
                                  : nullptr;
            if (!r) {
                QC_LOG_ERROR("Dropped rows were refused: record %d cannot be made", i);
                // Nothing has been inserted yet, so a single bad record leaves the list unchanged.
                return DROPEFFECT_NONE;
            }
            records.Adopt(r);
        }
    }
    nm.pRecords = &records;
    SendNotifyMessage(RVN_BEFOREDROP, &nm.hdr);
    if (!m_hWnd)
        return DROPEFFECT_NONE;
    // With -1 the owner says it has placed the records itself, so the insertion is skipped while
    // the effect still stands.
    if (SendNotifyMessage(RVN_DROP, &nm.hdr) == -1 || !m_hWnd)
        return effect;

    // Insert before or after the target, in the target's collection.
    ReportRecords* into = GetRecords();
    int position = into->GetCount();
    if (target) {
        // The target may be a child record, so the rows go into the collection that holds it, next
        // to it. Without a target they go to the end of the top level.
        into = target->GetRecords();
        if (!into)
            return effect; // the target left the rows while the owner was told
        // With the target at index 4, a drop on its upper half inserts at 4 and on its lower half
        // at 5.
        position = target->GetIndex() + (above ? 0 : 1);
    }
    ReportRecord* previous = nullptr;
    for (int i = 0; i < records.GetCount(); ++i) {
        ReportRecord* r = records.GetAt(i);
        // A record never goes under itself.
        if (IsAncestorOrSelf(r, into->GetOwnerRecord()))
            continue;
        // Moving a record within one collection can shift the indexes, so the next place is
        // counted from the record just inserted. This keeps the dragged order.
        if (previous)
            position = into->IndexOf(previous) + 1;
        if (!moveOwn)
            r->AddRef(); // the collection's reference; the array keeps its own until it goes
        into->InsertAt(position, r);
        previous = r;
    }
    Populate();
    nm.pRow = nullptr;
    SendNotifyMessage(RVN_RECORDSDROPPED, &nm.hdr);
    return effect;
}

// ---- ReportView -----------------------------------------------------------------------------

WK_BEGIN_MESSAGE_MAP(ReportView, Wnd)
WK_ON_WM_CREATE()
WK_ON_WM_SIZE()
WK_ON_WM_SETFOCUS()
WK_END_MESSAGE_MAP()

ReportView::ReportView() : m_pOwnControl(std::make_unique<ReportControl>()) {
    // m_pControl is the control in use and is never null; m_pOwnControl stays as the fallback for
    // SetReportCtrl.
    m_pControl = m_pOwnControl.get();
}

ReportView::~ReportView() {
    if (m_hWnd)
        DestroyWindow();
}

BOOL ReportView::Create(DWORD style, const RECT& rect, Wnd* parent, UINT id) {
    return CreateEx(0, "wkReportView", "", style, rect, parent, id);
}

// A control passed in stays the caller's and must outlive its use here; null returns to the view's
// own. Before the view has a window nothing is created, as OnCreate does that later.
void ReportView::SetReportCtrl(ReportControl* control) {
    m_pControl = control ? control : m_pOwnControl.get();
    if (m_hWnd && !m_pControl->m_hWnd) {
        RECT r;
        GetClientRect(&r);
        m_pControl->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, r, this, 100);
    }
}

LRESULT ReportView::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    // Notifications from the control go on to the view's parent, so the owner gets them as if the
    // control were its direct child. Without a parent they take the normal way.
    if (msg == WM_NOTIFY && l && m_pControl->m_hWnd &&
        reinterpret_cast<const NMHDR*>(l)->hwndFrom == m_pControl->m_hWnd)
        if (Wnd* parent = GetParent())
            return parent->SendMessage(msg, w, l);
    return Wnd::WindowProc(msg, w, l);
}

int ReportView::OnCreate(CREATESTRUCT*) {
    if (!m_pControl->m_hWnd) {
        RECT r;
        GetClientRect(&r);
        // Returning -1 makes the creation of the view fail too, so a view never stands without its
        // control.
        if (!m_pControl->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, r, this, 100))
            return -1;
    }
    return 0;
}

void ReportView::OnSize(UINT, int cx, int cy) {
    // A control placed under another window keeps the place it has there.
    if (m_pControl->m_hWnd && m_pControl->GetParent() == this)
        m_pControl->MoveWindow(0, 0, cx, cy);
}

void ReportView::OnSetFocus(Wnd*) {
    // The view has no keyboard handling of its own, so the focus goes straight to the control.
    if (m_pControl->m_hWnd)
        m_pControl->SetFocus();
}

} // namespace wk
