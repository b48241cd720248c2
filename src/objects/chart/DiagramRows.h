/*
 * Supplies the compile-time tables from which a diagram's parameters are built, together with
 * named references to single rows. BuildChartRows walks a table in order and looks for each parent
 * among the rows already passed, so a parent must stand before its children or they are not made.
 * The axis table is written once without prefixes and built four times, once per axis, with X, Y,
 * SecX or SecY put before each key. Code that needs one particular row finds it by key through
 * RowOf, so inserting rows does not disturb it.
 */
#pragma once
// The diagram's own settings: its style and rotation, the four axes' headings and its titles,
// and the rows by name.

#include "model/params/ParamDeclaration.h"
#include "objects/chart/ChartChoices.h"

namespace qc::chart::diagramrows {

using namespace qc::params;
using namespace qc::chart::rows;

// The second argument is the value the parameter holds. Value 0, the default of the Style row,
// leaves the choice to the series: GetDiagramKind then takes the kind of the first visible one.
inline constexpr ParamChoice kDiagramStyles[] = {
    ChoiceId(27682, 0), ChoiceId(27683, 1), ChoiceId(27684, 2), ChoiceId(27685, 3),
    ChoiceId(27686, 4), ChoiceId(27687, 5), ChoiceId(27688, 6), ChoiceId(27689, 7)};

// The category comes first because the two settings name it as their parent. Whether Rotated is
// shown depends on the diagram kind and is decided in UpdateKindVisibility, not here.
inline constexpr ParamDeclaration kDiagramHead[] = {
    Cat("DiagramProperties", nullptr, "Diagram properties", 27680, true),
    E("Style", "DiagramProperties", "Style", 27681, 0, kDiagramStyles),
    B("Rotated", "DiagramProperties", "Rotated", 27691, false),
};
// The order and keys match kAxisCategories, so axis index 2 is SecondaryAxisX here and prefix SecX
// there. An axis row without a parent goes under its axis's heading: SecXAxisVisible has the
// parent SecondaryAxisX.
inline constexpr ParamDeclaration kAxisHeads[] = {
    Cat("AxisX", nullptr, "AxisX", 27692, false),
    Cat("AxisY", nullptr, "AxisY", 27693, false),
    Cat("SecondaryAxisX", nullptr, "Secondary AxisX", 27694, false),
    Cat("SecondaryAxisY", nullptr, "Secondary AxisY", 27695, false),
};
// Holds only the heading and its buttons. The titles themselves are made at run time under
// numbered keys such as Title1Font, so they have no rows in this table.
inline constexpr ParamDeclaration kDiagramTitles[] = {
    Cat("CntntTitles", nullptr, "Titles", 27448, true),
    Btn("AddTitleButton", "CntntTitles", "Add title", 27590),
    Btn("RemoveAllTitlesButton", "CntntTitles", "Remove all titles", 27592),
};

// For the axis position, the row declares 0, which the primary axes keep, while the secondary axes
// start at 1. The axis title's alignment uses a separate list, kNearCenterFar.
inline constexpr ParamChoice kNearFar[] = {ChoiceId(27579, 0), ChoiceId(27581, 1)};
// Values run from 0 to 4; AxisDateTimeScaleUnit starts at 2, the third entry.
inline constexpr ParamChoice kScaleUnits[] = {ChoiceId(27880, 0), ChoiceId(27881, 1),
                                              ChoiceId(27882, 2), ChoiceId(27883, 3),
                                              ChoiceId(27884, 4)};

// A row's position is also its index for AxisParameter, so code using fixed indexes depends on
// this order. Defaults here are the common ones, and AxisDefault replaces those that differ by
// axis: AxisGridSpacing declares 100, but Y starts at 1000 and both secondary axes at 10. Parents
// nest through prefixed keys, so SecYAxsTitleColorOpacity hangs under SecYAxsTitleColor. The
// Locale row has an empty choice list because its entries come from ChartLocales; without any, the
// row is not made and its parameter is null.
inline constexpr ParamDeclaration kAxisRows[] = {
    B("AxisVisible", nullptr, "Visible", 26090, true),
    E("AxisAligment", nullptr, "Alignment", 27577, 0, kNearFar),
    C("AxisColor", nullptr, "Color", 27456),
    Opacity("AxisColorOpacity", "AxisColor"),
    UseDefault("AxisColorDefault", "AxisColor"),
    Cat("AxisConstantLines", nullptr, "Constant lines", 27885, false),
    Btn("AddLineButton", "AxisConstantLines", "Add line", 27886),
    Btn("RemoveAllLinesButton", "AxisConstantLines", "Remove all lines", 27888),
    V("LinesVar"),
    Cat("AxisCustomLabels", nullptr, "Custom labels", 27898, false),
    Btn("AddLabelButton", "AxisCustomLabels", "Add label", 27899),
    Btn("RemoveAllLabelsButton", "AxisCustomLabels", "Remove all labels", 27901),
    V("LabelsVar"),
    Cat("AxisGridLines", nullptr, "Grid lines", 27444, false),
    B("AxsGridLinesVisible", "AxisGridLines", "Visible", 26090, true),
    Cat("AxsGridLinesLineStyle", "AxisGridLines", "Line style", 27836, true),
    E("AxsGridLinesDashStyle", "AxsGridLinesLineStyle", "Dash style", 27837, 1, kDashStyles),
    I("AxsGridLinesThickness", "AxsGridLinesLineStyle", "Thickness", 26088, 1, 0, 128),
    B("AxsGridLinesMinorVisible", "AxisGridLines", "Minor visible", 27696, false),
    Cat("AxsGridLinesMinorLineStyle", "AxisGridLines", "Minor line style", 27897, true),
    E("AxsGridLinesMinorDashStyle", "AxsGridLinesMinorLineStyle", "Dash style", 27837, 1,
      kDashStyles),
    I("AxsGridLinesMinorThickness", "AxsGridLinesMinorLineStyle", "Thickness", 26088, 1, 0, 128),
    B("AxisInterlaced", nullptr, "Interlaced", 27697, false),
    C("AxisInterlacedColor", nullptr, "Interlaced color", 27458),
    Opacity("AxisInterlacedColorOpacity", "AxisInterlacedColor"),
    UseDefault("AxisInterlacedColorDefault", "AxisInterlacedColor"),
    C("AxisInterlacedColor2", nullptr, "Interlaced color 2", 27459),
    Opacity("AxisInterlacedColor2Opacity", "AxisInterlacedColor2"),
    UseDefault("AxisInterlacedColor2Default", "AxisInterlacedColor2"),
    E("AxisInterlacedFillStyle", nullptr, "Interlaced fill style", 27470, 2, kFillModes),
    E("AxsIntrlcdFSGradientDirection", "AxisInterlacedFillStyle", "Gradient direction", 27540, 315,
      kGradientDirections),
    E("AxsIntrlcdFSHatchStyle", "AxisInterlacedFillStyle", "Hatch style", 27480, 52, kHatchStyles),
    Cat("AxisLabel", nullptr, "Label", 27442, false),
    B("AxsLblVisible", "AxisLabel", "Visible", 26090, true),
    F("AxsLblFont", "AxisLabel", -11),
    E("AxsLblAntialiasing", "AxisLabel", "Antialiasing", 26089, 0, kAntialiasing),
    I("AxsLblAngle", "AxisLabel", "Angle", 27807, 0, 0, 360),
    Cat("AxsLabelFormat", "AxisLabel", "Format", 27449, true),
    T("AxsLblFormatPattern", "AxsLabelFormat", "Pattern", 27766),
    E("AxsLblFormatDateTimeCategory", "AxsLabelFormat", "DateTime category", 27790, 0,
      kDateTimeCategories),
    T("m_pAxsLblFormatDateTimeFormat", "AxsLblFormatDateTimeCategory", "DateTime format", 27799),
    E("AxsLblFormatCategory", "AxsLabelFormat", "Category", 27775, 0, kNumberCategories),
    I("AxsLblFormatDecimalPlaces", "AxsLabelFormat", "Decimal places", 27781, -1, -1, 9),
    B("AxsLblFormatUseSeparator", "AxsLabelFormat", "Use thousand separator", 27782, true),
    T("AxsLblFormatCurrencySymbol", "AxsLabelFormat", "Currency symbol", 27783),
    E("AxsLblFormatLocale", "AxsLabelFormat", "Locale", 27785, 0, {}), // the locale list
    Cat("AxisStrips", nullptr, "Strips", 27905, false),
    Btn("AddStripButton", "AxisStrips", "Add strip", 27906),
    Btn("RemoveAllStripsButton", "AxisStrips", "Remove all strips", 27908),
    V("StripsVar"),
    I("AxisMinorCount", nullptr, "Minor count", 27698, 4, 0, 128),
    B("AxisReserved", nullptr, "Reserved", 27699, false),
    I("AxisThickness", nullptr, "Thickness", 26088, 1, 0, 128),
    B("AxisGridSpacingAuto", nullptr, "Auto grid spacing", 27701, true),
    H("AxisGridSpacing", nullptr, "Grid spacing", 27700, 100, 1, 12800),
    B("AxisLogarithmic", nullptr, "Logarithmic", 27702, false),
    H("AxisLogarithmicBase", "AxisLogarithmic", "Logarithmic base", 27703, 1000, 0, 12800),
    Cat("AxisTickMarks", nullptr, "Tickmarks", 27704, false),
    B("AxsTickMarksVisible", "AxisTickMarks", "Visible", 26090, true),
    B("AxsTickMarksCrossAxis", "AxisTickMarks", "Cross axis", 27705, false),
    I("AxsTickMarksLength", "AxisTickMarks", "Length", 27706, 5, 0, 128),
    I("AxsTickMarksThickness", "AxisTickMarks", "Thickness", 26088, 1, 1, 128),
    B("AxsTickMarksMinorVisible", "AxisTickMarks", "Minor visible", 27696, true),
    I("AxsTickMarksMinorLength", "AxisTickMarks", "Minor length", 27707, 2, 0, 128),
    I("AxsTickMarksMinorThickness", "AxisTickMarks", "Minor thickness", 27708, 1, 1, 128),
    T("AxsTitleText", nullptr, "Title", 27440),
    B("AxsTitleVisible", "AxsTitleText", "Visible", 26090, false),
    F("AxsTitleFont", "AxsTitleText", -16),
    E("AxsTitleAntialiasing", "AxsTitleText", "Antialiasing", 26089, 1, kAntialiasing),
    E("AxsTitleAlignment", "AxsTitleText", "Alignment", 27577, 1, kNearCenterFar),
    C("AxsTitleColor", "AxsTitleText", "Color", 27450),
    Opacity("AxsTitleColorOpacity", "AxsTitleColor"),
    UseDefault("AxsTitleColorDefault", "AxsTitleColor"),
    Cat("AxisRange", nullptr, "Range", 27870, false),
    B("AxsRangeSideMargins", "AxisRange", "Side margins", 27872, true),
    B("AxsRangeShowZeroLevel", "AxisRange", "Show zero level", 27873, false),
    B("AxsRangeAutoRange", "AxisRange", "Auto range", 27871, true),
    R("AxsRangeMinValue", "AxisRange", "Min value", 27874, 0, -100000000, 100000000),
    R("AxsRangeMaxValue", "AxisRange", "Range size", 27875, 1000, 0, 100000000),
    B("AxsRangeViewAutoRange", "AxisRange", "View auto range", 27876, true),
    R("AxsRangeViewMinValue", "AxisRange", "View min value", 27877, 0, -100000000, 100000000),
    R("AxsRangeViewMaxValue", "AxisRange", "View range size", 27878, 1000, 0, 100000000),
    E("AxisDateTimeScaleUnit", nullptr, "DateTime scale unit", 27879, 2, kScaleUnits),
};

// The seven integer sizes of an axis that follow the frame height.
inline constexpr const ParamDeclaration* kAxisScaledSizes[] = {
    &RowOf(kAxisRows, "AxsGridLinesThickness"),
    &RowOf(kAxisRows, "AxsGridLinesMinorThickness"),
    &RowOf(kAxisRows, "AxisThickness"),
    &RowOf(kAxisRows, "AxsTickMarksLength"),
    &RowOf(kAxisRows, "AxsTickMarksThickness"),
    &RowOf(kAxisRows, "AxsTickMarksMinorLength"),
    &RowOf(kAxisRows, "AxsTickMarksMinorThickness")};

// A constexpr reference is bound at compile time to the table's own element, not to a copy, so its
// address is that of the row in the table. The key must be spelled as in the table.
inline constexpr const ParamDeclaration& kStyleRow = RowOf(kDiagramHead, "Style");
inline constexpr const ParamDeclaration& kRotatedRow = RowOf(kDiagramHead, "Rotated");
// For the headings, unlike the axis settings, the key is complete as written and takes no prefix.
inline constexpr const ParamDeclaration& kAxisXRow = RowOf(kAxisHeads, "AxisX");
inline constexpr const ParamDeclaration& kAxisYRow = RowOf(kAxisHeads, "AxisY");
// The secondary headings spell out SecondaryAxis, whereas the settings below them use the short
// prefixes SecX and SecY; one cannot be derived from the other by adding a suffix.
inline constexpr const ParamDeclaration& kSecondaryAxisXRow = RowOf(kAxisHeads, "SecondaryAxisX");
inline constexpr const ParamDeclaration& kSecondaryAxisYRow = RowOf(kAxisHeads, "SecondaryAxisY");
// Titles belong to the whole diagram, so one pair of buttons with unprefixed keys is enough.
// Lines, labels and strips have a pair per axis, declared in kAxisRows and built with the prefix,
// as in XAddLineButton.
inline constexpr const ParamDeclaration& kAddTitleRow = RowOf(kDiagramTitles, "AddTitleButton");
inline constexpr const ParamDeclaration& kRemoveAllTitlesRow =
    RowOf(kDiagramTitles, "RemoveAllTitlesButton");

} // namespace qc::chart::diagramrows
