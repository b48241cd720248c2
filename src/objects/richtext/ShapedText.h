#pragma once
// The text of the rich-text engine: the characters as entered (source text) and as drawn
// (display text), always of equal length after a rebuild, so that one index addresses the source
// character, the display character and the character's record alike.
//
// In the display text Arabic letters become their contextual presentation forms (a lam-alef
// ligature takes the lam's place and U+FFFD the alef's), and Devanagari, Tamil and Hebrew
// syllables become clusters: U+F8FF where a cluster starts, U+FFFD at its other positions, and the
// cluster's glyphs in the cluster map under the index of its first source character. The map is a
// cache of shaping results for the current source text and the font selected into `dc`; every
// rebuild makes it anew.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "objects/richtext/ShapingClassTables.h"

namespace text {
class GlyphEngine;
}

namespace richtext {

// Glyph codes of cluster entries: from kGlyphCodeBase up a font glyph index plus the base,
// kEmptyGlyph draws nothing, 32 is a space, anything else a character code.
constexpr std::uint32_t kGlyphCodeBase = 0x20000;
constexpr std::uint32_t kEmptyGlyph = 0xFFFD;
// Display characters of a cluster.
constexpr char16_t kClusterStart = 0xF8FF;
constexpr char16_t kClusterFiller = 0xFFFD;

// Script flags.
constexpr std::uint32_t kScriptArabic = 1;
constexpr std::uint32_t kScriptDevanagari = 2;
constexpr std::uint32_t kScriptTamil = 4;
constexpr std::uint32_t kScriptHebrew = 8;

struct ClusterGlyph {
    std::uint32_t code = 0;
    PlacementClass placement = 0;
    std::uint32_t sourceIndex = 0;
};

struct ShapedCluster {
    std::uint32_t count = 0; // source characters covered
    std::vector<ClusterGlyph> glyphs;
};

// The script flag of a character; 0 outside the four complex scripts.
std::uint32_t ScriptFlagOf(char16_t c);

class CShapedText {
public:
    CShapedText() = default;
    explicit CShapedText(std::u16string text);

    bool Rebuild();
    void DetectScripts();
    bool AddScriptOf(char16_t c);
    void InsertChar(size_t index, char16_t c, bool defer);
    void AppendChar(char16_t c, bool defer);
    // Deletes the character at index, or the whole cluster that starts there; with lastOnly, only
    // the character of the cluster's last glyph (then true).
    bool DeleteChar(size_t index, bool lastOnly);
    void Clear();

    size_t GetLength() const { return sourceText.size(); }
    bool IsEmpty() const { return displayText.empty(); }
    char16_t SafeCharAt(size_t index) const;
    char16_t SourceCharAt(size_t index) const;

    const ShapedCluster* FindCluster(size_t index) const;
    size_t ClusterGlyphCount(size_t index) const;
    // Shapes the source characters first..last with the font selected into dc. With refresh the
    // existing entries of the cluster take the new glyphs.
    void ShapeCluster(size_t first, size_t last, bool refresh);

    std::u16string displayText;
    std::u16string sourceText;
    std::map<std::uint32_t, ShapedCluster> clusters;
    std::uint32_t scriptFlags = 0;
    text::GlyphEngine* dc = nullptr;

private:
    void AttachMarks(MarkTable table);
    void DevanagariPass();
    void TamilPass();
    void HebrewPass();
    void EraseSource(size_t index, size_t count);
};

// The contextual forms of an Arabic text, of the same length.
std::u16string ShapeArabic(const std::u16string& text);

} // namespace richtext
