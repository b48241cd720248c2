/*
 * Describes the settings of a subtitle object as one compile-time table. Small helpers fill in
 * what a family of rows has in common, the table strings the rows together, and named references
 * then pick single rows out of it. Key strings tie it together: a row states its key, a child row
 * repeats its parent's key in Under, and RowOf looks the same key up again. Renaming a key
 * therefore means changing it in each of these places. The choice lists and helpers stand before
 * the table because its initialiser uses them.
 */
#pragma once
// The subtitle object's parameters, declared once: the edit buttons, the font and colours, the
// layout choices, the text features and the margins. The object builds them from this table and
// finds each row by its constant.

#include <memory>

#include "model/params/ParamDeclaration.h"

namespace qc::subtitle::rows {

using namespace qc::params;

// The font row starts as the subtitles' default font (Tahoma).
std::unique_ptr<CBaseParameter> MakeFontParameter(CBaseParameter* parent, const char* key,
                                                  const char* caption, const char* description,
                                                  const char* tooltip);

// The second number of an entry is what a row's starting value is matched with: the SubBrush row
// starts at 0, the number of the first entry here.
inline constexpr ParamChoice kBrushes[] = {ChoiceId(28153, 0), ChoiceId(28154, 1)};
inline constexpr ParamChoice kHorizontal[] = {ChoiceId(26275, 0), ChoiceId(26276, 1),
                                              ChoiceId(26277, 2)};
inline constexpr ParamChoice kVertical[] = {ChoiceId(26279, 0), ChoiceId(26280, 1),
                                            ChoiceId(26281, 2)};
// The numbers here are 2 and 4, not positions counted from 0. The SubAA row starts at 4, which is
// the second entry, so a value from this list must not be used as an index into it.
inline constexpr ParamChoice kHints[] = {ChoiceId(26283, 2), ChoiceId(26284, 4)};
// The SubPrefix row starts at 1, so its default is the middle entry and not the first one.
inline constexpr ParamChoice kPrefixes[] = {ChoiceId(26286, 0), ChoiceId(26287, 1),
                                            ChoiceId(26288, 2)};
inline constexpr ParamChoice kTrimming[] = {ChoiceId(26290, 0), ChoiceId(26291, 1),
                                            ChoiceId(26292, 2), ChoiceId(26293, 3),
                                            ChoiceId(26294, 4), ChoiceId(26295, 5)};

// Gives the three buttons the same base. The result is a declaration by value, so a row can go on
// chaining: the table adds Texts to the first button and TextKey to the other two.
constexpr ParamDeclaration EditButton(const char* key, const char* caption) {
    return Button(key, 1).Caption(caption).Checked(-1);
}
// Each feature is a switch that starts off. The parent is named by its key, so the string here has
// to stay equal to the key of the "Text features" category in the table.
constexpr ParamDeclaration Feature(const char* key, int textId) {
    return Switch(key, false).Texts(textId, "").Under("SubTextFlags");
}
// The four margins differ in key, side name and text number; the start value 0, the range 0 to
// 999999, the flags and the parent are set here once. A change to the limits therefore reaches all
// four sides together.
constexpr ParamDeclaration Margin(const char* key, const char* side, int textId) {
    return Keyed(key, 0)
        .Texts(textId, side)
        .Range(0, 999999)
        .Edit(1)
        .Flags(kParamFlagConstantOnly | kParamFlagPositionLike)
        .Under("SubTextMargins");
}

// In this table each parent stands before the rows that name it in Under: SubCntrWidth before
// SubCntrColor, SubBrush before SubBgColor, and both nested categories before their members. Keep
// that order and keep keys unique, since the constants below find rows by key alone. The contour
// starts with width 0 and the text with 0xFFFFFF, which is white.
inline constexpr ParamDeclaration kRows[] = {
    Category("SubSettings").Texts(28000, "Subtitle object settings"),
    EditButton("SubEditBtn", "Edit subtitles").Texts(28001, "Edit subtitles"),
    EditButton("SubAddMarker", "Add markers").TextKey("Markers.AddM"),
    EditButton("ConvertToText", "Convert to text").TextKey("Subtitle.ConvertToText"),
    MadeBy("SubTextFont", kParamFont, &MakeFontParameter).Texts(26272, "Text font"),
    KeyedColour("SubTextColor", 0xFFFFFF).Texts(26273, "Text color"),
    Keyed("SubCntrWidth", 0)
        .Texts(28660, "Contour width")
        .Range(0, 99999)
        .Edit(7)
        .Flags(kParamFlagPositionLike),
    KeyedColour("SubCntrColor", 0).Texts(28661, "Contour color").Under("SubCntrWidth"),
    Choice("SubBrush", 0).Texts(26080, "Brush").Choices(kBrushes),
    KeyedColour("SubBgColor", 0).Texts(26083, "Color").Under("SubBrush"),
    Choice("SubHAlign", 0).Texts(26274, "Hor. alignment").Choices(kHorizontal),
    Choice("SubVAlign", 0).Texts(26278, "Vert. alignment").Choices(kVertical),
    Choice("SubAA", 4).Texts(26089, "Antialiasing").Choices(kHints),
    Choice("SubPrefix", 1).Texts(26285, "Hotkey prefix mode").Choices(kPrefixes),
    Choice("SubTrimMode", 0).Texts(26289, "Trimming mode").Choices(kTrimming),
    Category("SubTextFlags", false).Texts(26296, "Text features").Under("SubSettings"),
    Feature("SubTextFlag0", 26297),
    Feature("SubTextFlag1", 26298),
    Feature("SubTextFlag2", 26299),
    Feature("SubTextFlag3", 26300),
    Feature("SubTextFlag4", 26301),
    Feature("SubTextFlag5", 26302),
    Feature("SubTextFlag6", 26303),
    Feature("SubTextFlag7", 26304),
    Feature("SubTextFlag8", 26305),
    Category("SubTextMargins", false).Texts(26306, "Margins").Under("SubSettings"),
    Margin("SubTextMargin0", "Left", 26672),
    Margin("SubTextMargin1", "Top", 26673),
    Margin("SubTextMargin2", "Right", 26674),
    Margin("SubTextMargin3", "Bottom", 26675),
};

// A constexpr reference needs a constant initialiser, so the lookup is done while compiling and
// costs nothing at run time. Because the search goes by key and not by position, rows can be moved
// inside the table without touching these constants. A new row that code has to reach needs its
// own constant here.
inline constexpr const ParamDeclaration& kSettings = RowOf(kRows, "SubSettings");
inline constexpr const ParamDeclaration& kEditButton = RowOf(kRows, "SubEditBtn");
inline constexpr const ParamDeclaration& kAddMarkers = RowOf(kRows, "SubAddMarker");
inline constexpr const ParamDeclaration& kConvertToText = RowOf(kRows, "ConvertToText");
inline constexpr const ParamDeclaration& kFont = RowOf(kRows, "SubTextFont");
inline constexpr const ParamDeclaration& kTextColour = RowOf(kRows, "SubTextColor");
inline constexpr const ParamDeclaration& kContourWidth = RowOf(kRows, "SubCntrWidth");
inline constexpr const ParamDeclaration& kContourColour = RowOf(kRows, "SubCntrColor");
inline constexpr const ParamDeclaration& kBrush = RowOf(kRows, "SubBrush");
inline constexpr const ParamDeclaration& kBackColour = RowOf(kRows, "SubBgColor");
inline constexpr const ParamDeclaration& kHorizontalAlign = RowOf(kRows, "SubHAlign");
inline constexpr const ParamDeclaration& kVerticalAlign = RowOf(kRows, "SubVAlign");
inline constexpr const ParamDeclaration& kAntialiasing = RowOf(kRows, "SubAA");
inline constexpr const ParamDeclaration& kHotkeyPrefix = RowOf(kRows, "SubPrefix");
inline constexpr const ParamDeclaration& kTrimMode = RowOf(kRows, "SubTrimMode");
// The nine text features in the order of their flag values.
inline constexpr const ParamDeclaration* kFeatures[9] = {
    &RowOf(kRows, "SubTextFlag0"), &RowOf(kRows, "SubTextFlag1"), &RowOf(kRows, "SubTextFlag2"),
    &RowOf(kRows, "SubTextFlag3"), &RowOf(kRows, "SubTextFlag4"), &RowOf(kRows, "SubTextFlag5"),
    &RowOf(kRows, "SubTextFlag6"), &RowOf(kRows, "SubTextFlag7"), &RowOf(kRows, "SubTextFlag8")};
// Left, top, right, bottom.
inline constexpr const ParamDeclaration* kMargins[4] = {
    &RowOf(kRows, "SubTextMargin0"), &RowOf(kRows, "SubTextMargin1"),
    &RowOf(kRows, "SubTextMargin2"), &RowOf(kRows, "SubTextMargin3")};

} // namespace qc::subtitle::rows
