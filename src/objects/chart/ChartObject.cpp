/*
 * Builds the parameter tree of a chart and keeps its parts consistent. The constructor lays down
 * the fixed rows, which are expanded once from a table; titles and palette entries are numbered
 * groups, made one member at a time by CreateDynamicParameter and inserted by AddTitle and
 * AddPaletteEntry. The Rebuild functions then collect the groups into m_Titles and m_Palette,
 * plain pointer lists that scaling and FollowChangedMarks read, so they have to run after groups
 * are added, removed or copied. Presets write resource colours into the same parameters, and
 * FollowChangedMarks settles which side wins when a preset or a colour was edited.
 */
#include "objects/chart/ChartObject.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>

#include "base/objectkinds/ObjectKinds.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterFont.h"
#include "model/params/ParameterText.h"
#include "objects/chart/ChartChoices.h"
#include "objects/chart/ChartGrid.h"
#include "objects/chart/ChartObjectRows.h"
#include "objects/chart/ChartResources.h"
#include "platform/chart/ChartAppearance.h"
#include "platform/chart/ChartKit.h"
#include "platform/chart/ChartPalette.h"

using namespace qc::params;

namespace qc::chart {

namespace {

using namespace chartrows;

// The key of a colour's opacity partner: "Opacity" appended, or put before a final "2".
std::string OpacityKey(std::string_view colour) {
    std::string key(colour);
    // "CntntBorderColor" gives "CntntBorderColorOpacity", while "DgrmBackgroundColor2" gives
    // "DgrmBackgroundColorOpacity2". Palette entries do not follow this rule: their second partner
    // is the suffix "Color2Opacity", so their keys must come from kEntrySuffixes. The empty test
    // guards back().
    if (!key.empty() && key.back() == '2')
        key.insert(key.size() - 1, "Opacity");
    else
        key += "Opacity";
    return key;
}

// The partner rows are built from pointers into keys, so both live in one object. A deque leaves
// its elements in place while it grows at the end; a vector could move short strings and leave
// earlier pointers dangling.
struct ExpandedTree {
    std::deque<std::string> keys; // the partners' keys (stable, zero-terminated)
    std::vector<ParamDeclaration> rows;
};

// Built on the first call and kept for the life of the program. Each table row is followed
// directly by its opacity partner and then its "use default" switch, both placed under that row,
// so a parent precedes the partners made for it.
const ExpandedTree& Tree() {
    static const ExpandedTree tree = [] {
        ExpandedTree t;
        for (const TreeRow& r : kTree) {
            t.rows.push_back(r.row);
            // A negative opacity means that the row has no partner; 0 is a real starting value and
            // still makes one.
            if (r.opacity >= 0) {
                const std::string& key = t.keys.emplace_back(OpacityKey(r.row.key));
                t.rows.push_back(Keyed(key.c_str(), r.opacity)
                                     .Range(0, 255)
                                     .Edit(5)
                                     .Flags(4)
                                     .Texts(26084, "Opacity")
                                     .Under(r.row.key.data()));
            }
            if (r.useDefault) {
                // A row may name its switch itself; otherwise the key is the row's own with
                // "Default" appended.
                const std::string& key =
                    t.keys.emplace_back(r.useDefaultKey ? std::string(r.useDefaultKey)
                                                        : std::string(r.row.key) + "Default");
                t.rows.push_back(
                    Switch(key.c_str(), true).Texts(26096, "Use default").Under(r.row.key.data()));
            }
        }
        return t;
    }();
    return tree;
}

// ---- the title and palette-entry groups' members, by suffix ----
constexpr ParamDeclaration kTitleRows[] = {
    DeclareRow("Settings", kParamText, 0).Texts(27595, "Title %i").Flags(8),
    Switch("Visible", true).Texts(26090, "Visible").Flags(8),
    Colour("Color", Rgb(0, 0, 0)).Texts(27450, "Text color").Flags(8),
    Keyed("Opacity", 255).Range(0, 255).Edit(5).Flags(12).Texts(26084, "Opacity"),
    Switch("Default", true).Texts(26096, "Use default").Flags(8),
    DeclareRow("Font", kParamFont, 0).Texts(27598, "Font").Flags(8),
    Choice("Aligment", 1).Choices(kNearCenterFar).Texts(27577, "Alignment").Flags(8),
    Choice("Antialiasing", 1).Choices(kAntialiasing).Texts(26089, "Antialiasing").Flags(8),
    Choice("Docking", 0).Choices(kDockings).Texts(27596, "Docking").Flags(8),
    Keyed("Indent", 0).Range(-1000, 1000).Edit(5).Flags(12).Texts(27597, "Indent"),
};
constexpr ParamDeclaration kEntryRows[] = {
    Category("Settings", true).Expanded().Texts(27606, "Entry %i").Flags(8),
    Colour("Color", Rgb(0, 0, 0)).Texts(27456, "Color").Flags(8),
    Keyed("ColorOpacity", 255).Range(0, 255).Edit(5).Flags(12).Texts(26084, "Opacity"),
    Colour("Color2", Rgb(255, 255, 255)).Texts(27457, "Color2").Flags(8),
    Keyed("Color2Opacity", 255).Range(0, 255).Edit(5).Flags(12).Texts(26084, "Opacity"),
};
// CreateDynamicParameter finds a member's index in the suffix list and uses it to index these
// rows. The asserts compare only the lengths, so a change in the order of one list has to be made
// in the other by hand.
static_assert(std::size(kTitleRows) == kTitleSuffixes.size());
static_assert(std::size(kEntryRows) == kEntrySuffixes.size());

} // namespace

// A negative lfHeight asks Windows for a character height rather than a cell height, which is why
// the heights in this code are below zero.
LOGFONTW ChartFont(int height) {
    LOGFONTW f{};
    f.lfHeight = height;
    f.lfWeight = 400;
    f.lfOutPrecision = 3;
    f.lfClipPrecision = 2;
    f.lfQuality = 1;
    f.lfPitchAndFamily = 0x22;
    const std::u16string face = u"Tahoma";
    // Only the letters are copied; the terminating zero comes from the value-initialised
    // structure.
    std::copy(face.begin(), face.end(), f.lfFaceName);
    return f;
}

std::string ColourOpacityKey(std::string_view colour) {
    return OpacityKey(colour);
}

// The span refers to the static tree, so it stays valid after the call.
std::span<const ParamDeclaration> ChartFixedRows() {
    return Tree().rows;
}

int ScaleFontHeight(int height, double scale) {
    const double h = std::round(double(height) * scale);
    // The negated comparison also catches NaN, which would otherwise reach the cast to int. A zero
    // or positive height ends here too.
    if (!(h < -1))
        return -2;
    return h < -2147483647.0 ? -2147483647 : int(h);
}

void ScaleFontParameter(CBaseParameter* parameter, double scale, bool /*withKeys*/) {
    // A font has one key: it and the current font are scaled together.
    auto* font = dynamic_cast<CParameterFont*>(parameter);
    // The cast yields null both for a null argument and for a parameter of another type, so
    // callers can pass list entries unchecked.
    if (!font)
        return;
    // Both heights are read and scaled before either is written back, so neither write can feed
    // into the other's scaling.
    LOGFONTW current = font->GetCurrentFont();
    current.lfHeight = ScaleFontHeight(current.lfHeight, scale);
    LOGFONTW key = font->GetFont();
    key.lfHeight = ScaleFontHeight(key.lfHeight, scale);
    font->SetKeyValue(0, key);
    font->SetCurrentFont(current);
}

// Scales the stored key values in place, rounding halves away from zero. Even a factor of 1 has an
// effect: a value outside the parameter's range is pulled to the nearer limit.
void ScaleIntParameter(CBaseParameter* parameter, double scale, bool withKeys) {
    if (!parameter)
        return;
    const int count = parameter->GetKeyPointCount();
    int lo = 0, hi = 0;
    // std::clamp is undefined when the lower limit exceeds the upper, so a reversed range counts
    // as no range.
    const bool ranged = parameter->GetIntRange(&lo, &hi) && lo <= hi;
    for (int i = 0; i < count; ++i) {
        // Without withKeys only the first and last key points are scaled: of four points, 0 and 3.
        // A single point is both first and last and is scaled once.
        if (!withKeys && i != 0 && i != count - 1)
            continue;
        std::int32_t v = 0;
        parameter->GetKeyValue(i, &v);
        double scaled = std::round(double(v) * scale);
        if (ranged)
            scaled = std::clamp(scaled, double(lo), double(hi));
        else
            scaled = std::clamp(scaled, -2147483648.0, 2147483647.0);
        parameter->SetKeyValue(i, std::int32_t(scaled));
    }
}

const ObjectClass CChartObject::kClass{.id = kClassChart,
                                       .setFlags = 4106 | 64,
                                       .clearFlags = 0,
                                       .name = "CChartObject",
                                       .kind = {.flags = 0x1,
                                                .nameString = 27649,
                                                .name = "Chart",
                                                .icon = 21,
                                                .color1 = 0x00BEFF,
                                                .order = 20}};

CChartObject::CChartObject() {
    const auto rows = ChartFixedRows();
    // The font and the variables are built here; the declared rows build the rest in order.
    std::size_t from = 0;
    // Runs one step past the last row so that the final run is flushed. For rows int, int, font,
    // int: at i = 2 the first two are declared and the font is built, from becomes 3, and at i = 4
    // the last row is declared before the break.
    for (std::size_t i = 0; i <= rows.size(); ++i) {
        if (i < rows.size() && rows[i].kind != kParamFont && rows[i].kind != kParamVar)
            continue;
        // Adjacent font or variable rows leave an empty run between them, which is skipped.
        // Declaring the run before building the font lets FindParameter below find a parent that
        // belongs to it.
        if (i > from)
            DeclareParameters(rows.subspan(from, i - from));
        if (i == rows.size())
            break;
        const ParamDeclaration& row = rows[i];
        if (row.kind == kParamFont) {
            auto font = std::make_unique<CParameterFont>(FindParameter(row.parent), ChartFont(-11),
                                                         row.key.data(), row.caption);
            font->SetTextsById(row.textId);
            InsertParameter(int(GetParameters().size()), std::move(font));
        } else {
            InsertParameter(int(GetParameters().size()),
                            std::make_unique<CParameterVar>(row.key.data()));
        }
        from = i + 1;
    }
    InitClass(kClass);
    SetMinimumSize({2, 2});
}

CChartObject::~CChartObject() = default;

bool CChartObject::IsKindOf(std::string_view className) const {
    return className == "CChartObject" || CDrawableObject::IsKindOf(className);
}

CChartObject* CChartObject::Clone(int flags) {
    auto* clone = new CChartObject();
    clone->Copy(this, flags);
    return clone;
}

// The lists hold plain pointers to this object's own parameters, so they are collected again after
// the base copy. Copying from itself, from null or from another kind of entity leaves them alone.
void CChartObject::Copy(const CDiagramEntity* source, int flags) {
    CDrawableObject::Copy(source, flags);
    if (source && source != this && source->IsKindOf("CChartObject")) {
        RebuildTitleLists();
        RebuildPaletteLists();
    }
}

bool CChartObject::Load(CStorageReader& storage, CLoadContext* context) {
    SetMinimumSize({-1, -1});
    // The result is held back until the end, so the lists are rebuilt to match the parameters even
    // when the base load reports failure.
    const bool loaded = CDrawableObject::Load(storage, context);
    // A load keeps the stored sizes (they were scaled when the chart was made and at each change
    // of resolution); only the factor-1 effects apply: values into range, no font above -2.
    ScaleSizesBy(1.0, false);
    RebuildTitleLists();
    RebuildPaletteLists();
    return loaded;
}

void CChartObject::AssignDefaultName() {
    AssignUniqueName("CChartObject");
}

bool CChartObject::CheckParameterType(const CBaseParameter* parameter) const {
    return CDrawableObject::CheckParameterType(parameter);
}

// The chart's own animation counts even when it is hidden; its diagrams count only when it is
// visible and has a container. A diagram is asked in its own time: with the container at 5000 and
// the diagram starting at 2000, it is asked about 3000.
bool CChartObject::IsAnimatedAt(int time) const {
    if (CDrawableObject::IsAnimatedAt(time))
        return true;
    const IObjectsContainer* container = GetContainer();
    if (!IsVisible() || !container)
        return false;
    for (CBaseObject* child : GetChildren().GetObjects())
        if (child->IsClassId(kClassDiagram) &&
            child->IsAnimatedAt(int(container->GetCurrentTime() - child->GetAbsoluteStartTime())))
            return true;
    return false;
}

void CChartObject::ScaleParameterValues(double factor, CPointD offset, SIZE newSize, SIZE oldSize) {
    CDrawableObject::ScaleParameterValues(factor, offset, newSize, oldSize);
    // Only the heights set the ratio: going from 480 to 1080 lines scales the sizes by 2.25, key
    // points included. The test keeps a zero height out of the division and a negative one out of
    // the ratio.
    if (oldSize.cy > 0 && newSize.cy > 0)
        ScaleSizesBy(double(newSize.cy) / double(oldSize.cy), true);
    InvalidateFromHere();
}

void CChartObject::ScaleSizes(const IProject* project, double referenceHeight, bool withKeyPoints) {
    ScaleSizesBy(GetProjectScale(project, referenceHeight), withKeyPoints);
}

void CChartObject::ScaleSizesBy(double scale, bool withKeyPoints) {
    ScaleFontParameter(BuiltRow(*this, kLegendFontRow), scale, withKeyPoints);
    // Index 5 is the "Font" member, because RebuildTitleLists lists the title members from suffix
    // 0 on. A group without a font has a null here, which ScaleFontParameter ignores. Inserting a
    // suffix before "Font" would shift this index.
    for (CBaseParameter* font : m_Titles[5])
        ScaleFontParameter(font, scale, withKeyPoints);
    for (const ParamDeclaration* row : kScaledSizes)
        ScaleIntParameter(BuiltRow(*this, *row), scale, withKeyPoints);
}

// Null entries count as unchanged, so optional parameters can be passed directly.
bool CChartObject::AnyParameterChanged(std::initializer_list<const CBaseParameter*> parameters) {
    return std::any_of(parameters.begin(), parameters.end(),
                       [](const CBaseParameter* p) { return p && p->IsChanged(); });
}

// Makes one member of a numbered group from its full key, which is the prefix, the number and the
// suffix. variableKey selects the table, the suffix selects the row and the number goes into the
// caption. The result is not inserted; that is left to the caller. Null is returned for another
// variable key, an unknown suffix or a number below 1.
std::unique_ptr<CBaseParameter> CChartObject::CreateDynamicParameter(const std::string& variableKey,
                                                                     const std::string& categoryKey,
                                                                     const std::string& name) {
    std::span<const ParamDeclaration> rows;
    std::string_view prefix;
    std::span<const std::string_view> suffixes;
    if (variableKey == kTitlesRow.key) {
        rows = kTitleRows;
        prefix = kTitlePrefix;
        suffixes = kTitleSuffixes;
    } else if (variableKey == kPaletteRow.key) {
        rows = kEntryRows;
        prefix = kEntryPrefix;
        suffixes = kEntrySuffixes;
    } else {
        return nullptr;
    }
    const int member = MatchGroupSuffix(name, suffixes);
    const int number = GroupNumberOf(name, prefix);
    if (member < 0 || number < 1)
        return nullptr;
    const ParamDeclaration& row = rows[std::size_t(member)];
    // The parent is looked up among the parameters already inserted, so a group has to be created
    // with its head first.
    CBaseParameter* parent = FindParameter(categoryKey);
    std::unique_ptr<CBaseParameter> made;
    if (row.kind == kParamFont) {
        // The height is written for 480 lines: at a project scale of 2.25, -29 becomes -65.25 and
        // rounds to -65.
        LOGFONTW font = ChartFont(ScaleFontHeight(-29, GetProjectScale(GetProject(), 480)));
        made = std::make_unique<CParameterFont>(parent, font, name.c_str(), row.caption);
        made->SetTextsById(row.textId);
        made->SetFlags(row.flags);
    } else {
        made = MakeDeclaredParameter(row, parent, name);
    }
    if (!made)
        return nullptr;
    // Member 0 is the head of the group and the only one whose caption carries the number. A
    // title's head is also its text, which starts as GetTitle(); a palette entry's head is a
    // category and gets no value.
    if (member == 0) {
        made->SetCaption(GroupCaption(row.textId, row.caption, number));
        if (row.kind == kParamText)
            made->SetKeyValue(0, GetTitle());
    }
    return made;
}

namespace {

// Collects the groups afresh: into the variable's own list, and into one list per suffix from
// firstListed on. The span must hold at least N - firstListed lists.
template <std::size_t N>
void Relist(CBaseObject& object, std::string_view prefix,
            const std::array<std::string_view, N>& suffixes, std::size_t firstListed,
            std::span<std::vector<CBaseParameter*>> lists, const char* variableKey, int captionId,
            const char* caption) {
    // Renumbering comes first because the loop below stops at the first number without a head; a
    // gap would hide the groups after it.
    RenumberIndexedParameters(object, prefix, suffixes, captionId, caption);
    for (auto& list : lists)
        list.clear();
    auto* variable = dynamic_cast<CParameterVar*>(object.FindParameter(variableKey));
    if (variable)
        variable->ClearParameters();
    int groups = 0;
    for (int n = 1; object.FindParameter(GroupKey(prefix, n, suffixes[0])); ++n) {
        ++groups;
        for (std::size_t s = 0; s < N; ++s) {
            CBaseParameter* p = object.FindParameter(GroupKey(prefix, n, suffixes[s]));
            if (p && variable)
                variable->AddParameter(*p);
            // A missing member is pushed as null to keep the lists aligned: position n - 1 in each
            // list belongs to group n.
            if (s >= firstListed)
                lists[s - firstListed].push_back(p);
        }
    }
    // The variable's maximum is the number of groups, so the next IncrementMaxValue yields the
    // first free number.
    if (variable)
        variable->SetMaxValue(groups);
}

} // namespace

// Listing starts at suffix 0, so an index into m_Titles equals the suffix index.
void CChartObject::RebuildTitleLists() {
    Relist(*this, kTitlePrefix, kTitleSuffixes, 0, m_Titles, kTitlesRow.key.data(), 27595,
           "Title %i");
}

// Listing starts at suffix 1, leaving out the "Settings" head, so an index into m_Palette is one
// less than the suffix index.
void CChartObject::RebuildPaletteLists() {
    Relist(*this, kEntryPrefix, kEntrySuffixes, 1, m_Palette, kPaletteRow.key.data(), 27606,
           "Entry %i");
}

namespace {

// The palette presets' resource names, preset 1 first.
constexpr const char* kPaletteNames[] = {
    "BLUE",        "BLUEGRAY",     "CAPPUCCINO",   "CARIBBEAN",  "DANVILLE",      "EARTHTONE",
    "FIRE",        "FOURCOLOR",    "GRAY",         "GREEN",      "GREENBLUE",     "GREENBROWN",
    "HARVEST",     "ILLUSTRATION", "IMPRESIONISM", "NATURAL",    "NATURE",        "OFFICE",
    "ORANGEGREEN", "PASTEL",       "PHOTODESIGN",  "POSTMODERN", "PRIMARYCOLORS", "PURPLE",
    "RAINBOW",     "SPRINGTIME",   "SUMMER",       "TROPICAL",   "VIBRANT",       "VIBRANTPASTEL",
    "VICTORIAN"};
static_assert(std::size(kPaletteNames) == 31);

// A key that is not found gives the list's size, which makes an insertion at the result an append.
int IndexOfKey(const CBaseObject& object, std::string_view key) {
    const auto& list = object.GetParameters();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]->GetKeyName() == key)
            return int(i);
    return int(list.size());
}

// The COLORREF of an ARGB colour's red, green and blue.
std::uint32_t ColorRef(chartkit::Argb argb) {
    // Red and blue change places and alpha is dropped: 0xFF112233 becomes 0x00332211.
    return (argb >> 16 & 0xFF) | (argb & 0xFF00) | (argb & 0xFF) << 16;
}

} // namespace

// Adds a title numbered one above the current maximum, so two existing titles get a third. Nothing
// happens if the titles variable is not there.
void CChartObject::AddTitle() {
    auto* variable = dynamic_cast<CParameterVar*>(BuiltRow(*this, kTitlesRow));
    if (!variable)
        return;
    variable->IncrementMaxValue();
    const int n = variable->GetMaxValue();
    const std::string group = GroupKey(kTitlePrefix, n, "");
    // The members go in front of the variable's row. The index advances only after an insertion,
    // so they stand in suffix order with no gap if one could not be made.
    int at = IndexOfKey(*this, kTitlesRow.key.data());
    for (std::string_view suffix : kTitleSuffixes) {
        // The head goes under "Titles", opacity and default switch under the group's colour, and
        // the rest under the head. This relies on the suffix order, where "Settings" and "Color"
        // come before the members that hang from them.
        const std::string parent = suffix == "Settings" ? std::string("Titles")
                                   : (suffix == "Opacity" || suffix == "Default")
                                       ? group + "Color"
                                       : group + "Settings";
        if (auto made =
                CreateDynamicParameter(kTitlesRow.key.data(), parent, group + std::string(suffix)))
            InsertParameter(at++, std::move(made));
    }
    RebuildTitleLists();
}

// Adds one entry at the end of the palette. keepPreset is for a caller that is filling the palette
// from a preset; otherwise the preset choice goes to 0, since the entries no longer match it.
void CChartObject::AddPaletteEntry(bool keepPreset) {
    auto* variable = dynamic_cast<CParameterVar*>(BuiltRow(*this, kPaletteRow));
    if (!variable)
        return;
    variable->IncrementMaxValue();
    const int n = variable->GetMaxValue();
    const std::string group = GroupKey(kEntryPrefix, n, "");
    int at = IndexOfKey(*this, kPaletteRow.key.data());
    // Parallel to kEntrySuffixes: the parent at position i belongs to the suffix at position i, so
    // both lists have to change together.
    const std::string parents[] = {"Palette", group + "Settings", group + "Color",
                                   group + "Settings", group + "Color2"};
    for (std::size_t i = 0; i < kEntrySuffixes.size(); ++i)
        if (auto made = CreateDynamicParameter(kPaletteRow.key.data(), parents[i],
                                               group + std::string(kEntrySuffixes[i])))
            InsertParameter(at++, std::move(made));
    if (!keepPreset)
        if (CBaseParameter* preset = BuiltRow(*this, kPalettePresetsRow))
            preset->SetKeyValue(0, std::int32_t(0));
    RebuildPaletteLists();
}

// The pointer lists are not refreshed here, so the caller has to rebuild them before they are read
// again, as ApplyPalettePreset does.
void CChartObject::RemoveVariableParameters(const char* variableKey) {
    RemoveListedParameters(*this, dynamic_cast<CParameterVar*>(FindParameter(variableKey)));
}

// Presets count from 1: 1 is "BLUE" and 31 is "VICTORIAN". Other numbers, 0 included, give null.
const char* PalettePresetName(int index) {
    return index >= 1 && index <= int(std::size(kPaletteNames)) ? kPaletteNames[index - 1]
                                                                : nullptr;
}

// Replaces all palette entries with those of a preset. The old ones go before the index is
// checked, so 0 or an index above 31 leaves the palette empty. The preset parameter itself is not
// written.
void CChartObject::ApplyPalettePreset(int index) {
    RemoveVariableParameters(kPaletteRow.key.data());
    // Sets the variable's maximum back to the number of groups left, so that the entries added
    // below are numbered from there.
    RebuildPaletteLists();
    if (index < 1 || index > int(std::size(kPaletteNames)))
        return;
    for (const chartkit::PaletteItem& item :
         chartkit::LoadPaletteResource(kPaletteNames[index - 1])) {
        AddPaletteEntry(true);
        // The entry just added is the last one, so the count is also its number.
        const int n = GetPaletteCount();
        if (CBaseParameter* c = FindParameter(GroupKey(kEntryPrefix, n, "Color")))
            c->SetKeyValue(0, ColorRef(item.color));
        if (CBaseParameter* c = FindParameter(GroupKey(kEntryPrefix, n, "Color2")))
            c->SetKeyValue(0, ColorRef(item.color2));
    }
    RebuildPaletteLists();
}

void CChartObject::ApplyStartingPalette() {
    // The fallback is preset 17, "NATURE", used when the preset parameter is not there. A stored 0
    // is applied as it is and leaves the palette empty.
    std::int32_t preset = 17;
    if (CBaseParameter* p = BuiltRow(*this, kPalettePresetsRow))
        p->GetKeyValue(0, &preset);
    ApplyPalettePreset(preset);
}

// Splits an ARGB value over two parameters, either of which may be null: 0x80FF0000 stores the
// colour 0x000000FF and the opacity 128.
void SetColorFromArgb(CBaseParameter* colour, CBaseParameter* opacity, std::uint32_t argb) {
    if (colour)
        colour->SetKeyValue(0, ColorRef(argb));
    if (opacity) {
        const std::int32_t alpha = std::int32_t(argb >> 24);
        // Alpha goes to the first and last key points; those between keep their values. The
        // minimum of 1 keeps the last index from becoming -1 when there are no key points.
        const int keys = std::max(1, opacity->GetKeyPointCount());
        opacity->SetKeyValue(0, alpha);
        opacity->SetKeyValue(keys - 1, alpha);
    }
}

// Joins colour and opacity into ARGB: 0x00332211 at opacity 255 gives 0xFF112233. The colour comes
// from its first key point whatever the time, while the opacity is evaluated at the given time.
// Without a colour the result is black, and without an opacity it is opaque.
std::uint32_t GetParamArgb(const CBaseParameter* colour, const CBaseParameter* opacity, int time,
                           int duration) {
    std::uint32_t ref = 0;
    if (colour)
        colour->GetKeyValue(0, &ref);
    const double a = opacity ? GetLongParamValueAt(opacity, time, duration) : 255.0;
    // NaN is replaced before the clamp, which would let it through to an undefined conversion.
    // Fractions are cut off, so 127.9 gives 127.
    const std::uint32_t alpha = std::uint32_t(std::clamp(std::isnan(a) ? 255.0 : a, 0.0, 255.0));
    return alpha << 24 | (ref & 0xFF) << 16 | (ref & 0xFF00) | (ref >> 16 & 0xFF);
}

namespace {

// The appearance's colours by the parameter they go to.
struct AppearanceColour {
    const ParamDeclaration* row;
    // A pointer to member lets one loop copy each colour, so a further colour needs only a table
    // row.
    chartkit::Argb chartkit::Appearance::*member;
};
constexpr AppearanceColour kAppearanceColours[] = {
    {&RowOf(kTree, "CntntBackgroundColor"), &chartkit::Appearance::contentBackground},
    {&RowOf(kTree, "CntntBorderColor"), &chartkit::Appearance::contentBorder},
    {&RowOf(kTree, "CntntTtlTextColor"), &chartkit::Appearance::titleText},
    {&RowOf(kTree, "CntntLgndTextColor"), &chartkit::Appearance::legendText},
    {&RowOf(kTree, "CntntLgndBackgroundColor"), &chartkit::Appearance::legendBackground},
    {&RowOf(kTree, "CntntLgndBorderColor"), &chartkit::Appearance::legendBorder},
    {&RowOf(kTree, "DgrmBackgroundColor"), &chartkit::Appearance::diagramBackground},
    {&RowOf(kTree, "DgrmBackgroundColor2"), &chartkit::Appearance::diagramBackground2},
    {&RowOf(kTree, "DgrmBorderColor"), &chartkit::Appearance::diagramBorder},
    {&RowOf(kTree, "DgrmAxsColor"), &chartkit::Appearance::axis},
    {&RowOf(kTree, "DgrmAxsInterlacedColor"), &chartkit::Appearance::interlaced},
    {&RowOf(kTree, "DgrmAxsInterlacedColor2"), &chartkit::Appearance::interlaced2},
    {&RowOf(kTree, "DgrmAxsGrdLnsColor"), &chartkit::Appearance::gridLines},
    {&RowOf(kTree, "DgrmAxsGrdLnsMinorColor"), &chartkit::Appearance::gridLinesMinor},
    {&RowOf(kTree, "DgrmAxsLblTextColor"), &chartkit::Appearance::axisLabelText},
    {&RowOf(kTree, "DgrmAxsTtlTextColor"), &chartkit::Appearance::axisTitleText},
    {&RowOf(kTree, "DgrmAxsCnstntLnColor"), &chartkit::Appearance::constantLine},
    {&RowOf(kTree, "DgrmAxsCnstntLnTextColor"), &chartkit::Appearance::constantLineText},
    {&RowOf(kTree, "DgrmAxsStrpColor"), &chartkit::Appearance::strip},
    {&RowOf(kTree, "DgrmAxsStrpColor2"), &chartkit::Appearance::strip2},
    {&RowOf(kTree, "SrsLblBackgroundColor"), &chartkit::Appearance::labelBackground},
    {&RowOf(kTree, "SrsLblTextColor"), &chartkit::Appearance::labelText},
    {&RowOf(kTree, "SrsLblBorderColor"), &chartkit::Appearance::labelBorder},
    {&RowOf(kTree, "SrsLblConnectorColor"), &chartkit::Appearance::labelConnector},
    {&RowOf(kTree, "FnncUpColor"), &chartkit::Appearance::financeUp},
    {&RowOf(kTree, "FnncDownColor"), &chartkit::Appearance::financeDown},
    {&RowOf(kTree, "PBorderColor"), &chartkit::Appearance::pieBorder},
};
// One fill style of the appearance is spread over three parameters: its mode, angle and hatch.
struct AppearanceFill {
    const ParamDeclaration* mode;
    const ParamDeclaration* angle;
    const ParamDeclaration* hatch;
    chartkit::FillStyle chartkit::Appearance::*member;
};
constexpr AppearanceFill kAppearanceFills[] = {
    {&RowOf(kTree, "DgrmBackgroundFillStyle"), &RowOf(kTree, "DgrmBckgrndFSGradientDirection"),
     &RowOf(kTree, "DgrmBckgrndFSHatchStyle"), &chartkit::Appearance::diagramFill},
    {&RowOf(kTree, "DgrmAxsInterlacedFillStyle"),
     &RowOf(kTree, "DgrmAxsIntrlcdFSGradientDirection"),
     &RowOf(kTree, "DgrmAxsIntrlcdFSHatchStyle"), &chartkit::Appearance::interlacedFill},
};
// Presets 1 to 3 in order; the range test in ApplyColorPreset must match the length of this list.
constexpr const char* kAppearanceNames[] = {"NATURE", "GRAY", "BLACK"};

} // namespace

// Writes an appearance's colours and fills over the chart's own. A preset of 0, which stands for
// edited colours, changes nothing.
void CChartObject::ApplyColorPreset(int preset) {
    if (preset < 1 || preset > 3)
        return;
    const chartkit::Appearance look =
        chartkit::LoadAppearanceResource(kAppearanceNames[preset - 1]);
    // The partner's key comes from the same function that named it in Tree(), so the two agree,
    // the form with a final "2" included.
    for (const AppearanceColour& c : kAppearanceColours)
        SetColorFromArgb(BuiltRow(*this, *c.row), FindParameter(OpacityKey(c.row->key)),
                         look.*c.member);
    for (const AppearanceFill& f : kAppearanceFills) {
        const chartkit::FillStyle& fill = look.*f.member;
        if (CBaseParameter* p = BuiltRow(*this, *f.mode))
            p->SetKeyValue(0, std::int32_t(fill.mode));
        if (CBaseParameter* p = BuiltRow(*this, *f.angle))
            p->SetKeyValue(0, std::int32_t(fill.angle));
        if (CBaseParameter* p = BuiltRow(*this, *f.hatch))
            p->SetKeyValue(0, std::int32_t(fill.hatch));
    }
}

// Reconciles presets with edits by reading the change marks. An edited colour sets its preset to
// 0, and a newly chosen preset overwrites the colours. The result is true only when a palette
// preset replaced the entries, which means that pointers to the old ones must not be used; a
// colour preset alone gives false.
bool CChartObject::FollowChangedMarks() {
    auto value = [](const CBaseParameter* p) {
        std::int32_t v = 0;
        if (p)
            p->GetKeyValue(0, &v);
        return v;
    };
    // Is p under the category (through its parents)?
    auto under = [](const CBaseParameter* p, std::string_view category) {
        // The walk starts at the owner, so a category does not count as being under itself.
        for (const CBaseParameter* q = p ? p->GetOwner() : nullptr; q; q = q->GetOwner())
            if (q->GetKeyName() == category)
                return true;
        return false;
    };
    CBaseParameter* colorPresets = BuiltRow(*this, kColorPresetsRow);
    bool colourEdited = false;
    // The preset parameter is left out, or choosing a preset would count as a colour edit and
    // cancel itself. Parameters under "Diagram3DApp" do not affect the preset either.
    for (const auto& p : GetParameters())
        if (p->IsChanged() && p.get() != colorPresets && under(p.get(), "ChartColors") &&
            !under(p.get(), "Diagram3DApp"))
            colourEdited = true;
    if (colourEdited && colorPresets)
        colorPresets->SetKeyValue(0, std::int32_t(0));
    // If a colour and the preset changed together, the colour wins: the preset is already 0 here
    // and is not applied. The edits were gathered before this point, so the preset's own writes do
    // not reset it in this call.
    if (colorPresets && colorPresets->IsChanged() && value(colorPresets) > 0)
        ApplyColorPreset(value(colorPresets));

    bool listChanged = false;
    CBaseParameter* palettePresets = BuiltRow(*this, kPalettePresetsRow);
    if (palettePresets && palettePresets->IsChanged() && value(palettePresets) > 0) {
        ApplyPalettePreset(value(palettePresets));
        listChanged = true;
    }
    // The lists can contain null where a group lacks a member, hence the test. Without a preset
    // parameter there is nothing to reset and the loop does not start.
    for (std::size_t m = 0; m < m_Palette.size() && palettePresets; ++m)
        for (const CBaseParameter* p : m_Palette[m])
            if (p && p->IsChanged())
                palettePresets->SetKeyValue(0, std::int32_t(0));
    return listChanged;
}

} // namespace qc::chart
