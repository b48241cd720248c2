#pragma once
// A UI font, described the way the window code asks for one (face, height, weight, style), and
// measured through Pango with the fontconfig set-up of the process.

#include <string>

#include "platform/win/WinTypes.h"

namespace gfx {

constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;

struct Font {
    std::string face = "Sans"; // fontconfig family name; unknown names fall back through fontconfig
    int height = -13;          // pixels; negative: character height (em), positive: cell height
    int weight = FW_NORMAL;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    friend bool operator==(const Font&, const Font&) = default;
};

struct TextMetrics {
    int height = 0; // ascent + descent
    int ascent = 0;
    int descent = 0;
    int aveCharWidth = 0; // width of 'x'-like average character
};

// Metrics of a font, in pixels.
TextMetrics GetTextMetrics(const Font& font);

// Width and height of a single line of text.
SIZE MeasureText(const Font& font, std::string_view text);

// The dialog base units of a font, as dialogs compute them: average width of the 52 Latin letters
// rounded to the nearest pixel, and the font's height.
SIZE GetDialogBaseUnits(const Font& font);

} // namespace gfx
