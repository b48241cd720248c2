#pragma once
// wk: window-free
//
// Columns of the list (report) control and their layout, without any window. A column shows the
// item of each record whose index is its item index; its caption's first line is the header text
// and the whole caption its tooltip. Widths are pixels (callers scale them to the screen).
//
// Layout: without automatic sizing every visible column takes its width (clamped to its minimum and
// maximum) and the columns may be wider than the control (it then scrolls sideways). With automatic
// sizing the columns that take part in it share what the others leave, in proportion to their
// widths and never below their minimum, so the columns fill the control exactly and there is no
// sideways scrolling. A maximum below the minimum counts as the minimum.
//
// The layout state (order, widths, visibility, sorting, grouping) is kept as a PropExchange bag; a
// state made for other columns, or holding a value out of range, is refused as a whole.

#include <memory>
#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

namespace wk {

class ReportColumns;

class ReportColumn {
public:
    ReportColumn(int itemIndex, const std::string& caption, int width, BOOL autoSize = TRUE,
                 int iconId = -1, BOOL sortable = TRUE, BOOL visible = TRUE);

    int GetItemIndex() const { return m_nItemIndex; }
    int GetIndex() const; // in its collection, -1 when in none

    // The whole caption; the header shows its first line.
    const std::string& GetCaption() const { return m_strCaption; }
    std::string GetHeaderText() const;
    void SetCaption(const std::string& caption) { m_strCaption = caption; }
    const std::string& GetTooltip() const;
    void SetTooltip(const std::string& tooltip) { m_strTooltip = tooltip; }

    // The width the user or the program gave; the laid-out width is GetWidth.
    int GetIdealWidth() const { return m_nIdealWidth; }
    int GetWidth() const { return m_nWidth; }
    // Sets the width (clamped to the minimum and maximum); returns the width set.
    int SetWidth(int width);
    int GetMinWidth() const { return m_nMinWidth; }
    void SetMinWidth(int width);
    int GetMaxWidth() const; // 0: none
    void SetMaxWidth(int width);
    int ClampWidth(int width) const;

    BOOL IsResizable() const { return m_bResizable; }
    void EnableResize(BOOL resizable = TRUE) { m_bResizable = resizable; }
    BOOL IsAutoSize() const { return m_bAutoSize; }
    void SetAutoSize(BOOL autoSize = TRUE) { m_bAutoSize = autoSize; }
    BOOL IsVisible() const { return m_bVisible; }
    void SetVisible(BOOL visible = TRUE) { m_bVisible = visible; }
    BOOL IsSortable() const { return m_bSortable; }
    void SetSortable(BOOL sortable = TRUE) { m_bSortable = sortable; }
    BOOL IsSortedIncreasing() const { return m_bSortIncreasing; }
    void SetSortIncreasing(BOOL increasing) { m_bSortIncreasing = increasing; }
    // Whether the filter text is looked for in this column's cells.
    BOOL IsFiltrable() const { return m_bFiltrable; }
    void SetFiltrable(BOOL filtrable = TRUE) { m_bFiltrable = filtrable; }
    BOOL IsEditable() const { return m_bEditable; }
    void SetEditable(BOOL editable = TRUE) { m_bEditable = editable; }
    BOOL IsTreeColumn() const { return m_bTreeColumn; }
    void SetTreeColumn(BOOL tree = TRUE) { m_bTreeColumn = tree; }
    int GetAlignment() const { return m_nAlignment; }
    void SetAlignment(int alignment) { m_nAlignment = alignment; }
    int GetHeaderAlignment() const { return m_nHeaderAlignment; }
    void SetHeaderAlignment(int alignment) { m_nHeaderAlignment = alignment; }
    int GetIconID() const { return m_nIconID; }
    void SetIconID(int icon) { m_nIconID = icon; }

    // Where the last layout put the column: x from the left of the columns (before any sideways
    // scrolling), y set by the control (the header's or the rows' top and bottom).
    RECT GetRect() const { return m_rcColumn; }
    void SetRect(const RECT& r) { m_rcColumn = r; }

private:
    friend class ReportColumns;
    ReportColumns* m_pColumns = nullptr;
    int m_nItemIndex;
    std::string m_strCaption;
    std::string m_strTooltip;
    int m_nIdealWidth;
    int m_nWidth;
    int m_nMinWidth = 0;
    int m_nMaxWidth = 0;
    BOOL m_bResizable = TRUE;
    BOOL m_bAutoSize;
    BOOL m_bVisible;
    BOOL m_bSortable;
    BOOL m_bSortIncreasing = TRUE;
    BOOL m_bEditable = TRUE;
    BOOL m_bFiltrable = TRUE;
    BOOL m_bTreeColumn = FALSE;
    int m_nAlignment = 0x4; // DT_VCENTER
    int m_nHeaderAlignment = 0x4;
    int m_nIconID;
    RECT m_rcColumn{};
};

class ReportColumns {
public:
    ReportColumns();
    ~ReportColumns();
    ReportColumns(const ReportColumns&) = delete;
    ReportColumns& operator=(const ReportColumns&) = delete;

    // Owned from now on; shown after the visible columns. Null stays null.
    ReportColumn* Add(ReportColumn* column);
    void RemoveAll();
    int GetCount() const { return int(m_Columns.size()); }
    ReportColumn* GetAt(int index) const; // by index of creation; null when out of range
    int IndexOf(const ReportColumn* column) const;
    ReportColumn* Find(int itemIndex) const; // the first column showing that item

    // ---- display order ----
    std::vector<ReportColumn*> GetDisplayOrder() const; // all columns, left to right
    std::vector<ReportColumn*> GetVisibleColumns() const;
    int GetDisplayPosition(const ReportColumn* column) const;
    // Moves a column to a place of the display order (clamped); FALSE when nothing moved.
    BOOL ChangeColumnOrder(int position, ReportColumn* column);
    ReportColumn* GetLastVisibleColumn() const;

    // ---- sorting ----
    const std::vector<ReportColumn*>& GetSortOrder() const { return m_SortOrder; }
    void SetSortColumn(ReportColumn* column, BOOL increasing); // the only sort column
    void AddSortColumn(ReportColumn* column, BOOL increasing);
    void ResetSortOrder() { m_SortOrder.clear(); }

    // ---- grouping order: the rows are grouped by these columns, outermost first ----
    const std::vector<ReportColumn*>& GetGroupsOrder() const { return m_GroupOrder; }
    // Appends a column; FALSE (nothing changed) when it is null or grouped already.
    BOOL AddGroupColumn(ReportColumn* column);
    void RemoveGroupColumn(ReportColumn* column);
    void ResetGroupsOrder() { m_GroupOrder.clear(); }
    BOOL IsGrouped(const ReportColumn* column) const;

    // ---- layout ----
    // Lays the visible columns out over a width (the control's client width); returns the total
    // width of the columns.
    int AdjustLayout(int width, bool autoSize);
    int GetTotalWidth() const { return m_nTotalWidth; }
    // The width a drag of a column's right edge may give it: its minimum and maximum, the header's
    // limit (0: none) and, with automatic sizing, what the sharing columns can give up.
    int LimitResize(const ReportColumn* column, int width, bool autoSize, int headerMax) const;

    // ---- layout state ----
    // The control's grouping switches, kept in the same state.
    struct GroupSwitches {
        BOOL showGroupBox = FALSE;
        BOOL showInGroups = FALSE;
    };
    std::string SaveState(const GroupSwitches* switches = nullptr) const;
    // FALSE (nothing changed) when the bytes are not a state of these columns or hold a value out
    // of range. A state without grouping loads with no grouping order and both switches off.
    BOOL LoadState(const std::string& bytes, GroupSwitches* switches = nullptr);

private:
    std::vector<std::unique_ptr<ReportColumn>> m_Columns;
    std::vector<ReportColumn*> m_Order;
    std::vector<ReportColumn*> m_SortOrder;
    std::vector<ReportColumn*> m_GroupOrder;
    int m_nTotalWidth = 0;
};

} // namespace wk
