/*
 * Declares the settings of a chart series as one constant table, together with the choice lists
 * its rows offer and named references to single rows. The series' constructor builds its
 * parameters from the table in this order, and other code uses the named rows to find a built
 * parameter again. Each parent stands above its children, and a child names its parent by key, so
 * renaming a key means changing its children as well. A row with an empty choice list, such as the
 * two locale rows, gets no parameter. "PointsVar" comes last because the points are inserted in
 * front of it.
 */
#pragma once
// The series' settings in creation order ("Style" heading the style settings), their choice
// lists, and the rows by name.

#include <array>
#include <iterator>

#include "model/params/ParamDeclaration.h"
#include "objects/chart/ChartChoices.h"

namespace qc::chart::seriesrows {

using namespace qc::params;
using namespace qc::chart::rows;

// The order in which the styles are offered, which is not the order of their numbers: 29 stands
// after 10 and 28 after 12. The numbers 6 and 25 are left out, which leaves 28 entries. A choice
// carries the number and not its position, so moving an entry changes the display order without
// changing what a selected style's value means.
inline constexpr int kStyleOrder[] = {0,  1,  2,  3,  4,  5,  7,  8,  9,  10, 29, 11, 12, 28,
                                      13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26, 27};
// Built at compile time from kStyleOrder. The array takes its length from there, so a style added
// to the order gets its choice without a second change, provided that its caption id fits the rule
// below.
inline constexpr auto kSeriesStyles = [] {
    std::array<ParamChoice, std::size(kStyleOrder)> list{};
    for (std::size_t i = 0; i < list.size(); ++i) {
        const int v = kStyleOrder[i];
        // Caption ids run on from 27731, so style 5 has 27736 and style 27 has 27758. Styles 28
        // and 29 do not follow this: the sum for 29 would be 27760, which is already the caption
        // of "ArgumentScaleType". They have ids of their own, in reverse order, 27862 for 28 and
        // 27861 for 29.
        list[i] = ChoiceId(v == 29 ? 27861 : v == 28 ? 27862 : 27731 + v, v);
    }
    return list;
}();

// The choice lists of the series settings (their captions are the built-in texts).
inline constexpr ParamChoice kArgumentScaleTypes[] = {
    ChoiceText("Qualitative", 0), ChoiceText("Numerical", 1), ChoiceText("DateTime", 2)};
// Shared by "LblPositionB" and "LblPositionSB", which start differently: the first at 0, "Top",
// the second at 1, "Center". A value added here appears in both.
inline constexpr ParamChoice kBarLabelPositions[] = {ChoiceText("Top", 0), ChoiceText("Center", 1)};
// Offered by "LblPositionRB", which starts at 0, "Outside". The five position lists number their
// entries separately, so the same value means different places: 1 is "Inside" here but "Center"
// for bars and "Right" for funnels.
inline constexpr ParamChoice kRangeBarLabelPositions[] = {ChoiceText("Outside", 0),
                                                          ChoiceText("Inside", 1)};
// Begins with the same two entries as the range bar list and adds two more. "LblPositionP" starts
// at 0, "Outside".
inline constexpr ParamChoice kPieLabelPositions[] = {
    ChoiceText("Outside", 0), ChoiceText("Inside", 1), ChoiceText("Radial", 2),
    ChoiceText("Two columns", 3)};
// Shared by "LblPositionF" and "LblPositionPr", both of which start at 1, "Right".
inline constexpr ParamChoice kFunnelLabelPositions[] = {
    ChoiceText("Left", 0), ChoiceText("Right", 1), ChoiceText("Center", 2)};
// Offered by "LblTypeRB", which starts at 1, so both labels are shown until the user picks another
// entry.
inline constexpr ParamChoice kRangeBarLabelTypes[] = {
    ChoiceText("One label", 0), ChoiceText("Two labels", 1), ChoiceText("Min value label", 2),
    ChoiceText("Max value label", 3)};
// Offered by "StlMarkerType", which starts at 0, "Circle". The number is the parameter's value, so
// a new shape needs an unused number, not a place in the middle with the others renumbered.
inline constexpr ParamChoice kMarkerTypes[] = {ChoiceText("Circle", 0),   ChoiceText("Square", 1),
                                               ChoiceText("Diamond", 2),  ChoiceText("Triangle", 3),
                                               ChoiceText("Pentagon", 4), ChoiceText("Hexagon", 5),
                                               ChoiceText("Star", 6)};

// The settings in creation order, "Style" heading the style settings.
inline constexpr ParamDeclaration kSeriesRows[] = {
    Cat("SeriesProperties", nullptr, "Series properties", 27710, true),
    B("Visible", "SeriesProperties", "Visible", 26090, true),
    E("ArgumentScaleType", "SeriesProperties", "Argument scale type", 27760, 0,
      kArgumentScaleTypes),
    Cat("Legend", "SeriesProperties", "Legend", 27441, false),
    B("LegendVisible", "Legend", "Visible", 26090, true),
    T("LegendText", "Legend", "Legend text", 27723),
    Cat("LegendFormat", "Legend", "Point legend format", 27765, true),
    T("LgndFormatPattern", "LegendFormat", "Pattern", 27766),
    E("LgndFormatDateTimeCategory", "LegendFormat", "DateTime category", 27790, 0,
      kDateTimeCategories),
    T("LgndFormatDateTimeFormat", "LgndFormatDateTimeCategory", "DateTime format", 27799),
    E("LgndFormatCategory", "LegendFormat", "Category", 27775, 0, kNumberCategories),
    I("LgndFormatDecimalPlaces", "LegendFormat", "Decimal places", 27781, -1, -1, 9),
    B("LgndFormatUseSeparator", "LegendFormat", "Use thousand separator", 27782, true),
    T("LgndFormatCurrencySymbol", "LegendFormat", "Currency symbol", 27783),
    E("LgndFormatLocale", "LegendFormat", "Locale", 27785, 0, {}), // the locale list
    E("Style", "SeriesProperties", "Style", 27730, 0, kSeriesStyles),
    Cat("StlLabel", "Style", "Label", 27442, false),
    B("LblVisible", "StlLabel", "Visible", 26090, true),
    F("LblFont", "StlLabel", -11),
    E("LblAntialiasing", "StlLabel", "Antialiasing", 26089, 0, kAntialiasing),
    B("LblShowLines", "StlLabel", "Show lines", 27803, true),
    I("LblLineLength", "StlLabel", "Line length", 27804, 10, -1000, 1000),
    Cat("LblFormat", "StlLabel", "Format", 27449, true),
    B("LblFormatShowZeroValue", "LblFormat", "Show zero value", 27784, true),
    T("LblFormatPattern", "LblFormat", "Pattern", 27766),
    E("LblFormatDateTimeCategory", "LblFormat", "DateTime category", 27790, 0, kDateTimeCategories),
    T("LblFormatDateTimeFormat", "LblFormatDateTimeCategory", "DateTime format", 27799),
    E("LblFormatCategory", "LblFormat", "Category", 27775, 0, kNumberCategories),
    I("LblFormatDecimalPlaces", "LblFormat", "Decimal places", 27781, -1, -1, 9),
    B("LblFormatUseSeparator", "LblFormat", "Use thousand separator", 27782, true),
    T("LblFormatCurrencySymbol", "LblFormat", "Currency symbol", 27783),
    E("LblFormatLocale", "LblFormat", "Locale", 27785, 0, {}), // the locale list
    Cat("LblBorder", "StlLabel", "Border", 26093, true),
    B("LblBorderVisible", "LblBorder", "Visible", 26090, true),
    I("LblBorderThickness", "LblBorder", "Thickness", 26088, 1, 0, 128),
    Sub(Colour("LblBorderColor", 0xFFFFFF).Texts(27454, "Border color"), "LblBorder"),
    I("LblBorderColorOpacity", "LblBorderColor", "Opacity", 26084, 255, 0, 255),
    B("AppBorderColorDefault", "LblBorderColor", "Use default", 26096, true),
    E("LblFillStyle", "StlLabel", "Fill style", 27468, 1, kFillModes),
    E("LblFSGradientDirection", "LblFillStyle", "Gradient direction", 27540, 90,
      kGradientDirections),
    E("LblFSHatchStyle", "LblFillStyle", "Hatch style", 27480, 52, kHatchStyles),
    Sub(Colour("LblTextColor", 0xFFFFFF).Texts(27450, "Text color"), "StlLabel"),
    I("LblTextColorOpacity", "LblTextColor", "Opacity", 26084, 255, 0, 255),
    B("LblTextColorDefault", "LblTextColor", "Use default", 26096, true),
    Sub(Colour("LblBackgroundColor", 0xFFFFFF).Texts(27452, "Background color"), "StlLabel"),
    I("LblBackgroundColorOpacity", "LblBackgroundColor", "Opacity", 26084, 255, 0, 255),
    B("LblBackgroundColorDefault", "LblBackgroundColor", "Use default", 26096, true),
    Sub(Colour("LblLineColor", 0xFFFFFF).Texts(27805, "Line color"), "StlLabel"),
    I("LblLineColorOpacity", "LblLineColor", "Opacity", 26084, 255, 0, 255),
    B("LblLineColorDefault", "LblLineColor", "Use default", 26096, true),
    I("LblAngle", "StlLabel", "Angle", 27807, 45, 0, 360),
    E("LblPositionB", "StlLabel", "Position", 27808, 0, kBarLabelPositions),
    E("LblPositionSB", "StlLabel", "Position", 27808, 1, kBarLabelPositions),
    E("LblPositionRB", "StlLabel", "Position", 27808, 0, kRangeBarLabelPositions),
    E("LblPositionP", "StlLabel", "Position", 27808, 0, kPieLabelPositions),
    E("LblPositionF", "StlLabel", "Position", 27808, 1, kFunnelLabelPositions),
    E("LblPositionPr", "StlLabel", "Position", 27808, 1, kFunnelLabelPositions),
    E("LblTypeRB", "StlLabel", "Type", 27820, 1, kRangeBarLabelTypes),
    H("StlBarWidth", "Style", "Bar width", 27845, 60, 0, 1000),
    B("StlBarSideBySide", "Style", "Side by side", 27860, true),
    Cat("StlMarker", "Style", "Marker", 27447, false),
    B("StlMarkerVisible", "StlMarker", "Visible", 26090, true),
    B("StlMarkerBorderVisible", "StlMarker", "Border visible", 27825, true),
    E("StlMarkerType", "StlMarker", "Type", 27820, 0, kMarkerTypes),
    I("StlMarkerSize", "StlMarker", "Size", 27835, 8, 0, 1000),
    E("StlMarkerFillStyle", "StlMarker", "Fill style", 27468, 2, kFillModes),
    E("StlMarkerFSGradientDirection", "StlMarkerFillStyle", "Gradient direction", 27540, 315,
      kGradientDirections),
    E("StlMarkerFSHatchStyle", "StlMarkerFillStyle", "Hatch style", 27480, 52, kHatchStyles),
    I("HolePercent", "Style", "Whole percent", 27852, 0, 0, 500),
    I("StlRotation", "Style", "Rotation", 27853, 0, 0, 360),
    I("StlYawAngle", "Style", "Yaw angle", 27863, 30, 0, 360),
    I("StlPitchAngle", "Style", "Pitch angle", 27864, 0, 0, 360),
    I("StlRollAngle", "Style", "Roll angle", 27865, 90, 0, 360),
    I("StlDepth", "Style", "Depth", 27866, 10, 0, 360),
    I("StlExplodedDistancePercent", "Style", "Exploded distance percent", 27854, 10, 0, 500),
    I("StlPointDistance", "Style", "Point distance", 27855, 4, 0, 128),
    H("HeightToWidthRatio", "Style", "Height to width ratio", 27856, 100, 0, 50000),
    B("StlEqualHeight", "Style", "Equal height", 27857, false),
    I("StlFinanceLineThickness", "Style", "Line thickness", 27858, 2, 0, 128),
    E("StlAntialiasing", "Style", "Antialiasing", 26089, 1, kAntialiasing),
    I("StlTransparency", "Style", "Transparency", 27846, 135, 0, 255),
    H("StlMinSize", "Style", "Min size", 27849, 150, -100000000, 100000000),
    H("StlMaxSize", "Style", "Max size", 27850, 350, -100000000, 100000000),
    Cat("StlLineStyle", "Style", "Line style", 27836, false),
    E("StlLineDashStyle", "StlLineStyle", "Dash style", 27837, 1, kDashStyles),
    I("StlLineThickness", "StlLineStyle", "Thickness", 26088, 2, 0, 128),
    E("StlFillStyle", "Style", "Fill style", 27468, 2, kFillModes),
    E("StlFSGradientDirection", "StlFillStyle", "Gradient direction", 27540, 270,
      kGradientDirections),
    E("StlFSHatchStyle", "StlFillStyle", "Hatch style", 27480, 52, kHatchStyles),
    Cat("StlBorder", "Style", "Border", 26093, true),
    B("StlBorderVisible", "StlBorder", "Visible", 26090, true),
    I("StlBorderThickness", "StlBorder", "Thickness", 26088, 1, 0, 128),
    Sub(Colour("StlBorderColor", 0xA4CBC9).Texts(27454, "Border color"), "StlBorder"),
    I("StlBorderColorOpacity", "StlBorderColor", "Opacity", 26084, 255, 0, 255),
    B("StlBorderColorColorDefault", "StlBorderColor", "Use default", 26096, true),
    H("StlStackHeight", "Style", "Stack height", 27847, 0, -100000000, 100000000),
    I("StlStackGroup", "Style", "Stack group", 27848, 0, 0, 128),
    B("StlInvertedStep", "Style", "Inverted step", 27851, false),
    B("StlSecondaryAxisX", "Style", "Secondary AxisX", 27800, false),
    B("StlSecondaryAxisY", "Style", "Secondary AxisY", 27801, false),
    B("StlColorEach", "Style", "Color each", 27802, true),
    Sub(Colour("StlDefaultColor", 0xFFFFFF).Texts(27859, "Default color"), "Style"),
    I("StlDefaultColorOpacity", "StlDefaultColor", "Opacity", 26084, 255, 0, 255),
    B("StlDefaultColorDefault", "StlDefaultColor", "Use default", 26096, true),
    Cat("PointsRange", "SeriesProperties", "Range", 27870, false),
    R("PointsRangeMinValue", "PointsRange", "Min value", 27874, 0, 0, 100000).Divider(0),
    R("PointsRangeRange", "PointsRange", "Range size", 27875, 0, 0, 100000).Divider(0),
    Btn("AddPointButton", "SeriesProperties", "Add point", 27711),
    Btn("RemoveAllPointsButton", "SeriesProperties", "Remove all points", 27713),
    Btn("SetValuesButton", "SeriesProperties", "Set values...", 27727),
    V("PointsVar"), // the points' parameters, made at run time
};

// These references are resolved at compile time, so no search by name is left for run time. They
// refer to the table's own elements, not to copies, so a default or range changed in the table
// holds for their users too. The text has to match a key exactly. This row is the parent of the
// style settings and starts at 0.
inline constexpr const ParamDeclaration& kStyleRow = RowOf(kSeriesRows, "Style");
// Starts at 0, "Qualitative"; 1 is "Numerical" and 2 is "DateTime".
inline constexpr const ParamDeclaration& kArgumentScaleTypeRow =
    RowOf(kSeriesRows, "ArgumentScaleType");
// Stands under "Style" like the "Stl" rows, though its key has no such prefix, so code that
// selects style settings by prefix would miss it. It starts at 0 and goes up to 500.
inline constexpr const ParamDeclaration& kHolePercentRow = RowOf(kSeriesRows, "HolePercent");
// The only font among the rows, which is why it is scaled separately from the integer sizes. Its
// height starts at -11, and a factor of 2.25 makes it -25.
inline constexpr const ParamDeclaration& kLabelFontRow = RowOf(kSeriesRows, "LblFont");
// Gets no starting text in the constructor, unlike the legend pattern.
inline constexpr const ParamDeclaration& kLabelPatternRow = RowOf(kSeriesRows, "LblFormatPattern");
// The constructor uses this row to find the built parameter and set its text to "{A}: {V}", as the
// table has no place for it.
inline constexpr const ParamDeclaration& kLegendPatternRow =
    RowOf(kSeriesRows, "LgndFormatPattern");
// Also the parent of "LgndFormatDateTimeFormat", which therefore stands one level deeper than the
// other legend format settings.
inline constexpr const ParamDeclaration& kLegendDateTimeCategoryRow =
    RowOf(kSeriesRows, "LgndFormatDateTimeCategory");
// Offers the same kDateTimeCategories list as the legend's row, so a change to that list reaches
// both formats.
inline constexpr const ParamDeclaration& kLabelDateTimeCategoryRow =
    RowOf(kSeriesRows, "LblFormatDateTimeCategory");
// The decimal places declared beside it range from -1 to 9 and start at -1, so code that reads
// them has to expect a negative value and not only a digit count.
inline constexpr const ParamDeclaration& kLegendCategoryRow =
    RowOf(kSeriesRows, "LgndFormatCategory");
// Shares kNumberCategories with the legend, but the two are separate parameters: changing the
// label's category leaves the legend's alone.
inline constexpr const ParamDeclaration& kLabelCategoryRow =
    RowOf(kSeriesRows, "LblFormatCategory");
inline constexpr const ParamDeclaration& kAddPointRow = RowOf(kSeriesRows, "AddPointButton");
inline constexpr const ParamDeclaration& kRemoveAllPointsRow =
    RowOf(kSeriesRows, "RemoveAllPointsButton");
// Its key ties the points together: CreateDynamicParameter answers only for this variable,
// InsertPoint places new members in front of it, and RebuildPointIndex enters the points in it
// with their count as its maximum. A row declared after it would end up behind the points.
inline constexpr const ParamDeclaration& kPointsRow = RowOf(kSeriesRows, "PointsVar");
inline constexpr const ParamDeclaration& kSetValuesRow = RowOf(kSeriesRows, "SetValuesButton");
// Takes its entries from kGradientDirections like the label and marker rows, but starts at 270,
// where the label has 90 and the marker 315.
inline constexpr const ParamDeclaration& kStyleGradientDirectionRow =
    RowOf(kSeriesRows, "StlFSGradientDirection");
// Starts at 52, as do the hatch rows of the label and the marker.
inline constexpr const ParamDeclaration& kStyleHatchRow = RowOf(kSeriesRows, "StlFSHatchStyle");
// The parent of the gradient and hatch rows above. It starts at 2, like the marker's fill, while
// the label's starts at 1 from the same kFillModes list.
inline constexpr const ParamDeclaration& kStyleFillRow = RowOf(kSeriesRows, "StlFillStyle");
// Runs from 0 to 255 and not in percent: the default of 135 is about 53 percent of the range.
inline constexpr const ParamDeclaration& kStyleTransparencyRow =
    RowOf(kSeriesRows, "StlTransparency");

} // namespace qc::chart::seriesrows
