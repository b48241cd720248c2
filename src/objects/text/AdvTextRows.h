/*
 * Fixes at compile time the keys, default values, captions and nesting of the text object's
 * settings. The choice lists pair each caption with the number a row holds, and the rows refer to
 * those lists. A row is nested by giving its parent's key to Under, and each parent stands before
 * its children. The references at the end are looked up by key, so renaming a key means changing
 * the row, its lookup and any Under that names it.
 */
#pragma once
// The text object's parameters, declared once: the brush, the binding to one or two polylines
// and the fitting buttons. The object builds them from this table and finds each row by its
// constant.

#include "model/params/ParamDeclaration.h"

namespace qc::advtext::rows {

using namespace qc::params;

inline constexpr ParamChoice kBrushes[] = {ChoiceOr("Transparent", 0, nullptr, 28153),
                                           ChoiceOr("Solid", 1, nullptr, 28154)};
// The list order is not the order of the values: "Bottom" comes third but has the value 0. Change
// the order freely, but keep the numbers, since code compares them: modes 3 and 4 bring up the
// second polyline row.
inline constexpr ParamChoice kBindModes[] = {
    ChoiceOr("Top", 1, nullptr, 26279), ChoiceOr("Center", 2, nullptr, 26280),
    ChoiceOr("Bottom", 0, nullptr, 26281),
    ChoiceOr("Between polylines", 3, "AdvTextObject.BetweenPolylines"),
    ChoiceOr("Between polylines 2", 4, "AdvTextObject.BetweenPolylines2")};
// The values are 0 and 2 with no 1 between them, so a value must not be used as an index into this
// list.
inline constexpr ParamChoice kApproximations[] = {
    ChoiceOr("Fast processing", 0, "Quality.FastProcessing"),
    ChoiceOr("High quality", 2, "Quality.HighQuality")};

// The second argument is the default. For the two reference rows -1 means that no object is
// chosen. Text_BindTo2 sits under the mode row, not directly under Text_BindTo, because it is the
// mode that decides whether a second polyline is needed.
inline constexpr ParamDeclaration kRows[] = {
    Category("TextSettings").Texts(26270, "Text object settings"),
    Choice("TextFillBackground", 0).Texts(26080, "Brush").Choices(kBrushes).Expanded(),
    KeyedColour("TextBgColor", 0).Texts(26083, "Color").Under("TextFillBackground"),
    Choice("Text_BindTo", -1)
        .TextKey("Common.BindToPath", "Binding with polyline")
        .Flags(kParamFlagObjectReference)
        .Level(0)
        .Expanded(),
    Choice("Text_BindToMode", 1)
        .Texts(27402, "Mode")
        .Choices(kBindModes)
        .Expanded()
        .Under("Text_BindTo"),
    Choice("Text_BindTo2", -1)
        .TextKey("AdvTextObject.BindToPath2", "Second polyline")
        .Flags(kParamFlagObjectReference)
        .Level(0)
        .Under("Text_BindToMode"),
    Switch("TextFillCurve", true)
        .TextKey("AdvTextObject.StretchText", "Stretch to path")
        .Under("Text_BindTo"),
    Switch("TextExtBound", false).Texts(28119, "Clipping").Under("Text_BindTo"),
    Switch("TextPreserveX", true)
        .TextKey("AdvTextObject.PreserveX", "Keep straight characters")
        .Under("Text_BindTo"),
    Choice("TextApprox", 0)
        .TextKey("Quality.Approximation", "Approximation")
        .Choices(kApproximations)
        .Under("Text_BindTo"),
    Button("TextSetOptimal", 0).Texts(28049, "Set the optimal object size"),
    Button("TextFitX", 0).Texts(28046, "Fit to width"),
    Button("TextFitY", 0).Texts(28047, "Fit to height"),
    Button("TextFitXY", 0).Texts(28048, "Fit to size"),
};

// These are references into kRows, not copies, so a change to a row is seen through its constant.
inline constexpr const ParamDeclaration& kFill = RowOf(kRows, "TextFillBackground");
inline constexpr const ParamDeclaration& kBackColour = RowOf(kRows, "TextBgColor");
inline constexpr const ParamDeclaration& kBindTo = RowOf(kRows, "Text_BindTo");
inline constexpr const ParamDeclaration& kBindMode = RowOf(kRows, "Text_BindToMode");
inline constexpr const ParamDeclaration& kBindTo2 = RowOf(kRows, "Text_BindTo2");
inline constexpr const ParamDeclaration& kStretch = RowOf(kRows, "TextFillCurve");
inline constexpr const ParamDeclaration& kClip = RowOf(kRows, "TextExtBound");
inline constexpr const ParamDeclaration& kPreserveX = RowOf(kRows, "TextPreserveX");
inline constexpr const ParamDeclaration& kApproximation = RowOf(kRows, "TextApprox");
inline constexpr const ParamDeclaration& kSetOptimal = RowOf(kRows, "TextSetOptimal");
inline constexpr const ParamDeclaration& kFitX = RowOf(kRows, "TextFitX");
inline constexpr const ParamDeclaration& kFitY = RowOf(kRows, "TextFitY");
inline constexpr const ParamDeclaration& kFitXY = RowOf(kRows, "TextFitXY");

} // namespace qc::advtext::rows
