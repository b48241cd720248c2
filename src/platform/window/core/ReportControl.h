#pragma once
// The list (report) control: a drawn window over a ReportModel (columns, records, rows, selection),
// with a column header, tree rows, in-place editing of text cells, tooltips and row drag and drop.
// It tells its owner what the user does through WM_NOTIFY (codes below; each also matches a map
// entry written with its 16-bit form). The track control derives from it.
//
// Mouse, in the rows: a press selects (Ctrl toggles, Shift extends; a press on a row of a larger
// selection keeps the selection until the release so the rows can be dragged) and focuses the row;
// the release over the pressed row is a click: the item's OnClick, else NM_CLICK, then the edit
// when edits start on a single click. A double click: the item's OnDblClick, else NM_DBLCLK, then
// the edit when edits start on a double click. A right click selects an unselected row and sends
// NM_RCLICK on the release. A press on the bottom edge of a row, where row heights may be dragged,
// changes the record's row height and sends RVN_ROWHEIGHTCHANGED at the release.
//
// Row drag and drop (EnableDragDrop): moving a pressed row past the drag distance sends
// RVN_BEGINDRAG with the selected records (-1 refuses) and starts a drag of the registered format:
// a random token of this process, the source window and the records' exchange bags. Over a control
// that takes drops: RVN_DRAGOVER when the pointer reaches another row (-1 refuses that row), then
// RVN_DRAGFEEDBACK with the drop effect the owner may change. At the drop: RVN_BEFOREDROP, then
// RVN_DROP with the records (the moved ones, or copies re-created from their bags), the target
// record and whether the drop lies above it (-1 keeps the control from inserting them), then the
// control inserts them and sends RVN_RECORDSDROPPED; the source sends RVN_DRAGDROPCOMPLETED when
// its drag ends. Data of the row format that does not carry this process's token is foreign data:
// no record is re-created from it; the owner decides in RVN_BEFOREDROP (non-zero takes it) and gets
// it with RVN_DROP. Ctrl held during the drag copies (drop effect 1), else the rows move (2).
//
// Header: a right click on it sends RVN_HEADERRCLICK with the column under the point (null beside
// the columns) and the point. With "allow delayed edit" a click on the focused row, released and
// not followed by a double click within the double-click time, starts the edit when that time has
// passed (the click before it only focuses the row).
//
// Grouping (ReportModel): group rows span the control with their caption and tree glyph; a click on
// the glyph or a double click on the row collapses or expands the group. The group box above the
// header, when shown, names the grouped columns.
//
// Update brackets: between BeginUpdate and the matching EndUpdate (nested) nothing is laid out or
// painted; the last EndUpdate lays out and paints once.

#include <memory>
#include <string>
#include <vector>

#include "platform/window/core/DataExchange.h"
#include "platform/window/core/ImageManager.h"
#include "platform/window/core/ReportHeader.h"
#include "platform/window/core/ReportModel.h"
#include "platform/window/core/ReportPaint.h"
#include "platform/window/core/ToolTips.h"
#include "platform/window/core/Wnd.h"

namespace wk {

class Edit;

// Window class of the control in dialog templates.
inline constexpr const char* kReportControlClass = "XTPReport";

// Notification codes (WM_NOTIFY from the control to its owner).
constexpr UINT RVN_KEYDOWN = UINT(-15);      // NMReportKey
constexpr UINT RVN_HEADERRCLICK = UINT(-51); // NMReportRecordItem: pColumn (or null), pt
constexpr UINT RVN_SELCHANGED = UINT(-52);   // NMHDR
constexpr UINT RVN_VALUECHANGED = UINT(-57); // NMReportRecordItem, text = the committed text
constexpr UINT RVN_ROWEXPANDED = UINT(-59);  // NMReportRecordItem
constexpr UINT RVN_BEGINEDIT = UINT(-62);    // NMReportRecordItem; non-zero refuses the edit
// NMReportDragDrop; -1 refuses the drag. pDataObject is the drag's data: the owner may add
// formats of its own beside the rows.
constexpr UINT RVN_BEGINDRAG = UINT(-70);
constexpr UINT RVN_DROP = UINT(-71);              // NMReportDragDrop; -1: nothing is inserted
constexpr UINT RVN_ENDEDIT = UINT(-72);           // NMReportRecordItem, after the edit closed
constexpr UINT RVN_RECORDSDROPPED = UINT(-75);    // NMReportDragDrop, after the insertion
constexpr UINT RVN_DRAGDROPCOMPLETED = UINT(-77); // NMReportDragDrop, to the drag's source
constexpr UINT RVN_DRAGFEEDBACK = UINT(-81);      // NMReportDragDrop; dropEffect in and out
constexpr UINT RVN_BEFOREDROP = UINT(-85);        // NMReportDragDrop; non-zero takes foreign data
constexpr UINT RVN_MOUSEMOVE = UINT(-92);         // NMReportRecordItem
constexpr UINT RVN_ROWHEIGHTCHANGED = UINT(-94);  // NMReportRecordItem
constexpr UINT RVN_DRAGOVER = UINT(-100);         // NMReportDragDrop; -1 refuses the row

// Row drag and drop switches.
constexpr DWORD kReportAllowDrop = 0x1;
constexpr DWORD kReportAllowDragCopy = 0x2;
constexpr DWORD kReportAllowDragMove = 0x4;
constexpr DWORD kReportAllowDrag = kReportAllowDragCopy | kReportAllowDragMove;

struct NMReportRecordItem {
    NMHDR hdr{};
    ReportRow* pRow = nullptr;
    ReportItem* pItem = nullptr;
    ReportColumn* pColumn = nullptr;
    POINT pt{}; // client coordinates of the control
    std::string text;
};

struct NMReportDragDrop {
    NMHDR hdr{};
    ReportRow* pRow = nullptr;
    ReportItem* pItem = nullptr;
    ReportColumn* pColumn = nullptr;
    POINT pt{};
    ReportRecordArray* pRecords = nullptr; // dragged or dropped records (none for foreign data)
    ReportRecord* pTargetRecord = nullptr; // the row under the drop point, or null below the rows
    BOOL bAbove = FALSE;                   // the drop lies in the upper half of the target row
    DWORD dropEffect = DROPEFFECT_NONE;
    DataObject* pDataObject = nullptr;
};

struct NMReportKey {
    NMHDR hdr{};
    UINT nVKey = 0;
    UINT uFlags = 0;
};

// Where a point of the control lies.
struct ReportHitTestInfo {
    ReportRow* pRow = nullptr;
    ReportColumn* pColumn = nullptr;
    ReportItem* pItem = nullptr;
    bool bHeader = false;
    bool bTreeGlyph = false;
    bool bRowBottomEdge = false;
};

class ReportControl : public Wnd, public ToolTipSource {
public:
    ReportControl();
    ~ReportControl() override;

    BOOL Create(DWORD style, const RECT& rect, Wnd* parent, UINT id);

    // ---- data ----
    ReportModel& GetModel() { return m_Model; }
    ReportColumns* GetColumns() { return m_Model.GetColumns(); }
    ReportRecords* GetRecords() { return m_Model.GetRecords(); }
    ReportRows* GetRows() { return m_Model.GetRows(); }
    ReportSelectedRows* GetSelectedRows() { return m_Model.GetSelectedRows(); }
    ReportColumn* AddColumn(ReportColumn* column); // owned from now on
    // Takes over the creator's reference (see ReportRecords::Add); rows appear at Populate.
    ReportRecord* AddRecord(ReportRecord* record);
    void ResetContent(); // every record and row goes
    // Rebuilds the rows, lays out and redraws.
    virtual void Populate();

    // ---- options ----
    void SetMultipleSelection(BOOL multiple) { m_Model.SetMultipleSelection(multiple); }
    void AllowEdit(BOOL allow) { m_bAllowEdit = allow; }
    BOOL IsAllowEdit() const { return m_bAllowEdit; }
    // TRUE: an edit starts on a single click on an editable cell; FALSE: on a double click.
    void EditOnClick(BOOL onClick) {
        m_bEditOnClick = onClick;
        m_bEditOnDblClick = !onClick;
    }
    BOOL IsEditOnClick() const { return m_bEditOnClick; }
    // Each of the three edit starts on its own (EditOnClick sets the first two).
    void EditOnDoubleClick(BOOL on) { m_bEditOnDblClick = on; }
    BOOL IsEditOnDoubleClick() const { return m_bEditOnDblClick; }
    void EditOnDelayClick(BOOL on);
    BOOL IsEditOnDelayClick() const { return m_bEditOnDelayClick; }
    // The time a delayed edit waits for a double click, in milliseconds.
    static constexpr UINT kDelayEditMs = 500;
    void EnableMarkup(BOOL on) { m_bMarkup = on; }
    BOOL IsMarkupEnabled() const { return m_bMarkup; }
    void AllowRowHeightDrag(BOOL on) { m_bRowHeightDrag = on; }
    void ShowHeader(BOOL show);
    BOOL IsHeaderVisible() const { return m_bShowHeader; }
    // Registers the row format and switches dragging and dropping of rows; returns the format.
    UINT EnableDragDrop(const std::string& format, DWORD flags, BOOL dropMarker = TRUE);
    UINT GetDragFormat() const { return m_cfRows; }

    // ---- filter, grouping, sorting, column fitting ----
    // The filter text, applied at each Populate (ReportModel).
    void SetFilterText(const std::string& text) { m_Model.SetFilterText(text); }
    const std::string& GetFilterText() const { return m_Model.GetFilterText(); }
    void ShowGroupBox(BOOL show);
    BOOL IsGroupBoxVisible() const { return m_bShowGroupBox; }
    // "Show in groups": group by the sorted column in place of the grouping order; repopulates.
    void ShowInGroups(BOOL on);
    BOOL IsShowInGroups() const { return m_Model.IsShowInGroups(); }
    // Sorts by one sortable column and repopulates; FALSE (nothing changed) for other columns.
    BOOL SortBy(ReportColumn* column, BOOL increasing);
    void ClearSort();
    // The width that shows the widest cell of the column in the rows whole.
    int GetBestFitWidth(ReportColumn* column);
    // Gives the column that width (within its limits) and lays out again.
    void BestFit(ReportColumn* column);
    RECT GetGroupBoxRect() const { return m_rcGroupBox; }

    // ---- parts ----
    ReportHeader* GetReportHeader() const { return m_pHeader.get(); }
    void SetReportHeader(ReportHeader* header); // owned; null restores a plain header
    ReportPaint* GetPaintManager() const { return m_pPaint.get(); }
    void SetPaintManager(ReportPaint* paint); // owned; null restores a plain painter
    ImageManager* GetImageManager() { return &m_Images; }
    ToolTips* GetToolTipContext() { return &m_ToolTips; }

    // ---- focus, selection, scrolling ----
    ReportRow* GetFocusedRow() const { return m_Model.GetFocusedRow(); }
    // Focuses a row (null: none), selecting it alone when asked, and scrolls it into view.
    void SetFocusedRow(ReportRow* row, BOOL select = TRUE);
    int GetTopRowIndex() const { return m_Model.GetTopRowIndex(); }
    // Scrolls a row to the top, clamped to 0 .. GetMaxTopRow().
    void SetTopRow(int index);
    // The largest first row that still fills the rows area; the last row when there is no area.
    int GetMaxTopRow();
    void EnsureVisible(ReportRow* row);

    // ---- update brackets ----
    void BeginUpdate();
    void EndUpdate();
    bool IsUpdateLocked() const { return m_nLockUpdate > 0; }
    // Lays out and repaints (once, at the end of an update bracket).
    void RedrawControl();
    virtual void AdjustLayout();

    // ---- geometry (client coordinates) ----
    RECT GetHeaderRect() const { return m_rcHeader; }
    RECT GetRowsRect() const { return m_rcRows; }
    int GetLeftOffset() const { return m_nLeftOffset; }
    RECT GetColumnRect(const ReportColumn* column) const;         // x scrolled, the rows' height
    RECT GetItemRect(ReportRow* row, ReportColumn* column) const; // the whole cell
    BOOL HitTest(POINT pt, ReportHitTestInfo* info) const;
    ReportRow* HitTestRow(POINT pt) const;
    // The last mouse-button message the control received (WM_LBUTTONDOWN, WM_RBUTTONUP, ...).
    UINT GetLastMouseMessage() const { return m_nLastMouseMessage; }

    // ---- editing ----
    // Starts editing a cell when the control, column, record and item allow it; FALSE otherwise.
    BOOL EditItem(ReportRow* row, ReportColumn* column);
    BOOL IsEditMode() const;
    Edit* GetInplaceEdit() const;
    // Ends an edit: commit keeps the text (RVN_VALUECHANGED when it changed), else it is dropped.
    void EndEdit(bool commit);

    // ---- layout state: column order, widths, visibility and sort ----
    // The state also holds the grouping order and the group box and show-in-groups switches; a
    // state saved without them loads with them off.
    std::string SaveLayoutState() const;
    BOOL LoadLayoutState(const std::string& bytes);

    // ---- notifications ----
    LRESULT SendNotifyMessage(UINT code, NMHDR* hdr);
    LRESULT SendMessageToParent(ReportRow* row, ReportItem* item, ReportColumn* column, UINT code,
                                const POINT* pt, const std::string& text = {});

    // ---- drawing ----
    virtual void DrawControl(gfx::Canvas& dc, const RECT& client);
    virtual void DrawRows(gfx::Canvas& dc, const RECT& rows);
    virtual void DrawRow(gfx::Canvas& dc, ReportRow* row, const RECT& r);

    INT_PTR OnToolHitTest(POINT pt, ToolInfo* ti) override;

    // The random token of this process that row drags carry.
    static const std::string& ProcessDragToken();

protected:
    WK_DECLARE_MESSAGE_MAP()
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    virtual void OnPaint();
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnLButtonDown(UINT flags, POINT pt);
    virtual void OnLButtonUp(UINT flags, POINT pt);
    virtual void OnLButtonDblClk(UINT flags, POINT pt);
    virtual void OnRButtonDown(UINT flags, POINT pt);
    virtual void OnRButtonUp(UINT flags, POINT pt);
    virtual void OnMouseMove(UINT flags, POINT pt);
    virtual BOOL OnMouseWheel(UINT flags, short delta, POINT pt);
    virtual void OnKeyDown(UINT vk, UINT repeat, UINT flags);
    virtual void OnVScroll(UINT code, UINT pos, Wnd* bar);
    virtual void OnHScroll(UINT code, UINT pos, Wnd* bar);
    virtual BOOL OnSetCursor(Wnd* wnd, UINT hit, UINT msg);
    virtual void OnCaptureChanged(Wnd* wnd);
    virtual void OnSetFocus(Wnd* old);
    virtual void OnKillFocus(Wnd* next);
    virtual UINT OnGetDlgCode();
    virtual void OnDestroy();
    virtual void OnTimer(UINT_PTR id);

    // Row drag and drop: the drag from this control, and the drop target's steps.
    virtual void StartRowDrag();
    DWORD DragOver(DataObject* data, DWORD keyState, POINT client);
    DWORD DefaultDropEffect(DWORD keyState) const;
    DWORD Drop(DataObject* data, POINT client);
    void DragLeave();
    // The row a drop at a point goes to (null below the rows) and whether it goes above it.
    ReportRow* DropRowAt(POINT pt, BOOL* above) const;

    ReportClickArgs MakeClickArgs(const ReportHitTestInfo& hit, POINT pt) const;
    void NotifySelectionChanged();
    void ToggleExpanded(ReportRow* row, POINT pt);

private:
    // The in-place edit's rectangle over a cell, within the control.
    RECT EditRect(ReportRow* row, ReportColumn* column);
    class DropTargetImpl;
    class InplaceEdit;
    friend class DropTargetImpl;
    friend class InplaceEdit;
    void LayoutRows();
    void UpdateScrollBars();
    void MoveFocus(int index, UINT flags);
    void SetDropMarker(int y);
    int CellTextLeft(ReportRow* row, ReportColumn* column, const RECT& cell) const;
    void DrawGroupBox(gfx::Canvas& dc);
    void CancelDelayedEdit();

    ReportModel m_Model;
    std::unique_ptr<ReportPaint> m_pPaint;
    std::unique_ptr<ReportHeader> m_pHeader;
    ImageManager m_Images;
    ToolTips m_ToolTips;
    RECT m_rcHeader{};
    RECT m_rcRows{};
    int m_nLeftOffset = 0;
    int m_nLockUpdate = 0;
    unsigned m_nThemeRevision = ~0u;
    int m_nDpi = 0;
    BOOL m_bShowHeader = TRUE;
    BOOL m_bAllowEdit = TRUE;
    BOOL m_bEditOnClick = FALSE;
    BOOL m_bEditOnDblClick = TRUE;
    BOOL m_bEditOnDelayClick = FALSE;
    BOOL m_bShowGroupBox = FALSE;
    RECT m_rcGroupBox{};
    // A delayed edit waiting for its time: the row's record and column.
    qc::TRef<ReportRecord> m_pDelayRecord;
    ReportColumn* m_pDelayColumn = nullptr;
    bool m_bPressOnFocused = false;
    BOOL m_bMarkup = FALSE;
    BOOL m_bRowHeightDrag = FALSE;
    UINT m_nLastMouseMessage = 0;

    // A press in the rows, until its release.
    bool m_bPressed = false;
    bool m_bDeferSelect = false;
    bool m_bDeferToggle = false;
    POINT m_ptPress{};
    qc::TRef<ReportRecord> m_pPressRecord;
    ReportColumn* m_pPressColumn = nullptr;
    int m_nAnchorRow = -1;
    // A drag of a row's bottom edge.
    qc::TRef<ReportRecord> m_pHeightRecord;
    int m_nHeightStartY = 0;
    int m_nHeightStart = 0;
    bool m_bHeaderMouse = false;

    // The in-place edit.
    InplaceEdit* m_pEdit = nullptr;
    qc::TRef<ReportRecord> m_pEditRecord;
    ReportItem* m_pEditItem = nullptr;
    ReportColumn* m_pEditColumn = nullptr;
    bool m_bEnding = false;

    // Row drag and drop.
    UINT m_cfRows = 0;
    DWORD m_dwDragFlags = 0;
    BOOL m_bDropMarker = TRUE;
    std::unique_ptr<DropTargetImpl> m_pDropTarget;
    int m_nDropMarkerY = -1;
    qc::TRef<ReportRecord> m_pOverRecord; // the row the owner was last asked about
    bool m_bOverRow = false;
    bool m_bOverRefused = false;
    DWORD m_dwLastEffect = DROPEFFECT_NONE;
    bool m_bAttached = false; // tooltips and drop target bound to the window
};

// A window that hosts one list control filling its client area (the control is its own or one it
// is given).
class ReportView : public Wnd {
public:
    ReportView();
    ~ReportView() override;
    BOOL Create(DWORD style, const RECT& rect, Wnd* parent, UINT id);
    // Hosts a control of the caller's (not owned); its window is made at creation when it has
    // none. Null: the view's own control.
    void SetReportCtrl(ReportControl* control);
    ReportControl& GetReportCtrl() { return *m_pControl; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    // The hosted control's notifications go on to the view's parent as they came.
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    int OnCreate(CREATESTRUCT* cs);
    void OnSize(UINT type, int cx, int cy);
    void OnSetFocus(Wnd* old);

private:
    std::unique_ptr<ReportControl> m_pOwnControl;
    ReportControl* m_pControl = nullptr;
};

} // namespace wk
