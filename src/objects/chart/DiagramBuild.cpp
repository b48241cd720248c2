// The kit diagram of a chart's diagram properties: its kind, its axes with their constant lines,
// custom labels and strips, its titles, and the rebuild and animation tests.
#include <cmath>

#include "model/objectbase/ModelInterfaces.h"
#include "objects/chart/ChartBuild.h"
#include "objects/chart/ChartParameterGroups.h"
#include "objects/chart/DiagramProperties.h"
#include "objects/chart/DiagramRows.h"
#include "objects/chart/SeriesProperties.h"
#include "objects/chart/SeriesRows.h"
#include "platform/chart/ChartKit.h"

namespace qc::chart {

namespace {

using chartkit::Element;
using chartkit::Value;

// An axis row by its key, found at compile time.
consteval const qc::params::ParamDeclaration& Axis(std::string_view key) {
    return qc::params::RowOf(diagramrows::kAxisRows, key);
}

// Maps a series style to the diagram kind that can hold it. Styles 15, 16, 17, 23, 24 and 25 each
// have a kind of their own, 18 to 22 share kind 2, and other values, including unknown ones, fall
// back to kind 1. Style 20 gives 2, for example, and style 3 gives 1.
int KindOfSeriesStyle(int style) {
    switch (style) {
    case 15:
        return 4;
    case 16:
        return 5;
    case 17:
        return 6;
    case 23:
        return 3;
    case 24:
        return 7;
    case 25:
        return 8;
    default:
        return style >= 18 && style <= 22 ? 2 : 1;
    }
}

// Converts the container's current time to the object's own time: at container time 5000 an object
// starting at 3000 is at 2000. Without a container there is no clock to read, and the result is 0.
int LocalTimeOf(const CBaseObject& object) {
    const IObjectsContainer* container = object.GetContainer();
    return container ? int(container->GetCurrentTime() - object.GetAbsoluteStartTime()) : 0;
}

// Counts the items of a list by probing for the heading "Settings" of item 1, 2, 3 and so on. The
// first missing number ends the count, so items after a gap would not be seen; RebuildIndex keeps
// the numbers contiguous.
int CountItems(const CBaseObject& object, const std::string& prefix) {
    int n = 0;
    while (object.FindParameter(GroupKey(prefix, n + 1, "Settings")))
        ++n;
    return n;
}

} // namespace

// An explicit style setting wins. With the setting at 0 the first visible series decides through
// its own style, and a diagram without a visible series is kind 1. Settings are read at time 0, so
// the kind doesn't change while the chart plays. Both the build and the grid's row visibility
// depend on this answer.
int CDiagramProperties::GetDiagramKind() const {
    const int style = SettingsAt(*this, 0, 0).First(diagramrows::kStyleRow);
    if (style != 0)
        return style;
    for (CBaseObject* child : GetChildren().GetObjects())
        if (child->IsClassId(kClassSeries) && child->IsVisible())
            return KindOfSeriesStyle(SettingsAt(*child, 0, 0).First(seriesrows::kStyleRow));
    return 1;
}

// Adds this diagram to the content and fills it in a fixed order: the diagram itself, its axes,
// its titles, then its series. The mark and the old pointer are cleared before the early returns,
// so a diagram that is not shown ends up with no built diagram, which is the state NeedsRebuild
// expects for a hidden one.
void CDiagramProperties::BuildChartDiagram(chartkit::Content* content) {
    m_RebuildMark = false;
    m_BuiltDiagram = nullptr;
    if (!GetContainer() || !content)
        return;
    // Stored in the member because ApplyAxisSettings reads its settings at this same time; it has
    // to be set before the axis loop.
    m_LocalTime = LocalTimeOf(*this);
    if (!UpdateShownAtCursor())
        return;
    const SettingsAt s(*this, m_LocalTime, GetDuration());
    const int kind = GetDiagramKind();
    Element* diagram = content->AddDiagram(kind);
    // Kinds 2 to 7 are left without the rotation setting; kinds 1 and 8, and values outside the
    // known range, receive it.
    if (kind == 1 || kind == 8 || kind < 1 || kind > 8) {
        diagram->Set("Rotated", Value(s.Bool(diagramrows::kRotatedRow)));
        diagram->Set("Reserved1", 0);
        diagram->Set("Reserved2", 0);
    }
    // Kept as a sign that a build took place: NeedsRebuild and IsAnimatedAt compare it with the
    // shown state.
    m_BuiltDiagram = diagram;
    // All four axes are tried whatever the kind is. An axis the diagram doesn't have comes back
    // null, and ApplyAxisSettings returns at once for it.
    for (int axis = 0; axis < 4; ++axis)
        ApplyAxisSettings(chartkit::DiagramAxis(*diagram, axis), axis);

    const int titles = CountItems(*this, "Title");
    // Item numbers in the keys start at 1 while the loop starts at 0, hence i + 1 below.
    for (int i = 0; i < titles; ++i) {
        // Add takes the new title over and gives back the element to fill; a null result means
        // that the title was not taken, and it is skipped.
        Element* title = diagram->Add("Titles", chartkit::MakeTitle());
        if (!title)
            continue;
        SetKitTitle(*title, s, i + 1);
    }

    // Series come last because they are built into the diagram created above. Children of other
    // classes fail the cast and are passed over.
    for (CBaseObject* child : GetChildren().GetObjects())
        if (auto* series = dynamic_cast<CSeriesProperties*>(child))
            series->BuildChartSeries(content, diagram);
}

// Copies the settings of one axis, 0 to 3, to the kit's axis element. The four axes share one set
// of row keys and differ only in the prefix, so each key is put together here. Sub-elements are
// fetched with Part and skipped when the axis has none. The third argument of some reads is the
// fallback value.
void CDiagramProperties::ApplyAxisSettings(chartkit::Element* axis, int index) {
    if (!axis || index < 0 || index > 3)
        return;
    const SettingsAt s(*this, m_LocalTime, GetDuration());
    const std::string prefix(kAxisPrefixes[std::size_t(index)]);
    // Puts this axis's prefix before a shared row key, so that the same row names one setting per
    // axis.
    const auto k = [&](SettingKey key) { return prefix + std::string(key.text); };

    axis->Set("Visible", Value(s.Bool(k(Axis("AxisVisible")))));
    axis->Set("Alignment", s.First(k(Axis("AxisAligment"))));
    axis->Set("Color", s.KitColor(k(Axis("AxisColor")), k(Axis("AxisColorOpacity")),
                                  k(Axis("AxisColorDefault"))));

    // Each constant line becomes one kit element. Its keys combine the list's prefix for this
    // axis, the item number from 1, and the member's suffix.
    const std::string lines = ItemPrefix(DiagramList::Lines, index);
    for (int i = 0, n = CountItems(*this, lines); i < n; ++i) {
        const auto key = [&](std::string_view suffix) { return GroupKey(lines, i + 1, suffix); };
        auto made = chartkit::MakeConstantLine();
        // A plain pointer for setting values while made still owns the element. The settings are
        // written before made is moved into the axis at the end of the loop body, after which made
        // is empty.
        Element* line = made.get();
        line->Set("Visible", Value(s.Bool(key("Visible"), true)));
        // The heading parameter "Settings" doubles as the item's text, here and for custom labels
        // and strips.
        line->Set("Text", Value(s.Text(key("Settings"))));
        line->Set("AxisValue", Value(s.Hundredths(key("Value"))));
        line->Set("AxisValueText", Value(std::string()));
        line->Set("Alignment", s.First(key("Alignment")));
        line->Set("Antialiasing", Value(s.First(key("Antialiasing")) != 0));
        line->Set("Font", Value(s.Font(key("Font"))));
        line->Set("TextColor",
                  s.KitColor(key("TextColor"), key("TextColorOpacity"), key("TextColorDefault")));
        line->Set("ShowTextBelow", Value(s.Bool(key("ShowBelow"))));
        line->Set("ShowBehind", Value(s.Bool(key("ShowBehind"))));
        line->Set("LegendVisible", Value(s.Bool(key("LegendVisible"))));
        line->Set("LegendText", Value(s.Text(key("LegendText"))));
        if (Element* style = line->Part("LineStyle")) {
            style->Set("DashStyle", s.First(key("DashStyle"), 1));
            style->Set("Thickness", s.Int(key("Thickness"), 1));
        }
        line->Set("Color", s.KitColor(key("Color"), key("ColorOpacity"), key("ColorDefault")));
        axis->Add("ConstantLines", std::move(made));
    }
    // Custom labels follow the same numbering as the lines but have just two members, a text and a
    // value.
    const std::string labels = ItemPrefix(DiagramList::Labels, index);
    for (int i = 0, n = CountItems(*this, labels); i < n; ++i) {
        const auto key = [&](std::string_view suffix) { return GroupKey(labels, i + 1, suffix); };
        auto made = chartkit::MakeCustomLabel();
        made->Set("Text", Value(s.Text(key("Settings"))));
        made->Set("AxisValue", Value(s.Hundredths(key("Value"))));
        made->Set("AxisValueText", Value(std::string()));
        axis->Add("CustomLabels", std::move(made));
    }

    if (Element* grid = axis->Part("GridLines")) {
        grid->Set("Visible", Value(s.Bool(k(Axis("AxsGridLinesVisible")))));
        if (Element* line = grid->Part("LineStyle")) {
            line->Set("DashStyle", s.First(k(Axis("AxsGridLinesDashStyle")), 1));
            line->Set("Thickness", s.Int(k(Axis("AxsGridLinesThickness")), 1));
        }
        if (Element* line = grid->Part("MinorLineStyle")) {
            line->Set("DashStyle", s.First(k(Axis("AxsGridLinesMinorDashStyle")), 1));
            line->Set("Thickness", s.Int(k(Axis("AxsGridLinesMinorThickness")), 1));
        }
        grid->Set("MinorVisible", Value(s.Bool(k(Axis("AxsGridLinesMinorVisible")))));
    }
    axis->Set("Interlaced", Value(s.Bool(k(Axis("AxisInterlaced")))));
    axis->Set("InterlacedColor",
              s.KitColor(k(Axis("AxisInterlacedColor")), k(Axis("AxisInterlacedColorOpacity")),
                         k(Axis("AxisInterlacedColorDefault"))));
    axis->Set("InterlacedColor2",
              s.KitColor(k(Axis("AxisInterlacedColor2")), k(Axis("AxisInterlacedColor2Opacity")),
                         k(Axis("AxisInterlacedColor2Default"))));
    SetKitFill(axis->Part("InterlacedFillStyle"), s, k(Axis("AxisInterlacedFillStyle")),
               k(Axis("AxsIntrlcdFSGradientDirection")), k(Axis("AxsIntrlcdFSHatchStyle")));
    if (Element* label = axis->Part("Label")) {
        label->Set("Visible", Value(s.Bool(k(Axis("AxsLblVisible")))));
        label->Set("Angle", s.Int(k(Axis("AxsLblAngle"))));
        label->Set("Antialiasing", Value(s.First(k(Axis("AxsLblAntialiasing"))) == 1));
        // The cast relies on the kit making the "NumberFormat" part of a label a NumberFormat;
        // static_cast doesn't check it.
        if (auto* format = static_cast<chartkit::NumberFormat*>(label->Part("NumberFormat")))
            ApplyNumberFormatGroup(*format, s, k("AxsLblFormat"),
                                   "m_p" + k("AxsLblFormatDateTimeFormat"));
        label->Set("Font", Value(s.Font(k(Axis("AxsLblFont")))));
    }
    const std::string strips = ItemPrefix(DiagramList::Strips, index);
    for (int i = 0, n = CountItems(*this, strips); i < n; ++i) {
        const auto key = [&](std::string_view suffix) { return GroupKey(strips, i + 1, suffix); };
        auto made = chartkit::MakeStrip();
        Element* strip = made.get();
        // Read once and kept, because the strip's upper end is worked out from it below.
        const double from = s.Hundredths(key("MinValue"));
        strip->Set("Visible", Value(s.Bool(key("Visible"), true)));
        strip->Set("Text", Value(s.Text(key("Settings"))));
        strip->Set("MinValue", Value(from));
        strip->Set("MinValueText", Value(std::string()));
        // The setting called MaxValue holds the size of the strip, not its end. A minimum of 250
        // with a size of 100 gives a strip from 250 to 350. The size can't be set below 0, so the
        // end doesn't fall below the start.
        strip->Set("MaxValue", Value(from + s.Hundredths(key("MaxValue"))));
        strip->Set("MaxValueText", Value(std::string()));
        strip->Set("Color", s.KitColor(key("Color"), key("ColorOpacity"), key("ColorDefault")));
        strip->Set("Color2", s.KitColor(key("Color2"), key("Color2Opacity"), key("Color2Default")));
        SetKitFill(strip->Part("FillStyle"), s, key("FillStyle"), key("FSGradientDirection"),
                   key("FSHatchStyle"));
        strip->Set("LegendVisible", Value(s.Bool(key("LegendVisible"))));
        strip->Set("LegendText", Value(s.Text(key("LegendText"))));
        axis->Add("Strips", std::move(made));
    }
    axis->Set("MinorCount", s.Int(k(Axis("AxisMinorCount"))));
    axis->Set("Reserved", Value(s.Bool(k(Axis("AxisReserved")))));
    axis->Set("Thickness", s.Int(k(Axis("AxisThickness")), 1));
    axis->Set("GridSpacing", Value(s.Hundredths(k(Axis("AxisGridSpacing")), 1)));
    axis->Set("GridSpacingAuto", Value(s.Bool(k(Axis("AxisGridSpacingAuto")), true)));
    axis->Set("GridSpacingReserved", 0);
    axis->Set("Logarithmic", Value(s.Bool(k(Axis("AxisLogarithmic")))));
    // Logarithms to base 1 are undefined, since log 1 is 0 and would be the divisor. A base of
    // exactly 1 is therefore replaced with 1.001; other values pass through, and a missing setting
    // counts as 10.
    double base = s.Hundredths(k(Axis("AxisLogarithmicBase")), 10);
    if (base == 1.0)
        base = 1.001;
    axis->Set("LogarithmicBase", Value(base));
    if (Element* ticks = axis->Part("TickMarks")) {
        ticks->Set("Visible", Value(s.Bool(k(Axis("AxsTickMarksVisible")), true)));
        ticks->Set("CrossAxis", Value(s.Bool(k(Axis("AxsTickMarksCrossAxis")))));
        ticks->Set("Length", s.Int(k(Axis("AxsTickMarksLength")), 5));
        ticks->Set("Thickness", s.Int(k(Axis("AxsTickMarksThickness")), 1));
        ticks->Set("MinorVisible", Value(s.Bool(k(Axis("AxsTickMarksMinorVisible")))));
        ticks->Set("MinorLength", s.Int(k(Axis("AxsTickMarksMinorLength")), 2));
        ticks->Set("MinorThickness", s.Int(k(Axis("AxsTickMarksMinorThickness")), 1));
    }
    if (Element* title = axis->Part("Title")) {
        title->Set("Visible", Value(s.Bool(k(Axis("AxsTitleVisible")))));
        title->Set("Text", Value(s.Text(k(Axis("AxsTitleText")))));
        title->Set("TextColor",
                   s.KitColor(k(Axis("AxsTitleColor")), k(Axis("AxsTitleColorOpacity")),
                              k(Axis("AxsTitleColorDefault"))));
        title->Set("Font", Value(s.Font(k(Axis("AxsTitleFont")))));
        title->Set("Antialiasing", Value(s.First(k(Axis("AxsTitleAntialiasing"))) != 0));
        title->Set("Alignment", s.First(k(Axis("AxsTitleAlignment"))));
    }
    if (Element* range = axis->Part("Range")) {
        range->Set("AutoRange", Value(s.Bool(k(Axis("AxsRangeAutoRange")), true)));
        range->Set("SideMargins", Value(s.Bool(k(Axis("AxsRangeSideMargins")), true)));
        range->Set("ShowZeroLevel", Value(s.Bool(k(Axis("AxsRangeShowZeroLevel")))));
        // As with strips, the maximum is stored as a distance from the minimum: a minimum of 5 and
        // a stored 10 give a range of 5 to 15. Moving the minimum thus shifts the whole range.
        const double m = s.Hundredths(k(Axis("AxsRangeMinValue")));
        range->Set("MinValue", Value(m));
        range->Set("MaxValue", Value(m + s.Hundredths(k(Axis("AxsRangeMaxValue")))));
        range->Set("ViewAutoRange", Value(s.Bool(k(Axis("AxsRangeViewAutoRange")), true)));
        // The visible part of the range uses the same minimum-plus-size form, with its own pair of
        // settings.
        const double v = s.Hundredths(k(Axis("AxsRangeViewMinValue")));
        range->Set("ViewMinValue", Value(v));
        range->Set("ViewMaxValue", Value(v + s.Hundredths(k(Axis("AxsRangeViewMaxValue")))));
    }
    axis->Set("DateTimeScaleUnit", s.First(k(Axis("AxisDateTimeScaleUnit"))));
}

// True when the built diagram no longer matches the settings: after InvalidateCache, when the
// diagram was shown or hidden since the last build, or when one of its series asks for it. Without
// a container only the first two reasons count.
bool CDiagramProperties::NeedsRebuild() {
    const bool shown = UpdateShownAtCursor();
    // The last two tests catch the two mismatches: shown but not built, and built but no longer
    // shown.
    if (m_RebuildMark || (shown && !m_BuiltDiagram) || (!shown && m_BuiltDiagram))
        return true;
    if (!GetContainer())
        return false;
    for (CBaseObject* child : GetChildren().GetObjects())
        if (auto* series = dynamic_cast<CSeriesProperties*>(child);
            series && series->NeedsRebuild())
            return true;
    return false;
}

// Besides the base class's own animation, a pending rebuild counts as animation, and so does an
// animated series. The series are asked only while the diagram is visible and has a container.
bool CDiagramProperties::IsAnimatedAt(int time) const {
    // UpdateShownAtCursor is not const because it refreshes the shown state, so the constness is
    // cast away for that call.
    auto* self = const_cast<CDiagramProperties*>(this);
    const bool shown = self->UpdateShownAtCursor();
    if (m_RebuildMark || (shown && !m_BuiltDiagram) || (!shown && m_BuiltDiagram) ||
        CBaseEffect::IsAnimatedAt(time))
        return true;
    const IObjectsContainer* container = GetContainer();
    if (!IsVisible() || !container)
        return false;
    for (CBaseObject* child : GetChildren().GetObjects())
        if (child->IsClassId(kClassSeries) &&
            child->IsAnimatedAt(int(container->GetCurrentTime() - child->GetAbsoluteStartTime())))
            return true;
    return false;
}

// Forgets the built diagram without deleting it and sets the mark, so that the next NeedsRebuild
// returns true. The mark stays set until BuildChartDiagram clears it.
void CDiagramProperties::InvalidateCache(bool withChildren) {
    CBaseEffect::InvalidateCache(withChildren);
    m_BuiltDiagram = nullptr;
    m_RebuildMark = true;
}

} // namespace qc::chart
