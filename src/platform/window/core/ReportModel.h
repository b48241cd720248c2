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

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/win/RefCounted.h"
#include "platform/window/core/ReportColumn.h"
#include "platform/window/core/ReportRecord.h"

namespace wk {

class ReportModel;

class ReportRow {
public:
    ReportRecord* GetRecord() const { return m_pRecord.Get(); }
    int GetIndex() const { return m_nIndex; } // in display order
    ReportRow* GetParentRow() const { return m_pParent; }
    int GetTreeDepth() const { return m_nDepth; }
    BOOL HasChildren() const { return m_pRecord && m_pRecord->HasChildren(); }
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

private:
    friend class ReportSelectedRows;
    void AddRows(ReportRecords* records, ReportRow* parent, int depth);

    ReportColumns m_Columns;
    ReportRecords m_Records;
    ReportRows m_Rows;
    ReportSelectedRows m_Selected{this};
    qc::TRef<ReportRecord> m_pFocused;
    int m_nTopRow = 0;
    BOOL m_bMultipleSelection = TRUE;
};

} // namespace wk
