#pragma once
// UI text through Pango on a cairo surface over an image's pixels (used by Canvas; no Pango types
// leak out).

#include <string>
#include <string_view>

#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"

namespace gfx {

struct TextJob {
    Font font;
    COLORREF color = 0;
    COLORREF bkColor = 0xFFFFFF;
    bool opaque = false;
    UINT format = 0;
    RECT rect{}; // device pixels; with DT_CALCRECT it receives the measured rectangle
    RECT clip{}; // device pixels
};

// Draws text as DrawText does (or only measures with DT_CALCRECT); returns the text height.
int RenderText(Image& image, std::string_view text, TextJob& job);

// A caption without its access-key marks ('&' prefixes; "&&" stays one '&'), and the byte index
// of the underlined character (-1 none).
std::string StripPrefix(std::string_view text, int& underline);
std::string StripPrefix(std::string_view text);

} // namespace gfx
