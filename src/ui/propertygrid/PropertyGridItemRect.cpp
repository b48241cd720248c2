/*
 * Edits a rectangle or a size as one text row with a number sub-row for each component and an All
 * row that sets them together. An edit in a sub-row is merged into the component values, formatted
 * as text and passed to the parent's OnValueChanged, so the change is reported on the parent. In
 * the other direction SetComponents stores the values, writes the bound structure and refreshes
 * the text and the sub-rows. The sub-rows are built when the parent joins a grid and follow its
 * read-only state.
 */
#include "ui/propertygrid/PropertyGridItemRect.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace qc::ui {
namespace {

// A whole number as strtol reads it, saturated to 32 bits.
int ParseInt32(const std::string& text) {
    errno = 0;
    // Text without a leading number gives 0, and 3000000000 ends as 2147483647 after the clamp.
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    return int(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

CPropertyGridItemCompound* CompoundParent(wk::PGItem* item) {
    return dynamic_cast<CPropertyGridItemCompound*>(item->GetParentItem());
}

// Read only exactly when the parent is; without a parent always.
void FollowParentReadOnly(wk::PGItem* item) {
    wk::PGItem* parent = item->GetParentItem();
    // The qualified call runs the kit's setter itself, past any override, to store the flag in the
    // row.
    item->wk::PGItem::SetReadOnly(!parent || parent->GetReadOnly());
}

} // namespace

// Splits at semicolons; missing fields stay 0. With a count of 4, the text 10; 20;30 gives 10, 20,
// 30 and 0, the blanks being skipped by the number reader. The count must not exceed 4, the size
// of the array.
std::array<int, 4> ParseRectFields(const std::string& text, int count) {
    std::array<int, 4> out{};
    std::size_t start = 0;
    for (int i = 0; i < count; ++i) {
        if (start > text.size())
            break;
        const std::size_t semi = text.find(';', start);
        const std::string field =
            text.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
        out[size_t(i)] = ParseInt32(field);
        if (semi == std::string::npos)
            break;
        start = semi + 1;
    }
    return out;
}

RECT ParseRectText(const std::string& text) {
    const auto f = ParseRectFields(text, 4);
    return RECT{f[0], f[1], f[2], f[3]};
}

SIZE ParseSizeText(const std::string& text) {
    const auto f = ParseRectFields(text, 2);
    return SIZE{f[0], f[1]};
}

// ---- component rows ----

CPropertyGridItemValue::CPropertyGridItemValue(const std::string& caption, bool rectParent,
                                               int component)
    : CPropertyGridItemNumber(caption, 0), m_bRectParent(rectParent ? 1 : 0),
      m_nComponent(component) {
    wk::PGItem::SetReadOnly(true); // detached
}

wk::PGInplaceSpin* CPropertyGridItemValue::GetSpinButton() const {
    return m_pSpinButton ? m_pSpinButton : GetInplaceSpin();
}

// Asks the parent each time instead of the stored flag, so the answer cannot lag behind; a row
// without a parent is read only.
bool CPropertyGridItemValue::GetReadOnly() const {
    const IGridItem* parent = GetParentItem();
    return !parent || parent->GetReadOnly();
}

bool CPropertyGridItemAll::GetReadOnly() const {
    const IGridItem* parent = GetParentItem();
    return !parent || parent->GetReadOnly();
}

void CPropertyGridItemValue::OnAddedToGrid() {
    FollowParentReadOnly(this);
}

// Without a compound parent the row behaves as a plain number. Otherwise one component is replaced
// in a copy of the parent's values: with 10; 20; 30; 40, entering 25 as component 1 sends 10; 25;
// 30; 40 to the parent.
void CPropertyGridItemValue::OnValueChanged(const std::string& value) {
    CPropertyGridItemCompound* parent = CompoundParent(this);
    if (!parent) {
        CPropertyGridItemNumber::OnValueChanged(value);
        return;
    }
    // Handlers of the change may drop these rows, and the parent is still read after the call.
    wk::PGItemRef hold(this);
    wk::PGItemRef holdParent(parent);
    std::array<int, 4> values = parent->GetComponents();
    values[size_t(m_nComponent)] = ParseInt32(value);
    parent->OnValueChanged(parent->FormatComponents(values));
    // "All" shows the common value, or 0.
    if (CPropertyGridItemAll* all = parent->GetItemAll()) {
        // Read again after the change, since the parent may hold other values than those sent.
        const auto& now = parent->GetComponents();
        const bool same = std::all_of(now.begin(), now.begin() + parent->GetComponentCount(),
                                      [&](int v) { return v == now[0]; });
        all->SetNumber(same ? now[0] : 0);
    }
}

CPropertyGridItemAll::CPropertyGridItemAll(bool rectParent)
    : CPropertyGridItemNumber("All", 0), m_bRectParent(rectParent ? 1 : 0) {
    wk::PGItem::SetReadOnly(true);
}

void CPropertyGridItemAll::OnAddedToGrid() {
    FollowParentReadOnly(this);
}

void CPropertyGridItemAll::OnValueChanged(const std::string& value) {
    CPropertyGridItemCompound* parent = CompoundParent(this);
    if (!parent) {
        CPropertyGridItemNumber::OnValueChanged(value);
        return;
    }
    wk::PGItemRef hold(this);
    wk::PGItemRef holdParent(parent);
    SetNumber(ParseInt32(value));
    const int n = int(GetNumber());
    std::array<int, 4> values{};
    for (int i = 0; i < parent->GetComponentCount(); ++i) {
        // The number is limited by the component's own spin: 500 becomes 300 where the spin ends
        // at 300 and stays 500 where there is no spin.
        int v = n;
        if (const CPropertyGridItemValue* item = parent->GetComponentItem(i))
            if (const wk::PGInplaceSpin* spin = item->GetSpinButton()) {
                if (v < spin->GetMin())
                    v = spin->GetMin();
                else if (v > spin->GetMax())
                    v = spin->GetMax();
            }
        values[size_t(i)] = v;
    }
    parent->OnValueChanged(parent->FormatComponents(values));
}

// ---- the compound row ----

CPropertyGridItemCompound::CPropertyGridItemCompound(const std::string& caption, int count,
                                                     std::vector<std::string> captions)
    : TGridRow<wk::PGItem>(caption), m_nCount(count), m_Captions(std::move(captions)) {}

// Writes the first m_nCount values, so a size held as 3, 4, 0, 0 becomes 3; 4, a form
// ParseRectFields reads back.
std::string CPropertyGridItemCompound::FormatComponents(const std::array<int, 4>& v) const {
    std::string out;
    for (int i = 0; i < m_nCount; ++i)
        out += (i ? "; " : "") + std::to_string(v[size_t(i)]);
    return out;
}

// Null for an index out of range, which includes every index until the sub-rows are built.
CPropertyGridItemValue* CPropertyGridItemCompound::GetComponentItem(int i) const {
    return i >= 0 && i < int(m_Items.size()) ? m_Items[size_t(i)].Get() : nullptr;
}

void CPropertyGridItemCompound::SetComponents(const std::array<int, 4>& values) {
    // Stored first, because WriteBound and UpdateChildItems read m_Values.
    m_Values = values;
    WriteBound();
    wk::PGItem::SetValue(FormatComponents(values));
    UpdateChildItems();
}

void CPropertyGridItemCompound::SetValue(const std::string& value) {
    SetComponents(ParseRectFields(value, m_nCount));
}

void CPropertyGridItemCompound::SetReadOnly(bool readOnly) {
    wk::PGItem::SetReadOnly(readOnly);
    if (m_pItemAll)
        m_pItemAll->wk::PGItem::SetReadOnly(readOnly);
    for (auto& item : m_Items)
        item->wk::PGItem::SetReadOnly(readOnly);
}

// Uses SetNumber and not OnValueChanged, which would send the numbers back to the parent as edits.
// The All row shows 0 when the components differ, so 0 there can also mean mixed values.
void CPropertyGridItemCompound::UpdateChildItems() {
    if (m_pItemAll) {
        const bool same = std::all_of(m_Values.begin(), m_Values.begin() + m_nCount,
                                      [&](int v) { return v == m_Values[0]; });
        m_pItemAll->SetNumber(same ? m_Values[0] : 0);
    }
    for (int i = 0; i < int(m_Items.size()); ++i)
        m_Items[size_t(i)]->SetNumber(m_Values[size_t(i)]);
}

void CPropertyGridItemCompound::OnAddedToGrid() {
    // The sub-rows are kept when the row joins a grid again, so they are built once.
    if (int(m_Items.size()) == m_nCount)
        return;
    const bool rect = m_nCount == 4;
    m_pItemAll = qc::TRef<CPropertyGridItemAll>::Adopt(new CPropertyGridItemAll(rect));
    wk::PGItem::AddChildItem(m_pItemAll.Get());
    for (int i = 0; i < m_nCount; ++i) {
        auto item = qc::TRef<CPropertyGridItemValue>::Adopt(
            new CPropertyGridItemValue(m_Captions[size_t(i)], rect, i));
        wk::PGItem::AddChildItem(item.Get());
        m_Items.push_back(item);
    }
    UpdateChildItems();
    // Defaults are taken after UpdateChildItems; before it the sub-rows hold the 0 they were
    // created with.
    m_pItemAll->SetDefaultValue(m_pItemAll->wk::PGItem::GetValue());
    for (auto& item : m_Items)
        item->SetDefaultValue(item->wk::PGItem::GetValue());
}

void CPropertyGridItemCompound::OnRefresh() {
    std::array<int, 4> bound{};
    if (ReadBound(bound) && bound != m_Values)
        SetComponents(bound);
}

// ---- rectangle and size ----

CPropertyGridItemRect::CPropertyGridItemRect(const std::string& caption, const RECT& value,
                                             RECT* bind)
    : CPropertyGridItemCompound(caption, 4, {"Left", "Top", "Right", "Bottom"}) {
    // Must be set before BindToRect, which writes the row's values into the structure at once and
    // would otherwise overwrite the caller's rectangle.
    m_Values = {value.left, value.top, value.right, value.bottom};
    BindToRect(bind);
    wk::PGItem::SetValue(FormatComponents(m_Values));
    SetDefaultValue(FormatComponents(m_Values));
}

void CPropertyGridItemRect::SetRect(const RECT& rc) {
    SetComponents({rc.left, rc.top, rc.right, rc.bottom});
}

RECT CPropertyGridItemRect::GetRect() const {
    return RECT{m_Values[0], m_Values[1], m_Values[2], m_Values[3]};
}

// Binding copies from the row to the structure, not back; null ends the binding.
void CPropertyGridItemRect::BindToRect(RECT* bind) {
    m_pBindRect = bind;
    WriteBound();
}

void CPropertyGridItemRect::WriteBound() {
    if (m_pBindRect)
        *m_pBindRect = GetRect();
}

bool CPropertyGridItemRect::ReadBound(std::array<int, 4>& values) const {
    if (!m_pBindRect)
        return false;
    values = {m_pBindRect->left, m_pBindRect->top, m_pBindRect->right, m_pBindRect->bottom};
    return true;
}

CPropertyGridItemSize::CPropertyGridItemSize(const std::string& caption, const SIZE& value,
                                             SIZE* bind)
    : CPropertyGridItemCompound(caption, 2, {"Width", "Height"}) {
    m_Values = {value.cx, value.cy, 0, 0};
    BindToSize(bind);
    wk::PGItem::SetValue(FormatComponents(m_Values));
    SetDefaultValue(FormatComponents(m_Values));
}

void CPropertyGridItemSize::SetSize(const SIZE& size) {
    SetComponents({size.cx, size.cy, 0, 0});
}

SIZE CPropertyGridItemSize::GetSize() const {
    return SIZE{m_Values[0], m_Values[1]};
}

void CPropertyGridItemSize::BindToSize(SIZE* bind) {
    m_pBindSize = bind;
    WriteBound();
}

void CPropertyGridItemSize::WriteBound() {
    if (m_pBindSize)
        *m_pBindSize = GetSize();
}

bool CPropertyGridItemSize::ReadBound(std::array<int, 4>& values) const {
    if (!m_pBindSize)
        return false;
    // The two unused entries are 0 here as in SetSize, so the comparison in OnRefresh depends on
    // width and height alone.
    values = {m_pBindSize->cx, m_pBindSize->cy, 0, 0};
    return true;
}

} // namespace qc::ui
