/*
 * Small constexpr helpers and choice lists feed one array of declarations, and named references
 * then pick single rows out of it by key. The key strings tie it together: a row names its parent
 * through Under and RowOf looks up the same spelling, so renaming a key means changing it in all
 * of those places. Many numbers are raw integers with a divider, so code that reads them has to
 * scale them before use.
 */
#pragma once
// The polyline's parameters, declared once: the pen and its colours, the visible span and the
// variable stroke. The object builds them from this table and finds each row by its constant.

#include "model/params/ParamDeclaration.h"

namespace qc::polyline::rows {

using namespace qc::params;

// A value belongs to its entry, not to its position: the second entry carries 2 and the third
// carries 1. Reordering entries leaves the values alone, while renumbering them changes what code
// comparing against PenMode sees.
inline constexpr ParamChoice kPens[] = {
    ChoiceText("Solid", 0),
    ChoiceText("Gradient", 2),
    ChoiceKey("Common.PointGradient", 1),
    ChoiceText("Image pattern", 3),
    ChoiceKey("Polyline.PathMode", 4),
};
// The values are signs in the form SpanSettings::direction takes, where -1 measures backwards.
// There is no 0 entry.
inline constexpr ParamChoice kDirections[] = {ChoiceText("Clockwise", 1),
                                              ChoiceText("Counter clockwise", -1)};
// Values go up in tens, and the digit in a key is not its value: CapMode1 carries 0, while
// CapMode0 comes last with 30.
inline constexpr ParamChoice kCapModes[] = {
    ChoiceKey("VPolyline.CapMode1", 0), ChoiceKey("VPolyline.CapMode2", 10),
    ChoiceKey("VPolyline.CapMode3", 20), ChoiceKey("VPolyline.CapMode0", 30)};
// Numbering starts at 1, so VPolyCap defaults to 1 and a 0 would match no entry.
inline constexpr ParamChoice kCaps[] = {ChoiceKey("VPolyline.CapStyle1", 1),
                                        ChoiceKey("VPolyline.CapStyle2", 2),
                                        ChoiceKey("VPolyline.CapStyle3", 3)};

// The default is white with the top byte left at zero; opacity has a row of its own. The caption
// comes before the id here but after it in Texts, so the two swap places in the body.
constexpr ParamDeclaration PenColour(const char* key, const char* caption, int textId) {
    return KeyedColour(key, 0x00FFFFFF).Texts(textId, caption).Under("PenMode");
}
// The colour argument is the key of the row this one sits under and must be spelled as it is
// there. The opacity rows share one caption, so the parent is what tells them apart.
constexpr ParamDeclaration PenOpacity(const char* key, const char* colour) {
    return Keyed(key, 255).Range(0, 255).Texts(26084, "Opacity").Edit(7).Under(colour);
}
// A share in tenths of a percent.
constexpr ParamDeclaration Percent(const char* key, std::int32_t value, std::int32_t lo,
                                   std::int32_t hi) {
    // Value and limits are all raw, and the divider gives the percent: 1000 stands for 100 % and a
    // lower limit of 1 for 0.1 %.
    return Keyed(key, value).Range(lo, hi).Divider(10).Unit("%").Edit(7);
}

// Rows nest by key, not by position: an opacity sits under its colour, which sits under PenMode.
// The last rows follow the PolyLine2Settings block but name EffectHWModes as their parent, so they
// do not belong to that block.
inline constexpr ParamDeclaration kRows[] = {
    Category("PolyLineSettings").TextKey("Polyline.Settings", "Polyline settings"),
    ProcessingMode(0),
    Choice("PenMode", 0).Choices(kPens).Texts(26085, "Pen").Checked(1),
    PenColour("PolylineColor", "Color", 26087),
    PenOpacity("PolylinePenOpacity", "PolylineColor"),
    PenColour("PolylineColorFrom", "Start color", 28591),
    PenOpacity("PolylinePenOpacityFrom", "PolylineColorFrom"),
    PenColour("PolylineColorTo", "End color", 28593),
    PenOpacity("PolylinePenOpacityTo", "PolylineColorTo"),
    Keyed("PolylinePenWidth", 60)
        .Range(10, 20480)
        .Texts(26088, "Thickness")
        .Divider(10)
        .Unit("px")
        .Flags(1024)
        .Edit(7)
        .Under("PenMode"),
    Switch("VPolylineConstWeight", false)
        .TextKey("VPolyline.CWeight", "Constant weight")
        .Under("PenMode"),
    Button("P2Gradient", 1).Texts(28193, "Gradient settings...").Under("PenMode"),
    Choice("Image", -1).Texts(24522, "Image").Under("PenMode"),
    Percent("PolylineImageOffset", 0, -100000, 100000).Texts(28810, "Start offset").Under("Image"),
    Percent("PolylineImageScale", 1000, 1, 10000).Texts(28623, "Scale").Under("Image"),
    Percent("PolylineImageX", 1000, 1, 10000).Texts(28190, "Scale X").Under("Image"),
    Percent("PolylineImageY", 1000, 0, 10000).Texts(28191, "Scale Y").Under("Image"),
    Switch("PolylineUseAA", true).Texts(26089, "Antialiasing"),
    Choice("PolylineInvert", 1).Texts(26571, "Direction").Choices(kDirections),
    Percent("PolylineStart", 0, 0, 1000).TextKey("Polyline.Start", "Start point of polyline"),
    Percent("PolylineLength", 1000, -1000, 1000).TextKey("Polyline.Distance", "Length of polyline"),

    CheckCategory("PolyLine2Settings", true)
        .TextKey("VPolyline.Settings", "Variable polyline settings")
        .Expanded(),
    Choice("VPolyCapMode", 0)
        .TextKey("VPolyline.CapMode", "Cap mode")
        .Choices(kCapModes)
        .Checked(1)
        .Under("PolyLine2Settings"),
    Choice("VPolyCap", 1)
        .TextKey("VPolyline.CapStyle", "Cap style")
        .Choices(kCaps)
        .Checked(1)
        .Under("PolyLine2Settings"),
    Switch("VPolylineUseRound", true)
        .TextKey("VPolyline.RoundMode", "Round edges")
        .Under("PolyLine2Settings"),
    Switch("VPolylineUseFeather", false)
        .TextKey("VPolyline.FeatherMode", "Feather mode")
        .Checked(1)
        .Under("PolyLine2Settings"),
    KeyedReal("VPolylineFeather", 50.0)
        .Range(1.0, 1000.0)
        .TextKey("VPolyline.FeatherValue", "Level")
        .DividerRatio(100, 0.1)
        .Unit("%")
        .Edit(7)
        .Under("VPolylineUseFeather"),
    Switch("VPolylineUseBlur", false)
        .TextKey("VPolyline.UseBlur", "Use bluring")
        .Checked(1)
        .Under("PolyLine2Settings"),
    KeyedReal("VPolylineBlurValue", 10.0)
        .Range(0.0, 1000.0)
        .Texts(26481, "Blur levels")
        .DividerRatio(100, 1.0)
        .Edit(7)
        .Under("VPolylineUseBlur"),
    Switch("VPolylineUseMax", true)
        .TextKey("VPolyline.MaxMode", "Use color maximum")
        .Under("EffectHWModes"),
    Switch("VPolylineApprox", false)
        .TextKey("VPolyline.ApproxMode", "Always approximate line")
        .Under("EffectHWModes"),
    Switch("VPolylineFixCorners", false)
        .TextKey("VPolyline.FixCorners", "Smooth corners")
        .Under("EffectHWModes"),
    Keyed("VPolylineApproxValue", 20)
        .Range(1, 1000)
        .Texts(28483, "Number of points for curve approximation")
        .Describe("Number of points")
        .Flags(4)
        .Edit(1)
        .Under("EffectHWModes"),
};

// A constexpr reference needs a constant initialiser, so these lookups run during compilation.
inline constexpr const ParamDeclaration& kCategory = RowOf(kRows, "PolyLineSettings");
// No row spells this key out; ProcessingMode(0) is the one entry written without a key.
inline constexpr const ParamDeclaration& kProcessing = RowOf(kRows, "EffectHWModes");
inline constexpr const ParamDeclaration& kPen = RowOf(kRows, "PenMode");
inline constexpr const ParamDeclaration& kColour = RowOf(kRows, "PolylineColor");
inline constexpr const ParamDeclaration& kOpacity = RowOf(kRows, "PolylinePenOpacity");
inline constexpr const ParamDeclaration& kColourFrom = RowOf(kRows, "PolylineColorFrom");
inline constexpr const ParamDeclaration& kOpacityFrom = RowOf(kRows, "PolylinePenOpacityFrom");
inline constexpr const ParamDeclaration& kColourTo = RowOf(kRows, "PolylineColorTo");
inline constexpr const ParamDeclaration& kOpacityTo = RowOf(kRows, "PolylinePenOpacityTo");
// Raw tenths of a pixel: the default 60 is 6 px, and the range 10 to 20480 is 1 to 2048 px.
inline constexpr const ParamDeclaration& kWidth = RowOf(kRows, "PolylinePenWidth");
// Sits under PenMode, although its key shares the VPolyline prefix with the variable stroke rows.
inline constexpr const ParamDeclaration& kConstantWeight = RowOf(kRows, "VPolylineConstWeight");
inline constexpr const ParamDeclaration& kGradientButton = RowOf(kRows, "P2Gradient");
// The table attaches no choices to this row and its default is -1, so code using the value as an
// index must deal with that first.
inline constexpr const ParamDeclaration& kImage = RowOf(kRows, "Image");
inline constexpr const ParamDeclaration& kImageOffset = RowOf(kRows, "PolylineImageOffset");
inline constexpr const ParamDeclaration& kImageScale = RowOf(kRows, "PolylineImageScale");
inline constexpr const ParamDeclaration& kImageX = RowOf(kRows, "PolylineImageX");
// The lower limit is 0, where the X scale stops at 1, so code reading this row can meet a zero
// scale.
inline constexpr const ParamDeclaration& kImageY = RowOf(kRows, "PolylineImageY");
inline constexpr const ParamDeclaration& kAntialiasing = RowOf(kRows, "PolylineUseAA");
inline constexpr const ParamDeclaration& kDirection = RowOf(kRows, "PolylineInvert");
inline constexpr const ParamDeclaration& kStart = RowOf(kRows, "PolylineStart");
// Signed, from -100 % to 100 % after the divider; ComputeVisibleSpan takes a negative length as
// running back from the start.
inline constexpr const ParamDeclaration& kLength = RowOf(kRows, "PolylineLength");
inline constexpr const ParamDeclaration& kVariable = RowOf(kRows, "PolyLine2Settings");
inline constexpr const ParamDeclaration& kCapMode = RowOf(kRows, "VPolyCapMode");
inline constexpr const ParamDeclaration& kCap = RowOf(kRows, "VPolyCap");
inline constexpr const ParamDeclaration& kRound = RowOf(kRows, "VPolylineUseRound");
inline constexpr const ParamDeclaration& kUseFeather = RowOf(kRows, "VPolylineUseFeather");
inline constexpr const ParamDeclaration& kFeather = RowOf(kRows, "VPolylineFeather");
inline constexpr const ParamDeclaration& kUseBlur = RowOf(kRows, "VPolylineUseBlur");
inline constexpr const ParamDeclaration& kBlur = RowOf(kRows, "VPolylineBlurValue");
inline constexpr const ParamDeclaration& kUseMax = RowOf(kRows, "VPolylineUseMax");
inline constexpr const ParamDeclaration& kApproximate = RowOf(kRows, "VPolylineApprox");
inline constexpr const ParamDeclaration& kFixCorners = RowOf(kRows, "VPolylineFixCorners");
// A count of points from 1 to 1000, not to be confused with kApproximate, which is an on/off
// switch.
inline constexpr const ParamDeclaration& kApproximation = RowOf(kRows, "VPolylineApproxValue");

} // namespace qc::polyline::rows
