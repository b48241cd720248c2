/*
 * Carries out the value commands for one selected chart series: random or palette colours, random
 * or zero values, and exchange with a workbook. RunChartValuesCommand checks the selection,
 * dispatches on the command id and afterwards drops the series cache and repaints. Export turns
 * points into sheet rows below a header, and import reads the same columns back and replaces the
 * points. Arguments and values are kept as whole hundredths, so the sheet conversions divide or
 * multiply by 100. CSeriesArguments offers access to single parameters by name, with undo and
 * repainting left to callbacks.
 */
#include "ui/scene/ChartValues.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/valueformat/ValueFormat.h"
#include "model/objectbase/BaseObject.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterGrid.h"
#include "objects/chart/ChartGrid.h"
#include "objects/chart/ChartParameterGroups.h"
#include "objects/chart/SeriesProperties.h"
#include "ui/commands/CommandIds.h"

namespace qc::ui {

namespace {

using qc::chart::CSeriesProperties;
using qc::workbook::Cell;
using qc::workbook::Worksheet;

// RunChartValuesCommand tests ranges of these ids and subtracts them to get a value number, so
// they must stay consecutive and in this order in the command list.
enum : UINT {
    kRandomColors = ID_SET_RANDOM_COLORS,
    kPaletteColors = ID_USE_PALETTE_COLORS,
    kArguments = ID_SET_ARGUMENTS,
    kRandomValues1 = ID_SET_RANDOM_VALUES_1,
    kRandomValues4 = ID_SET_RANDOM_VALUES_4,
    kResetValues1 = ID_RESET_VALUES_1,
    kResetValues4 = ID_RESET_VALUES_4,
    kImport = ID_IMPORT_FROM_EXCEL,
    kExport = ID_EXPORT_TO_EXCEL,
};

// Point list members (indexes into kPointListSuffixes).
enum Member : std::size_t {
    kArgument = 0,
    kArgumentName,
    kValue1,
    kValue1Name,
    kValue2,
    kValue3,
    kValue4,
    kColor,
    kOpacity,
    kDefault,
    kLegend,
    kSpecial
};

// The position here is the sheet column, which differs from the Member order: the legend is column
// 8 but member 10. Export and import both use fixed column numbers, so a change of order has to be
// made in all three places.
constexpr const char* kHeader[12] = {"Argument", "Value 1", "Value 2",       "Value 3",
                                     "Value 4",  "Special", "Argument name", "Value name",
                                     "Legend",   "Color",   "Opacity",       "Default color"};

// A null parameter gives the zero value of the type, 0 or an empty string, so callers need no
// check of their own.
template <class T> T Key0(const CBaseParameter* p) {
    T v{};
    if (p)
        p->GetKeyValue(0, &v);
    return v;
}

// Null when the list has fewer entries than the series has points; Key0 then turns that into a
// zero or empty cell.
const CBaseParameter* PointMember(const CSeriesProperties& s, Member m, int i) {
    const auto& list = s.PointList(m);
    return std::size_t(i) < list.size() ? list[std::size_t(i)] : nullptr;
}

// Every per-point parameter whose name ends with the text.
std::vector<CBaseParameter*> PointParameters(CSeriesProperties& s, const std::string& ending) {
    std::vector<CBaseParameter*> out;
    for (std::size_t m = 0; m < qc::chart::kPointListSuffixes.size(); ++m)
        for (CBaseParameter* p : s.PointList(m))
            if (p && EndsWithText(p->GetKeyName(), ending))
                out.push_back(p);
    return out;
}

// Random colours clear the default flag of the points, while palette colours set it and put the
// stored colour back to kDefaultPointColor. Both the key value and the displayed item are written,
// since one does not stand in for the other here.
void SetColours(CSeriesProperties& s, bool random) {
    for (CBaseParameter* p : PointParameters(s, "Color")) {
        // The match is by name ending only, so a parameter of another kind could be caught; a
        // colour must not be written into it.
        if (p->GetKind() != kParamColor)
            continue;
        std::uint32_t c = kDefaultPointColor;
        if (random) {
            const auto channel = [] {
                // Scales a draw to one byte: 16384 * 255 / 32767 gives 127, and 32767 gives 255.
                return std::uint32_t(qc::chart::RandomChartDraw()) * 255 / 32767;
            };
            const std::uint32_t r = channel(), g = channel(), b = channel();
            // Red is the low byte: r = 1, g = 2, b = 3 makes 0x030201.
            c = r | g << 8 | b << 16;
        }
        p->SetKeyValue(0, c);
        SetColorItemValue(p, c);
    }
    for (CBaseParameter* p : PointParameters(s, "Default")) {
        p->SetKeyValue(0, std::int32_t(random ? 0 : 1));
        p->SetItemBool(random ? 0 : 1);
    }
}

// k is the value number from 1 to 4. Matching the name ending picks Value1 but leaves Value1Name
// alone. Each parameter gets its own random draw, and the point items are updated once, after the
// last of them.
void SetValues(CSeriesProperties& s, int k, bool random) {
    for (CBaseParameter* p : PointParameters(s, "Value" + std::to_string(k))) {
        const std::int32_t v = random ? qc::chart::RandomHundredths() : 0;
        if (p->GetKind() == kParamComplexLong)
            SetConstantValue(p, v);
        else
            p->SetKeyValue(0, v);
        qc::chart::ShowConstantValue(p);
    }
    s.UpdatePointItems(false);
}

// Limits the result before the cast, because converting a double outside the int range is
// undefined. 2.5 becomes 250, and 30000000 would be 3000000000 and so becomes 2147483647. The
// negated comparisons also catch NaN, which gives the minimum.
std::int32_t Hundredths(double v) {
    const double h = std::round(v * 100);
    if (!(h > std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (!(h < std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return std::int32_t(h);
}

// A text cell's text; a number's text (integers in decimal, else the shared formatting).
std::string CellText(const Cell* c) {
    if (!c)
        return {};
    if (c->kind == Cell::Kind::Text)
        return c->text;
    if (c->kind == Cell::Kind::Number || c->kind == Cell::Kind::Bool) {
        const double v = c->number;
        // The size limit keeps the cast to a 64-bit integer in range. 3.0 becomes "3", while 2.5
        // and larger or non-finite numbers go to FormatNumber.
        if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
            return std::to_string(std::int64_t(v));
        return FormatNumber(v, -1, true);
    }
    return {};
}

// Text, missing and non-finite cells all come back as null, so the import treats them alike, as no
// number.
const Cell* Number(const Worksheet& sheet, int row, int col) {
    const Cell* c = sheet.At(row, col);
    return c && c->IsNumber() && std::isfinite(c->number) ? c : nullptr;
}

} // namespace

void CSeriesArguments::RecordUndo() {
    if (m_Undo)
        m_Undo();
}

// Names come out list by list, so those of one point are not next to each other.
std::vector<std::string> CSeriesArguments::GetPointParameterNames() const {
    std::vector<std::string> names;
    for (std::size_t m = 0; m < qc::chart::kPointListSuffixes.size(); ++m)
        for (const CBaseParameter* p : m_Series.PointList(m))
            if (p)
                names.push_back(p->GetKeyName());
    return names;
}

// Scales by the parameter's own divider: with a divider of 100, 12.5 is stored as 1250. An unknown
// name or a non-finite value returns false and changes nothing. Undo and repainting are not done
// here; RecordUndo belongs before the change and Rebuild after it.
bool CSeriesArguments::SetConstantValue(const std::string& name, double value) {
    CBaseParameter* p = m_Series.FindParameter(name);
    if (!p || !std::isfinite(value))
        return false;
    const double stored = std::round(value * p->GetDivider());
    const int v = int(std::clamp(stored, -2147483648.0, 2147483647.0));
    if (p->GetKind() == kParamComplexLong)
        ::SetConstantValue(p, v);
    else
        p->SetKeyValue(0, std::int32_t(v));
    qc::chart::ShowConstantValue(p);
    return true;
}

// The cache is dropped before the repaint, so that the drawing cannot use the old values.
void CSeriesArguments::Rebuild() {
    m_Series.UpdatePointItems(false);
    m_Series.InvalidateCache();
    if (m_Repaint)
        m_Repaint();
}

// The digits after the prefix are not padded: 0xff gives "0x00ff" and 0x030201 gives "0x0030201".
// ParseColorText reads both back, as leading zeros do not change the number.
std::string ColorText(std::uint32_t color) {
    char text[16];
    std::snprintf(text, sizeof text, "0x00%x", unsigned(color));
    return text;
}

// Accepts hexadecimal with a 0x prefix and otherwise decimal, with spaces around it. "0x10" and
// "16" both give 16, while "ff" fails. On failure color keeps its value.
bool ParseColorText(const std::string& text, std::uint32_t& color) {
    std::string_view s = text;
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    std::uint32_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    // Requires the whole text to be used, so "12ab" is refused rather than read as 12.
    if (ec != std::errc() || end != s.data() + s.size() || s.empty())
        return false;
    color = v;
    return true;
}

Worksheet SeriesToWorksheet(const CSeriesProperties& s) {
    Worksheet sheet;
    for (int c = 0; c < 12; ++c)
        sheet.SetText(0, c, kHeader[c]);
    for (int i = 0; i < s.GetPointCount(); ++i) {
        const int row = i + 1;
        const auto number = [&](Member m) { return Key0<std::int32_t>(PointMember(s, m, i)); };
        const auto text = [&](Member m) { return Key0<std::string>(PointMember(s, m, i)); };
        // A stored 1250 is written as 12.5; opacity below is written unscaled.
        sheet.SetNumber(row, 0, number(kArgument) / 100.0);
        sheet.SetNumber(row, 1, number(kValue1) / 100.0);
        sheet.SetNumber(row, 2, number(kValue2) / 100.0);
        sheet.SetNumber(row, 3, number(kValue3) / 100.0);
        sheet.SetNumber(row, 4, number(kValue4) / 100.0);
        sheet.SetNumber(row, 5, number(kSpecial) ? 1 : 0);
        sheet.SetText(row, 6, text(kArgumentName));
        sheet.SetText(row, 7, text(kValue1Name));
        sheet.SetText(row, 8, text(kLegend));
        sheet.SetText(row, 9, ColorText(Key0<std::uint32_t>(PointMember(s, kColor, i))));
        sheet.SetNumber(row, 10, number(kOpacity));
        sheet.SetNumber(row, 11, number(kDefault) ? 1 : 0);
    }
    return sheet;
}

// Points are collected first and the old ones removed only after reading. Reading ends at the
// first row without a numeric argument or first value, and rows below it are ignored. If that is
// the first data row, the series ends up empty and the result is 0.
int WorksheetToSeries(const Worksheet& sheet, CSeriesProperties& series) {
    std::vector<qc::chart::ChartPointValues> points;
    // One more than the point limit, because row 0 is the header and is skipped.
    const int rows = std::min(sheet.RowCount(), kMaxImportedPoints + 1);
    for (int row = 1; row < rows; ++row) {
        const Cell* argument = Number(sheet, row, 0);
        const Cell* value1 = Number(sheet, row, 1);
        if (!argument || !value1)
            break;
        const auto value = [&](int col) {
            const Cell* c = Number(sheet, row, col);
            return c ? Hundredths(c->number) : 0;
        };
        qc::chart::ChartPointValues p;
        p.argument = Hundredths(argument->number);
        p.value1 = Hundredths(value1->number);
        p.value2 = value(2);
        p.value3 = value(3);
        p.value4 = value(4);
        const Cell* special = Number(sheet, row, 5);
        p.special = special && special->number != 0;
        p.argumentName = CellText(sheet.At(row, 6));
        p.value1Name = CellText(sheet.At(row, 7));
        p.legendText = CellText(sheet.At(row, 8));
        // A numeric cell works too: CellText turns 255 into "255", which is then parsed as
        // decimal.
        if (const Cell* c = sheet.At(row, 9); !c || !ParseColorText(CellText(c), p.color))
            p.color = kDefaultPointColor;
        if (const Cell* c = Number(sheet, row, 10))
            p.opacity = std::int32_t(std::clamp(std::round(c->number), -1e9, 1e9));
        const Cell* useDefault = Number(sheet, row, 11);
        // Without a number in this column the point uses the default colour, even if column 9
        // holds a valid one.
        p.useDefault = useDefault ? useDefault->number != 0 : true;
        points.push_back(std::move(p));
    }
    series.RemoveAllPoints();
    series.AddPointsWithValues(points);
    return int(points.size());
}

// False means the command does not apply: the id is out of range or the selection is not exactly
// one series. Once past these checks the result is true, even if the user cancels or a file
// operation fails.
bool RunChartValuesCommand(UINT id, const std::vector<CBaseObject*>& selection,
                           IChartValuesHost& host) {
    if (id < kRandomColors || id > kExport || selection.size() != 1 || !selection[0] ||
        !selection[0]->IsClassId(qc::chart::kClassSeries))
        return false;
    auto* series = dynamic_cast<CSeriesProperties*>(selection[0]);
    if (!series)
        return false;
    switch (id) {
    case kRandomColors:
    case kPaletteColors:
        host.RecordUndo();
        SetColours(*series, id == kRandomColors);
        break;
    case kArguments:
        host.RunArgumentsDialog(*series);
        break;
    case kImport: {
        const std::string path = host.ChooseWorkbook(true);
        // A cancelled choice returns at once, without the cache reset and repaint below.
        if (path.empty())
            return true;
        Worksheet sheet;
        std::string message;
        const auto status = qc::workbook::ReadWorkbookFile(path, sheet, &message);
        // Leaves before the conversion, so the series keeps its points; other read errors do the
        // same but show a message with the path.
        if (status == qc::workbook::ReadStatus::kNoWorksheet)
            break;
        if (status != qc::workbook::ReadStatus::kOk) {
            host.ShowMessage(24027, path);
            break;
        }
        WorksheetToSeries(sheet, *series);
        host.RefreshProperties();
        break;
    }
    case kExport: {
        const std::string path = host.ChooseWorkbook(false);
        if (path.empty())
            return true;
        if (!qc::workbook::WriteWorkbookFile(path, SeriesToWorksheet(*series), true))
            host.ShowMessage(24071, {});
        break;
    }
    default:
        host.RecordUndo();
        // The distance from the id just before each range is the value number: kRandomValues1 -
        // kArguments is 1, and kResetValues1 - (kResetValues1 - 1) is 1 as well.
        if (id <= kRandomValues4)
            SetValues(*series, int(id - kArguments), true);
        else
            SetValues(*series, int(id - (kResetValues1 - 1)), false);
        break;
    }
    series->InvalidateCache();
    host.Repaint();
    return true;
}

} // namespace qc::ui
