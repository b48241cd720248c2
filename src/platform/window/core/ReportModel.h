#pragma once
// wk: window-free
//
// The state of a list (report) control without its window: columns, records, the rows built from
// them, the selection in selection order, the focused row and the first visible row. The control
// draws and edits this model; code that only needs the rows and their records (timeline queries,
// tests) uses it without a window.
//
// Rows are rebuilt by Populate: one row per visible record, children under an expanded record,
// siblings sorted by the sort columns. Selection and focus are kept by record, so they survive a
// Populate as long as their records are still shown. Rows hold a reference to their record.
//
// Filter: with a filter text, a top-level record is shown when one of the visible, filtrable
// columns' cells holds the text (ASCII letters compared without case), or when one of its children
// is; a shown record shows all its children when it holds the text itself, else only those that are
// shown.
//
// Grouping: when the grouping order is not empty (or, with "show in groups", by the first sort
// column instead), the top-level records are grouped by the group captions of their cells in
// those columns, outermost first: each group is a group row (a record of its own without cells,
// kept by its caption path so its selection and expansion survive a Populate, expanded when new)
// with its records' rows under it. Groups are ordered by their first record's cell (descending
// when the column is sorted so); the records in a group by the sort columns.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win/RefCounted.h"
#include "platform/window/core/ReportColumn.h"
#include "platform/window/core/ReportRecord.h"

namespace wk {

class ReportModel;

// The record of a group row: no cells, its caption the group's.
class ReportGroupRecord : public ReportRecord {
public:
    explicit ReportGroupRecord(const std::string& caption) : m_strCaption(caption) {
        SetExpanded(TRUE);
        SetEditable(FALSE);
    }
    const char* GetRuntimeClassName() const override { return "ReportGroupRecord"; }
    const std::string& GetCaption() const { return m_strCaption; }
    BOOL CanDrag() const override { return FALSE; }
    BOOL CanReceiveBlocks() const override { return FALSE; }
    // The records under the group at the last Populate (top-level records, outermost group rows
    // hold those of all their inner groups).
    const std::vector<qc::TRef<ReportRecord>>& GetGroupedRecords() const { return m_Grouped; }

private:
    friend class ReportModel;
    std::string m_strCaption;
    std::vector<qc::TRef<ReportRecord>> m_Grouped;
};

class ReportRow {
public:
    ReportRecord* GetRecord() const { return m_pRecord.Get(); }
    int GetIndex() const { return m_nIndex; } // in display order
    ReportRow* GetParentRow() const { return m_pParent; }
    int GetTreeDepth() const { return m_nDepth; }
    BOOL HasChildren() const {
        return m_pRecord && (m_bGroup ? !m_Children.empty() : m_pRecord->HasChildren());
    }
    // A group row: its record is a ReportGroupRecord, its children the group's rows.
    BOOL IsGroupRow() const { return m_bGroup; }
    ReportGroupRecord* GetGroupRecord() const {
        return m_bGroup ? static_cast<ReportGroupRecord*>(m_pRecord.Get()) : nullptr;
    }
    // The rows directly under this one (shown or not: a collapsed row keeps none).
    const std::vector<ReportRow*>& GetChildRows() const { return m_Children; }
    BOOL IsExpanded() const { return m_pRecord && m_pRecord->IsExpanded(); }
    BOOL IsSelected() const;
    BOOL IsFocused() const;
    ReportModel* GetModel() const { return m_pModel; }
    // Where the control last laid the row out (client coordinates); empty when not shown.
    RECT GetRect() const { return m_rcRow; }
    void SetRect(const RECT& r) { m_rcRow = r; }

private:
    friend class ReportModel;
    ReportModel* m_pModel = nullptr;
    qc::TRef<ReportRecord> m_pRecord;
    ReportRow* m_pParent = nullptr;
    int m_nIndex = 0;
    int m_nDepth = 0;
    bool m_bGroup = false;
    std::vector<ReportRow*> m_Children;
    RECT m_rcRow{};
};

class ReportRows {
public:
    int GetCount() const { return int(m_Rows.size()); }
    ReportRow* GetAt(int index) const; // null when out of range
    // The first row (in display order) that shows the record.
    ReportRow* Find(const ReportRecord* record) const;

private:
    friend class ReportModel;
    std::vector<std::unique_ptr<ReportRow>> m_Rows;
    std::unordered_map<const ReportRecord*, ReportRow*> m_ByRecord;
};

// The selected rows in the order they were selected.
class ReportSelectedRows {
public:
    explicit ReportSelectedRows(ReportModel* model) : m_pModel(model) {}
    int GetCount() const;
    ReportRow* GetAt(int index) const; // in selection order; null when out of range
    BOOL Contains(const ReportRow* row) const;
    void Add(ReportRow* row); // appended; nothing when already selected
    void Remove(ReportRow* row);
    void Select(ReportRow* row); // the only selected row (null: none)
    void Clear();
    // Selects the rows between two display indexes (both included), in display order from the
    // first.
    void SelectBlock(int from, int to);
    // Raised by every change; the control reads and clears it to notify the parent once.
    bool m_bChanged = false;

private:
    friend class ReportModel;
    ReportModel* m_pModel;
    std::vector<qc::TRef<ReportRecord>> m_Records;
};

class ReportModel {
public:
    ReportModel();
    ~ReportModel();
    ReportModel(const ReportModel&) = delete;
    ReportModel& operator=(const ReportModel&) = delete;

    ReportColumns* GetColumns() { return &m_Columns; }
    const ReportColumns* GetColumns() const { return &m_Columns; }
    ReportRecords* GetRecords() { return &m_Records; }
    ReportRows* GetRows() { return &m_Rows; }
    ReportSelectedRows* GetSelectedRows() { return &m_Selected; }
    const ReportRows* GetRows() const { return &m_Rows; }

    // Rebuilds the rows from the records (see the header comment).
    void Populate();

    BOOL IsMultipleSelection() const { return m_bMultipleSelection; }
    void SetMultipleSelection(BOOL multiple) { m_bMultipleSelection = multiple; }

    ReportRow* GetFocusedRow() const;
    void SetFocusedRow(ReportRow* row); // null: none
    ReportRecord* GetFocusedRecord() const { return m_pFocused.Get(); }

    // The first visible row, and the largest first row that still fills a page of rows.
    int GetTopRowIndex() const { return m_nTopRow; }
    // Clamped to 0 .. maxTop (maxTop below 0: the last row).
    void SetTopRowIndex(int index, int maxTop);

    // The record of each selection entry that a row still shows, in selection order.
    std::vector<ReportRow*> SelectedRowsInOrder() const;

    // ---- filter and grouping (see the header comment) ----
    const std::string& GetFilterText() const { return m_strFilter; }
    void SetFilterText(const std::string& text);
    // Whether a record's own visible cells hold the filter text (always with no text).
    bool RecordMatchesFilter(const ReportRecord* record) const;
    // Word filter: the filter text is split into words at spaces and tabs, and a record matches
    // when every word occurs in one of its filtrable columns, hidden ones included (off: the whole
    // text in one visible filtrable column).
    void SetFilterWords(bool on) { m_bFilterWords = on; }
    // Whether a record holding the filter text shows all its children (on, the default) or only
    // the children shown by the filter.
    void SetFilterKeepsChildren(bool on) { m_bFilterKeepsChildren = on; }
    bool GetFilterKeepsChildren() const { return m_bFilterKeepsChildren; }
    // "Show in groups": group by the first sort column instead of the grouping order.
    BOOL IsShowInGroups() const { return m_bShowInGroups; }
    void SetShowInGroups(BOOL on) { m_bShowInGroups = on; }
    // The columns the rows are grouped by at the next Populate.
    std::vector<ReportColumn*> GetActiveGroupColumns() const;

private:
    friend class ReportSelectedRows;
    void AddRows(ReportRecords* records, ReportRow* parent, int depth, bool filtered);
    void AddRowsOf(const std::vector<ReportRecord*>& shown, ReportRow* parent, int depth,
                   bool filtered);
    void AddGroups(std::vector<ReportRecord*> records, const std::vector<ReportColumn*>& by,
                   size_t level, ReportRow* parent, const std::string& path);
    ReportRow* AppendRow(ReportRecord* record, ReportRow* parent, int depth, bool group);
    void SortRecords(std::vector<ReportRecord*>& records) const;
    bool IsShownByFilter(ReportRecord* record) const;

    ReportColumns m_Columns;
    ReportRecords m_Records;
    ReportRows m_Rows;
    ReportSelectedRows m_Selected{this};
    qc::TRef<ReportRecord> m_pFocused;
    int m_nTopRow = 0;
    BOOL m_bMultipleSelection = TRUE;
    BOOL m_bShowInGroups = FALSE;
    std::string m_strFilter;
    std::string m_strFilterLower;
    std::vector<std::string> m_FilterWords;
    bool m_bFilterWords = false;
    bool m_bFilterKeepsChildren = true;
    // Group records by caption path ("\x1f"-joined), kept across a Populate while shown.
    std::unordered_map<std::string, qc::TRef<ReportGroupRecord>> m_Groups;
    std::unordered_map<std::string, qc::TRef<ReportGroupRecord>> m_NextGroups;
};

} // namespace wk
