/*
 * Walks one declaration table to load, save and show an effect's plain values. A row's index ties
 * everything together: the value, the kept grid reference, the made item and the parent all sit at
 * the same position in parallel arrays. The row's kind decides whether a value is stored as an
 * integer or a double, or not at all, and which grid item stands for it. FillGrid builds the rows
 * in table order, so parents have to come before their children.
 */
#include "audio/effects/OwnSettings.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "model/objectbase/ObjectGrid.h"
#include "model/params/GridItemHelpers.h"

namespace qc::audio {

using qc::params::ParamDeclaration;

namespace {

// Load and Save share these two tests, so a kind is read the way it was written. A kind that
// matches neither is skipped by both.
bool IsWhole(const ParamDeclaration& row) {
    return row.kind == kParamLong || row.kind == kParamEnum;
}
bool IsReal(const ParamDeclaration& row) {
    return row.kind == kParamComplexDouble || row.kind == kParamDuration;
}

// The row's parent in the table (the first row, the category, when it names none); the row
// itself when the table has no such row.
std::size_t ParentIndex(COwnSettings::Rows rows, std::size_t i) {
    // Only earlier rows are searched. Returning i itself marks a row without a usable parent,
    // which FillGrid leaves out.
    if (!rows[i].parent)
        return 0;
    for (std::size_t k = 0; k < i; ++k)
        if (rows[k].key == rows[i].parent)
            return k;
    return i;
}

// Values are kept as doubles, so whole kinds are cast back here, dropping a fraction. A kind
// without a case gives null.
IGridItem* MakeRow(IGridItemFactory& factory, const ParamDeclaration& row, double value,
                   const qc::TimeCodeFormat& format) {
    const std::string caption = row.caption ? row.caption : "";
    switch (row.kind) {
    case kParamCat:
        return factory.CreateItem(caption, "");
    case kParamLong:
        return factory.CreateNumberItem(caption, long(value));
    case kParamEnum:
        return factory.CreateEnumItem(caption, int(value));
    case kParamComplexDouble:
        return factory.CreateDoubleItem(caption, value);
    case kParamDuration:
        return factory.CreateItem(caption, qc::FormatTimeCodeMs(format, value, false));
    case kParamButton:
        return factory.CreateButtonItem(GridCaptionText(row.textId, row.caption), 1, 1);
    default:
        return nullptr;
    }
}

// What a made row offers: its spin range, its time-code spin or its choices.
void Offer(IGridItem* item, const ParamDeclaration& row, const qc::TimeCodeFormat& format) {
    if (!item)
        return;
    // Bounds are cut to whole numbers for the spin controls: a range of -0.5 to 2.5 would spin
    // from 0 to 2.
    const int lo = int(row.minimum), hi = int(row.maximum);
    switch (row.kind) {
    case kParamLong:
    case kParamComplexDouble:
        if (row.hasRange)
            SetGridItemSpinRange(item, lo, hi);
        break;
    case kParamDuration:
        AddGridItemSpinButton(item, format, lo, hi);
        break;
    case kParamEnum:
        for (const qc::params::ParamChoice& c : row.choices)
            item->AddConstraint(GridCaptionText(c.textId, c.caption), c.value);
        break;
    default:
        break;
    }
}

} // namespace

// Headings and buttons get a slot too, which keeps value and row indexes equal. The span does not
// own the table, so the table must outlive this record.
COwnSettings::COwnSettings(Rows rows) : m_Rows(rows), m_Values(rows.size(), 0.0) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        m_Values[i] = rows[i].defaultValue;
}

void COwnSettings::Load(CPropertiesReader& section) {
    for (std::size_t i = 0; i < m_Rows.size(); ++i) {
        const ParamDeclaration& row = m_Rows[i];
        if (IsReal(row)) {
            (void)section.ReadDouble(row.key, &m_Values[i]);
        } else if (IsWhole(row)) {
            // Starts from the current value, so a key the section lacks changes nothing. For a
            // clamped row with range 1 to 10 a stored 99 becomes 10. Real values are taken without
            // bounding.
            auto n = std::int32_t(m_Values[i]);
            const bool read = section.ReadInt(row.key, &n);
            if (!row.clamped)
                m_Values[i] = n;
            else if (read)
                m_Values[i] = std::clamp<double>(n, row.minimum, row.maximum);
        }
    }
}

bool COwnSettings::Save(CPropertiesWriter& section) const {
    bool ok = true;
    for (std::size_t i = 0; i < m_Rows.size(); ++i) {
        const ParamDeclaration& row = m_Rows[i];
        // The write stands left of &&, so the remaining rows are still written after one fails.
        if (IsReal(row))
            ok = section.WriteDouble(row.key, m_Values[i]) && ok;
        else if (IsWhole(row))
            ok = section.WriteInt(row.key, std::int32_t(m_Values[i])) && ok;
    }
    return ok;
}

void COwnSettings::FillGrid(IGrid& grid, IGridItemFactory& factory, std::vector<GridItemRef>& kept,
                            const qc::TimeCodeFormat& format) const {
    // Sized before the early returns, so callers can index it by row even when nothing was shown.
    kept.assign(m_Rows.size(), GridItemRef());
    if (m_Rows.empty())
        return;
    const ParamDeclaration& head = m_Rows[0];
    IGridItem* category = grid.AddGridCategory(GridCaptionText(head.textId, head.caption));
    if (!category)
        return;
    kept[0] = GridItemRef(category);
    SetGridItemTextsById(category, head.textId);
    std::vector<IGridItem*> made(m_Rows.size(), nullptr);
    made[0] = category;
    std::vector<std::size_t> parents(m_Rows.size(), 0);
    // Groups whose rows are still being made, innermost last.
    std::vector<std::size_t> open;
    // Climbs the parents of row i looking for the group. It stops at row 0 or at a row that is its
    // own parent, which would otherwise loop forever.
    const auto under = [&](std::size_t i, std::size_t group) {
        for (std::size_t k = i; k != 0 && parents[k] != k; k = parents[k])
            if (parents[k] == group)
                return true;
        return false;
    };
    // A heading holds no stored value; its default serves as the flag for showing it expanded.
    const auto close = [&](std::size_t group) {
        if (made[group] && m_Rows[group].defaultValue != 0)
            made[group]->Expand();
    };
    for (std::size_t i = 1; i < m_Rows.size(); ++i) {
        const ParamDeclaration& row = m_Rows[i];
        parents[i] = ParentIndex(m_Rows, i);
        // Closes the groups this row is not in. With group 1 under row 0, row 2 in the group and
        // row 3 under row 0, reaching row 3 closes group 1.
        while (!open.empty() && !under(i, open.back())) {
            close(open.back());
            open.pop_back();
        }
        // A skipped row leaves a null in made, so the rows under it are skipped as well.
        IGridItem* parent = parents[i] != i ? made[parents[i]] : nullptr;
        if (!parent)
            continue;
        made[i] =
            AddKeptGridRow(parent, MakeRow(factory, row, m_Values[i], format), row.textId, kept[i]);
        Offer(made[i], row, format);
        if (row.kind == kParamCat)
            open.push_back(i);
    }
    // Groups that run to the end of the table are closed here, innermost first.
    while (!open.empty()) {
        close(open.back());
        open.pop_back();
    }
    if (head.defaultValue != 0)
        category->Expand();
}

} // namespace qc::audio
