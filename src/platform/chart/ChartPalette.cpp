/*
 * Turns colour text and palette XML into ARGB values. ReadPalette passes both attributes of each
 * item to ParseColor, and a colour that fails to parse leaves the default in place, so a bad item
 * keeps its position in the list.
 */
#include "platform/chart/ChartPalette.h"

#include <charconv>
#include <string>

#include <pugixml.hpp>

#include "platform/win/Log.h"

namespace chartkit {

std::optional<Argb> ParseColor(std::string_view text) {
    int parts[4] = {};
    int count = 0;
    std::size_t at = 0;
    while (true) {
        while (at < text.size() && text[at] == ' ')
            ++at;
        // Tested before a number is read, so a fifth one cannot be written past the end of parts.
        if (count == 4)
            return std::nullopt;
        const char* first = text.data() + at;
        const char* last = text.data() + text.size();
        const auto [end, error] = std::from_chars(first, last, parts[count]);
        // from_chars accepts a minus sign, hence the lower bound. A trailing comma also ends here,
        // since no digits follow it.
        if (error != std::errc() || end == first || parts[count] < 0 || parts[count] > 255)
            return std::nullopt;
        ++count;
        at = std::size_t(end - text.data());
        while (at < text.size() && text[at] == ' ')
            ++at;
        if (at == text.size())
            break;
        if (text[at] != ',')
            return std::nullopt;
        ++at;
    }
    auto argb = [](int a, int r, int g, int b) {
        // The casts come first because a shifted int would overflow for alpha 128 and above.
        return Argb(a) << 24 | Argb(r) << 16 | Argb(g) << 8 | Argb(b);
    };
    if (count == 3)
        return argb(255, parts[0], parts[1], parts[2]);
    if (count == 4)
        return argb(parts[0], parts[1], parts[2], parts[3]);
    return std::nullopt;
}

std::optional<std::vector<PaletteItem>> ReadPalette(std::string_view xml) {
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size()))
        return std::nullopt;
    const pugi::xml_node palette = doc.child("Palette");
    if (!palette)
        return std::nullopt;
    std::vector<PaletteItem> items;
    for (pugi::xml_node item : palette.child("Items").children("Item")) {
        PaletteItem entry;
        if (auto c = ParseColor(item.attribute("Color").as_string()))
            entry.color = *c;
        if (auto c = ParseColor(item.attribute("Color2").as_string()))
            entry.color2 = *c;
        items.push_back(entry);
    }
    return items;
}

} // namespace chartkit
