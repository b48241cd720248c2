/*
 * Describes the chart's fixed parameters as one compile-time table, from which other code takes
 * single declarations by key. Small builder functions (Cat, Col, Int, En and the like) each make
 * one TreeRow, and kTree lists their results with every parent ahead of its children. RowOf
 * searches that table during compilation, and the named references and kScaledSizes at the end are
 * made with it, so they point into kTree and hold no copies. A key that is renamed in the table
 * therefore has to be renamed in each RowOf call as well, or the build stops. The table's order is
 * the creation order, so moving a row changes more than its looks.
 */
#pragma once
// The fixed settings of the chart object, in creation order: colours with their opacity partners
// and "Use default" switches (added when the rows are expanded), the appearance, behaviour and
// legend settings, the titles and the palette; and the rows by name.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "model/params/ParamDeclaration.h"
#include "objects/chart/ChartChoices.h"

namespace qc::chart::chartrows {

using namespace qc::params;

// Packs the colour as a COLORREF, with red in the lowest byte, which is the reverse of the ARGB
// order used by SetColorFromArgb and GetParamArgb. Rgb(132, 148, 99) gives 0x639484.
constexpr std::uint32_t Rgb(int r, int g, int b) {
    // Nothing is masked, so each part has to lie in 0..255; a larger one would spill into the next
    // colour's byte.
    return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16;
}

// The second number of a choice is the stored value. Value 0 is the custom state, and 1 to 3 are
// the appearances that ApplyColorPreset takes, so these numbers have to stay in step with it.
inline constexpr ParamChoice kColorPresets[] = {ChoiceId(27561, 0), ChoiceId(27562, 1),
                                                ChoiceId(27563, 2), ChoiceId(27564, 3)};
// Built by a lambda that runs at compile time, because the 32 entries follow one rule: value 0 is
// custom and 1 to 31 are the palette presets.
inline constexpr auto kPalettePresets = [] {
    std::array<ParamChoice, 32> list{};
    // Text id and value rise together: value 0 gets text 27608, the tree's default 17 gets 27625,
    // and the last value 31 gets 27639. The text ids must stay consecutive for this to hold.
    for (int i = 0; i < 32; ++i)
        list[std::size_t(i)] = ChoiceId(27608 + i, i);
    return list;
}();
// The text ids run against the values here: 0 uses 26095 and 1 uses 26094. Sorting the list by id
// would not change what is stored, but swapping the values would.
inline constexpr ParamChoice kPanelDirections[] = {ChoiceId(26095, 0), ChoiceId(26094, 1)};
// One list serves both the horizontal and the vertical legend alignment, whose defaults are 4 and
// 1, so a change to it affects both rows.
inline constexpr ParamChoice kLegendAlignments[] = {ChoiceId(27578, 0), ChoiceId(27579, 1),
                                                    ChoiceId(27580, 2), ChoiceId(27581, 3),
                                                    ChoiceId(27582, 4)};
inline constexpr ParamChoice kLegendDirections[] = {ChoiceId(27573, 0), ChoiceId(27574, 1)};

// A row of the tree as written below: the declaration, and for a colour its opacity default
// (-1: no partner) and its "Use default" child (its key; null: none).
struct TreeRow {
    ParamDeclaration row;
    // Zero is not the same as no partner: an opacity of 0 still declares a partner, which starts
    // fully transparent, as the series label's text colour does.
    int opacity = -1;
    const char* useDefaultKey = nullptr;
    // Tells whether the switch is wanted at all. ColDefault sets it even when useDefaultKey stays
    // null, so a null key alone does not mean that the colour has no switch.
    bool useDefault = false;
};

// A null parent makes the category a root of the tree, as for "ChartColors" or "Legend".
constexpr TreeRow Cat(const char* key, const char* parent, const char* caption, int id,
                      bool expanded) {
    // The builder calls hand back the changed declaration, so each optional step below has to
    // assign its result to d again; a bare call would lose the setting.
    ParamDeclaration d = Category(key, expanded).Texts(id, caption);
    if (expanded)
        d = d.Expanded();
    if (parent)
        d = d.Under(parent);
    // Only the declaration is given, so the other members keep their defaults: no opacity partner
    // and no switch.
    return {d};
}
// The opacity defaults to 255, fully opaque, so a colour made here has a partner unless -1 is
// passed. The pie border, for example, passes 130 to start about half transparent.
constexpr TreeRow Col(const char* key, const char* parent, const char* caption, int id,
                      std::uint32_t rgb, int opacity = 255) {
    return {Colour(key, rgb).Texts(id, caption).Under(parent), opacity};
}
// A colour with its "Use default" child (colour key + "Default" unless given).
constexpr TreeRow ColDefault(const char* key, const char* parent, const char* caption, int id,
                             std::uint32_t rgb, const char* defaultKey = nullptr) {
    // Starts from a plain colour row, which brings the opaque partner of 255 along, and then adds
    // the switch.
    TreeRow r = Col(key, parent, caption, id, rgb);
    r.useDefault = true;
    // Null selects the usual key: "LgndTextColor" gets "LgndTextColorDefault". The legend border
    // colour passes a key of its own that does not follow this pattern, and code that looks the
    // switch up has to use that exact key.
    r.useDefaultKey = defaultKey;
    return r;
}
// The value and both limits are raw stored numbers, before any divider. The light position X holds
// 10000 in a range of 0 to 10000 with a divider of 100, which amounts to 100 in a range of 0 to
// 100.
constexpr TreeRow Int(const char* key, const char* parent, const char* caption, int id, int value,
                      int lo, int hi, int divider = 0) {
    ParamDeclaration d =
        Keyed(key, value).Range(lo, hi).Texts(id, caption).Under(parent).Edit(5).Flags(4);
    // Zero means that no divider was asked for, so plain counts such as the marker width are left
    // without one.
    if (divider)
        d = d.Divider(divider);
    return {d};
}
// The value is the stored value of a choice and not its position in the list: the background
// gradient direction starts at 315, an angle. The choices come as a span, so the list behind it
// has to be a constant that outlives the table.
constexpr TreeRow En(const char* key, const char* parent, const char* caption, int id, int value,
                     std::span<const ParamChoice> choices) {
    return {Choice(key, value).Texts(id, caption).Under(parent).Choices(choices)};
}
constexpr TreeRow Bool(const char* key, const char* parent, const char* caption, int id,
                       bool value) {
    return {Switch(key, value).Texts(id, caption).Under(parent)};
}
// A button keeps no setting of the user's; OnPropertyChanged asks WasPressed about its row and
// acts on the answer.
constexpr TreeRow Btn(const char* key, const char* parent, const char* caption, int id) {
    return {Button(key, 1).Texts(id, caption).Under(parent)};
}
constexpr TreeRow FontRow(const char* key, const char* parent, const char* caption, int id) {
    // No font is given here, only the parameter type, because the row declares the place of the
    // font and not its content.
    return {DeclareRow(key, kParamFont, 0).Texts(id, caption).Under(parent)};
}
// Takes neither caption nor parent. Its key is the variable key by which the chart finds and
// removes the parameters of numbered groups, so it must match what RemoveVariableParameters is
// given.
constexpr TreeRow VarRow(const char* key) {
    return {DeclareRow(key, kParamVar, 0)};
}

// The fixed tree, in creation order.
inline constexpr TreeRow kTree[] = {
    Cat("ChartColors", nullptr, "Chart object's colors", 27430, false),
    En("ColorPresets", "ChartColors", "Color's presets", 27560, 1, kColorPresets),
    Cat("ContentApp", "ChartColors", "Chart content appearance", 27431, false),
    Col("CntntBackgroundColor", "ContentApp", "Background color", 26081, Rgb(255, 255, 255)),
    Col("CntntBorderColor", "ContentApp", "Border color", 27454, Rgb(132, 148, 99)),
    Cat("ContentTitle", "ContentApp", "Title", 27440, true),
    Col("CntntTtlTextColor", "ContentTitle", "Text color", 27450, Rgb(0, 0, 0)),
    Cat("ContentLegend", "ContentApp", "Legend", 27441, true),
    Col("CntntLgndTextColor", "ContentLegend", "Text color", 27450, Rgb(0, 0, 0)),
    Col("CntntLgndBackgroundColor", "ContentLegend", "Background color", 27452, Rgb(238, 238, 227)),
    Col("CntntLgndBorderColor", "ContentLegend", "Border color", 27454, Rgb(201, 203, 164)),
    Cat("Diagram2DApp", "ChartColors", "2D diagrams appearance", 27432, false),
    Col("DgrmBackgroundColor", "Diagram2DApp", "Background color", 27452, Rgb(238, 238, 227)),
    Col("DgrmBackgroundColor2", "Diagram2DApp", "Background color 2", 27453, Rgb(245, 245, 234)),
    En("DgrmBackgroundFillStyle", "Diagram2DApp", "Background fill style", 27469, 2, kFillModes),
    En("DgrmBckgrndFSGradientDirection", "DgrmBackgroundFillStyle", "Gradient direction", 27540,
       315, kGradientDirections),
    En("DgrmBckgrndFSHatchStyle", "DgrmBackgroundFillStyle", "Hatch style", 27480, 52,
       kHatchStyles),
    Col("DgrmBorderColor", "Diagram2DApp", "Border color", 27454, Rgb(201, 203, 164)),
    Cat("AxisApp", "Diagram2DApp", "Axis", 27443, false),
    Col("DgrmAxsColor", "AxisApp", "Color", 27456, Rgb(76, 92, 43)),
    Col("DgrmAxsInterlacedColor", "AxisApp", "Interlaced color", 27458, Rgb(246, 246, 243)),
    Col("DgrmAxsInterlacedColor2", "AxisApp", "Interlaced color 2", 27459, Rgb(250, 250, 247)),
    En("DgrmAxsInterlacedFillStyle", "AxisApp", "Interlaced fill style", 27470, 2, kFillModes),
    En("DgrmAxsIntrlcdFSGradientDirection", "DgrmAxsInterlacedFillStyle", "Gradient direction",
       27540, 315, kGradientDirections),
    En("DgrmAxsIntrlcdFSHatchStyle", "DgrmAxsInterlacedFillStyle", "Hatch style", 27480, 52,
       kHatchStyles),
    Cat("AxisGridLines", "AxisApp", "Grid lines", 27444, true),
    Col("DgrmAxsGrdLnsColor", "AxisGridLines", "Color", 27456, Rgb(220, 221, 197)),
    Col("DgrmAxsGrdLnsMinorColor", "AxisGridLines", "Minor color", 27460, Rgb(232, 233, 216)),
    Cat("AxisLabel", "AxisApp", "Label", 27442, true),
    Col("DgrmAxsLblTextColor", "AxisLabel", "Text color", 27450, Rgb(0, 0, 0)),
    Cat("AxisTitle", "AxisApp", "Title", 27440, true),
    Col("DgrmAxsTtlTextColor", "AxisTitle", "Text color", 27450, Rgb(0, 0, 0)),
    Cat("AxisConstantLines", "AxisApp", "Constant lines", 27445, true),
    Col("DgrmAxsCnstntLnColor", "AxisConstantLines", "Color", 27456, Rgb(76, 92, 43)),
    Col("DgrmAxsCnstntLnTextColor", "AxisConstantLines", "Text color", 27450, Rgb(0, 0, 0)),
    Cat("AxisStrips", "AxisApp", "Strips", 27446, true),
    Col("DgrmAxsStrpColor", "AxisStrips", "Color", 27456, Rgb(220, 221, 197)),
    Col("DgrmAxsStrpColor2", "AxisStrips", "Color 2", 27457, Rgb(0, 0, 0)),
    Cat("Diagram3DApp", "ChartColors", "3D diagrams appearance", 27436, false),
    Int("Dgrm3LightPositionX", "Diagram3DApp", "Light position X", 27650, 10000, 0, 10000, 100),
    Int("Dgrm3LightPositionY", "Diagram3DApp", "Light position Y", 27651, 10000, 0, 10000, 100),
    Int("Dgrm3LightPositionZ", "Diagram3DApp", "Light position Z", 27652, 10000, 0, 10000, 100),
    Col("Dgrm3LightModelAmbientColor", "Diagram3DApp", "Light model ambient color", 27653,
        Rgb(102, 102, 102)),
    Col("Dgrm3LightAmbientColor", "Diagram3DApp", "Light ambient color", 27654, Rgb(0, 0, 0)),
    Col("Dgrm3LightDiffuseColor", "Diagram3DApp", "Light diffuse color", 27655, Rgb(255, 255, 255)),
    Col("Dgrm3LightSpecularColor", "Diagram3DApp", "Light specular color", 27656,
        Rgb(255, 255, 255)),
    Col("Dgrm3MaterialEmissionColor", "Diagram3DApp", "Material emission color", 27657,
        Rgb(0, 0, 0)),
    Col("Dgrm3MaterialDiffuseColor", "Diagram3DApp", "Material diffuse color", 27658, Rgb(3, 0, 3)),
    Col("Dgrm3MaterialSpecularColor", "Diagram3DApp", "Material specular color", 27659,
        Rgb(128, 128, 128)),
    Int("Dgrm3MaterialShininess", "Diagram3DApp", "Material shininess", 27660, 10000, 0, 10000,
        100),
    Cat("SeriesApp", "ChartColors", "Series style appearance", 27433, false),
    Cat("SeriesLabel", "SeriesApp", "Label", 27442, true),
    Col("SrsLblBackgroundColor", "SeriesLabel", "Background color", 27452, Rgb(255, 255, 255)),
    Col("SrsLblTextColor", "SeriesLabel", "Text color", 27450, Rgb(0, 0, 0), 0),
    Col("SrsLblBorderColor", "SeriesLabel", "Border color", 27454, Rgb(0, 0, 0), 0),
    Col("SrsLblConnectorColor", "SeriesLabel", "Connector color", 27462, Rgb(0, 0, 0), 0),
    Cat("FinanceApp", "ChartColors", "Finance style appearance", 27434, false),
    Col("FnncUpColor", "FinanceApp", "Up color", 27464, Rgb(0, 0, 0)),
    Col("FnncDownColor", "FinanceApp", "Down color", 27466, Rgb(208, 0, 47)),
    Cat("PieApp", "ChartColors", "Pie style appearance", 27435, false),
    Col("PBorderColor", "PieApp", "Border color", 27454, Rgb(255, 255, 255), 130),

    Cat("Appearance", nullptr, "Appearance", 26091, false),
    ColDefault("AppBackgroundColor", "Appearance", "Background color", 26081, Rgb(255, 255, 255)),
    Cat("AppBorder", "Appearance", "Border", 26093, true),
    Bool("AppBorderVisible", "AppBorder", "Visible", 26090, true),
    Int("AppBorderThickness", "AppBorder", "Thickness", 26088, 1, 0, 128),
    ColDefault("AppBorderColor", "AppBorder", "Border color", 27454, Rgb(132, 148, 99)),
    Cat("Behavior", nullptr, "Behavior", 26092, false),
    Int("BhvrPanelDistance", "Behavior", "Panel distance", 27570, 10, 0, 128),
    En("BhvrPanelDirection", "Behavior", "Panel direction", 27571, 1, kPanelDirections),
    Cat("Legend", nullptr, "Legend", 27441, false),
    Bool("LgndVisible", "Legend", "Visible", 26090, true),
    FontRow("LgndTextFont", "Legend", "Font", 27598),
    ColDefault("LgndTextColor", "Legend", "Text color", 27450, Rgb(0, 0, 0)),
    ColDefault("LgndBackgroundColor", "Legend", "Background color", 27452, Rgb(238, 238, 227)),
    Cat("LgndMarker", "Legend", "Marker", 27447, true),
    Bool("LgndMarkerVisible", "LgndMarker", "Visible", 26090, true),
    Int("LgndMarkerWidth", "LgndMarker", "Width", 20043, 20, 0, 1000),
    Int("m_LgndMarkerHeight", "LgndMarker", "Height", 20044, 16, 0, 1000),
    En("LgndAntialiasing", "Legend", "Antialiasing", 26089, 0, kAntialiasing),
    En("LgndFillStyle", "Legend", "Fill style", 27468, 1, kFillModes),
    En("LgndFSGradientDirection", "LgndFillStyle", "Gradient direction", 27540, 90,
       kGradientDirections),
    En("LgndFSHatchStyle", "LgndFillStyle", "Hatch style", 27480, 52, kHatchStyles),
    Cat("LgndBorder", "Legend", "Border", 26093, true),
    Bool("LgndBorderVisible", "LgndBorder", "Visible", 26090, true),
    Int("LgndBorderThickness", "LgndBorder", "Thickness", 26088, 1, 0, 128),
    ColDefault("LgndBorderColor", "LgndBorder", "Border color", 27454, Rgb(201, 203, 164),
               "LgndBorderColorColorDefault"),
    En("LgndHAligment", "Legend", "Horizontal alignment", 27575, 4, kLegendAlignments),
    En("LgndVAligment", "Legend", "Vertical alignment", 27576, 1, kLegendAlignments),
    En("LgndDirection", "Legend", "Direction", 27572, 0, kLegendDirections),
    Int("LgndColumnCount", "Legend", "Column count", 27583, 0, 0, 128),
    Cat("LgndOffset", "Legend", "Offset", 27584, true),
    Int("LgndOffsetX", "LgndOffset", "X", 20062, 0, -1024, 1024),
    Int("LgndOffsetY", "LgndOffset", "Y", 20063, 0, -1024, 1024),
    Cat("Titles", nullptr, "Titles", 27448, true),
    Btn("AddTitleButton", "Titles", "Add title", 27590),
    Btn("RemoveAllTitlesButton", "Titles", "Remove all titles", 27592),
    VarRow("TitlesVar"),
    Cat("Palette", nullptr, "Palette", 27600, true),
    En("PalettePresets", "Palette", "Palette's presets", 27607, 17, kPalettePresets),
    Btn("AddEntryButton", "Palette", "Add entry", 27601),
    Btn("RemoveAllEntriesButton", "Palette", "Remove all entries", 27602),
    VarRow("PaletteVar"),
};

// The declaration of a row of the tree, found at compile time (a key no row has does not compile).
template <std::size_t N>
consteval const ParamDeclaration& RowOf(const TreeRow (&tree)[N], std::string_view key) {
    // The first row with the key wins, so a duplicate key further down could not be reached by
    // name. The table is taken by reference, because callers keep the address of the row that is
    // returned.
    for (const TreeRow& r : tree)
        if (r.row.key == key)
            return r.row;
    // Reaching a throw during constant evaluation is not allowed, which turns a misspelled key
    // into a build error at the place of the call. Nothing is thrown at run time.
    throw "no such row";
}

// FollowChangedMarks sets this row to custom after a chart colour was edited, so OnPropertyChanged
// shows its value again after each change.
inline constexpr const ParamDeclaration& kColorPresetsRow = RowOf(kTree, "ColorPresets");
inline constexpr const ParamDeclaration& kLegendFontRow = RowOf(kTree, "LgndTextFont");
inline constexpr const ParamDeclaration& kAddTitleRow = RowOf(kTree, "AddTitleButton");
inline constexpr const ParamDeclaration& kRemoveAllTitlesRow =
    RowOf(kTree, "RemoveAllTitlesButton");
// Names the variable row "TitlesVar", not the category "Titles" that is shown in the grid. Remove
// all titles passes this key.
inline constexpr const ParamDeclaration& kTitlesRow = RowOf(kTree, "TitlesVar");
// Starts at preset 17. Editing, moving or removing entries by hand sets it to 0, the custom
// choice.
inline constexpr const ParamDeclaration& kPalettePresetsRow = RowOf(kTree, "PalettePresets");
inline constexpr const ParamDeclaration& kAddEntryRow = RowOf(kTree, "AddEntryButton");
inline constexpr const ParamDeclaration& kRemoveAllEntriesRow =
    RowOf(kTree, "RemoveAllEntriesButton");
// As with the titles, this is the variable row "PaletteVar" and not the category "Palette";
// removing by it leaves the preset list and the two buttons in place.
inline constexpr const ParamDeclaration& kPaletteRow = RowOf(kTree, "PaletteVar");

// The seven integer sizes that follow the project's frame height.
inline constexpr const ParamDeclaration* kScaledSizes[] = {
    &RowOf(kTree, "LgndMarkerWidth"),     &RowOf(kTree, "m_LgndMarkerHeight"),
    &RowOf(kTree, "LgndBorderThickness"), &RowOf(kTree, "LgndOffsetX"),
    &RowOf(kTree, "LgndOffsetY"),         &RowOf(kTree, "AppBorderThickness"),
    &RowOf(kTree, "BhvrPanelDistance")};

} // namespace qc::chart::chartrows
