/*
 * Holds the parameters of a chart's diagram: four axes built from one shared row table under
 * different key prefixes, and numbered lists of titles, constant lines, custom labels and strips.
 * The constructor makes the fixed rows and caches each axis's parameters by row index. List items
 * are made on demand by CreateDynamicParameter, and each list has a variable that refers to its
 * items and holds their count. Copying and loading have to rebind the axis cache and rebuild the
 * indexes before other methods use them.
 */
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

// The rows whose default differs between the axes, by axis.
struct AxisDefaults {
    // Points into kAxisRows; AxisDefault compares addresses, so a copy of a row would not be
    // recognised.
    const ParamDeclaration* row;
    std::array<double, 4> value;
};
// Rows that aren't listed use the default of the row table on all axes. AxisMinorCount, for
// example, starts at 4 on axes 0 and 2 and at 2 on axes 1 and 3.
constexpr AxisDefaults kAxisDefaults[] = {
    {&RowOf(diagramrows::kAxisRows, "AxisVisible"), {1, 1, 0, 0}},
    {&RowOf(diagramrows::kAxisRows, "AxisAligment"), {0, 0, 1, 1}},
    {&RowOf(diagramrows::kAxisRows, "AxsGridLinesVisible"), {1, 1, 0, 0}},
    {&RowOf(diagramrows::kAxisRows, "AxisInterlaced"), {1, 0, 0, 0}},
    {&RowOf(diagramrows::kAxisRows, "AxisMinorCount"), {4, 2, 4, 2}},
    {&RowOf(diagramrows::kAxisRows, "AxisGridSpacing"), {100, 1000, 10, 10}},
    {&RowOf(diagramrows::kAxisRows, "AxsRangeShowZeroLevel"), {0, 1, 0, 1}},
    {&RowOf(diagramrows::kAxisRows, "AxsRangeMaxValue"), {1000, 10000, 1000, 10000}},
    {&RowOf(diagramrows::kAxisRows, "AxsRangeViewMaxValue"), {1000, 10000, 1000, 10000}},
};

// ---- the item lists: the members of one item, keys as suffixes, parents as suffixes ----
// The heading's text and a legend text start as the list's caption with the number (kFormatted);
// a value starts random (kRandom); a title's heading takes the object's title (kTitle).
enum ItemDefault : int { kPlain = 0, kFormatted = 1, kRandom = 2, kTitle = 3 };
// A member's declaration together with the rule for its starting value. The keys here are bare
// suffixes, and list prefix and item number are added when the member is made.
struct ItemRow {
    ParamDeclaration row;
    ItemDefault start = kPlain;
};
constexpr ParamDeclaration Member(ParamDeclaration d) {
    return d.Flags(8);
}
// An integer member with limits and an edit field. It sets its own flags, so its rows are not
// wrapped in Member.
constexpr ParamDeclaration MemberInt(const char* key, const char* parent, const char* caption,
                                     int id, int value, int lo, int hi) {
    return Keyed(key, value).Range(lo, hi).Texts(id, caption).Under(parent).Edit(5).Flags(12);
}
// An axis value stored as a whole number of hundredths: 1250 stands for 12.5, and the limit of
// 100000000 for one million.
constexpr ParamDeclaration MemberValue(const char* key, const char* caption, int id, int lo) {
    return MemberInt(key, "Settings", caption, id, 0, lo, 100000000).Divider(100);
}
// In each of these tables the heading "Settings" has to come first: Shape takes the list's caption
// from row 0, and RebuildIndex counts items by that key. A parent has to stand before its
// children, since AddItem makes the members in table order.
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

// Describes one item list: its member rows and the keys, apart from the axis prefix, of its group,
// variable and category.
struct ListShape {
    std::span<const ItemRow> rows;
    // Parallel to rows, so the index of a matched suffix is also the index of its row.
    std::vector<std::string_view> suffixes; // the rows' keys, in table order
    const char* group;                      // after the axis prefix: "Line", "Label", "Strip"
    const char* variable;                   // after the axis prefix
    const char* category;                   // after the axis prefix
    int captionId;
    const char* caption;
};

// Gives the description of a list. The table is made on the first call and lives until the program
// ends, so references and spans into it stay valid.
const ListShape& Shape(DiagramList list) {
    static const auto make = [](std::span<const ItemRow> rows, const char* group,
                                const char* variable, const char* category, int id) {
        ListShape s{rows, {}, group, variable, category, id, rows[0].row.caption};
        for (const ItemRow& r : rows)
            s.suffixes.push_back(r.row.key);
        return s;
    };
    // The order has to match DiagramList, whose value is the index below.
    static const ListShape shapes[] = {
        make(kTitleItem, "Title", "TitlesVar", "CntntTitles", 27595),
        make(kLineItem, "Line", "LinesVar", "AxisConstantLines", 27891),
        make(kLabelItem, "Label", "LabelsVar", "AxisCustomLabels", 27904),
        make(kStripItem, "Strip", "StripsVar", "AxisStrips", 27911),
    };
    return shapes[int(list)];
}

// Titles belong to the diagram as a whole and keep the bare key; the other lists get the prefix of
// their axis, with the mask holding the index between 0 and 3.
std::string AxisKey(DiagramList list, int axis, std::string_view key) {
    return list == DiagramList::Titles
               ? std::string(key)
               : std::string(kAxisPrefixes[std::size_t(axis & 3)]) + std::string(key);
}

// The source sits in a function-local static, which is ready on first use from anywhere and stays
// null until SetChartLocaleSource is called.
ChartLocaleSource& LocaleSource() {
    static ChartLocaleSource source = nullptr;
    return source;
}

std::string Prefixed(int axis, std::string_view key) {
    return std::string(kAxisPrefixes[std::size_t(axis)]) + std::string(key);
}

} // namespace

std::span<const ParamDeclaration> AxisRows() {
    return diagramrows::kAxisRows;
}

// Gives the starting value of a row on an axis, in three steps: the minor grid line thickness from
// the project's height, then the per-axis table, then the row's own default. The row has to be the
// one in kAxisRows, because it is recognised by address.
double AxisDefault(const ParamDeclaration& row, int axis, const IProject* project) {
    // Rounded to a whole thickness: a scale of 2.25 gives 2, and 2.5 gives 3.
    if (&row == &RowOf(diagramrows::kAxisRows, "AxsGridLinesMinorThickness"))
        return std::round(GetHeightScale(project, 480));
    for (const AxisDefaults& d : kAxisDefaults)
        if (d.row == &row)
            return d.value[std::size_t(axis & 3)];
    return row.defaultValue;
}

// Has to be called before a diagram is constructed if that diagram is to have its locale rows,
// because BuildChartRows leaves them out while the list is empty.
void SetChartLocaleSource(ChartLocaleSource source) {
    LocaleSource() = source;
}

std::vector<ChartLocale> ChartLocales() {
    return LocaleSource() ? LocaleSource()() : std::vector<ChartLocale>{};
}

const ObjectClass CDiagramProperties::kClass{.id = kClassDiagram,
                                             .setFlags = 0x804,
                                             .clearFlags = 0,
                                             .name = "CDiagramProperties",
                                             .kind = {.flags = 0x41,
                                                      .command = 35300,
                                                      .nameString = 27709,
                                                      .name = "Diagram",
                                                      .icon = 8,
                                                      .color1 = 0x00BEFF,
                                                      .order = 27}};

// The order of the calls fixes the order of the parameters: the head rows, each axis heading
// followed directly by that axis's rows, then the title rows and the titles' variable.
CDiagramProperties::CDiagramProperties() {
    DeclareParameters(diagramrows::kDiagramHead);
    int axis = 0;
    // The position of a heading in kAxisHeads is its axis number, so that table has to follow the
    // order of kAxisPrefixes.
    for (const ParamDeclaration& head : diagramrows::kAxisHeads)
        CreateAxisParameters(DeclareParameters({&head, 1}), axis++);
    DeclareParameters(diagramrows::kDiagramTitles);
    // Placed last, which is where new titles go: AddItem inserts them just before the variable.
    InsertParameter(int(GetParameters().size()), std::make_unique<CParameterVar>("TitlesVar"));
    InitClass(kClass);
    SetMinimumSize({1, 1});
}

// Makes a parameter for each row and appends it to the object, which owns it. The returned
// pointers run parallel to rows, with null for a row that was not made, so callers can use the row
// index. The value function is optional and supplies defaults for ordinary rows; fonts, variables
// and locale lists don't ask it.
std::vector<CBaseParameter*>
BuildChartRows(CBaseObject& object, std::span<const ParamDeclaration> rows, std::string_view prefix,
               CBaseParameter* category,
               const std::function<double(const ParamDeclaration&)>& value) {
    std::vector<CBaseParameter*> members(rows.size(), nullptr);
    const std::vector<ChartLocale> locales = ChartLocales();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ParamDeclaration& row = rows[i];
        CBaseParameter* parent = category;
        // A row without a parent goes under the category. Otherwise the parent is looked up among
        // the earlier rows only, so a table has to list parents before children. Keys are compared
        // without the prefix.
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
            // The copy is needed because the table is constant. The value function still receives
            // the original row, as AxisDefault recognises rows by address.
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

// Makes the rows of one axis under its heading and caches them by row index. Without a heading the
// cache is filled with nulls, so AxisParameter returns null instead of reading past the end.
void CDiagramProperties::CreateAxisParameters(CBaseParameter* category, int axis) {
    auto& members = m_Axes[std::size_t(axis)];
    members.assign(std::size(diagramrows::kAxisRows), nullptr);
    if (!category)
        return;
    const IProject* project = GetProject();
    members = BuildChartRows(
        *this, diagramrows::kAxisRows, kAxisPrefixes[std::size_t(axis)], category,
        [&](const ParamDeclaration& row) { return AxisDefault(row, axis, project); });
}

// Looks up the cached pointers of all axes again by key. Copy and Load run it because the cache
// has to refer to the parameters the object holds after them; a row without a parameter becomes
// null.
void CDiagramProperties::RebindAxes() {
    for (int axis = 0; axis < 4; ++axis) {
        auto& members = m_Axes[std::size_t(axis)];
        members.assign(std::size(diagramrows::kAxisRows), nullptr);
        for (std::size_t i = 0; i < std::size(diagramrows::kAxisRows); ++i)
            members[i] = FindParameter(Prefixed(axis, diagramrows::kAxisRows[i].key));
    }
}

// Returns null for an axis outside 0 to 3, for a row past the end and for a row that was not made,
// so callers have to be ready for null.
CBaseParameter* CDiagramProperties::AxisParameter(int axis, std::size_t row) const {
    if (axis < 0 || axis > 3 || row >= m_Axes[std::size_t(axis)].size())
        return nullptr;
    return m_Axes[std::size_t(axis)][row];
}

// The row's address gives its index. A row from another table, or a copy, lies outside the range
// and gives null.
CBaseParameter* CDiagramProperties::AxisParameter(int axis, const ParamDeclaration& row) const {
    const auto& rows = diagramrows::kAxisRows;
    if (&row < std::begin(rows) || &row >= std::end(rows))
        return nullptr;
    return AxisParameter(axis, std::size_t(&row - std::begin(rows)));
}

bool CDiagramProperties::IsKindOf(std::string_view className) const {
    return className == "CDiagramProperties" || CBaseEffect::IsKindOf(className);
}

// The new object belongs to the caller.
CDiagramProperties* CDiagramProperties::Clone(int flags) {
    auto* clone = new CDiagramProperties();
    clone->Copy(this, flags);
    return clone;
}

// The cache and indexes are rebuilt only when the source is another diagram. With a source of a
// different class, or the object itself, just the base class's copy runs.
void CDiagramProperties::Copy(const CDiagramEntity* source, int flags) {
    CBaseEffect::Copy(source, flags);
    if (source && source != this && source->IsKindOf("CDiagramProperties")) {
        RebindAxes();
        RebuildAllIndexes();
    }
}

// The order matters: ScaleSizesBy reaches the axis rows through the rebound cache and the items
// through their contiguous numbers. The result is true whatever the base class reported.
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
    // Only the height counts: going from 400 to 800 doubles the sizes, while a change of width
    // alone gives a factor of 1. The test also keeps a zero height from becoming a divisor.
    if (oldSize.cy > 0 && newSize.cy > 0)
        ScaleSizesBy(double(newSize.cy) / double(oldSize.cy), true);
    InvalidateFromHere();
}

void CDiagramProperties::ScaleSizes(const IProject* project, double referenceHeight,
                                    bool withKeyPoints) {
    ScaleSizesBy(GetHeightScale(project, referenceHeight), withKeyPoints);
}

// Scales the label and title fonts and the listed sizes of each axis, then the fonts of constant
// lines and titles. Custom labels and strips have no font member and are not visited.
void CDiagramProperties::ScaleSizesBy(double scale, bool withKeyPoints) {
    for (int axis = 0; axis < 4; ++axis) {
        ScaleFontParameter(AxisParameter(axis, RowOf(diagramrows::kAxisRows, "AxsLblFont")), scale,
                           withKeyPoints);
        ScaleFontParameter(AxisParameter(axis, RowOf(diagramrows::kAxisRows, "AxsTitleFont")),
                           scale, withKeyPoints);
        for (const ParamDeclaration* row : diagramrows::kAxisScaledSizes)
            ScaleIntParameter(AxisParameter(axis, *row), scale, withKeyPoints);
        const std::string lines = ItemPrefix(DiagramList::Lines, axis);
        // Runs until an item number has no font, so it depends on numbering without gaps.
        for (int n = 1; CBaseParameter* font = FindParameter(GroupKey(lines, n, "Font")); ++n)
            ScaleFontParameter(font, scale, withKeyPoints);
    }
    for (int n = 1; CBaseParameter* font = FindParameter(GroupKey("Title", n, "Font")); ++n)
        ScaleFontParameter(font, scale, withKeyPoints);
}

std::string CDiagramProperties::ItemPrefix(DiagramList list, int axis) {
    return AxisKey(list, axis, Shape(list).group);
}

// Makes a single member of a list item from its key, without inserting it. The variable's key
// selects list and axis; the name supplies the member, through its suffix, and the item number.
// Null is returned when no list owns the variable, when the name has no known suffix or no number
// from 1 up, or when the parameter can't be made. AddItem inserts the result itself.
std::unique_ptr<CBaseParameter> CDiagramProperties::CreateDynamicParameter(
    const std::string& variableKey, const std::string& categoryKey, const std::string& name) {
    for (DiagramList list :
         {DiagramList::Titles, DiagramList::Lines, DiagramList::Labels, DiagramList::Strips}) {
        const ListShape& shape = Shape(list);
        // Titles need one pass only, because their key is the same for every axis.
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
            // Looked up by key, so the parent must already be in the object for the member to be
            // placed under it.
            CBaseParameter* parent = FindParameter(categoryKey);
            std::unique_ptr<CBaseParameter> made;
            if (item.row.kind == kParamFont) {
                // The default font height is scaled to the project's height, so a new item suits
                // the project it is added to.
                const int height =
                    ScaleFontHeight(int(item.row.defaultValue), GetHeightScale(GetProject(), 480));
                made = std::make_unique<CParameterFont>(parent, ChartFont(height), name.c_str(),
                                                        item.row.caption);
                made->SetTextsById(item.row.textId);
                made->SetFlags(item.row.flags);
            } else {
                // A copy, so that a random start value can replace the default without touching
                // the constant table.
                ParamDeclaration row = item.row;
                if (item.start == kRandom)
                    row.defaultValue = RandomHundredths();
                made = MakeDeclaredParameter(row, parent, name);
            }
            if (!made)
                return nullptr;
            const std::string formatted = GroupCaption(shape.captionId, shape.caption, number);
            // Member 0 is the heading; the other members keep the caption of their row.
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

// Appends an item with all members of its list. Nothing happens when the list's variable is
// missing or already at the limit, beyond which items would have no buttons.
void CDiagramProperties::AddItem(DiagramList list, int axis) {
    const ListShape& shape = Shape(list);
    auto* variable =
        dynamic_cast<CParameterVar*>(FindParameter(AxisKey(list, axis, shape.variable)));
    if (!variable || variable->GetMaxValue() >= kMaxButtonItems)
        return;
    // The raised count is the new item's number, and it goes into the keys made below.
    variable->IncrementMaxValue();
    const int n = variable->GetMaxValue();
    const std::string prefix = ItemPrefix(list, axis);
    int at = int(GetParameters().size());
    // Finds the variable's position so that the members are inserted before it. With the variable
    // at position 40, the two members of a label go to 40 and 41 and the variable moves to 42.
    // Later items thus follow earlier ones.
    for (std::size_t i = 0; i < GetParameters().size(); ++i)
        if (GetParameters()[i].get() == variable)
            at = int(i);
    for (const ItemRow& item : shape.rows) {
        // The heading goes under the list's category, the other members under a member of the same
        // item, which the table order has already inserted.
        const std::string parent = item.row.parent ? GroupKey(prefix, n, item.row.parent)
                                                   : AxisKey(list, axis, shape.category);
        if (auto made = CreateDynamicParameter(variable->GetKeyName(), parent,
                                               GroupKey(prefix, n, item.row.key)))
            InsertParameter(at++, std::move(made));
    }
    // Also corrects the count raised above if the heading could not be made.
    RebuildIndex(list, axis);
}

// Brings numbers, captions, references and count of a list into agreement with the parameters that
// exist. It has to run after items are added, moved or removed, since GetItemCount and
// RemoveAllItems trust the variable.
void CDiagramProperties::RebuildIndex(DiagramList list, int axis) {
    const ListShape& shape = Shape(list);
    const std::string prefix = ItemPrefix(list, axis);
    // Comes first because the loop below stops at the first missing number. After item 2 of 3 is
    // removed, the old item 3 has to become item 2 to be found.
    RenumberIndexedParameters(*this, prefix, shape.suffixes, shape.captionId, shape.caption);
    auto* variable =
        dynamic_cast<CParameterVar*>(FindParameter(AxisKey(list, axis, shape.variable)));
    if (!variable)
        return;
    // Cleared before refilling, so that no reference to a removed parameter stays behind and none
    // is listed twice.
    variable->ClearParameters();
    int items = 0;
    // An item exists when its heading does. Other members may be absent and are then left out of
    // the variable's references.
    for (int n = 1; FindParameter(GroupKey(prefix, n, shape.suffixes[0])); ++n) {
        ++items;
        for (std::string_view suffix : shape.suffixes)
            if (CBaseParameter* p = FindParameter(GroupKey(prefix, n, suffix)))
                variable->AddParameter(*p);
    }
    variable->SetMaxValue(items);
}

// Covers 13 lists: the titles once, and lines, labels and strips for each of the four axes.
void CDiagramProperties::RebuildAllIndexes() {
    RebuildIndex(DiagramList::Titles);
    for (int axis = 0; axis < 4; ++axis)
        for (DiagramList list : {DiagramList::Lines, DiagramList::Labels, DiagramList::Strips})
            RebuildIndex(list, axis);
}

// The span refers to the static table behind Shape, so callers may keep it.
std::span<const std::string_view> CDiagramProperties::ItemSuffixes(DiagramList list) {
    return Shape(list).suffixes;
}

// Reads the count stored by the last RebuildIndex or AddItem and doesn't search the parameters. A
// list without its variable counts as empty.
int CDiagramProperties::GetItemCount(DiagramList list, int axis) const {
    const auto* variable = dynamic_cast<const CParameterVar*>(
        FindParameter(AxisKey(list, axis, Shape(list).variable)));
    return variable ? variable->GetMaxValue() : 0;
}

} // namespace qc::chart
