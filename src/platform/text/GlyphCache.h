#pragma once
// The glyph cache over a GlyphEngine, in the shape of AGG's font cache manager: the glyph of a
// code (made through the engine when missing), the embedded path, grey and mono adaptors that
// replay a cached glyph at a position, the last and previous glyph and their pair kerning.
//
// The pool keeps up to 32 fonts, keyed by the engine's font signature (a string); within a font a
// glyph is keyed by its full 32-bit code, so glyph-index codes (0x20000 + index) never meet the
// character codes that share their low bits. When the pool is full, the font cached first goes.
// Glyph records and their data stay where they are until their font is reset or dropped.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/text/GlyphEngine.h"

namespace text {

constexpr size_t kMaxCachedFonts = 32;

// AGG's glyph record.
struct GlyphRecord {
    unsigned glyph_index = 0;
    agg::int8u* data = nullptr;
    unsigned data_size = 0;
    GlyphDataType data_type = GlyphDataType::Invalid;
    agg::rect_i bounds{0, 0, 0, 0};
    double advance_x = 0;
    double advance_y = 0;
};

class GlyphCache {
public:
    explicit GlyphCache(GlyphEngine& engine, size_t maxFonts = kMaxCachedFonts);
    ~GlyphCache();
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;

    GlyphEngine& Engine() const { return m_engine; }

    // The cached glyph of a code in the engine's current font, made when missing; null when the
    // engine cannot make it. The glyph becomes the last one, the last one the previous.
    const GlyphRecord* Glyph(unsigned code);
    // Points the adaptor of the glyph's data type at its data, placed at (x, y).
    void InitEmbeddedAdaptors(const GlyphRecord* glyph, double x, double y, double scale = 1.0);
    GlyphPathAdaptor& PathAdaptor() { return m_pathAdaptor; }
    GlyphGray8Adaptor& Gray8Adaptor() { return m_gray8Adaptor; }
    GlyphGray8Scanline& Gray8Scanline() { return m_gray8Scanline; }
    GlyphMonoAdaptor& MonoAdaptor() { return m_monoAdaptor; }
    GlyphMonoScanline& MonoScanline() { return m_monoScanline; }

    const GlyphRecord* PrevGlyph() const { return m_prevGlyph; }
    const GlyphRecord* LastGlyph() const { return m_lastGlyph; }
    // Adds the kerning of the previous and last glyph; false when there is none to add.
    bool AddKerning(double* x, double* y);
    void Precache(unsigned from, unsigned to);
    void ResetLastGlyph();

    // Empties the cache of the engine's current font, takes the engine's change stamp and forgets
    // the last and previous glyph; the pool's other fonts stay.
    void ResetCurrentFont();
    // Drops every cached font, then as ResetCurrentFont.
    void ResetAllFonts();

    size_t FontCount() const { return m_fonts.size(); }
    bool HasFont(const std::string& signature) const;
    size_t GlyphCount() const; // of the current font

private:
    struct Font;
    void Synchronize();
    Font& SelectFont(const std::string& signature, bool reset);

    GlyphEngine& m_engine;
    size_t m_maxFonts;
    std::vector<std::unique_ptr<Font>> m_fonts; // in the order they were cached
    Font* m_current = nullptr;
    int m_changeStamp = -1;
    const GlyphRecord* m_prevGlyph = nullptr;
    const GlyphRecord* m_lastGlyph = nullptr;

    GlyphPathAdaptor m_pathAdaptor;
    GlyphGray8Adaptor m_gray8Adaptor;
    GlyphGray8Scanline m_gray8Scanline;
    GlyphMonoAdaptor m_monoAdaptor;
    GlyphMonoScanline m_monoScanline;
};

} // namespace text
