#include "objects/chart/SeriesProperties.h"

#include <memory>
#include <type_traits>

#include "base/appparams/AppParameters.h"
#include "base/objectkinds/ObjectKinds.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterText.h"
#include "objects/chart/ChartChoices.h"
#include "objects/chart/ChartObject.h"
#include "objects/chart/ChartParameterGroups.h"
#include "objects/chart/DiagramProperties.h"

using namespace qc::params;
using namespace qc::chart::rows;

namespace qc::chart {

namespace {

constexpr int kStyleOrder[] = {0,  1,  2,  3,  4,  5,  7,  8,  9,  10, 29, 11, 12, 28,
                               13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26, 27};
constexpr auto kSeriesStyles = [] {
    std::array<ParamChoice, std::size(kStyleOrder)> list{};
    for (std::size_t i = 0; i < list.size(); ++i) {
        const int v = kStyleOrder[i];
        list[i] = ChoiceId(v == 29 ? 27861 : v == 28 ? 27862 : 27731 + v, v);
    }
    return list;
}();

// The choice lists of the series settings (their captions are the built-in texts).
constexpr ParamChoice kArgumentScaleTypes[] = {
    ChoiceText("Qualitative", 0), ChoiceText("Numerical", 1), ChoiceText("DateTime", 2)};
constexpr ParamChoice kBarLabelPositions[] = {ChoiceText("Top", 0), ChoiceText("Center", 1)};
constexpr ParamChoice kRangeBarLabelPositions[] = {ChoiceText("Outside", 0),
                                                   ChoiceText("Inside", 1)};
constexpr ParamChoice kPieLabelPositions[] = {ChoiceText("Outside", 0), ChoiceText("Inside", 1),
                                              ChoiceText("Radial", 2),
                                              ChoiceText("Two columns", 3)};
constexpr ParamChoice kFunnelLabelPositions[] = {ChoiceText("Left", 0), ChoiceText("Right", 1),
                                                 ChoiceText("Center", 2)};
constexpr ParamChoice kRangeBarLabelTypes[] = {
    ChoiceText("One label", 0), ChoiceText("Two labels", 1), ChoiceText("Min value label", 2),
    ChoiceText("Max value label", 3)};
constexpr ParamChoice kMarkerTypes[] = {ChoiceText("Circle", 0),   ChoiceText("Square", 1),
                                        ChoiceText("Diamond", 2),  ChoiceText("Triangle", 3),
                                        ChoiceText("Pentagon", 4), ChoiceText("Hexagon", 5),
                                        ChoiceText("Star", 6)};

// The settings in creation order, "Style" heading the style settings.
constexpr ParamDeclaration kSeriesRows[] = {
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
};
// The sizes that follow the frame height.
constexpr std::string_view kSeriesScaledSizes[] = {
    "LblLineLength",    "LblBorderThickness",      "StlMarkerSize", "StlDepth",
    "StlPointDistance", "StlFinanceLineThickness", "StlMinSize",    "StlMaxSize",
    "StlLineThickness", "StlBorderThickness",      "StlStackHeight"};

// A point member's row by suffix (index into kPointSuffixes).
constexpr ParamDeclaration PointValue(const char* suffix, int id, const char* caption) {
    return Keyed(suffix, 0)
        .Range(-100000000, 100000000)
        .Divider(100)
        .Edit(7)
        .Flags(8)
        .Texts(id, caption);
}
constexpr ParamDeclaration kPointRows[] = {
    Category("Settings", false).Texts(27716, "Point %i").Flags(8),
    PointValue("Argument", 27717, "Argument"),
    DeclareRow("ArgumentName", kParamText, 0).Texts(27722, "Name").Flags(8),
    PointValue("Value1", 27718, "Value 1"),
    DeclareRow("Value1Name", kParamText, 0).Texts(27722, "Name").Flags(8),
    PointValue("Value2", 27719, "Value 2"),
    PointValue("Value3", 27720, "Value 3"),
    PointValue("Value4", 27721, "Value 4"),
    DeclareRow("LegendText", kParamText, 0).Texts(27723, "Legend text").Flags(8),
    Colour("Color", 0x2A67AB).Texts(27724, "Color").Flags(8),
    Keyed("Opacity", 255).Range(0, 255).Edit(5).Flags(12).Texts(26084, "Opacity"),
    Switch("Default", true).Texts(26096, "Use default").Flags(8),
    Switch("Special", false).Texts(27725, "Special point").Flags(8),
};
static_assert(std::size(kPointRows) == kPointSuffixes.size());
// The parent of each member, by suffix index (-1: the series category).
constexpr int kPointParents[] = {-1, 0, 1, 0, 3, 0, 0, 0, 0, 0, 9, 9, 0};

int IndexOf(const CBaseObject& object, std::string_view key) {
    const auto& list = object.GetParameters();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]->GetKeyName() == key)
            return int(i);
    return int(list.size());
}

} // namespace

CSeriesProperties::CSeriesProperties() {
    (void)BuildChartRows(*this, kSeriesRows, "", nullptr, {});
    if (CBaseParameter* pattern = FindParameter("LgndFormatPattern"))
        pattern->SetKeyValue(0, std::string("{A}: {V}"));
    InsertParameter(int(GetParameters().size()), std::make_unique<CParameterVar>("PointsVar"));
    SetClassId(kClassSeries);
    SetType(qc::base::GetClassDisplayName(kClassSeries, true));
    SetMinimumSize({1, 1});
    AddKindFlags(2048);
}

bool CSeriesProperties::IsKindOf(std::string_view className) const {
    return className == "CSeriesProperties" || CBaseEffect::IsKindOf(className);
}

CSeriesProperties* CSeriesProperties::Clone(int flags) {
    auto* clone = new CSeriesProperties();
    clone->Copy(this, flags);
    return clone;
}

void CSeriesProperties::Copy(const CDiagramEntity* source, int flags) {
    CBaseEffect::Copy(source, flags);
    if (source && source != this && source->IsKindOf("CSeriesProperties"))
        RebuildPointIndex();
}

bool CSeriesProperties::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CBaseEffect::Load(storage, context);
    // Stored sizes are kept; only the factor-1 effects apply (values into range, fonts <= -2).
    ScaleSizesBy(1.0, false);
    RebuildPointIndex();
    return true;
}

void CSeriesProperties::AssignDefaultName() {
    AssignUniqueName("CSeriesProperties");
}

void CSeriesProperties::ScaleSizes(const IProject* project, double referenceHeight,
                                   bool withKeyPoints) {
    ScaleSizesBy(GetHeightScale(project, referenceHeight), withKeyPoints);
}

void CSeriesProperties::ScaleSizesBy(double scale, bool withKeyPoints) {
    ScaleFontParameter(FindParameter("LblFont"), scale, withKeyPoints);
    for (std::string_view key : kSeriesScaledSizes)
        ScaleIntParameter(FindParameter(key), scale, withKeyPoints);
}

void CSeriesProperties::ScaleParameterValues(double factor, CPointD offset, SIZE newSize,
                                             SIZE oldSize) {
    CBaseEffect::ScaleParameterValues(factor, offset, newSize, oldSize);
    if (oldSize.cy > 0 && newSize.cy > 0)
        ScaleSizesBy(double(newSize.cy) / double(oldSize.cy), true);
    InvalidateFromHere();
}

std::unique_ptr<CBaseParameter> CSeriesProperties::MakePointParameter(const std::string& key,
                                                                      const std::string& parentKey,
                                                                      int number,
                                                                      std::int32_t argument) {
    const int member = MatchGroupSuffix(key, kPointSuffixes);
    if (member < 0)
        return nullptr;
    ParamDeclaration row = kPointRows[std::size_t(member)];
    if (kPointSuffixes[std::size_t(member)] == "Argument")
        row.defaultValue = argument;
    else if (kPointSuffixes[std::size_t(member)] == "Value1")
        row.defaultValue = RandomHundredths();
    auto made = MakeDeclaredParameter(row, FindParameter(parentKey), key);
    if (made && member == 0)
        made->SetCaption(GroupCaption(row.textId, row.caption, number));
    return made;
}

std::unique_ptr<CBaseParameter>
CSeriesProperties::CreateDynamicParameter(const std::string& variableKey,
                                          const std::string& categoryKey, const std::string& name) {
    if (variableKey != "PointsVar")
        return nullptr;
    const int number = GroupNumberOf(name, kPointPrefix);
    if (number < 1)
        return nullptr;
    // The stored value follows; the captions are set right by the index rebuild.
    return MakePointParameter(name, categoryKey, number, number * 100);
}

std::vector<CBaseParameter*> CSeriesProperties::InsertPoint(int n, std::int32_t argument) {
    std::vector<CBaseParameter*> made(kPointSuffixes.size(), nullptr);
    int at = IndexOf(*this, "PointsVar");
    // Created in the order of the point lists, the heading first.
    for (std::size_t c = 0; c < kPointSuffixes.size(); ++c) {
        const std::size_t i = std::size_t(MatchGroupSuffix(
            c == 0 ? kPointSuffixes[0] : kPointListSuffixes[c - 1], kPointSuffixes));
        const std::string parent =
            kPointParents[i] < 0
                ? std::string("SeriesProperties")
                : GroupKey(kPointPrefix, n, kPointSuffixes[std::size_t(kPointParents[i])]);
        auto p =
            MakePointParameter(GroupKey(kPointPrefix, n, kPointSuffixes[i]), parent, n, argument);
        if (p)
            made[i] = InsertParameter(at++, std::move(p));
    }
    return made;
}

void CSeriesProperties::AddPoint() {
    const int c = GetPointCount();
    std::int32_t argument = qc::base::GetAppParameterInt("PointArgumentInitial", 0);
    if (CBaseParameter* last = FindParameter(GroupKey(kPointPrefix, c, "Argument"))) {
        std::int32_t value = 0;
        last->GetKeyValue(0, &value);
        argument = value + qc::base::GetAppParameterInt("PointArgumentStep", 0);
    }
    (void)InsertPoint(c + 1, argument);
    RebuildPointIndex();
}

void CSeriesProperties::AddPointWithValues(std::int32_t argument, std::int32_t value1,
                                           std::int32_t value2, std::int32_t value3,
                                           std::int32_t value4, bool special,
                                           const std::string& argumentName,
                                           const std::string& value1Name,
                                           const std::string& legendText, std::uint32_t color,
                                           std::int32_t opacity, bool useDefault) {
    ChartPointValues point;
    point.argument = argument;
    point.value1 = value1;
    point.value2 = value2;
    point.value3 = value3;
    point.value4 = value4;
    point.special = special;
    point.argumentName = argumentName;
    point.value1Name = value1Name;
    point.legendText = legendText;
    point.color = color;
    point.opacity = opacity;
    point.useDefault = useDefault;
    AddPointsWithValues(std::span(&point, 1));
}

void CSeriesProperties::AddPointsWithValues(std::span<const ChartPointValues> points) {
    for (const ChartPointValues& v : points) {
        const auto made = InsertPoint(GetPointCount() + 1, v.argument);
        auto set = [&](std::size_t member, auto value) {
            CBaseParameter* p = made[member];
            if (!p)
                return;
            if constexpr (std::is_same_v<decltype(value), std::int32_t>) {
                if (p->GetKind() == kParamComplexLong) {
                    SetConstantValue(p, value); // start and end
                    return;
                }
            }
            p->SetKeyValue(0, value);
        };
        set(2, v.argumentName);
        set(3, v.value1);
        set(4, v.value1Name);
        set(5, v.value2);
        set(6, v.value3);
        set(7, v.value4);
        set(8, v.legendText);
        set(9, v.color);
        set(10, v.opacity);
        set(11, std::int32_t(v.useDefault));
        set(12, std::int32_t(v.special));
        // The count the next point is numbered from, without renumbering all of them.
        m_Points[0].push_back(made[1]);
    }
    RebuildPointIndex();
}

void CSeriesProperties::RemoveAllPoints() {
    for (int n = GetPointCount(); n >= 1; --n)
        RemoveIndexedParameters(n, *this, kPointPrefix, kPointSuffixes);
    // Points the lists did not reach (beyond a second gap) go too.
    auto& list = GetParameters();
    std::erase_if(list, [](const std::unique_ptr<CBaseParameter>& p) {
        return GroupNumberOf(p->GetKeyName(), kPointPrefix) > 0 &&
               MatchGroupSuffix(p->GetKeyName(), kPointSuffixes) >= 0;
    });
    RebuildPointIndex();
}

void CSeriesProperties::RemovePoint(int n) {
    RemoveIndexedParameters(n, *this, kPointPrefix, kPointSuffixes);
    RebuildPointIndex();
}

bool CSeriesProperties::MovePointUp(int n) {
    if (n <= 1 || !FindParameter(GroupKey(kPointPrefix, n, "Settings")))
        return false;
    const bool moved = ExchangeIndexedGroups(n - 1, *this, kPointPrefix, kPointSuffixes);
    RebuildPointIndex();
    return moved;
}

bool CSeriesProperties::MovePointDown(int n) {
    if (n >= GetPointCount() || !FindParameter(GroupKey(kPointPrefix, n, "Settings")))
        return false;
    const bool moved = ExchangeIndexedGroups(n, *this, kPointPrefix, kPointSuffixes);
    RebuildPointIndex();
    return moved;
}

void CSeriesProperties::RebuildPointIndex() {
    RenumberIndexedParameters(*this, kPointPrefix, kPointSuffixes, 27716, "Point %i");
    for (auto& list : m_Points)
        list.clear();
    auto* variable = dynamic_cast<CParameterVar*>(FindParameter("PointsVar"));
    if (variable)
        variable->ClearParameters();
    int points = 0;
    for (int n = 1; CBaseParameter* head = FindParameter(GroupKey(kPointPrefix, n, "Settings"));
         ++n) {
        ++points;
        if (variable)
            variable->AddParameter(*head);
        for (std::size_t m = 0; m < kPointListSuffixes.size(); ++m) {
            CBaseParameter* p = FindParameter(GroupKey(kPointPrefix, n, kPointListSuffixes[m]));
            if (p && variable)
                variable->AddParameter(*p);
            m_Points[m].push_back(p);
        }
    }
    if (variable)
        variable->SetMaxValue(points);
}

} // namespace qc::chart
