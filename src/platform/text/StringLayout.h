#pragma once
// Plain strings laid out in a box the way the scene's plain text and callout objects ask for:
// one font, horizontal and vertical alignment, word wrapping, explicit line breaks, trimming with
// or without an ellipsis, the hotkey prefix, right-to-left paragraphs and the format flags that
// change layout. Line breaking, bidi reordering, shaping and ellipsizing come from Pango over
// FreeType (PangoFT2); the glyphs are drawn from their FreeType outlines through the glyph engine
// and AGG into straight-alpha BGRA, so text keeps its colour at low coverage on transparent
// images. Coordinates are pixels with y growing downwards; glyph positions are on the baseline.
//
// Only what can be shown is laid out: a text is cut (at a character boundary) to at most 64 KiB,
// to the paragraphs whose line breaking stays within a bounded work, and, in a box that clips its
// lines from the top, to the paragraphs the box can show; Text() is the part laid out. The caller's
// text itself is never changed.
//
// Layout state is per thread (Pango's font map is not shared): a layout made on one thread is drawn
// on the same thread or any other; each thread keeps its own font map and glyph engine.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <agg_path_storage.h>

#include "platform/win/FontTypes.h"

namespace text {

// The string-format values, as GDI+ numbers them.
enum StringAlignment : int { kStringNear = 0, kStringCenter = 1, kStringFar = 2 };
enum HotkeyPrefix : int { kHotkeyNone = 0, kHotkeyShow = 1, kHotkeyHide = 2 };
enum StringTrimming : int {
    kTrimNone = 0,
    kTrimCharacter = 1,
    kTrimWord = 2,
    kTrimEllipsisCharacter = 3,
    kTrimEllipsisWord = 4,
    kTrimEllipsisPath = 5,
};
enum StringFormatFlags : unsigned {
    kFormatRightToLeft = 0x1,
    kFormatVertical = 0x2,
    kFormatNoFitBlackBox = 0x4,
    kFormatDisplayControl = 0x20,
    kFormatNoFontFallback = 0x400,
    kFormatMeasureTrailingSpaces = 0x800,
    kFormatNoWrap = 0x1000,
    kFormatLineLimit = 0x2000,
    kFormatNoClip = 0x4000,
};

struct StringFormat {
    int alignment = kStringNear;     // horizontal
    int lineAlignment = kStringNear; // vertical
    int hotkeyPrefix = kHotkeyNone;
    int trimming = kTrimCharacter;
    unsigned flags = 0;
};

// The layout box. A width or height of 0 or less leaves that direction unbounded (no wrapping,
// no clipping); alignment is then around the box's edge.
struct StringBox {
    double x = 0, y = 0, width = 0, height = 0;
};

struct LaidFont {
    std::string file;
    int faceIndex = 0;
    double emPixels = 0;
};

struct LaidGlyph {
    unsigned glyph = 0; // glyph index in its font
    int font = 0;       // index into Fonts()
    double x = 0, y = 0;
    double advance = 0;
    int byteIndex = 0; // the first byte of its cluster in Text()
};

struct LaidLine {
    int start = 0, length = 0; // bytes of Text()
    double x = 0, top = 0, baseline = 0, width = 0, height = 0;
    bool ellipsized = false;
    std::string text; // the characters shown, with U+2026 where the line was ellipsized
};

// A filled rectangle drawn with the text (underline, strike-out, the hotkey's underline).
struct LaidBar {
    double x = 0, y = 0, width = 0, height = 0;
};

class StringLayout {
public:
    StringLayout();
    ~StringLayout();
    StringLayout(StringLayout&&) noexcept;
    StringLayout& operator=(StringLayout&&) noexcept;

    // Lays out UTF-8 text in the font of a description (face, height by GDI's rule, weight,
    // italic, underline, strike-out; the escapement is not applied). False when no font resolves;
    // the layout is then empty.
    bool Layout(const LOGFONTW& font, std::string_view text, const StringBox& box,
                const StringFormat& format);

    const std::string& Text() const { return m_text; }
    const std::vector<LaidLine>& Lines() const { return m_lines; }
    const std::vector<LaidGlyph>& Glyphs() const { return m_glyphs; }
    const std::vector<LaidFont>& Fonts() const { return m_fonts; }
    const std::vector<LaidBar>& Bars() const { return m_bars; }
    // The box the lines take (what measuring a string gives).
    StringBox Bounds() const { return m_bounds; }
    // The clip the drawing keeps to: the box where bounded, unless the format asks for no clip.
    bool Clipped() const { return m_clipped; }
    const StringBox& Box() const { return m_box; }
    // The family the description resolved to.
    const std::string& Family() const { return m_family; }

private:
    std::string m_text;
    std::string m_family;
    std::vector<LaidLine> m_lines;
    std::vector<LaidGlyph> m_glyphs;
    std::vector<LaidFont> m_fonts;
    std::vector<LaidBar> m_bars;
    StringBox m_bounds, m_box;
    bool m_clipped = false;
};

// A straight-alpha BGRA target (bytes B, G, R, A per pixel).
struct BgraTarget {
    std::uint8_t* pixels = nullptr;
    int width = 0, height = 0;
    std::ptrdiff_t stride = 0;
};

enum class StringCompositing { SourceCopy, SourceOver };

// Draws a layout in a colour 0xAARRGGBB: antialiased or one bit per pixel, replacing the covered
// pixels (source copy: colour with alpha by coverage) or blending over them. False when nothing
// could be drawn (no target, a font that does not open).
bool DrawStringAgg(const BgraTarget& target, const StringLayout& layout, std::uint32_t argb,
                   bool antialias, StringCompositing compositing);

// Appends the glyphs' outlines and the bars as closed contours (y downwards), for filling or
// stroking as paths.
void AppendStringPath(const StringLayout& layout, agg::path_storage& path);

} // namespace text
