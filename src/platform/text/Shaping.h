#pragma once
// Complex-script services of the scene text over HarfBuzz on the engine's current FreeType face:
// the glyphs of one cluster in visual order (as GetCharacterPlacementW with glyph shaping gives
// them to the text engine), and which script runs of a text the font cannot show (the coverage
// test used to choose a fallback font). Text is UTF-16; a lone surrogate stands for U+FFFD.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace text {

class GlyphEngine;

// The glyph buffer the text engine hands to the shaping call holds twelve glyphs.
constexpr size_t kMaxClusterGlyphs = 12;

struct ClusterGlyphs {
    std::array<unsigned, kMaxClusterGlyphs> indices{}; // font glyph indices, visual order
    size_t count = 0;
};

// The glyphs of a span, at most kMaxClusterGlyphs; none when the engine has no font or the span
// is empty.
std::optional<ClusterGlyphs> ShapeCluster(GlyphEngine& font, std::u16string_view span);

// A run of one script, in UTF-16 units [start, end).
struct ScriptRun {
    size_t start = 0;
    size_t end = 0;
    std::uint32_t script = 0; // HarfBuzz's script tag
    bool rightToLeft = false;
};

// Splits a text into runs of one script; characters of no script of their own (spaces, digits,
// punctuation, combining marks) join the run they stand in.
std::vector<ScriptRun> ItemizeScripts(std::u16string_view text);
// The runs of ItemizeScripts for which shaping with the engine's font gives a missing glyph (glyph
// 0). Without a font every run is uncovered.
std::vector<ScriptRun> FindUncoveredRuns(GlyphEngine& font, std::u16string_view text);

} // namespace text
