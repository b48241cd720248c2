/*
 * Builds a chart series' settings from a row table and manages its points, which live in the same
 * parameter list as groups keyed "Point1Settings", "Point1Argument" and so on. The list owns the
 * parameters; m_Points and "PointsVar" only index them, in point order. Adding, removing, moving,
 * copying and loading change the list first and then call RebuildPointIndex, which renumbers the
 * groups and refills both indexes. The point count is the length of the first index list, so it
 * depends on that last step.
 */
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
#include "objects/chart/SeriesRows.h"

using namespace qc::params;
using namespace qc::chart::rows;

namespace qc::chart {

namespace {

// The sizes that follow the frame height.
constexpr const ParamDeclaration* kSeriesScaledSizes[] = {
    &seriesrows::RowOf(seriesrows::kSeriesRows, "LblLineLength"),
    &seriesrows::RowOf(seriesrows::kSeriesRows, "LblBorderThickness"),
    &seriesrows::RowOf(seriesrows::kSeriesRows, "StlMarkerSize"),
    &seriesrows::RowOf(seriesrows::kSeriesRows, "StlDepth"),
    &seriesrows::RowOf(seriesrows::kSeriesRows, "StlPointDistance"),
    &seriesrows::RowOf(seriesrows::kSeriesRows, "StlFinanceLineThickness"),
    &seriesrows::RowOf(seriesrows::kSeriesRows, "StlMinSize"),
    &seriesrows::RowOf(seriesrows::kSeriesRows, "StlMaxSize"),
    &seriesrows::RowOf(seriesrows::kSeriesRows, "StlLineThickness"),
    &seriesrows::RowOf(seriesrows::kSeriesRows, "StlBorderThickness"),
    &seriesrows::RowOf(seriesrows::kSeriesRows, "StlStackHeight")};

// A point member's row by suffix (index into kPointSuffixes).
constexpr ParamDeclaration PointValue(const char* suffix, int id, const char* caption) {
    // Stored numbers are hundredths: with the divider of 100, 1234 stands for 12.34, and the range
    // reaches one million either way.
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
// Compares the lengths only. Rows are picked by suffix index, so their order has to follow
// kPointSuffixes too; two swapped rows would still compile.
static_assert(std::size(kPointRows) == kPointSuffixes.size());
// The parent of each member, by suffix index (-1: the series category).
constexpr int kPointParents[] = {-1, 0, 1, 0, 3, 0, 0, 0, 0, 0, 9, 9, 0};

// Gives the list's size when the key is missing, so an insertion at the result then goes to the
// end.
int IndexOf(const CBaseObject& object, std::string_view key) {
    const auto& list = object.GetParameters();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]->GetKeyName() == key)
            return int(i);
    return int(list.size());
}

} // namespace

const ObjectClass CSeriesProperties::kClass{.id = kClassSeries,
                                            .setFlags = 2048,
                                            .clearFlags = 0,
                                            .name = "CSeriesProperties",
                                            .kind = {.flags = 0x41,
                                                     .command = 35301,
                                                     .nameString = 27869,
                                                     .name = "Series",
                                                     .icon = 9,
                                                     .color1 = 0x00BEFF,
                                                     .order = 28}};

CSeriesProperties::CSeriesProperties() {
    (void)BuildChartRows(*this, seriesrows::kSeriesRows, "", nullptr, {});
    // The table's text rows carry no default text, so the legend pattern gets its starting value
    // here, once the rows exist.
    if (CBaseParameter* pattern = BuiltRow(*this, seriesrows::kLegendPatternRow))
        pattern->SetKeyValue(0, std::string("{A}: {V}"));
    InitClass(kClass);
    SetMinimumSize({1, 1});
}

bool CSeriesProperties::IsKindOf(std::string_view className) const {
    return className == "CSeriesProperties" || CBaseEffect::IsKindOf(className);
}

// The new series starts with default settings and no points and is then filled by Copy. The caller
// owns it.
CSeriesProperties* CSeriesProperties::Clone(int flags) {
    auto* clone = new CSeriesProperties();
    clone->Copy(this, flags);
    return clone;
}

void CSeriesProperties::Copy(const CDiagramEntity* source, int flags) {
    CBaseEffect::Copy(source, flags);
    // m_Points holds pointers to this object's own parameters, so it is filled anew once the base
    // class has copied them. A null source, the object itself or another kind of entity leaves the
    // index as it was.
    if (source && source != this && source->IsKindOf("CSeriesProperties"))
        RebuildPointIndex();
}

bool CSeriesProperties::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CBaseEffect::Load(storage, context);
    // Stored sizes are kept; only the factor-1 effects apply (values into range, fonts <= -2).
    ScaleSizesBy(1.0, false);
    // Points made through CreateDynamicParameter are in no index yet; here they get their places
    // in m_Points and their final captions.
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

// Scales the label font and the listed integer sizes, each held within its row's range: a marker
// size of 8 times 2.25 gives 18, while a border thickness stops at 128. Settings not listed, such
// as "StlBarWidth", keep their value.
void CSeriesProperties::ScaleSizesBy(double scale, bool withKeyPoints) {
    ScaleFontParameter(BuiltRow(*this, seriesrows::kLabelFontRow), scale, withKeyPoints);
    for (const ParamDeclaration* row : kSeriesScaledSizes)
        ScaleIntParameter(BuiltRow(*this, *row), scale, withKeyPoints);
}

void CSeriesProperties::ScaleParameterValues(double factor, CPointD offset, SIZE newSize,
                                             SIZE oldSize) {
    CBaseEffect::ScaleParameterValues(factor, offset, newSize, oldSize);
    // Only the heights count: going from 400 to 600 scales the sizes by 1.5, whatever the width
    // does. Requiring both to be positive keeps out a division by zero and a factor of zero.
    if (oldSize.cy > 0 && newSize.cy > 0)
        ScaleSizesBy(double(newSize.cy) / double(oldSize.cy), true);
    InvalidateFromHere();
}

// Makes one member of a point without inserting it. The key's suffix picks the row, and a key with
// no known suffix gives null. The number is used only for the heading's caption, the argument only
// for the default of "Argument".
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
    // The parent is looked up by key at this moment, so it has to be in the list before the
    // members that stand under it.
    auto made = MakeDeclaredParameter(row, FindParameter(parentKey), key);
    if (made && member == 0)
        made->SetCaption(GroupCaption(row.textId, row.caption, number));
    return made;
}

std::unique_ptr<CBaseParameter>
CSeriesProperties::CreateDynamicParameter(const std::string& variableKey,
                                          const std::string& categoryKey, const std::string& name) {
    // Answers for "PointsVar" alone. "Point7Argument" then gets the default 700, that is 7.00,
    // while "Point7Unknown" passes the number check and gets null from MakePointParameter.
    if (variableKey != seriesrows::kPointsRow.key)
        return nullptr;
    const int number = GroupNumberOf(name, kPointPrefix);
    if (number < 1)
        return nullptr;
    // The stored value follows; the captions are set right by the index rebuild.
    return MakePointParameter(name, categoryKey, number, number * 100);
}

// Returns the new members by their index in kPointSuffixes, null where none was made. The indexes
// are not touched, so the caller has to update them before it relies on the point count again.
std::vector<CBaseParameter*> CSeriesProperties::InsertPoint(int n, std::int32_t argument) {
    std::vector<CBaseParameter*> made(kPointSuffixes.size(), nullptr);
    // Each insertion at this place pushes "PointsVar" one further and at++ follows, so the group
    // stays together, in order, in front of it.
    int at = IndexOf(*this, seriesrows::kPointsRow.key);
    // Created in the order of the point lists, the heading first.
    for (std::size_t c = 0; c < kPointSuffixes.size(); ++c) {
        // Creation order and suffix order differ: step 8 makes "Color", suffix index 9, and
        // "LegendText", index 8, only follows at step 11. The result and the parent table both go
        // by suffix index.
        const std::size_t i = std::size_t(MatchGroupSuffix(
            c == 0 ? kPointSuffixes[0] : kPointListSuffixes[c - 1], kPointSuffixes));
        // For point 3, "Value1Name" has index 4 and parent index 3, which gives "Point3Value1".
        // The creation order has "Value1" before its name and "Color" before its opacity, so these
        // parents already exist.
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
    // Without points the key is "Point0Argument", which is not found, so the initial value stands.
    // With a start of 0 and a step of 150, three points get 0, 150 and 300.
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
        // Writes one member by suffix index. Index 1 is not written below, since InsertPoint has
        // already made the argument its default.
        auto set = [&](std::size_t member, auto value) {
            CBaseParameter* p = made[member];
            if (!p)
                return;
            // Decided at compile time, because only a 32-bit integer fits SetConstantValue; texts
            // and the unsigned colour go straight to SetKeyValue.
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
    // Clears the entries pushed above and fills all twelve lists, so nothing is entered twice.
    RebuildPointIndex();
}

void CSeriesProperties::RemoveAllPoints() {
    for (int n = GetPointCount(); n >= 1; --n)
        RemoveIndexedParameters(n, *this, kPointPrefix, kPointSuffixes);
    // Points the lists did not reach (beyond a second gap) go too.
    auto& list = GetParameters();
    // Asks for a point number and a known suffix, so settings that merely begin with "Point", such
    // as "PointsRange", stay.
    std::erase_if(list, [](const std::unique_ptr<CBaseParameter>& p) {
        return GroupNumberOf(p->GetKeyName(), kPointPrefix) > 0 &&
               MatchGroupSuffix(p->GetKeyName(), kPointSuffixes) >= 0;
    });
    // The lists still point to the parameters destroyed above until this call clears them.
    RebuildPointIndex();
}

// The points behind move up: after removing point 2 of 3, the former point 3 answers to
// "Point2Settings".
void CSeriesProperties::RemovePoint(int n) {
    RemoveIndexedParameters(n, *this, kPointPrefix, kPointSuffixes);
    RebuildPointIndex();
}

bool CSeriesProperties::MovePointUp(int n) {
    if (n <= 1 || !FindParameter(GroupKey(kPointPrefix, n, "Settings")))
        return false;
    // The exchange takes the lower number of the pair: moving point 3 up swaps 2 and 3.
    const bool moved = ExchangeIndexedGroups(n - 1, *this, kPointPrefix, kPointSuffixes);
    RebuildPointIndex();
    return moved;
}

bool CSeriesProperties::MovePointDown(int n) {
    // The count rules out the last point and numbers beyond it; the heading lookup rules out
    // numbers below 1.
    if (n >= GetPointCount() || !FindParameter(GroupKey(kPointPrefix, n, "Settings")))
        return false;
    const bool moved = ExchangeIndexedGroups(n, *this, kPointPrefix, kPointSuffixes);
    RebuildPointIndex();
    return moved;
}

void CSeriesProperties::RebuildPointIndex() {
    // Has to come first: the loop below stops at the first number without a heading, so a gap
    // would hide the points after it.
    RenumberIndexedParameters(*this, kPointPrefix, kPointSuffixes, 27716, "Point %i");
    for (auto& list : m_Points)
        list.clear();
    auto* variable = dynamic_cast<CParameterVar*>(BuiltRow(*this, seriesrows::kPointsRow));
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
            // A missing member is entered as null, which keeps the twelve lists equally long, with
            // point n at index n - 1 in each.
            m_Points[m].push_back(p);
        }
    }
    // Counts points, not parameters: three complete points give 3 here, with 39 parameters added.
    if (variable)
        variable->SetMaxValue(points);
}

} // namespace qc::chart
