/*
 * Keeps a list's columns, lays them out over a pixel width and writes or reads their arrangement
 * as a string. A ReportColumns owns its columns in the order they were added, which is also the
 * index that saved states use; the display, sort and grouping orders are separate lists of plain
 * pointers to the same objects. AdjustLayout turns ideal widths into laid-out widths and edges, so
 * it has to run again after a width, the visibility or the order changes. LoadState checks a whole
 * state before it touches a column and leaves the new layout to its caller.
 */
#include "platform/window/core/ReportColumn.h"

#include <algorithm>

#include "platform/win/Log.h"
#include "platform/window/core/PropExchange.h"

namespace wk {
namespace {

// Widths a saved state may hold.
constexpr int kMaxStateWidth = 1 << 20;

// SaveState and LoadState both build section names here, so changing the pattern makes states
// saved earlier unreadable.
std::string ColumnSection(int i) {
    return "Column" + std::to_string(i);
}

} // namespace

// ---- ReportColumn ----

ReportColumn::ReportColumn(int itemIndex, const std::string& caption, int width, BOOL autoSize,
                           int iconId, BOOL sortable, BOOL visible)
    : m_nItemIndex(itemIndex), m_strCaption(caption), m_nIdealWidth(std::max(0, width)),
      m_nWidth(std::max(0, width)), m_bAutoSize(autoSize), m_bVisible(visible),
      m_bSortable(sortable), m_nIconID(iconId) {}

int ReportColumn::GetIndex() const {
    return m_pColumns ? m_pColumns->IndexOf(this) : -1;
}

// Without a line break find returns npos and substr takes the whole caption; "Size\nin bytes"
// gives "Size".
std::string ReportColumn::GetHeaderText() const {
    return m_strCaption.substr(0, m_strCaption.find('\n'));
}

// The reference points into this column, so it holds only while the column lives and its texts
// stay unchanged.
const std::string& ReportColumn::GetTooltip() const {
    return m_strTooltip.empty() ? m_strCaption : m_strTooltip;
}

// The conflict is settled here and not in the setters, so the two limits can be set in either
// order: a stored maximum of 30 with a minimum of 50 gives 50.
int ReportColumn::GetMaxWidth() const {
    return m_nMaxWidth > 0 ? std::max(m_nMaxWidth, m_nMinWidth) : 0;
}

// The former width is not remembered: a width of 50 becomes 80 under a minimum of 80 and stays 80
// when the minimum returns to 0.
void ReportColumn::SetMinWidth(int width) {
    m_nMinWidth = std::max(0, width);
    m_nIdealWidth = ClampWidth(m_nIdealWidth);
    m_nWidth = ClampWidth(m_nWidth);
}

void ReportColumn::SetMaxWidth(int width) {
    m_nMaxWidth = std::max(0, width);
    m_nIdealWidth = ClampWidth(m_nIdealWidth);
    m_nWidth = ClampWidth(m_nWidth);
}

// The maximum can be applied last because GetMaxWidth never gives a limit below the minimum.
int ReportColumn::ClampWidth(int width) const {
    width = std::max(width, m_nMinWidth);
    if (const int max = GetMaxWidth(); max > 0)
        width = std::min(width, max);
    return width;
}

int ReportColumn::SetWidth(int width) {
    m_nIdealWidth = m_nWidth = ClampWidth(width);
    return m_nWidth;
}

// ---- ReportColumns ----

ReportColumns::ReportColumns() = default;
ReportColumns::~ReportColumns() = default;

// The column must come from new and belong to no collection yet, since a unique_ptr deletes it
// later. It goes to the end of the display order as well, where hidden columns also hold a place.
ReportColumn* ReportColumns::Add(ReportColumn* column) {
    if (!column)
        return nullptr;
    column->m_pColumns = this;
    m_Columns.emplace_back(column);
    m_Order.push_back(column);
    return column;
}

// The pointer lists are emptied before the columns are deleted, so none of them holds a dead
// column at any moment.
void ReportColumns::RemoveAll() {
    m_Order.clear();
    m_SortOrder.clear();
    m_GroupOrder.clear();
    m_Columns.clear();
    m_nTotalWidth = 0;
}

ReportColumn* ReportColumns::GetAt(int index) const {
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_Columns[size_t(index)].get();
}

// Compares addresses and reads nothing through the pointer passed in. Null gives -1, because Add
// lets no null in.
int ReportColumns::IndexOf(const ReportColumn* column) const {
    for (size_t i = 0; i < m_Columns.size(); ++i)
        if (m_Columns[i].get() == column)
            return int(i);
    return -1;
}

ReportColumn* ReportColumns::Find(int itemIndex) const {
    for (const auto& c : m_Columns)
        if (c->GetItemIndex() == itemIndex)
            return c.get();
    return nullptr;
}

std::vector<ReportColumn*> ReportColumns::GetDisplayOrder() const {
    return m_Order;
}

std::vector<ReportColumn*> ReportColumns::GetVisibleColumns() const {
    std::vector<ReportColumn*> out;
    for (ReportColumn* c : m_Order)
        if (c->IsVisible())
            out.push_back(c);
    return out;
}

int ReportColumns::GetDisplayPosition(const ReportColumn* column) const {
    for (size_t i = 0; i < m_Order.size(); ++i)
        if (m_Order[i] == column)
            return int(i);
    return -1;
}

// The position counts hidden columns too. With A B C D, moving A to 2 first leaves B C D and then
// gives B C A D, so the column ends exactly at the position asked for. An unknown column returns
// before the clamp, which therefore never sees an empty list.
BOOL ReportColumns::ChangeColumnOrder(int position, ReportColumn* column) {
    const int from = GetDisplayPosition(column);
    if (from < 0)
        return FALSE;
    position = std::clamp(position, 0, GetCount() - 1);
    if (position == from)
        return FALSE;
    m_Order.erase(m_Order.begin() + from);
    m_Order.insert(m_Order.begin() + position, column);
    return TRUE;
}

ReportColumn* ReportColumns::GetLastVisibleColumn() const {
    for (auto it = m_Order.rbegin(); it != m_Order.rend(); ++it)
        if ((*it)->IsVisible())
            return *it;
    return nullptr;
}

// The old order goes first, so a null or unknown column leaves the list without any sort column.
void ReportColumns::SetSortColumn(ReportColumn* column, BOOL increasing) {
    m_SortOrder.clear();
    AddSortColumn(column, increasing);
}

// A column already in the order is taken out and put at the end, so it appears once and with the
// new direction.
void ReportColumns::AddSortColumn(ReportColumn* column, BOOL increasing) {
    if (IndexOf(column) < 0)
        return;
    std::erase(m_SortOrder, column);
    column->SetSortIncreasing(increasing);
    m_SortOrder.push_back(column);
}

// Starts each time from the ideal widths, not from the last result, so repeated resizing does not
// add up rounding errors.
int ReportColumns::AdjustLayout(int width, bool autoSize) {
    const std::vector<ReportColumn*> visible = GetVisibleColumns();
    for (ReportColumn* c : visible)
        c->m_nWidth = c->ClampWidth(c->m_nIdealWidth);
    if (autoSize) {
        // The columns that take part share what the others leave, in proportion to their widths.
        int fixed = 0;
        long long shareBase = 0;
        std::vector<ReportColumn*> sharing;
        for (ReportColumn* c : visible) {
            if (c->IsAutoSize()) {
                sharing.push_back(c);
                // A width of 0 counts as 1, so such a column still gets a share and the base is
                // never 0 while columns share.
                shareBase += std::max(1, c->m_nIdealWidth);
            } else {
                fixed += c->m_nWidth;
            }
        }
        // With a width of 300, a fixed column of 100 and sharing columns of 50 and 150, 200 is
        // left and they get 50 and 150. If the second has a maximum of 100, it is held there and
        // leaves the sharing; the first then takes the other 100.
        int left = std::max(0, width - fixed);
        // A column held at its minimum or maximum leaves the sharing, and the rest is shared again.
        while (!sharing.empty()) {
            bool clamped = false;
            for (auto it = sharing.begin(); it != sharing.end();) {
                ReportColumn* c = *it;
                const long long share =
                    shareBase > 0 ? left * (long long)std::max(1, c->m_nIdealWidth) / shareBase : 0;
                const int w = c->ClampWidth(int(share));
                // Each pass that repeats has removed at least one column, so the loop ends. If
                // limits hold all of them, the total may differ from the width asked for.
                if (w != share) {
                    c->m_nWidth = w;
                    left = std::max(0, left - w);
                    shareBase -= std::max(1, c->m_nIdealWidth);
                    it = sharing.erase(it);
                    clamped = true;
                } else {
                    ++it;
                }
            }
            if (clamped)
                continue;
            // The last sharing column takes what rounding left over.
            int given = 0;
            for (size_t i = 0; i < sharing.size(); ++i) {
                ReportColumn* c = sharing[i];
                int w = shareBase > 0
                            ? int(left * (long long)std::max(1, c->m_nIdealWidth) / shareBase)
                            : 0;
                // Three equal columns over 100 get 33, 33 and 34.
                if (i + 1 == sharing.size())
                    w = left - given;
                c->m_nWidth = w;
                given += w;
            }
            break;
        }
    }
    int x = 0;
    for (ReportColumn* c : m_Order) {
        if (!c->IsVisible()) {
            // A hidden column becomes an empty strip where it would stand, so it contains no
            // point; top and bottom are not touched here.
            c->m_rcColumn.left = c->m_rcColumn.right = x;
            continue;
        }
        c->m_rcColumn.left = x;
        x += c->m_nWidth;
        c->m_rcColumn.right = x;
    }
    m_nTotalWidth = x;
    return x;
}

// The limits are applied one after another and the minimum has the last word: with a minimum of
// 40, a header limit of 30 still allows 40.
int ReportColumns::LimitResize(const ReportColumn* column, int width, bool autoSize,
                               int headerMax) const {
    width = column->ClampWidth(width);
    if (headerMax > 0)
        width = std::min(width, std::max(headerMax, column->GetMinWidth()));
    if (autoSize && !column->IsAutoSize()) {
        // The sharing columns give up room down to their minimum, no more.
        int spare = 0;
        for (ReportColumn* c : GetVisibleColumns())
            if (c->IsAutoSize() && c != column)
                spare += std::max(0, c->GetWidth() - c->GetMinWidth());
        // A column of 100 whose sharing neighbours can give up 60 grows to 160 at most.
        width = std::min(width, std::max(column->GetWidth() + spare, column->GetMinWidth()));
    }
    return std::max(width, column->GetMinWidth());
}

// The exchange functions take variables by reference, as loading writes through them, so each
// value is copied to a local first. Sort and grouping columns are written as creation indexes,
// which LoadState passes to GetAt.
std::string ReportColumns::SaveState(const GroupSwitches* switches) const {
    PropExchange px;
    int count = GetCount();
    PX_Int(&px, "ColumnCount", count);
    for (int i = 0; i < count; ++i) {
        ReportColumn* c = m_Columns[size_t(i)].get();
        PropExchange* s = px.GetSection(ColumnSection(i));
        // The ideal width is saved, not the laid-out one, so a state does not depend on how wide
        // the control was.
        int item = c->GetItemIndex(), width = c->m_nIdealWidth, position = GetDisplayPosition(c);
        BOOL visible = c->IsVisible(), increasing = c->IsSortedIncreasing();
        PX_Int(s, "ItemIndex", item);
        PX_Int(s, "Width", width);
        PX_Int(s, "Position", position);
        PX_Bool(s, "Visible", visible);
        PX_Bool(s, "SortIncreasing", increasing);
    }
    int sorted = int(m_SortOrder.size());
    PX_Int(&px, "SortCount", sorted);
    for (int i = 0; i < sorted; ++i) {
        int index = IndexOf(m_SortOrder[size_t(i)]);
        PX_Int(&px, "Sort" + std::to_string(i), index);
    }
    int grouped = int(m_GroupOrder.size());
    PX_Int(&px, "GroupCount", grouped);
    for (int i = 0; i < grouped; ++i) {
        int index = IndexOf(m_GroupOrder[size_t(i)]);
        PX_Int(&px, "Group" + std::to_string(i), index);
    }
    if (switches) {
        BOOL box = switches->showGroupBox, inGroups = switches->showInGroups;
        PX_Bool(&px, "ShowGroupBox", box);
        PX_Bool(&px, "ShowInGroups", inGroups);
    }
    return px.GetBytes();
}

BOOL ReportColumns::AddGroupColumn(ReportColumn* column) {
    if (!column || IndexOf(column) < 0 || IsGrouped(column))
        return FALSE;
    m_GroupOrder.push_back(column);
    return TRUE;
}

void ReportColumns::RemoveGroupColumn(ReportColumn* column) {
    std::erase(m_GroupOrder, column);
}

BOOL ReportColumns::IsGrouped(const ReportColumn* column) const {
    return std::find(m_GroupOrder.begin(), m_GroupOrder.end(), column) != m_GroupOrder.end();
}

// Works in two phases: everything is read into locals and checked, and only then are the columns
// changed. Keep any new check above the first assignment, or a refused state would be half
// applied.
BOOL ReportColumns::LoadState(const std::string& bytes, GroupSwitches* switches) {
    std::string error;
    std::unique_ptr<PropExchange> px = PropExchange::Parse(bytes, &error);
    auto refuse = [&](const std::string& why) {
        QC_LOG_ERROR("A list layout was refused: %s", why.c_str());
        return FALSE;
    };
    if (!px)
        return refuse(error);
    int count = -1;
    PX_Int(px.get(), "ColumnCount", count, -1);
    // This also proves the count is not negative before it sizes the vectors.
    if (count != GetCount())
        return refuse("it was made for other columns");
    struct Loaded {
        int width, position;
        BOOL visible, increasing;
    };
    std::vector<Loaded> loaded(static_cast<size_t>(count));
    std::vector<bool> taken(static_cast<size_t>(count), false);
    for (int i = 0; i < count; ++i) {
        if (!px->HasSection(ColumnSection(i)))
            return refuse("a column is missing");
        PropExchange* s = px->GetSection(ColumnSection(i));
        int item = -1;
        Loaded& l = loaded[size_t(i)];
        // The fallback of -1 is no legal width or position, so a value that is not there fails the
        // checks below.
        PX_Int(s, "ItemIndex", item, -1);
        PX_Int(s, "Width", l.width, -1);
        PX_Int(s, "Position", l.position, -1);
        PX_Bool(s, "Visible", l.visible, TRUE);
        PX_Bool(s, "SortIncreasing", l.increasing, TRUE);
        if (item != m_Columns[size_t(i)]->GetItemIndex())
            return refuse("it was made for other columns");
        if (l.width < 0 || l.width > kMaxStateWidth)
            return refuse("a column width is out of range");
        // As many positions as columns, each in range and none twice, must fill every place: with
        // three columns, 0, 2, 2 is refused at the last one.
        if (l.position < 0 || l.position >= count || taken[size_t(l.position)])
            return refuse("the column order is not a permutation");
        taken[size_t(l.position)] = true;
    }
    // The sort and grouping orders: "<name>Count" and "<name><i>" column indexes, each column
    // once. States saved before grouping was kept have no grouping order: no grouping.
    auto readOrder = [&](const std::string& name, std::vector<ReportColumn*>& order) {
        int n = 0;
        PX_Int(px.get(), name + "Count", n);
        if (n < 0 || n > count)
            return false;
        for (int i = 0; i < n; ++i) {
            int index = -1;
            PX_Int(px.get(), name + std::to_string(i), index, -1);
            ReportColumn* c = GetAt(index);
            // GetAt gives null for an index out of range, so one test covers both bad and repeated
            // columns.
            if (!c || std::find(order.begin(), order.end(), c) != order.end())
                return false;
            order.push_back(c);
        }
        return true;
    };
    std::vector<ReportColumn*> sortOrder, groupOrder;
    if (!readOrder("Sort", sortOrder))
        return refuse("the sort order is out of range or names an unknown column");
    if (!readOrder("Group", groupOrder))
        return refuse("the grouping order is out of range or names an unknown column");
    GroupSwitches loadedSwitches;
    PX_Bool(px.get(), "ShowGroupBox", loadedSwitches.showGroupBox, FALSE);
    PX_Bool(px.get(), "ShowInGroups", loadedSwitches.showInGroups, FALSE);
    if (px->HasError())
        return refuse(px->GetError());
    if (switches)
        *switches = loadedSwitches;

    // Starts as nulls; the permutation check above guarantees that each place is filled.
    std::vector<ReportColumn*> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        ReportColumn* c = m_Columns[size_t(i)].get();
        const Loaded& l = loaded[size_t(i)];
        // SetWidth clamps to the limits the column has now, so the width may differ from the saved
        // one.
        c->SetWidth(l.width);
        c->SetVisible(l.visible);
        c->SetSortIncreasing(l.increasing);
        order[size_t(l.position)] = c;
    }
    m_Order = order;
    m_SortOrder = sortOrder;
    m_GroupOrder = groupOrder;
    return TRUE;
}

} // namespace wk
