// The series properties in the object property grid: the rows each series style uses, the values
// a change of style resets, the number-format rows and pattern presets, the point headings with
// their buttons and texts, and the "Set values..." menu. Every change ends with the rebuild mark.

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "model/objectbase/ObjectGrid.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterComplexLong.h"
#include "objects/chart/ChartGrid.h"
#include "objects/chart/ChartParameterGroups.h"
#include "objects/chart/SeriesProperties.h"
#include "objects/chart/SeriesRows.h"

namespace qc::chart {

namespace {

// Ties grid rows to the style numbers that use them. The lists only point at their elements, whose
// arrays last as long as the namespace-scope table below; a StyleRows made from temporary lists
// and kept longer would dangle.
struct StyleRows {
    std::initializer_list<const qc::params::ParamDeclaration*> rows;
    std::initializer_list<int> styles; // shown for these
    bool except = false;               // shown for every style but these
};
// A row belongs in one entry only, because UpdateStyleVisibility sets the hidden state entry by
// entry and a later one would overwrite an earlier one. Rows that aren't listed are left alone by
// that method.
const StyleRows kStyleRows[] = {
    {{&seriesrows::RowOf(seriesrows::kSeriesRows, "LblAngle")},
     {2, 4, 5, 7, 8, 9, 10, 11, 12, 18, 19, 20, 21, 22}},
    {{&seriesrows::RowOf(seriesrows::kSeriesRows, "LblPositionB")}, {0}},
    {{&seriesrows::RowOf(seriesrows::kSeriesRows, "LblPositionSB")}, {1}},
    {{&seriesrows::RowOf(seriesrows::kSeriesRows, "LblPositionRB"),
      &seriesrows::RowOf(seriesrows::kSeriesRows, "LblTypeRB")},
     {13, 14}},
    {{&seriesrows::RowOf(seriesrows::kSeriesRows, "LblPositionP")}, {15, 16, 17}},
    {{&seriesrows::RowOf(seriesrows::kSeriesRows, "LblPositionF")}, {23}},
    {{&seriesrows::RowOf(seriesrows::kSeriesRows, "LblPositionPr")}, {24, 25}},
    {{&seriesrows::RowOf(seriesrows::kSeriesRows, "StlSecondaryAxisX"),
      &seriesrows::RowOf(seriesrows::kSeriesRows, "StlSecondaryAxisY")},
     {15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25},
     true},
    {{&seriesrows::RowOf(seriesrows::kSeriesRows, "StlFillStyle")},
     {0, 1, 9, 10, 11, 12, 13, 14, 20, 22, 23, 24, 25}},
    {{&seriesrows::RowOf(seriesrows::kSeriesRows, "StlBorder")},
     {0, 1, 9, 10, 11, 12, 13, 14, 15, 20, 22, 23, 24, 25}},
    {{&seriesrows::RowOf(seriesrows::kSeriesRows, "StlMarker")},
     {2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 18, 19, 20, 21, 22}},
    {{&seriesrows::RowOf(seriesrows::kSeriesRows, "StlMarkerSize")}, {3}, true},
    {{&seriesrows::RowOf(seriesrows::kSeriesRows, "StlLineStyle")}, {4, 5, 6, 7, 8, 19, 21}},
    {{&seriesrows::RowOf(seriesrows::kSeriesRows, "StlBarWidth")}, {0, 1, 13, 14}},
    {{&seriesrows::RowOf(seriesrows::kSeriesRows, "StlBarSideBySide")}, {13, 14}},
    {{&seriesrows::RowOf(seriesrows::kSeriesRows, "StlTransparency")},
     {3, 9, 10, 11, 12, 20, 22, 25, 28, 29}},
    {{&seriesrows::RowOf(seriesrows::kSeriesRows, "StlStackHeight")}, {1, 11, 12}},
    {{&seriesrows::RowOf(seriesrows::kSeriesRows, "StlStackGroup")}, {1}},
    {{&seriesrows::RowOf(seriesrows::kSeriesRows, "StlMinSize"),
      &seriesrows::RowOf(seriesrows::kSeriesRows, "StlMaxSize")},
     {3}},
    {{&seriesrows::RowOf(seriesrows::kSeriesRows, "StlInvertedStep")}, {7, 28}},
    {{&seriesrows::RowOf(seriesrows::kSeriesRows, "HolePercent"),
      &seriesrows::RowOf(seriesrows::kSeriesRows, "StlExplodedDistancePercent")},
     {15, 16, 17}},
    {{&seriesrows::RowOf(seriesrows::kSeriesRows, "StlRotation")}, {15}},
    {{&seriesrows::RowOf(seriesrows::kSeriesRows, "StlYawAngle"),
      &seriesrows::RowOf(seriesrows::kSeriesRows, "StlPitchAngle"),
      &seriesrows::RowOf(seriesrows::kSeriesRows, "StlRollAngle"),
      &seriesrows::RowOf(seriesrows::kSeriesRows, "StlDepth")},
     {16, 17}},
    {{&seriesrows::RowOf(seriesrows::kSeriesRows, "StlAntialiasing")}, {6}},
    {{&seriesrows::RowOf(seriesrows::kSeriesRows, "StlPointDistance")}, {23, 24, 25}},
    {{&seriesrows::RowOf(seriesrows::kSeriesRows, "HeightToWidthRatio")}, {23, 24}},
    {{&seriesrows::RowOf(seriesrows::kSeriesRows, "StlEqualHeight")}, {23}},
    {{&seriesrows::RowOf(seriesrows::kSeriesRows, "StlFinanceLineThickness")}, {26, 27}},
    {{&seriesrows::RowOf(seriesrows::kSeriesRows, "StlDefaultColor")},
     {4, 5, 6, 7, 8, 9, 10, 11, 12, 19, 20, 21, 22}},
};

bool In(int v, std::initializer_list<int> set) {
    for (int x : set)
        if (x == v)
            return true;
    return false;
}

// A fill's mode row together with the two rows that depend on it. They are always handed to
// UpdateFillStyleItems as a set.
struct FillGroup {
    const qc::params::ParamDeclaration *mode, *gradient, *hatch;
};
// The label, the style and the marker each have a fill. BuildChartSeries reads the same three sets
// through SetKitFill.
constexpr FillGroup kFillGroups[] = {
    {&seriesrows::RowOf(seriesrows::kSeriesRows, "LblFillStyle"),
     &seriesrows::RowOf(seriesrows::kSeriesRows, "LblFSGradientDirection"),
     &seriesrows::RowOf(seriesrows::kSeriesRows, "LblFSHatchStyle")},
    {&seriesrows::RowOf(seriesrows::kSeriesRows, "StlFillStyle"),
     &seriesrows::RowOf(seriesrows::kSeriesRows, "StlFSGradientDirection"),
     &seriesrows::RowOf(seriesrows::kSeriesRows, "StlFSHatchStyle")},
    {&seriesrows::RowOf(seriesrows::kSeriesRows, "StlMarkerFillStyle"),
     &seriesrows::RowOf(seriesrows::kSeriesRows, "StlMarkerFSGradientDirection"),
     &seriesrows::RowOf(seriesrows::kSeriesRows, "StlMarkerFSHatchStyle")},
};

// A null parameter counts as unchanged, so callers can pass the result of a row lookup without
// testing it first.
bool Changed(const CBaseParameter* p) {
    return p && p->IsChanged();
}

// A constant value: first and last key values and the shown value.
void ResetConstant(CBaseParameter* p, std::int32_t value) {
    if (!p)
        return;
    SetConstantValue(p, value);
    // The grid is refreshed after the write so that it shows the new value and not the previous
    // one.
    ShowConstantValue(p);
}

// A choice's first key value and the row's selection.
void ResetChoice(CBaseParameter* p, std::int32_t value) {
    if (!p)
        return;
    // Only key 0 is written, unlike ResetConstant, which goes through SetConstantValue.
    p->SetKeyValue(0, value);
    ShowConstantValue(p);
}

} // namespace

// Sets every listed row to shown or hidden from the present style, so it can be called again after
// any change without knowing the earlier style.
void CSeriesProperties::UpdateStyleVisibility() {
    const int style = FirstValue(BuiltRow(*this, seriesrows::kStyleRow));
    for (const StyleRows& row : kStyleRows) {
        // The comparison turns the test round for entries marked except. For StlMarkerSize, which
        // excludes 3, style 3 gives true != true and hides the row, while style 4 gives false !=
        // true and shows it.
        const bool shown = In(style, row.styles) != row.except;
        for (const qc::params::ParamDeclaration* declared : row.rows)
            SetParameterItemHidden(BuiltRow(*this, *declared), !shown);
    }
}

void CSeriesProperties::UpdateNumberFormatVisibility() {
    // The value 2 of the argument scale type is the date and time scale, and only then are the
    // category rows for dates shown.
    const bool dateTime = FirstValue(BuiltRow(*this, seriesrows::kArgumentScaleTypeRow)) == 2;
    // The legend and the label have the same set of rows under different prefixes: "Lgnd" gives
    // the group "LgndFormat" and keys such as "LgndFormatDateTimeCategory".
    for (const char* g : {"Lgnd", "Lbl"}) {
        const std::string group = std::string(g) + "Format";
        const auto p = [&](const char* suffix) { return FindParameter(group + suffix); };
        SetParameterItemHidden(p("DateTimeCategory"), !dateTime);
        // This row follows its category alone and is shown for category 7.
        SetParameterItemHidden(p("DateTimeFormat"), FirstValue(p("DateTimeCategory")) != 7);
        UpdateNumberFormatItems(FirstValue(p("Category")), p("DecimalPlaces"), p("UseSeparator"),
                                p("CurrencySymbol"));
    }
}

// Brings the point headings up to date. A full pass also adds the buttons and sets which value
// rows show, and is meant for a newly filled grid; otherwise only the heading texts are rewritten.
// Points are numbered from 1 here, while BuildChartSeries counts them from 0. The result is the
// number of points, including any skipped ones.
int CSeriesProperties::UpdatePointItems(bool full) {
    const int style = FirstValue(BuiltRow(*this, seriesrows::kStyleRow));
    const int count = GetPointCount();
    for (int n = 1; n <= count; ++n) {
        CBaseParameter* heading = FindParameter(GroupKey(kPointPrefix, n, "Settings"));
        // A heading that has no grid item can take neither buttons nor text, so its point is
        // passed over.
        if (!heading || !heading->GetGridItem())
            continue;
        const auto member = [&](const char* suffix) {
            return FindParameter(GroupKey(kPointPrefix, n, suffix));
        };
        if (full) {
            // The buttons carry kPointButtonBase and the point's number. OnPropertyChanged decodes
            // them with the same base, so the two places must agree.
            AddItemButtons(heading, kPointButtonBase, n, 27714, 27715, 27712);
            SetParameterItemHidden(member("Value2"), !In(style, {3, 13, 14, 26, 27, 29}));
            SetParameterItemHidden(member("Value3"), !In(style, {26, 27}));
            SetParameterItemHidden(member("Value4"), !In(style, {26, 27}));
            SetParameterItemHidden(member("Special"), !In(style, {15, 16}));
        }
        CBaseParameter* argument = member("Argument");
        CBaseParameter* value = member("Value1");
        if (argument && value) {
            char text[96];
            // Both parameters hold hundredths. An argument of 1250 and a value of -300 give the
            // text "12.50 - -3.00".
            std::snprintf(text, sizeof text, "%0.2f - %0.2f", FirstValue(argument) / 100.0,
                          FirstValue(value) / 100.0);
            heading->SetParamItemValueText(text);
        }
    }
    return count;
}

void CSeriesProperties::FillPropertyGrid(const GridRefreshContext& context) {
    // The base class goes first because the steps after it work on grid items, and
    // UpdatePointItems skips a heading that has none yet.
    CBaseEffect::FillPropertyGrid(context);
    for (const FillGroup& g : kFillGroups)
        UpdateFillStyleItems(BuiltRow(*this, *g.mode), BuiltRow(*this, *g.gradient),
                             BuiltRow(*this, *g.hatch));
    AddPatternPresets(BuiltRow(*this, seriesrows::kLegendPatternRow));
    AddPatternPresets(BuiltRow(*this, seriesrows::kLabelPatternRow));
    UpdateStyleVisibility();
    UpdateNumberFormatVisibility();
    UpdatePointItems(true);
}

// Answers one change in the grid: dependent rows are refreshed first, then buttons and menu
// commands are carried out, and the cache is invalidated last. The result starts as the base
// class's answer and is raised to 1 when the point rows may have been altered.
int CSeriesProperties::OnPropertyChanged(PropertyChange& change) {
    int result = CBaseEffect::OnPropertyChanged(change);
    for (int n = 1; n <= GetPointCount(); ++n)
        if (Changed(FindParameter(GroupKey(kPointPrefix, n, "Argument"))) ||
            Changed(FindParameter(GroupKey(kPointPrefix, n, "Value1")))) {
            // One changed point is enough, since this call rewrites the heading of each point;
            // hence the break.
            UpdatePointItems(false);
            break;
        }
    for (const FillGroup& g : kFillGroups)
        if (Changed(BuiltRow(*this, *g.mode)))
            UpdateFillStyleItems(BuiltRow(*this, *g.mode), BuiltRow(*this, *g.gradient),
                                 BuiltRow(*this, *g.hatch));
    // Only a change of the style itself enters this block. It overwrites the user's fill, hole and
    // transparency values with those that suit the new style, so it must not run for other edits.
    if (CBaseParameter* styleRow = BuiltRow(*this, seriesrows::kStyleRow); Changed(styleRow)) {
        UpdateStyleVisibility();
        const int s = FirstValue(styleRow);
        CBaseParameter* fill = BuiltRow(*this, seriesrows::kStyleFillRow);
        CBaseParameter* direction = BuiltRow(*this, seriesrows::kStyleGradientDirectionRow);
        // Writes mode and direction before refreshing the dependent fill rows, which are shown
        // according to the new mode.
        const auto setFill = [&](std::int32_t mode, std::int32_t angle) {
            ResetChoice(fill, mode);
            ResetChoice(direction, angle);
            UpdateFillStyleItems(fill, direction, BuiltRow(*this, seriesrows::kStyleHatchRow));
        };
        // The tests from here on are independent, and one style can match several. Style 9 gets
        // fill mode 1 with direction 270 and a transparency of 135; style 25 gets mode 2 with 315
        // and a transparency of 235; style 6 matches none and keeps its values.
        if (In(s, {15, 16}))
            ResetConstant(BuiltRow(*this, seriesrows::kHolePercentRow), 0);
        // Style 17 starts with a hole of 60, whereas 15 and 16 start without one.
        if (s == 17)
            ResetConstant(BuiltRow(*this, seriesrows::kHolePercentRow), 60);
        if (In(s, {0, 1, 13, 14}))
            setFill(2, 270);
        if (In(s, {9, 10, 11, 12, 20, 22}))
            setFill(1, 270);
        if (s == 23)
            setFill(2, 90);
        if (In(s, {24, 25}))
            setFill(2, 315);
        if (In(s, {3, 28}))
            ResetConstant(BuiltRow(*this, seriesrows::kStyleTransparencyRow), 165);
        if (In(s, {9, 10, 11, 12, 20, 22, 29}))
            ResetConstant(BuiltRow(*this, seriesrows::kStyleTransparencyRow), 135);
        if (s == 25)
            ResetConstant(BuiltRow(*this, seriesrows::kStyleTransparencyRow), 235);
        for (int n = 1; n <= GetPointCount(); ++n) {
            const auto member = [&](const char* suffix) {
                return FindParameter(GroupKey(kPointPrefix, n, suffix));
            };
            SetParameterItemHidden(member("Value2"), !In(s, {3, 13, 14, 26, 27}));
            SetParameterItemHidden(member("Value3"), !In(s, {26, 27}));
            SetParameterItemHidden(member("Value4"), !In(s, {26, 27}));
            SetParameterItemHidden(member("Special"), !In(s, {15, 16}));
        }
    }
    for (const qc::params::ParamDeclaration* row :
         {&seriesrows::kLegendPatternRow, &seriesrows::kLabelPatternRow})
        if (CBaseParameter* pattern = BuiltRow(*this, *row); Changed(pattern))
            ApplyPatternPreset(pattern);
    // Any of these five rows can alter which format rows apply. The refresh covers both the legend
    // and the label, so it runs once at the first change found.
    for (const qc::params::ParamDeclaration* row :
         {&seriesrows::kArgumentScaleTypeRow, &seriesrows::kLegendDateTimeCategoryRow,
          &seriesrows::kLabelDateTimeCategoryRow, &seriesrows::kLegendCategoryRow,
          &seriesrows::kLabelCategoryRow})
        if (Changed(BuiltRow(*this, *row))) {
            UpdateNumberFormatVisibility();
            break;
        }
    if (WasPressed(BuiltRow(*this, seriesrows::kAddPointRow))) {
        AddPoint();
        result = 1;
    }
    // The question is asked only after the button was really pressed, because the right side of
    // the condition is skipped otherwise. A refusal leaves the points and the result as they were.
    if (WasPressed(BuiltRow(*this, seriesrows::kRemoveAllPointsRow)) && ConfirmRemoveAll()) {
        RemoveAllPoints();
        result = 1;
    }
    if (WasPressed(BuiltRow(*this, seriesrows::kSetValuesRow))) {
        IObjectGridServices& services = GetObjectGridServices();
        // A command of 0 means that nothing was chosen, and then nothing is run.
        if (const int command = services.TrackMenuPopup(this, kChartValuesMenu, 0)) {
            services.RunObjectCommand(this, command);
            result = 1; // the command may have replaced the point rows the grid shows
        }
    }
    // The decoded button gives an action and the number of the point, counted from 1 as in
    // UpdatePointItems. Every action other than the two moves removes the point, so a new kind of
    // button needs its own branch before the last one.
    if (const auto b = DecodeItemButton(change.ButtonId(), kPointButtonBase, 0)) {
        if (b->action == kMoveUp)
            MovePointUp(b->item);
        else if (b->action == kMoveDown)
            MovePointDown(b->item);
        else
            RemovePoint(b->item);
        // Moving or removing a point changes which parameters belong to which number, so the index
        // is renewed before the series can be built again.
        RebuildPointIndex();
        change.notice.handled = 1;
        result = 1;
    }
    // Runs for every change, whether or not a branch above matched, and sets the mark that makes
    // NeedsRebuild true.
    InvalidateCache();
    return result;
}

} // namespace qc::chart
