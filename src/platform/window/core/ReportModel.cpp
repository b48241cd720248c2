/*
 * Builds the flat list of rows that the control shows from the tree of records. Populate throws
 * the old rows away, then filters, sorts and optionally groups the records and adds rows depth
 * first, so a parent comes directly before its subtree. Selection and focus refer to records
 * instead of rows, which lets them survive a rebuild as long as the record still gets a row. Group
 * records are carried from one build to the next under a path key, so a group keeps its expansion.
 * A new filter text shows only after the next Populate.
 */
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
    // The order is that in which the records were selected, not that of the rows. Records without
    // a row are left out, so the count can be below the size of m_Records until Populate removes
    // them. The list is built anew on each call, including each GetCount and GetAt.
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
    // In single selection the new row replaces the old one. A row already selected has returned
    // above and leaves the selection untouched.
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
    // Or-ing keeps a change noted earlier when this call removes nothing.
    m_bChanged |= m_Records.size() != before;
}

void ReportSelectedRows::Select(ReportRow* row) {
    // Selecting what is already the whole selection is no change and leaves m_bChanged alone; the
    // same goes for clearing an empty one.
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
    // Both ends are included and either may be larger: from 5 to 2 takes 5, 4, 3, 2. The end is
    // therefore tested after the row is handled. Indexes outside the list give no row and are
    // skipped.
    for (int i = from;; i += step) {
        if (ReportRow* row = rows->GetAt(i))
            block.emplace_back(row->GetRecord());
        if (i == to)
            break;
    }
    // The block begins at from, so single selection keeps that end.
    if (!m_pModel->IsMultipleSelection() && block.size() > 1)
        block.resize(1);
    // Order counts here: the same records taken in the opposite direction are a change.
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
    m_Groups.clear();
    m_NextGroups.clear();
}

namespace {

// Only A to Z are folded; other bytes pass unchanged, so letters outside ASCII match only in the
// same case.
std::string LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

constexpr char kGroupPathSeparator = '\x1f';

} // namespace

void ReportModel::SetFilterText(const std::string& text) {
    m_strFilter = text;
    m_strFilterLower = LowerAscii(text);
    m_FilterWords.clear();
    std::string word;
    // The added blank flushes the last word. Runs of blanks give no empty words: "Foo  Bar"
    // becomes "foo" and "bar".
    for (char c : m_strFilterLower + ' ') {
        if (c == ' ' || c == '\t') {
            if (!word.empty())
                m_FilterWords.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
}

bool ReportModel::RecordMatchesFilter(const ReportRecord* record) const {
    if (m_strFilterLower.empty())
        return true;
    if (!record)
        return false;
    // In word mode each word must occur in some filtrable column, hidden ones included, and
    // different words may be found in different cells. Otherwise the whole text must occur within
    // one cell of a visible column. For "red car", a record with the cells "Dark red" and "Car"
    // passes only in word mode.
    if (m_bFilterWords) {
        std::vector<std::string> cells;
        for (int i = 0; i < m_Columns.GetCount(); ++i)
            if (const ReportColumn* c = m_Columns.GetAt(i); c && c->IsFiltrable())
                if (const ReportItem* item = record->GetItem(c->GetItemIndex()))
                    cells.push_back(LowerAscii(item->GetCaption(c)));
        for (const std::string& word : m_FilterWords)
            if (std::none_of(cells.begin(), cells.end(), [&](const std::string& cell) {
                    return cell.find(word) != std::string::npos;
                }))
                return false;
        return true;
    }
    for (const ReportColumn* c : m_Columns.GetVisibleColumns()) {
        if (!c->IsFiltrable())
            continue;
        const ReportItem* item = record->GetItem(c->GetItemIndex());
        if (item && LowerAscii(item->GetCaption(c)).find(m_strFilterLower) != std::string::npos)
            return true;
    }
    return false;
}

bool ReportModel::IsShownByFilter(ReportRecord* record) const {
    if (RecordMatchesFilter(record))
        return true;
    if (!record->HasChildren())
        return false;
    // A record that does not match is still shown when a visible descendant does, since the
    // descendant's row needs its parent. Expansion plays no part, so the parent of a match may
    // appear collapsed.
    ReportRecords* children = record->GetChilds();
    for (int i = 0; i < children->GetCount(); ++i)
        if (ReportRecord* r = children->GetAt(i); r && r->IsVisible() && IsShownByFilter(r))
            return true;
    return false;
}

void ReportModel::SortRecords(std::vector<ReportRecord*>& records) const {
    const std::vector<ReportColumn*>& sort = m_Columns.GetSortOrder();
    if (sort.empty())
        return;
    // Later sort columns decide only when the earlier ones are equal, and full ties keep the
    // record order because the sort is stable. A missing cell goes before a present one, or after
    // it when the column is sorted decreasing.
    std::stable_sort(records.begin(), records.end(), [&](ReportRecord* a, ReportRecord* b) {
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

std::vector<ReportColumn*> ReportModel::GetActiveGroupColumns() const {
    // In this mode the leading sort column is the only group level and the columns' own groups
    // order is ignored. With no sort column there are no groups and Populate builds a plain list.
    if (m_bShowInGroups) {
        const auto& sort = m_Columns.GetSortOrder();
        if (sort.empty())
            return {};
        return {sort.front()};
    }
    return m_Columns.GetGroupsOrder();
}

ReportRow* ReportModel::AppendRow(ReportRecord* record, ReportRow* parent, int depth, bool group) {
    auto row = std::make_unique<ReportRow>();
    row->m_pModel = this;
    row->m_pRecord = qc::TRef<ReportRecord>(record);
    row->m_pParent = parent;
    row->m_nDepth = depth;
    row->m_bGroup = group;
    // Taken before the row is added, the count is the row's own index.
    row->m_nIndex = m_Rows.GetCount();
    ReportRow* raw = row.get();
    // emplace keeps an existing entry, so if a record got two rows, Find would return the first.
    // The raw pointer stays good while m_Rows grows, because the vector moves only the owning
    // pointers.
    m_Rows.m_ByRecord.emplace(record, raw);
    m_Rows.m_Rows.push_back(std::move(row));
    if (parent)
        parent->m_Children.push_back(raw);
    return raw;
}

void ReportModel::AddRowsOf(const std::vector<ReportRecord*>& shown, ReportRow* parent, int depth,
                            bool filtered) {
    for (ReportRecord* r : shown) {
        ReportRow* row = AppendRow(r, parent, depth, false);
        // With m_bFilterKeepsChildren, a record that matches by itself shows its whole subtree
        // unfiltered, since the flag stays false further down. A record shown only for the sake of
        // a descendant goes on filtering its children.
        if (r->IsExpanded() && r->HasChildren())
            AddRows(r->GetChilds(), row, depth + 1,
                    filtered && (!m_bFilterKeepsChildren || !RecordMatchesFilter(r)));
    }
}

void ReportModel::AddRows(ReportRecords* records, ReportRow* parent, int depth, bool filtered) {
    std::vector<ReportRecord*> shown;
    for (int i = 0; i < records->GetCount(); ++i)
        if (ReportRecord* r = records->GetAt(i);
            r && r->IsVisible() && (!filtered || IsShownByFilter(r)))
            shown.push_back(r);
    SortRecords(shown);
    AddRowsOf(shown, parent, depth, filtered);
}

void ReportModel::AddGroups(std::vector<ReportRecord*> records,
                            const std::vector<ReportColumn*>& by, size_t level, ReportRow* parent,
                            const std::string& path) {
    // Past the last level come the records themselves, at a depth equal to the number of group
    // columns. They were filtered by Populate already, so the flag passed on matters only for
    // their children.
    if (level == by.size()) {
        SortRecords(records);
        AddRowsOf(records, parent, int(level), !m_strFilterLower.empty());
        return;
    }
    const ReportColumn* column = by[level];
    const int itemIndex = column->GetItemIndex();
    // Groups in the order of their first records' cells, the records keeping theirs.
    struct Group {
        std::string caption;
        const ReportItem* first = nullptr;
        std::vector<ReportRecord*> records;
    };
    std::vector<Group> groups;
    // Maps a caption to an index, not a pointer, because groups moves its elements as it grows.
    // The caption is copied into the map before it is moved into the group.
    std::unordered_map<std::string, size_t> byCaption;
    for (ReportRecord* r : records) {
        const ReportItem* item = r->GetItem(itemIndex);
        std::string caption = item ? item->GetGroupCaption(column) : std::string();
        auto [it, added] = byCaption.emplace(caption, groups.size());
        if (added)
            groups.push_back(Group{std::move(caption), item, {}});
        groups[it->second].records.push_back(r);
    }
    // A group column that is not in the sort order puts its groups in increasing order.
    const bool increasing =
        std::find(m_Columns.GetSortOrder().begin(), m_Columns.GetSortOrder().end(), column) ==
            m_Columns.GetSortOrder().end() ||
        column->IsSortedIncreasing();
    std::stable_sort(groups.begin(), groups.end(), [&](const Group& a, const Group& b) {
        int cmp = a.first ? a.first->Compare(column, b.first) : (b.first ? -1 : 0);
        if (!increasing)
            cmp = -cmp;
        return cmp < 0;
    });
    for (Group& g : groups) {
        // The key holds the whole path, so equal captions under different parents expand
        // independently. With | for the separator, "Anna" under "Open" has the key 0|Open|1|Anna|.
        const std::string key =
            path + std::to_string(level) + kGroupPathSeparator + g.caption + kGroupPathSeparator;
        qc::TRef<ReportGroupRecord> record;
        // Reusing the record keeps the group's expansion, and also its selection and focus, which
        // are tied to the record.
        if (auto it = m_Groups.find(key); it != m_Groups.end())
            record = it->second;
        else
            record = qc::TRef<ReportGroupRecord>::Adopt(new ReportGroupRecord(g.caption));
        record->m_Grouped.clear();
        // The members are listed even for a collapsed group, and before the recursion below moves
        // g.records away.
        for (ReportRecord* r : g.records)
            record->m_Grouped.emplace_back(r);
        m_NextGroups[key] = record;
        ReportRow* row = AppendRow(record.Get(), parent, int(level), true);
        if (record->IsExpanded())
            AddGroups(std::move(g.records), by, level + 1, row, key);
    }
}

void ReportModel::Populate() {
    // The index holds plain pointers into the rows, so both go together. Any ReportRow pointer
    // obtained before this call is dead afterwards.
    m_Rows.m_ByRecord.clear();
    m_Rows.m_Rows.clear();
    m_NextGroups.clear();
    const std::vector<ReportColumn*> by = GetActiveGroupColumns();
    const bool filtered = !m_strFilterLower.empty();
    if (by.empty()) {
        AddRows(&m_Records, nullptr, 0, filtered);
    } else {
        std::vector<ReportRecord*> shown;
        for (int i = 0; i < m_Records.GetCount(); ++i)
            if (ReportRecord* r = m_Records.GetAt(i);
                r && r->IsVisible() && (!filtered || IsShownByFilter(r)))
                shown.push_back(r);
        AddGroups(std::move(shown), by, 0, nullptr, std::string());
    }
    // Groups not shown now keep their expansion for when they come back, but no records.
    for (auto& [key, record] : m_Groups)
        if (!m_NextGroups.count(key)) {
            record->m_Grouped.clear();
            m_NextGroups.emplace(key, record);
        }
    m_Groups.swap(m_NextGroups);
    m_NextGroups.clear();
    // Selected and focused records that are no longer shown leave the selection.
    const size_t before = m_Selected.m_Records.size();
    // This has to wait until the rows are rebuilt, as Find answers from the new list. Records
    // below a collapsed parent or in a collapsed group have no row and so lose their selection
    // too.
    std::erase_if(m_Selected.m_Records, [&](const auto& r) { return !m_Rows.Find(r.Get()); });
    m_Selected.m_bChanged |= before != m_Selected.m_Records.size();
    if (m_pFocused && !m_Rows.Find(m_pFocused.Get()))
        m_pFocused.Reset();
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires. With no
    // rows the top is 0; with 10 rows a top of 15 becomes 9.
    m_nTopRow = std::clamp(m_nTopRow, 0, std::max(0, m_Rows.GetCount() - 1));
}

ReportRow* ReportModel::GetFocusedRow() const {
    return m_pFocused ? m_Rows.Find(m_pFocused.Get()) : nullptr;
}

void ReportModel::SetFocusedRow(ReportRow* row) {
    // Null or a row of another model clears the focus.
    if (row && row->GetModel() == this)
        m_pFocused = qc::TRef<ReportRecord>(row->GetRecord());
    else
        m_pFocused.Reset();
}

void ReportModel::SetTopRowIndex(int index, int maxTop) {
    // A negative maxTop stands for the last row. With 20 rows, index 18 is kept then, but a maxTop
    // of 12 cuts it to 12.
    if (maxTop < 0)
        maxTop = m_Rows.GetCount() - 1;
    m_nTopRow = std::clamp(index, 0, std::max(0, maxTop));
}

} // namespace wk
