/*
 * Reads a chart appearance from XML into a record that starts with the default look.
 * ReadAppearance walks the known elements, and the helpers Colour and Fill overwrite a field only
 * when its attribute can be read, so a partial text changes just what it names. The two name
 * lookups turn words for fill mode and gradient direction into the numbers that FillStyle stores.
 */
#include "platform/chart/ChartAppearance.h"

#include <string>

#include <pugixml.hpp>

#include "platform/win/Log.h"

namespace chartkit {

namespace {

// Leaves out untouched when ParseColor rejects the text, so a BorderColor of "bad" keeps the
// default border.
void Colour(const pugi::xml_node& node, const char* attribute, Argb& out) {
    if (const auto c = ParseColor(node.attribute(attribute).as_string()))
        out = *c;
}

// Mode and angle are taken separately: "Solid" with an angle of "Nowhere" gives mode 1 and keeps
// 315. The hatch field is not read from the text.
void Fill(const pugi::xml_node& node, FillStyle& out) {
    if (!node)
        return;
    if (const auto m = FillModeByName(node.attribute("FillMode").as_string()))
        out.mode = *m;
    if (const auto a = GradientAngleByName(node.attribute("GradientAngle").as_string()))
        out.angle = *a;
}

} // namespace

// Names must match exactly, including case. On nullopt Fill keeps the current value.
std::optional<int> FillModeByName(std::string_view name) {
    constexpr std::pair<std::string_view, int> kModes[] = {
        {"Empty", 0}, {"Solid", 1}, {"Gradient", 2}, {"Hatch", 3}};
    for (const auto& [text, value] : kModes)
        if (text == name)
            return value;
    return std::nullopt;
}

std::optional<int> GradientAngleByName(std::string_view name) {
    constexpr std::pair<std::string_view, int> kAngles[] = {
        {"TopToBottom", 180},          {"BottomToTop", 0},
        {"LeftToRight", 90},           {"RightToLeft", 270},
        {"TopLeftToBottomRight", 135}, {"BottomRightToTopLeft", 315},
        {"TopRightToBottomLeft", 45},  {"BottomLeftToTopRight", 225}};
    for (const auto& [text, value] : kAngles)
        if (text == name)
            return value;
    return std::nullopt;
}

std::optional<Appearance> ReadAppearance(std::string_view xml) {
    pugi::xml_document doc;
    // load_buffer parses its own copy, so xml needs no terminator. A parse error gives nullopt
    // even if part of the document was readable.
    if (!doc.load_buffer(xml.data(), xml.size()))
        return std::nullopt;
    const pugi::xml_node root = doc.child("Appearance");
    if (!root)
        return std::nullopt;
    Appearance a;
    // Missing elements need no check: pugixml returns an empty node, and looking up children or
    // attributes on it is valid and yields empty ones.
    const pugi::xml_node content = root.child("Content");
    Colour(content, "BackgroundColor", a.contentBackground);
    Colour(content, "BorderColor", a.contentBorder);
    Colour(content.child("ChartTitle"), "TextColor", a.titleText);
    const pugi::xml_node legend = content.child("Legend");
    Colour(legend, "TextColor", a.legendText);
    Colour(legend, "BackgroundColor", a.legendBackground);
    Colour(legend, "BorderColor", a.legendBorder);
    const pugi::xml_node diagram = root.child("Diagram2D");
    Colour(diagram, "BackgroundColor", a.diagramBackground);
    Colour(diagram, "BackgroundColor2", a.diagramBackground2);
    Colour(diagram, "BorderColor", a.diagramBorder);
    Fill(diagram.child("BackgroundFillStyle"), a.diagramFill);
    // child returns the first match, so a second Axis element would be ignored.
    const pugi::xml_node axis = diagram.child("Axis");
    Colour(axis, "Color", a.axis);
    Colour(axis, "InterlacedColor", a.interlaced);
    Colour(axis, "InterlacedColor2", a.interlaced2);
    Fill(axis.child("InterlacedFillStyle"), a.interlacedFill);
    Colour(axis.child("GridLines"), "Color", a.gridLines);
    Colour(axis.child("GridLines"), "MinorColor", a.gridLinesMinor);
    Colour(axis.child("AxisLabel"), "TextColor", a.axisLabelText);
    Colour(axis.child("AxisTitle"), "TextColor", a.axisTitleText);
    Colour(axis.child("ConstantLine"), "Color", a.constantLine);
    Colour(axis.child("ConstantLine"), "TextColor", a.constantLineText);
    Colour(axis.child("Strip"), "Color", a.strip);
    Colour(axis.child("Strip"), "Color2", a.strip2);
    const pugi::xml_node label = root.child("SeriesStyle").child("Label");
    Colour(label, "BackgroundColor", a.labelBackground);
    Colour(label, "TextColor", a.labelText);
    Colour(label, "BorderColor", a.labelBorder);
    Colour(label, "ConnectorColor", a.labelConnector);
    Colour(root.child("FinanceSeriesStyle"), "UpColor", a.financeUp);
    Colour(root.child("FinanceSeriesStyle"), "DownColor", a.financeDown);
    Colour(root.child("PieSeriesStyle"), "BorderColor", a.pieBorder);
    return a;
}

} // namespace chartkit
