#include "platform/window/core/ReportModel.h"

#include <algorithm>

namespace wk {

// ---- ReportRow ----

BOOL ReportRow::IsSelected() const {
    return m_pModel && m_pModel->GetSelectedRows()->Contains(this);
}

BOOL ReportRow::IsFocused() const {
    return m_pModel && m_pRecord && m_pModel->GetFocusedRecord() == m_pRecord.Get();
}

// ---- ReportRows ----

ReportRow* ReportRows::GetAt(int index) const {
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_Rows[size_t(index)].get();
}

ReportRow* ReportRows::Find(const ReportRecord* record) const {
    auto it = m_ByRecord.find(record);
    return it == m_ByRecord.end() ? nullptr : it->second;
}

// ---- ReportSelectedRows ----

std::vector<ReportRow*> ReportModel::SelectedRowsInOrder() const {
    std::vector<ReportRow*> out;
    for (const auto& r : m_Selected.m_Records)
        if (ReportRow* row = m_Rows.Find(r.Get()))
            out.push_back(row);
    return out;
}

int ReportSelectedRows::GetCount() const {
    return int(m_pModel->SelectedRowsInOrder().size());
}

ReportRow* ReportSelectedRows::GetAt(int index) const {
    const auto rows = m_pModel->SelectedRowsInOrder();
    if (index < 0 || index >= int(rows.size()))
        return nullptr;
    return rows[size_t(index)];
}

BOOL ReportSelectedRows::Contains(const ReportRow* row) const {
    if (!row || !row->GetRecord())
        return FALSE;
    for (const auto& r : m_Records)
        if (r.Get() == row->GetRecord())
            return TRUE;
    return FALSE;
}

void ReportSelectedRows::Add(ReportRow* row) {
    if (!row || !row->GetRecord() || Contains(row))
        return;
    if (!m_pModel->IsMultipleSelection())
        m_Records.clear();
    m_Records.emplace_back(row->GetRecord());
    m_bChanged = true;
}

void ReportSelectedRows::Remove(ReportRow* row) {
    if (!row)
        return;
    const size_t before = m_Records.size();
    std::erase_if(m_Records, [&](const auto& r) { return r.Get() == row->GetRecord(); });
    m_bChanged |= m_Records.size() != before;
}

void ReportSelectedRows::Select(ReportRow* row) {
    if (row && m_Records.size() == 1 && m_Records[0].Get() == row->GetRecord())
        return;
    if (!row && m_Records.empty())
        return;
    m_Records.clear();
    if (row && row->GetRecord())
        m_Records.emplace_back(row->GetRecord());
    m_bChanged = true;
}

void ReportSelectedRows::Clear() {
    Select(nullptr);
}

void ReportSelectedRows::SelectBlock(int from, int to) {
    ReportRows* rows = m_pModel->GetRows();
    const int step = from <= to ? 1 : -1;
    std::vector<qc::TRef<ReportRecord>> block;
    for (int i = from;; i += step) {
        if (ReportRow* row = rows->GetAt(i))
            block.emplace_back(row->GetRecord());
        if (i == to)
            break;
    }
    if (!m_pModel->IsMultipleSelection() && block.size() > 1)
        block.resize(1);
    if (block.size() == m_Records.size() &&
        std::equal(block.begin(), block.end(), m_Records.begin()))
        return;
    m_Records = std::move(block);
    m_bChanged = true;
}

// ---- ReportModel ----

ReportModel::ReportModel() = default;

ReportModel::~ReportModel() {
    // Rows and selections hold references to records: let them go before the records.
    m_Selected.m_Records.clear();
    m_pFocused.Reset();
    m_Rows.m_ByRecord.clear();
    m_Rows.m_Rows.clear();
}

void ReportModel::AddRows(ReportRecords* records, ReportRow* parent, int depth) {
    std::vector<ReportRecord*> shown;
    for (int i = 0; i < records->GetCount(); ++i)
        if (ReportRecord* r = records->GetAt(i); r && r->IsVisible())
            shown.push_back(r);
    const std::vector<ReportColumn*>& sort = m_Columns.GetSortOrder();
    if (!sort.empty()) {
        std::stable_sort(shown.begin(), shown.end(), [&](ReportRecord* a, ReportRecord* b) {
            for (ReportColumn* c : sort) {
                const ReportItem* ia = a->GetItem(c->GetItemIndex());
                const ReportItem* ib = b->GetItem(c->GetItemIndex());
                int cmp = ia ? ia->Compare(c, ib) : (ib ? -1 : 0);
                if (!c->IsSortedIncreasing())
                    cmp = -cmp;
                if (cmp != 0)
                    return cmp < 0;
            }
            return false;
        });
    }
    for (ReportRecord* r : shown) {
        auto row = std::make_unique<ReportRow>();
        row->m_pModel = this;
        row->m_pRecord = qc::TRef<ReportRecord>(r);
        row->m_pParent = parent;
        row->m_nDepth = depth;
        row->m_nIndex = m_Rows.GetCount();
        ReportRow* raw = row.get();
        m_Rows.m_ByRecord.emplace(r, raw);
        m_Rows.m_Rows.push_back(std::move(row));
        if (r->IsExpanded() && r->HasChildren())
            AddRows(r->GetChilds(), raw, depth + 1);
    }
}

void ReportModel::Populate() {
    m_Rows.m_ByRecord.clear();
    m_Rows.m_Rows.clear();
    AddRows(&m_Records, nullptr, 0);
    // Selected and focused records that are no longer shown leave the selection.
    const size_t before = m_Selected.m_Records.size();
    std::erase_if(m_Selected.m_Records, [&](const auto& r) { return !m_Rows.Find(r.Get()); });
    m_Selected.m_bChanged |= before != m_Selected.m_Records.size();
    if (m_pFocused && !m_Rows.Find(m_pFocused.Get()))
        m_pFocused.Reset();
    m_nTopRow = std::clamp(m_nTopRow, 0, std::max(0, m_Rows.GetCount() - 1));
}

ReportRow* ReportModel::GetFocusedRow() const {
    return m_pFocused ? m_Rows.Find(m_pFocused.Get()) : nullptr;
}

void ReportModel::SetFocusedRow(ReportRow* row) {
    if (row && row->GetModel() == this)
        m_pFocused = qc::TRef<ReportRecord>(row->GetRecord());
    else
        m_pFocused.Reset();
}

void ReportModel::SetTopRowIndex(int index, int maxTop) {
    if (maxTop < 0)
        maxTop = m_Rows.GetCount() - 1;
    m_nTopRow = std::clamp(index, 0, std::max(0, maxTop));
}

} // namespace wk
