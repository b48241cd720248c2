#pragma once
// The chart kit's appearance: the colours of every chart element and the fill styles of the
// diagram background and the axis bands, read from the kit's XML form ("Appearance" with
// "Content", "Diagram2D", "SeriesStyle", "FinanceSeriesStyle" and "PieSeriesStyle").

#include <optional>
#include <string_view>

#include "platform/chart/ChartPalette.h"

namespace chartkit {

struct FillStyle {
    int mode = 2;    // 0 empty, 1 solid, 2 gradient, 3 hatch
    int angle = 315; // the gradient's angle in degrees
    int hatch = 52;
};

// A new record holds the kit's default ("Nature") look; a text changes what it names.
struct Appearance {
    Argb contentBackground = 0xFFFFFFFF, contentBorder = 0xFF849463;
    Argb titleText = 0xFF000000;
    Argb legendText = 0xFF000000, legendBackground = 0xFFEEEEE3, legendBorder = 0xFFC9CBA4;
    Argb diagramBackground = 0xFFEEEEE3, diagramBackground2 = 0xFFF5F5EA;
    Argb diagramBorder = 0xFFC9CBA4;
    FillStyle diagramFill;
    Argb axis = 0xFF4C5C2B, interlaced = 0xFFF6F6F3, interlaced2 = 0xFFFAFAF7;
    FillStyle interlacedFill;
    Argb gridLines = 0xFFDCDDC5, gridLinesMinor = 0xFFE8E9D8;
    Argb axisLabelText = 0xFF000000, axisTitleText = 0xFF000000;
    Argb constantLine = 0xFF4C5C2B, constantLineText = 0xFF000000;
    Argb strip = 0xFFDCDDC5, strip2 = 0xFFFFFFFF;
    Argb labelBackground = 0xFFFFFFFF, labelText = 0x00000000, labelBorder = 0x00000000;
    Argb labelConnector = 0x00000000;
    Argb financeUp = 0xFF000000, financeDown = 0xFFD0002F;
    Argb pieBorder = 0x82FFFFFF;
};

// Fill modes and gradient angles by the kit's names ("Gradient", "BottomRightToTopLeft").
std::optional<int> FillModeByName(std::string_view name);
std::optional<int> GradientAngleByName(std::string_view name);

// The appearance of a text: unknown names and unreadable values keep the record's values;
// nullopt when the text is not an appearance.
std::optional<Appearance> ReadAppearance(std::string_view xml);

} // namespace chartkit
