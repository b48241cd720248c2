#pragma once
// The chart kit's palette: the colour pairs that series take in turn, read from the kit's XML form
// ("Palette" holding "Items" with one "Item" per entry, attributes "Color" and "Color2").

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace chartkit {

// A colour as 32-bit ARGB (alpha in the top byte).
using Argb = std::uint32_t;

struct PaletteItem {
    Argb color = 0xFF000000;
    Argb color2 = 0xFFFFFFFF;
};

// "R, G, B" (alpha 255) or "A, R, G, B"; nullopt for anything else (a value outside 0..255
// included).
std::optional<Argb> ParseColor(std::string_view text);

// The items of a palette text; an item whose colour cannot be read keeps a new item's value.
// nullopt when the text is not a palette.
std::optional<std::vector<PaletteItem>> ReadPalette(std::string_view xml);

} // namespace chartkit
