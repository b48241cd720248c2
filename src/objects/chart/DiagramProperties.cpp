#include "objects/chart/DiagramProperties.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/objectkinds/ObjectKinds.h"
#include "model/params/ParameterFont.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterText.h"
#include "objects/chart/ChartChoices.h"
#include "objects/chart/ChartGrid.h"
#include "objects/chart/ChartObject.h"
#include "objects/chart/ChartParameterGroups.h"
#include "objects/chart/DiagramRows.h"

using namespace qc::params;

namespace qc::chart {

namespace {

using namespace rows;

constexpr ParamChoice kNearFar[] = {ChoiceId(27579, 0), ChoiceId(27581, 1)};
constexpr ParamChoice kScaleUnits[] = {ChoiceId(27880, 0), ChoiceId(27881, 1), ChoiceId(27882, 2),
                                       ChoiceId(27883, 3), ChoiceId(27884, 4)};

constexpr ParamDeclaration kAxisRows[] = {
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

// The rows whose default differs between the axes, by axis.
struct AxisDefaults {
    std::string_view key;
    std::array<double, 4> value;
};
constexpr AxisDefaults kAxisDefaults[] = {
    {"AxisVisible", {1, 1, 0, 0}},
    {"AxisAligment", {0, 0, 1, 1}},
    {"AxsGridLinesVisible", {1, 1, 0, 0}},
    {"AxisInterlaced", {1, 0, 0, 0}},
    {"AxisMinorCount", {4, 2, 4, 2}},
    {"AxisGridSpacing", {100, 1000, 10, 10}},
    {"AxsRangeShowZeroLevel", {0, 1, 0, 1}},
    {"AxsRangeMaxValue", {1000, 10000, 1000, 10000}},
    {"AxsRangeViewMaxValue", {1000, 10000, 1000, 10000}},
};

// ---- the item lists: the members of one item, keys as suffixes, parents as suffixes ----
// The heading's text and a legend text start as the list's caption with the number (kFormatted);
// a value starts random (kRandom); a title's heading takes the object's title (kTitle).
enum ItemDefault : int { kPlain = 0, kFormatted = 1, kRandom = 2, kTitle = 3 };
struct ItemRow {
    ParamDeclaration row;
    ItemDefault start = kPlain;
};
constexpr ParamDeclaration Member(ParamDeclaration d) {
    return d.Flags(8);
}
constexpr ParamDeclaration MemberInt(const char* key, const char* parent, const char* caption,
                                     int id, int value, int lo, int hi) {
    return Keyed(key, value).Range(lo, hi).Texts(id, caption).Under(parent).Edit(5).Flags(12);
}
constexpr ParamDeclaration MemberValue(const char* key, const char* caption, int id, int lo) {
    return MemberInt(key, "Settings", caption, id, 0, lo, 100000000).Divider(100);
}
constexpr ItemRow kTitleItem[] = {
    {Member(T("Settings", nullptr, "Title %i", 27595)), kTitle},
    {Member(B("Visible", "Settings", "Visible", 26090, true))},
    {Member(Colour("Color", 0).Texts(27450, "Text color").Under("Settings"))},
    {MemberInt("Opacity", "Color", "Opacity", 26084, 255, 0, 255)},
    {Member(B("Default", "Color", "Use default", 26096, true))},
    {Member(F("Font", "Settings", -16))},
    {Member(E("Aligment", "Settings", "Alignment", 27577, 1, kNearCenterFar))},
    {Member(E("Antialiasing", "Settings", "Antialiasing", 26089, 1, kAntialiasing))},
    {Member(E("Docking", "Settings", "Docking", 27596, 0, kDockings))},
    {MemberInt("Indent", "Settings", "Indent", 27597, 0, -1000, 1000)},
};
constexpr ItemRow kLineItem[] = {
    {Member(T("Settings", nullptr, "Line %i", 27891)), kFormatted},
    {Member(B("Visible", "Settings", "Visible", 26090, true))},
    {MemberValue("Value", "Value", 27896, -100000000), kRandom},
    {Member(E("Alignment", "Settings", "Alignment", 27577, 0, kNearCenterFar))},
    {Member(E("Antialiasing", "Settings", "Antialiasing", 26089, 0, kAntialiasing))},
    {Member(F("Font", "Settings", -11))},
    {Member(Colour("TextColor", 0).Texts(27450, "Text color").Under("Settings"))},
    {MemberInt("TextColorOpacity", "TextColor", "Opacity", 26084, 255, 0, 255)},
    {Member(B("TextColorDefault", "TextColor", "Use default", 26096, true))},
    {Member(B("ShowBelow", "Settings", "Show text below", 27892, false))},
    {Member(B("ShowBehind", "Settings", "Show text behind", 27893, false))},
    {Member(B("LegendVisible", "Settings", "Legend visible", 27894, true))},
    {T("LegendText", "Settings", "Legend text", 27895), kFormatted},
    {Member(Cat("LineStyle", "Settings", "Line style", 27836, false))},
    {Member(E("DashStyle", "LineStyle", "Dash style", 27837, 1, kDashStyles))},
    {MemberInt("Thickness", "LineStyle", "Thickness", 26088, 1, 0, 128)},
    {Member(Colour("Color", 0).Texts(27456, "Color").Under("Settings"))},
    {MemberInt("ColorOpacity", "Color", "Opacity", 26084, 255, 0, 255)},
    {Member(B("ColorDefault", "Color", "Use default", 26096, true))},
};
constexpr ItemRow kLabelItem[] = {
    {Member(T("Settings", nullptr, "Label %i", 27904)), kFormatted},
    {MemberValue("Value", "Value", 27896, -100000000), kRandom},
};
constexpr ItemRow kStripItem[] = {
    {Member(T("Settings", nullptr, "Strip %i", 27911)), kFormatted},
    {Member(B("Visible", "Settings", "Visible", 26090, true))},
    {MemberValue("MinValue", "Min value", 27874, -100000000), kRandom},
    {MemberValue("MaxValue", "Range size", 27875, 0).Range(0, 100000000)},
    {Member(Colour("Color", 0xFFFFFF).Texts(27456, "Color").Under("Settings"))},
    {MemberInt("ColorOpacity", "Color", "Opacity", 26084, 255, 0, 255)},
    {Member(B("ColorDefault", "Color", "Use default", 26096, true))},
    {Member(Colour("Color2", 0xFFFFFF).Texts(27457, "Color 2").Under("Settings"))},
    {MemberInt("Color2Opacity", "Color2", "Opacity", 26084, 255, 0, 255)},
    {Member(B("Color2Default", "Color2", "Use default", 26096, true))},
    {Member(E("FillStyle", "Settings", "Fill style", 27468, 1, kFillModes))},
    {Member(E("FSGradientDirection", "FillStyle", "Gradient direction", 27540, 90,
              kGradientDirections))},
    {Member(E("FSHatchStyle", "FillStyle", "Hatch style", 27480, 52, kHatchStyles))},
    {Member(B("LegendVisible", "Settings", "Legend visible", 27894, true))},
    {T("LegendText", "Settings", "Legend text", 27895), kFormatted},
};

struct ListShape {
    std::span<const ItemRow> rows;
    std::vector<std::string_view> suffixes; // the rows' keys, in table order
    const char* group;                      // after the axis prefix: "Line", "Label", "Strip"
    const char* variable;                   // after the axis prefix
    const char* category;                   // after the axis prefix
    int captionId;
    const char* caption;
};

const ListShape& Shape(DiagramList list) {
    static const auto make = [](std::span<const ItemRow> rows, const char* group,
                                const char* variable, const char* category, int id) {
        ListShape s{rows, {}, group, variable, category, id, rows[0].row.caption};
        for (const ItemRow& r : rows)
            s.suffixes.push_back(r.row.key);
        return s;
    };
    static const ListShape shapes[] = {
        make(kTitleItem, "Title", "TitlesVar", "CntntTitles", 27595),
        make(kLineItem, "Line", "LinesVar", "AxisConstantLines", 27891),
        make(kLabelItem, "Label", "LabelsVar", "AxisCustomLabels", 27904),
        make(kStripItem, "Strip", "StripsVar", "AxisStrips", 27911),
    };
    return shapes[int(list)];
}

std::string AxisKey(DiagramList list, int axis, std::string_view key) {
    return list == DiagramList::Titles
               ? std::string(key)
               : std::string(kAxisPrefixes[std::size_t(axis & 3)]) + std::string(key);
}

ChartLocaleSource& LocaleSource() {
    static ChartLocaleSource source = nullptr;
    return source;
}

std::string Prefixed(int axis, std::string_view key) {
    return std::string(kAxisPrefixes[std::size_t(axis)]) + std::string(key);
}

} // namespace

std::span<const ParamDeclaration> AxisRows() {
    return kAxisRows;
}

double AxisDefault(const ParamDeclaration& row, int axis, const IProject* project) {
    if (row.key == "AxsGridLinesMinorThickness")
        return std::round(GetHeightScale(project, 480));
    for (const AxisDefaults& d : kAxisDefaults)
        if (d.key == row.key)
            return d.value[std::size_t(axis & 3)];
    return row.defaultValue;
}

void SetChartLocaleSource(ChartLocaleSource source) {
    LocaleSource() = source;
}

std::vector<ChartLocale> ChartLocales() {
    return LocaleSource() ? LocaleSource()() : std::vector<ChartLocale>{};
}

CDiagramProperties::CDiagramProperties() {
    DeclareParameters(diagramrows::kDiagramHead);
    int axis = 0;
    for (const ParamDeclaration& head : diagramrows::kAxisHeads)
        CreateAxisParameters(DeclareParameters({&head, 1}), axis++);
    DeclareParameters(diagramrows::kDiagramTitles);
    InsertParameter(int(GetParameters().size()), std::make_unique<CParameterVar>("TitlesVar"));
    SetClassId(kClassDiagram);
    SetType(qc::base::GetClassDisplayName(kClassDiagram, true));
    SetMinimumSize({1, 1});
    AddKindFlags(0x804);
}

std::vector<CBaseParameter*>
BuildChartRows(CBaseObject& object, std::span<const ParamDeclaration> rows, std::string_view prefix,
               CBaseParameter* category,
               const std::function<double(const ParamDeclaration&)>& value) {
    std::vector<CBaseParameter*> members(rows.size(), nullptr);
    const std::vector<ChartLocale> locales = ChartLocales();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ParamDeclaration& row = rows[i];
        CBaseParameter* parent = category;
        if (row.parent) {
            parent = nullptr;
            for (std::size_t j = 0; j < i && !parent; ++j)
                if (rows[j].key == row.parent)
                    parent = members[j];
            if (!parent)
                continue; // the children of a missing parent are not made
        }
        const std::string key = std::string(prefix) + std::string(row.key);
        std::unique_ptr<CBaseParameter> made;
        if (row.kind == kParamFont) {
            made = std::make_unique<CParameterFont>(parent, ChartFont(int(row.defaultValue)),
                                                    key.c_str(), row.caption);
            made->SetTextsById(row.textId);
        } else if (row.kind == kParamVar) {
            made = std::make_unique<CParameterVar>(key.c_str());
        } else if (row.key.ends_with("FormatLocale")) {
            if (locales.empty())
                continue;
            auto list = std::make_unique<CParameterEnum>(parent, std::int32_t(locales[0].id),
                                                         key.c_str(), row.caption);
            for (const ChartLocale& l : locales)
                list->AddItem(l.name, std::int32_t(l.id));
            list->SetTextsById(row.textId);
            made = std::move(list);
        } else {
            ParamDeclaration r = row;
            r.defaultValue = value ? value(row) : row.defaultValue;
            made = MakeDeclaredParameter(r, parent, key);
        }
        if (made)
            members[i] =
                object.InsertParameter(int(object.GetParameters().size()), std::move(made));
    }
    return members;
}

void CDiagramProperties::CreateAxisParameters(CBaseParameter* category, int axis) {
    auto& members = m_Axes[std::size_t(axis)];
    members.assign(std::size(kAxisRows), nullptr);
    if (!category)
        return;
    const IProject* project = GetProject();
    members = BuildChartRows(
        *this, kAxisRows, kAxisPrefixes[std::size_t(axis)], category,
        [&](const ParamDeclaration& row) { return AxisDefault(row, axis, project); });
}

void CDiagramProperties::RebindAxes() {
    for (int axis = 0; axis < 4; ++axis) {
        auto& members = m_Axes[std::size_t(axis)];
        members.assign(std::size(kAxisRows), nullptr);
        for (std::size_t i = 0; i < std::size(kAxisRows); ++i)
            members[i] = FindParameter(Prefixed(axis, kAxisRows[i].key));
    }
}

CBaseParameter* CDiagramProperties::AxisParameter(int axis, std::size_t row) const {
    if (axis < 0 || axis > 3 || row >= m_Axes[std::size_t(axis)].size())
        return nullptr;
    return m_Axes[std::size_t(axis)][row];
}

CBaseParameter* CDiagramProperties::AxisParameter(int axis, std::string_view key) const {
    for (std::size_t i = 0; i < std::size(kAxisRows); ++i)
        if (kAxisRows[i].key == key)
            return AxisParameter(axis, i);
    return nullptr;
}

bool CDiagramProperties::IsKindOf(std::string_view className) const {
    return className == "CDiagramProperties" || CBaseEffect::IsKindOf(className);
}

CDiagramProperties* CDiagramProperties::Clone(int flags) {
    auto* clone = new CDiagramProperties();
    clone->Copy(this, flags);
    return clone;
}

void CDiagramProperties::Copy(const CDiagramEntity* source, int flags) {
    CBaseEffect::Copy(source, flags);
    if (source && source != this && source->IsKindOf("CDiagramProperties")) {
        RebindAxes();
        RebuildAllIndexes();
    }
}

bool CDiagramProperties::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CBaseEffect::Load(storage, context);
    RebindAxes();
    RebuildAllIndexes();
    // Stored sizes are kept; only the factor-1 effects apply (values into range, fonts ≤ -2).
    ScaleSizesBy(1.0, false);
    return true;
}

void CDiagramProperties::AssignDefaultName() {
    AssignUniqueName("CDiagramProperties");
}

void CDiagramProperties::ScaleParameterValues(double factor, CPointD offset, SIZE newSize,
                                              SIZE oldSize) {
    CBaseEffect::ScaleParameterValues(factor, offset, newSize, oldSize);
    if (oldSize.cy > 0 && newSize.cy > 0)
        ScaleSizesBy(double(newSize.cy) / double(oldSize.cy), true);
    InvalidateFromHere();
}

void CDiagramProperties::ScaleSizes(const IProject* project, double referenceHeight,
                                    bool withKeyPoints) {
    ScaleSizesBy(GetHeightScale(project, referenceHeight), withKeyPoints);
}

void CDiagramProperties::ScaleSizesBy(double scale, bool withKeyPoints) {
    for (int axis = 0; axis < 4; ++axis) {
        ScaleFontParameter(AxisParameter(axis, "AxsLblFont"), scale, withKeyPoints);
        ScaleFontParameter(AxisParameter(axis, "AxsTitleFont"), scale, withKeyPoints);
        for (std::string_view key : kAxisScaledSizes)
            ScaleIntParameter(AxisParameter(axis, key), scale, withKeyPoints);
        const std::string lines = ItemPrefix(DiagramList::Lines, axis);
        for (int n = 1; CBaseParameter* font = FindParameter(GroupKey(lines, n, "Font")); ++n)
            ScaleFontParameter(font, scale, withKeyPoints);
    }
    for (int n = 1; CBaseParameter* font = FindParameter(GroupKey("Title", n, "Font")); ++n)
        ScaleFontParameter(font, scale, withKeyPoints);
}

std::string CDiagramProperties::ItemPrefix(DiagramList list, int axis) {
    return AxisKey(list, axis, Shape(list).group);
}

std::unique_ptr<CBaseParameter> CDiagramProperties::CreateDynamicParameter(
    const std::string& variableKey, const std::string& categoryKey, const std::string& name) {
    for (DiagramList list :
         {DiagramList::Titles, DiagramList::Lines, DiagramList::Labels, DiagramList::Strips}) {
        const ListShape& shape = Shape(list);
        for (int axis = 0; axis < (list == DiagramList::Titles ? 1 : 4); ++axis) {
            if (variableKey != AxisKey(list, axis, shape.variable))
                continue;
            const int member = MatchGroupSuffix(name, shape.suffixes);
            // The item number: the digits after the list's prefix, else the key's first digits
            // (a stored key of another axis still makes its member).
            int number = GroupNumberOf(name, ItemPrefix(list, axis));
            if (number < 1) {
                const std::size_t digit = name.find_first_of("0123456789");
                if (digit != std::string::npos)
                    number = GroupNumberOf(name, std::string_view(name).substr(0, digit));
            }
            if (member < 0 || number < 1)
                return nullptr;
            const ItemRow& item = shape.rows[std::size_t(member)];
            CBaseParameter* parent = FindParameter(categoryKey);
            std::unique_ptr<CBaseParameter> made;
            if (item.row.kind == kParamFont) {
                const int height =
                    ScaleFontHeight(int(item.row.defaultValue), GetHeightScale(GetProject(), 480));
                made = std::make_unique<CParameterFont>(parent, ChartFont(height), name.c_str(),
                                                        item.row.caption);
                made->SetTextsById(item.row.textId);
                made->SetFlags(item.row.flags);
            } else {
                ParamDeclaration row = item.row;
                if (item.start == kRandom)
                    row.defaultValue = RandomHundredths();
                made = MakeDeclaredParameter(row, parent, name);
            }
            if (!made)
                return nullptr;
            const std::string formatted = GroupCaption(shape.captionId, shape.caption, number);
            if (member == 0)
                made->SetCaption(formatted);
            if (item.start == kFormatted)
                made->SetKeyValue(0, formatted);
            else if (item.start == kTitle)
                made->SetKeyValue(0, GetTitle());
            return made;
        }
    }
    return nullptr;
}

void CDiagramProperties::AddItem(DiagramList list, int axis) {
    const ListShape& shape = Shape(list);
    auto* variable =
        dynamic_cast<CParameterVar*>(FindParameter(AxisKey(list, axis, shape.variable)));
    if (!variable || variable->GetMaxValue() >= kMaxButtonItems)
        return;
    variable->IncrementMaxValue();
    const int n = variable->GetMaxValue();
    const std::string prefix = ItemPrefix(list, axis);
    int at = int(GetParameters().size());
    for (std::size_t i = 0; i < GetParameters().size(); ++i)
        if (GetParameters()[i].get() == variable)
            at = int(i);
    for (const ItemRow& item : shape.rows) {
        const std::string parent = item.row.parent ? GroupKey(prefix, n, item.row.parent)
                                                   : AxisKey(list, axis, shape.category);
        if (auto made = CreateDynamicParameter(variable->GetKeyName(), parent,
                                               GroupKey(prefix, n, item.row.key)))
            InsertParameter(at++, std::move(made));
    }
    RebuildIndex(list, axis);
}

void CDiagramProperties::RebuildIndex(DiagramList list, int axis) {
    const ListShape& shape = Shape(list);
    const std::string prefix = ItemPrefix(list, axis);
    RenumberIndexedParameters(*this, prefix, shape.suffixes, shape.captionId, shape.caption);
    auto* variable =
        dynamic_cast<CParameterVar*>(FindParameter(AxisKey(list, axis, shape.variable)));
    if (!variable)
        return;
    variable->ClearParameters();
    int items = 0;
    for (int n = 1; FindParameter(GroupKey(prefix, n, shape.suffixes[0])); ++n) {
        ++items;
        for (std::string_view suffix : shape.suffixes)
            if (CBaseParameter* p = FindParameter(GroupKey(prefix, n, suffix)))
                variable->AddParameter(*p);
    }
    variable->SetMaxValue(items);
}

void CDiagramProperties::RebuildAllIndexes() {
    RebuildIndex(DiagramList::Titles);
    for (int axis = 0; axis < 4; ++axis)
        for (DiagramList list : {DiagramList::Lines, DiagramList::Labels, DiagramList::Strips})
            RebuildIndex(list, axis);
}

std::span<const std::string_view> CDiagramProperties::ItemSuffixes(DiagramList list) {
    return Shape(list).suffixes;
}

int CDiagramProperties::GetItemCount(DiagramList list, int axis) const {
    const auto* variable = dynamic_cast<const CParameterVar*>(
        FindParameter(AxisKey(list, axis, Shape(list).variable)));
    return variable ? variable->GetMaxValue() : 0;
}

} // namespace qc::chart
