// The kit series of a chart's series properties: its points, its style with the style's label,
// fill, border, marker and line, and its number formats.
#include <algorithm>
#include <cmath>

#include "model/objectbase/ModelInterfaces.h"
#include "objects/chart/ChartBuild.h"
#include "objects/chart/ChartParameterGroups.h"
#include "objects/chart/SeriesProperties.h"
#include "objects/chart/SeriesRows.h"
#include "platform/chart/ChartKit.h"

namespace qc::chart {

namespace {

using chartkit::Element;
using chartkit::Value;

// A series row by its key, found at compile time.
consteval const qc::params::ParamDeclaration& Series(std::string_view key) {
    // The key must be a compile-time constant because the function is consteval, so naming a row
    // costs no search at run time. The row is returned by reference, not copied.
    return qc::params::RowOf(seriesrows::kSeriesRows, key);
}

// What the style's row sets on the new style.
void SetStyleRow(Element& style, int value, const SettingsAt& s) {
    // The division is done on ints and only its result becomes a double, so a row value of 250
    // gives a height of 2.0 and 99 gives 0.0.
    const auto stackHeight = [&] { return double(s.Int(Series("StlStackHeight")) / 100); };
    // The case numbers are the values of the "Style" row, the same numbers that kStyleRows in
    // SeriesGrid.cpp uses to show or hide rows. A row set for a style here normally needs its
    // number there as well, as with 6 and StlAntialiasing.
    switch (value) {
    case 0:
        style.Set("LabelPosition", s.First(Series("LblPositionB")));
        style.Set("BarWidth", Value(s.Hundredths(Series("StlBarWidth"))));
        break;
    case 1:
        style.Set("LabelPosition", s.First(Series("LblPositionSB")));
        style.Set("BarWidth", Value(s.Hundredths(Series("StlBarWidth"))));
        style.Set("StackHeight", Value(stackHeight()));
        style.Set("StackGroup", s.Int(Series("StlStackGroup")));
        break;
    case 2:
    case 4:
    case 5:
    case 8:
    case 18:
    case 19:
    case 21:
        style.Set("LabelAngle", s.Int(Series("LblAngle")));
        break;
    case 3:
        style.Set("Transparency", s.Int(Series("StlTransparency")));
        style.Set("MinSize", Value(s.Hundredths(Series("StlMinSize"))));
        style.Set("MaxSize", Value(s.Hundredths(Series("StlMaxSize"))));
        break;
    case 6:
        // Any non-zero choice turns smoothing on here, whereas the label's own row in
        // BuildChartSeries turns it on for the value 1 alone.
        style.Set("Antialiasing", Value(s.First(Series("StlAntialiasing")) != 0));
        break;
    case 7:
        style.Set("LabelAngle", s.Int(Series("LblAngle")));
        style.Set("InvertedStep", Value(s.Bool(Series("StlInvertedStep"))));
        break;
    case 9:
    case 10:
    case 20:
    case 22:
    case 29:
        style.Set("LabelAngle", s.Int(Series("LblAngle")));
        style.Set("Transparency", s.Int(Series("StlTransparency")));
        break;
    case 11:
    case 12:
        style.Set("LabelAngle", s.Int(Series("LblAngle")));
        style.Set("Transparency", s.Int(Series("StlTransparency")));
        style.Set("StackHeight", Value(stackHeight()));
        break;
    case 13:
    case 14:
        style.Set("LabelPosition", s.First(Series("LblPositionRB")));
        style.Set("LabelKind", s.First(Series("LblTypeRB")));
        style.Set("BarWidth", Value(s.Hundredths(Series("StlBarWidth"))));
        style.Set("SideBySide", Value(s.Bool(Series("StlBarSideBySide"))));
        break;
    case 15:
        style.Set("LabelPosition", s.First(Series("LblPositionP")));
        style.Set("HolePercent", s.Int(Series("HolePercent")));
        style.Set("Rotation", s.Int(Series("StlRotation")));
        style.Set("ExplodedDistance", s.Int(Series("StlExplodedDistancePercent")));
        break;
    case 16:
    case 17:
        style.Set("LabelPosition", s.First(Series("LblPositionP")));
        style.Set("HolePercent", s.Int(Series("HolePercent")));
        style.Set("ExplodedDistance", s.Int(Series("StlExplodedDistancePercent")));
        // The three angles are whole numbers in their rows and are converted so that Value holds a
        // double. Style 15 turns with a single Rotation instead, which is passed on as an int.
        style.Set("Yaw", Value(double(s.Int(Series("StlYawAngle")))));
        style.Set("Pitch", Value(double(s.Int(Series("StlPitchAngle")))));
        style.Set("Roll", Value(double(s.Int(Series("StlRollAngle")))));
        style.Set("Depth", s.Int(Series("StlDepth")));
        // Styles 16 and 17 share every row of this case and differ only in this flag, which is
        // true for 17.
        style.Set("Torus", Value(value == 17));
        break;
    case 23:
        style.Set("LabelPosition", s.First(Series("LblPositionF")));
        style.Set("PointDistance", s.Int(Series("StlPointDistance")));
        style.Set("HeightToWidthRatio", Value(s.Hundredths(Series("HeightToWidthRatio"))));
        style.Set("EqualHeight", Value(s.Bool(Series("StlEqualHeight"))));
        break;
    case 24:
        style.Set("LabelPosition", s.First(Series("LblPositionPr")));
        style.Set("PointDistance", s.Int(Series("StlPointDistance")));
        style.Set("HeightToWidthRatio", Value(s.Hundredths(Series("HeightToWidthRatio"))));
        break;
    case 26:
    case 27:
        style.Set("LineThickness", s.Int(Series("StlFinanceLineThickness")));
        break;
    case 28:
        style.Set("LabelAngle", s.Int(Series("LblAngle")));
        style.Set("Transparency", s.Int(Series("StlTransparency")));
        style.Set("InvertedStep", Value(s.Bool(Series("StlInvertedStep"))));
        break;
    // A style without a case gets no values of its own. The parts common to many styles, such as
    // fill, border and marker, are still set by BuildChartSeries.
    default:
        break;
    }
}

} // namespace

// Builds a fresh series into content for the cursor's current time and remembers it in
// m_BuiltSeries. The rebuild mark and the old pointer are cleared before the first early return,
// so after a failed build the pointer is null and NeedsRebuild asks again as long as the series is
// shown.
void CSeriesProperties::BuildChartSeries(chartkit::Content* content, chartkit::Element* diagram) {
    m_RebuildMark = false;
    m_BuiltSeries = nullptr;
    const IObjectsContainer* container = GetContainer();
    if (!container || !diagram)
        return;
    // Rows are read at a time counted from the start of this object, not of the scene. With the
    // cursor at 5000 and a start of 2000, the local time is 3000.
    m_LocalTime = int(container->GetCurrentTime() - GetAbsoluteStartTime());
    // UpdateShownAtCursor stands first in the condition so that it runs even when there is no
    // content to build into.
    if (!UpdateShownAtCursor() || !content)
        return;
    Element* series = content->AddSeries();
    if (!series)
        return;
    // This is a plain pointer to an element that content handed out. Nothing here deletes it, and
    // InvalidateCache merely forgets it.
    m_BuiltSeries = series;
    const SettingsAt s(*this, m_LocalTime, GetDuration());

    // Points.
    const int n = GetPointCount();
    // A negative start is raised to 0 because it is used as an index into the point lists.
    const int first = std::max(0, s.Int(Series("PointsRangeMinValue")));
    const int count = s.Int(Series("PointsRangeRange"));
    // A count of 0 means all points from first on. The sum is made in long long so that a large
    // start plus a large count can't overflow, and the result is cut to n. With 10 points, start 3
    // and count 4 give the points 3 to 6; a start of 12 gives none.
    const int end = std::min<long long>(n, count == 0 ? (long long)n : (long long)first + count);
    const bool showZero = s.First(Series("LblFormatShowZeroValue")) != 0;
    // Each member's list (built with the points) gives point i's parameter.
    const auto member = [&](std::string_view suffix, int i) -> const CBaseParameter* {
        // kPointListSuffixes and m_Points are parallel: the position of a suffix in the one is the
        // position of its list in the other, so their order must be changed together.
        for (std::size_t m = 0; m < kPointListSuffixes.size(); ++m)
            if (kPointListSuffixes[m] == suffix) {
                const auto& list = m_Points[m];
                // A list may be shorter than the point count, in which case the missing member is
                // a null pointer. An unknown suffix also ends as null, so a misspelt one raises no
                // error.
                return std::size_t(i) < list.size() ? list[std::size_t(i)] : nullptr;
            }
        return nullptr;
    };
    for (int i = first; i < end; ++i) {
        const double argument = s.HundredthsOf(member("Argument", i));
        const double y1 = s.HundredthsOf(member("Value1", i));
        const double y2 = s.HundredthsOf(member("Value2", i));
        const double y3 = s.HundredthsOf(member("Value3", i));
        const double y4 = s.HundredthsOf(member("Value4", i));
        const std::string argumentName = SettingsAt::TextOf(member("ArgumentName", i));
        const std::string valueName = SettingsAt::TextOf(member("Value1Name", i));
        const std::string legendText = SettingsAt::TextOf(member("LegendText", i));
        std::unique_ptr<Element> point;
        // A point without a name passes a null pointer rather than an empty string. A named one
        // also gets its number as ArgumentValue, so both the name and the number stay on the
        // point.
        if (argumentName.empty()) {
            point = chartkit::MakePoint(argument, nullptr, y1, y2, y3, y4);
        } else {
            point = chartkit::MakePoint(argument, &argumentName, y1, y2, y3, y4);
            point->Set("ArgumentValue", Value(argument));
        }
        // A name for the value wins over everything else. Without one, a first value within 1e-7
        // of zero gets a single space as its label when zeros are not to be shown. Only y1 is
        // tested, so the other three values have no influence.
        if (!valueName.empty())
            point->Set("LabelText", Value(valueName));
        else if (!showZero && std::fabs(y1) < 1e-7)
            point->Set("LabelText", Value(std::string(" ")));
        if (!legendText.empty())
            point->Set("LegendText", Value(legendText));
        // Colour and the special flag are set only if the point has such a parameter; otherwise
        // the property is left untouched.
        if (const CBaseParameter* colour = member("Color", i))
            point->Set("Color", s.KitColorOf(colour, member("Opacity", i), member("Default", i)));
        if (const CBaseParameter* special = member("Special", i))
            point->Set("Special", Value(SettingsAt::FirstOf(special) != 0));
        series->Add("Points", std::move(point));
    }

    // The style of the row, and its parts.
    const int styleValue = s.First(Series("Style"));
    // The unique owner stays in madeStyle until the style is attached to the series, while the raw
    // pointer is used to fill it. If no style is made, the style steps are skipped and the series
    // still gets its name, points and other settings.
    auto madeStyle = chartkit::MakeSeriesStyle(styleValue);
    Element* style = madeStyle.get();
    if (style)
        SetStyleRow(*style, styleValue, s);
    if (Element* label = style ? style->Part("Label") : nullptr) {
        label->Set("Visible", Value(s.Bool(Series("LblVisible"))));
        label->Set("Font", Value(s.Font(Series("LblFont"))));
        label->Set("Antialiasing", Value(s.First(Series("LblAntialiasing")) == 1));
        label->Set("ShowLines", Value(s.Bool(Series("LblShowLines"))));
        label->Set("LineLength", s.Int(Series("LblLineLength")));
        // The cast isn't checked at run time, so the part under this name has to be a
        // NumberFormat. A null part stays null through the cast and is skipped.
        if (auto* format = static_cast<chartkit::NumberFormat*>(label->Part("NumberFormat")))
            ApplyNumberFormatGroup(*format, s, "LblFormat", "LblFormatDateTimeFormat");
        if (Element* border = label->Part("Border")) {
            border->Set("Visible", Value(s.Bool(Series("LblBorderVisible"))));
            border->Set("Thickness", s.Int(Series("LblBorderThickness")));
            border->Set("Color",
                        s.KitColor(Series("LblBorderColor"), Series("LblBorderColorOpacity"),
                                   Series("AppBorderColorDefault")));
        }
        SetKitFill(label->Part("FillStyle"), s, Series("LblFillStyle"),
                   Series("LblFSGradientDirection"), Series("LblFSHatchStyle"));
        label->Set("TextColor", s.KitColor(Series("LblTextColor"), Series("LblTextColorOpacity"),
                                           Series("LblTextColorDefault")));
        label->Set("BackgroundColor",
                   s.KitColor(Series("LblBackgroundColor"), Series("LblBackgroundColorOpacity"),
                              Series("LblBackgroundColorDefault")));
        label->Set("LineColor", s.KitColor(Series("LblLineColor"), Series("LblLineColorOpacity"),
                                           Series("LblLineColorDefault")));
    }
    if (style)
        SetKitFill(style->Part("FillStyle"), s, Series("StlFillStyle"),
                   Series("StlFSGradientDirection"), Series("StlFSHatchStyle"));
    // A style element that has no such part returns null, and that decides whether the border,
    // marker and line rows apply; no list of style numbers is needed here.
    if (Element* border = style ? style->Part("Border") : nullptr) {
        border->Set("Visible", Value(s.Bool(Series("StlBorderVisible"))));
        border->Set("Thickness", s.Int(Series("StlBorderThickness")));
        border->Set("Color", s.KitColor(Series("StlBorderColor"), Series("StlBorderColorOpacity"),
                                        Series("StlBorderColorColorDefault")));
    }
    if (Element* marker = style ? style->Part("Marker") : nullptr) {
        marker->Set("Visible", Value(s.Bool(Series("StlMarkerVisible"))));
        marker->Set("BorderVisible", Value(s.Bool(Series("StlMarkerBorderVisible"))));
        marker->Set("Type", s.First(Series("StlMarkerType")));
        marker->Set("Size", s.Int(Series("StlMarkerSize")));
        SetKitFill(marker->Part("FillStyle"), s, Series("StlMarkerFillStyle"),
                   Series("StlMarkerFSGradientDirection"), Series("StlMarkerFSHatchStyle"));
    }
    if (Element* line = style ? style->Part("LineStyle") : nullptr) {
        line->Set("DashStyle", s.First(Series("StlLineDashStyle"), 1));
        line->Set("Thickness", s.Int(Series("StlLineThickness")));
    }
    // Secondary axes concern only styles whose parts include kPart2D. Each flag is written only if
    // it differs from the present one, with an unset flag counting as false, so a plain false adds
    // no property.
    if (style && (chartkit::SeriesStyleParts(styleValue) & chartkit::kPart2D)) {
        const bool x = s.Bool(Series("StlSecondaryAxisX")), y = s.Bool(Series("StlSecondaryAxisY"));
        if (x != style->GetBool("SecondaryAxisX", false))
            style->Set("SecondaryAxisX", Value(x));
        if (y != style->GetBool("SecondaryAxisY", false))
            style->Set("SecondaryAxisY", Value(y));
    }

    // The series itself.
    series->Set("Name", Value(GetTitle()));
    series->Set("StyleValue", styleValue);
    // After the move madeStyle is empty, but style still points to the same element and is used
    // further down, so the series must keep that object alive.
    series->Attach("Style", std::move(madeStyle));
    const auto& diagrams = content->Items("Diagrams");
    const auto at = std::find(diagrams.begin(), diagrams.end(), diagram);
    // The series refers to its diagram by position: the third diagram gives 2. The diagram has to
    // be in content's list already, since a failed search would give the list's size.
    series->Set("Diagram", int(at - diagrams.begin()));
    series->Set("Visible", Value(s.Bool(Series("Visible"), true)));
    series->Set("ArgumentScaleType", s.First(Series("ArgumentScaleType")));
    series->Set("LegendText", Value(s.Text(Series("LegendText"))));
    series->Set("LegendVisible", Value(s.Bool(Series("LegendVisible"), true)));
    if (style) {
        style->Set("ColorEach", Value(s.Bool(Series("StlColorEach"))));
        style->Set("Color", s.KitColor(Series("StlDefaultColor"), Series("StlDefaultColorOpacity"),
                                       Series("StlDefaultColorDefault")));
    }
    if (auto* format = static_cast<chartkit::NumberFormat*>(series->Part("PointLegendFormat")))
        ApplyNumberFormatGroup(*format, s, "LgndFormat", "LgndFormatDateTimeFormat");
}

// A rebuild is due when the mark is set, when the series should be shown but isn't built, or when
// it is built but should no longer be shown. The shown state is refreshed on every call, even if
// the mark alone would decide.
bool CSeriesProperties::NeedsRebuild() {
    const bool shown = UpdateShownAtCursor();
    return m_RebuildMark || (shown && !m_BuiltSeries) || (!shown && m_BuiltSeries);
}

bool CSeriesProperties::IsAnimatedAt(int time) const {
    // The const_cast is needed because NeedsRebuild refreshes the shown state. The time argument
    // reaches only the base class, which is asked only if no rebuild is due.
    return const_cast<CSeriesProperties*>(this)->NeedsRebuild() || CBaseEffect::IsAnimatedAt(time);
}

void CSeriesProperties::InvalidateCache(bool withChildren) {
    CBaseEffect::InvalidateCache(withChildren);
    // The pointer is dropped without deleting the element. The mark then keeps NeedsRebuild true
    // until the next BuildChartSeries clears it.
    m_BuiltSeries = nullptr;
    m_RebuildMark = true;
}

} // namespace qc::chart
