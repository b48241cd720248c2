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

struct StyleRows {
    std::initializer_list<std::string_view> keys;
    std::initializer_list<int> styles; // shown for these
    bool except = false;               // shown for every style but these
};
const StyleRows kStyleRows[] = {
    {{"LblAngle"}, {2, 4, 5, 7, 8, 9, 10, 11, 12, 18, 19, 20, 21, 22}},
    {{"LblPositionB"}, {0}},
    {{"LblPositionSB"}, {1}},
    {{"LblPositionRB", "LblTypeRB"}, {13, 14}},
    {{"LblPositionP"}, {15, 16, 17}},
    {{"LblPositionF"}, {23}},
    {{"LblPositionPr"}, {24, 25}},
    {{"StlSecondaryAxisX", "StlSecondaryAxisY"},
     {15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25},
     true},
    {{"StlFillStyle"}, {0, 1, 9, 10, 11, 12, 13, 14, 20, 22, 23, 24, 25}},
    {{"StlBorder"}, {0, 1, 9, 10, 11, 12, 13, 14, 15, 20, 22, 23, 24, 25}},
    {{"StlMarker"}, {2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 18, 19, 20, 21, 22}},
    {{"StlMarkerSize"}, {3}, true},
    {{"StlLineStyle"}, {4, 5, 6, 7, 8, 19, 21}},
    {{"StlBarWidth"}, {0, 1, 13, 14}},
    {{"StlBarSideBySide"}, {13, 14}},
    {{"StlTransparency"}, {3, 9, 10, 11, 12, 20, 22, 25, 28, 29}},
    {{"StlStackHeight"}, {1, 11, 12}},
    {{"StlStackGroup"}, {1}},
    {{"StlMinSize", "StlMaxSize"}, {3}},
    {{"StlInvertedStep"}, {7, 28}},
    {{"HolePercent", "StlExplodedDistancePercent"}, {15, 16, 17}},
    {{"StlRotation"}, {15}},
    {{"StlYawAngle", "StlPitchAngle", "StlRollAngle", "StlDepth"}, {16, 17}},
    {{"StlAntialiasing"}, {6}},
    {{"StlPointDistance"}, {23, 24, 25}},
    {{"HeightToWidthRatio"}, {23, 24}},
    {{"StlEqualHeight"}, {23}},
    {{"StlFinanceLineThickness"}, {26, 27}},
    {{"StlDefaultColor"}, {4, 5, 6, 7, 8, 9, 10, 11, 12, 19, 20, 21, 22}},
};

bool In(int v, std::initializer_list<int> set) {
    for (int x : set)
        if (x == v)
            return true;
    return false;
}

struct FillGroup {
    const char *mode, *gradient, *hatch;
};
constexpr FillGroup kFillGroups[] = {
    {"LblFillStyle", "LblFSGradientDirection", "LblFSHatchStyle"},
    {"StlFillStyle", "StlFSGradientDirection", "StlFSHatchStyle"},
    {"StlMarkerFillStyle", "StlMarkerFSGradientDirection", "StlMarkerFSHatchStyle"},
};

bool Changed(const CBaseParameter* p) {
    return p && p->IsChanged();
}

// A constant value: first and last key values and the shown value.
void ResetConstant(CBaseParameter* p, std::int32_t value) {
    if (!p)
        return;
    SetConstantValue(p, value);
    ShowConstantValue(p);
}

// A choice's first key value and the row's selection.
void ResetChoice(CBaseParameter* p, std::int32_t value) {
    if (!p)
        return;
    p->SetKeyValue(0, value);
    ShowConstantValue(p);
}

} // namespace

void CSeriesProperties::UpdateStyleVisibility() {
    const int style = FirstValue(BuiltRow(*this, seriesrows::kStyleRow));
    for (const StyleRows& row : kStyleRows) {
        const bool shown = In(style, row.styles) != row.except;
        for (std::string_view key : row.keys)
            SetParameterItemHidden(FindParameter(std::string(key)), !shown);
    }
}

void CSeriesProperties::UpdateNumberFormatVisibility() {
    const bool dateTime = FirstValue(BuiltRow(*this, seriesrows::kArgumentScaleTypeRow)) == 2;
    for (const char* g : {"Lgnd", "Lbl"}) {
        const std::string group = std::string(g) + "Format";
        const auto p = [&](const char* suffix) { return FindParameter(group + suffix); };
        SetParameterItemHidden(p("DateTimeCategory"), !dateTime);
        SetParameterItemHidden(p("DateTimeFormat"), FirstValue(p("DateTimeCategory")) != 7);
        UpdateNumberFormatItems(FirstValue(p("Category")), p("DecimalPlaces"), p("UseSeparator"),
                                p("CurrencySymbol"));
    }
}

int CSeriesProperties::UpdatePointItems(bool full) {
    const int style = FirstValue(BuiltRow(*this, seriesrows::kStyleRow));
    const int count = GetPointCount();
    for (int n = 1; n <= count; ++n) {
        CBaseParameter* heading = FindParameter(GroupKey(kPointPrefix, n, "Settings"));
        if (!heading || !heading->GetGridItem())
            continue;
        const auto member = [&](const char* suffix) {
            return FindParameter(GroupKey(kPointPrefix, n, suffix));
        };
        if (full) {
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
            std::snprintf(text, sizeof text, "%0.2f - %0.2f", FirstValue(argument) / 100.0,
                          FirstValue(value) / 100.0);
            heading->SetParamItemValueText(text);
        }
    }
    return count;
}

void CSeriesProperties::FillPropertyGrid(const GridRefreshContext& context) {
    CBaseEffect::FillPropertyGrid(context);
    for (const FillGroup& g : kFillGroups)
        UpdateFillStyleItems(FindParameter(g.mode), FindParameter(g.gradient),
                             FindParameter(g.hatch));
    AddPatternPresets(BuiltRow(*this, seriesrows::kLegendPatternRow));
    AddPatternPresets(BuiltRow(*this, seriesrows::kLabelPatternRow));
    UpdateStyleVisibility();
    UpdateNumberFormatVisibility();
    UpdatePointItems(true);
}

int CSeriesProperties::OnPropertyChanged(PropertyChange& change) {
    int result = CBaseEffect::OnPropertyChanged(change);
    for (int n = 1; n <= GetPointCount(); ++n)
        if (Changed(FindParameter(GroupKey(kPointPrefix, n, "Argument"))) ||
            Changed(FindParameter(GroupKey(kPointPrefix, n, "Value1")))) {
            UpdatePointItems(false);
            break;
        }
    for (const FillGroup& g : kFillGroups)
        if (Changed(FindParameter(g.mode)))
            UpdateFillStyleItems(FindParameter(g.mode), FindParameter(g.gradient),
                                 FindParameter(g.hatch));
    if (CBaseParameter* styleRow = BuiltRow(*this, seriesrows::kStyleRow); Changed(styleRow)) {
        UpdateStyleVisibility();
        const int s = FirstValue(styleRow);
        CBaseParameter* fill = BuiltRow(*this, seriesrows::kStyleFillRow);
        CBaseParameter* direction = BuiltRow(*this, seriesrows::kStyleGradientDirectionRow);
        const auto setFill = [&](std::int32_t mode, std::int32_t angle) {
            ResetChoice(fill, mode);
            ResetChoice(direction, angle);
            UpdateFillStyleItems(fill, direction, BuiltRow(*this, seriesrows::kStyleHatchRow));
        };
        if (In(s, {15, 16}))
            ResetConstant(BuiltRow(*this, seriesrows::kHolePercentRow), 0);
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
    if (WasPressed(BuiltRow(*this, seriesrows::kRemoveAllPointsRow)) && ConfirmRemoveAll()) {
        RemoveAllPoints();
        result = 1;
    }
    if (WasPressed(BuiltRow(*this, seriesrows::kSetValuesRow))) {
        IObjectGridServices& services = GetObjectGridServices();
        if (const int command = services.TrackMenuPopup(this, kChartValuesMenu, 0)) {
            services.RunObjectCommand(this, command);
            result = 1; // the command may have replaced the point rows the grid shows
        }
    }
    if (const auto b = DecodeItemButton(change.ButtonId(), kPointButtonBase, 0)) {
        if (b->action == kMoveUp)
            MovePointUp(b->item);
        else if (b->action == kMoveDown)
            MovePointDown(b->item);
        else
            RemovePoint(b->item);
        RebuildPointIndex();
        change.notice.handled = 1;
        result = 1;
    }
    InvalidateCache();
    return result;
}

} // namespace qc::chart
