#pragma once
// The plain values an audio effect keeps in its own settings section: one declaration table whose
// rows are kept there (qc::params::ParamDeclaration::InOwnSection) gives each value's stored key,
// kind, default and range and the grid row it shows; this record holds one number per row and
// walks the table to reset, load, save and show them.
//
// Kinds: whole values (kParamLong, kParamEnum) are read and written as 32-bit integers; real
// values (kParamComplexDouble) and times in ms shown as a time code (kParamDuration) as doubles.
// Categories, groups (a category under another row) and buttons hold no value.

#include <cstdint>
#include <span>
#include <vector>

#include "base/timecode/TimeCode.h"
#include "model/params/GridItem.h"
#include "model/params/ParamDeclaration.h"
#include "storage/keyed/Properties.h"

namespace qc::audio {

// Rows of a table kept in the effect's own section: a heading (a group under another row), a
// whole value, a choice, a real value, a time in ms and a button.
constexpr qc::params::ParamDeclaration OwnHeading(const char* key) {
    return qc::params::Category(key).InOwnSection();
}
constexpr qc::params::ParamDeclaration OwnWhole(const char* key, std::int32_t value) {
    return qc::params::Whole(key, value).InOwnSection();
}
constexpr qc::params::ParamDeclaration OwnChoice(const char* key, std::int32_t value) {
    return qc::params::Choice(key, value).InOwnSection();
}
constexpr qc::params::ParamDeclaration OwnReal(const char* key, double value) {
    return qc::params::DeclareRow(key, kParamComplexDouble, value).InOwnSection();
}
constexpr qc::params::ParamDeclaration OwnTime(const char* key, double ms) {
    return qc::params::DeclareRow(key, kParamDuration, ms).InOwnSection();
}
constexpr qc::params::ParamDeclaration OwnButton(const char* key) {
    return qc::params::Button(key).InOwnSection();
}

class COwnSettings {
public:
    using Rows = std::span<const qc::params::ParamDeclaration>;
    // Every value at its row's default.
    explicit COwnSettings(Rows rows);

    Rows GetRows() const { return m_Rows; }
    // The value of a row of the table.
    double Get(const qc::params::ParamDeclaration& row) const { return m_Values[Index(row)]; }
    void Set(const qc::params::ParamDeclaration& row, double value) {
        m_Values[Index(row)] = value;
    }
    // The values of another record of the same table.
    void CopyValues(const COwnSettings& other) { m_Values = other.m_Values; }

    // Reads each value the section holds under its key (a value it does not hold stays); a
    // bounded whole value takes a read value within its range.
    void Load(CPropertiesReader& section);
    // Writes every value in the table's order; false when one write failed.
    bool Save(CPropertiesWriter& section) const;

    // Shows the table in the grid: its first row as a category of the grid, the other rows
    // under their parents (groups expanded after their rows, the category last), each kept in
    // `kept` by row; a row whose parent was not made is left out. The values show as they are;
    // times in ms as time codes of the format.
    void FillGrid(IGrid& grid, IGridItemFactory& factory, std::vector<GridItemRef>& kept,
                  const qc::TimeCodeFormat& format = {}) const;

private:
    std::size_t Index(const qc::params::ParamDeclaration& row) const {
        return std::size_t(&row - m_Rows.data());
    }
    Rows m_Rows;
    std::vector<double> m_Values;
};

} // namespace qc::audio
