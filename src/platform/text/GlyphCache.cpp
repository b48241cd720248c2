/*
 * Keeps glyphs made by the engine so that a repeated code costs a map lookup. Glyph first calls
 * Synchronize, which compares the engine's change stamp with the one last seen and, when they
 * differ, picks the pool entry for the new signature. A missing glyph is then prepared in the
 * engine, given room in that font's blocks and copied there. The last two glyphs are remembered
 * for kerning and forgotten whenever the current font is chosen anew, as they point into a font's
 * records.
 */
#include "platform/text/GlyphCache.h"

#include <algorithm>

namespace text {

// One font's glyphs: records by code, their data in blocks that never move.
struct GlyphCache::Font {
    static constexpr size_t kBlockBytes = 16384;

    std::string signature;
    std::unordered_map<std::uint32_t, GlyphRecord> glyphs;
    std::vector<std::unique_ptr<agg::int8u[]>> blocks;
    // Starting as full makes the first small glyph allocate a block, so blocks.back() is not
    // reached while the list is empty.
    size_t blockUsed = kBlockBytes;

    void Clear() {
        glyphs.clear();
        blocks.clear();
        blockUsed = kBlockBytes;
    }

    // Sizes are rounded up to a multiple of 8, which keeps each start 8-aligned within its block:
    // 13 bytes take 16. Above 4096 bytes a glyph no longer shares a block, so at most that much is
    // left unused at the end of a shared one.
    agg::int8u* Allocate(size_t bytes) {
        if (bytes == 0)
            return nullptr;
        bytes = (bytes + 7) & ~size_t(7);
        if (bytes > kBlockBytes / 4) {
            // A large glyph gets a block of its own; the next small one starts a fresh block.
            blocks.push_back(std::make_unique<agg::int8u[]>(bytes));
            blockUsed = kBlockBytes;
            return blocks.back().get();
        }
        if (blockUsed + bytes > kBlockBytes) {
            blocks.push_back(std::make_unique<agg::int8u[]>(kBlockBytes));
            blockUsed = 0;
        }
        agg::int8u* p = blocks.back().get() + blockUsed;
        blockUsed += bytes;
        return p;
    }
};

GlyphCache::GlyphCache(GlyphEngine& engine, size_t maxFonts)
    : m_engine(engine), m_maxFonts(std::max<size_t>(1, maxFonts)), m_gray8Scanline(),
      m_monoScanline() {}

GlyphCache::~GlyphCache() = default;

// A hit does not move the entry, so age counts from first caching, not from last use. Fonts are
// held by pointer, so erasing or adding one leaves the addresses of the others as they were.
GlyphCache::Font& GlyphCache::SelectFont(const std::string& signature, bool reset) {
    for (auto& f : m_fonts)
        if (f->signature == signature) {
            if (reset)
                f->Clear();
            return *f;
        }
    if (m_fonts.size() >= m_maxFonts)
        m_fonts.erase(m_fonts.begin());
    m_fonts.push_back(std::make_unique<Font>());
    m_fonts.back()->signature = signature;
    return *m_fonts.back();
}

void GlyphCache::Synchronize() {
    if (m_current && m_changeStamp == m_engine.ChangeStamp())
        return;
    m_current = &SelectFont(m_engine.FontSignature(), false);
    m_changeStamp = m_engine.ChangeStamp();
    // SelectFont may just have dropped the font these two point into, and a pair across two fonts
    // has no kerning.
    m_prevGlyph = m_lastGlyph = nullptr;
}

const GlyphRecord* GlyphCache::Glyph(unsigned code) {
    if (!m_engine.HasFont())
        return nullptr;
    Synchronize();
    auto it = m_current->glyphs.find(code);
    if (it == m_current->glyphs.end()) {
        if (!m_engine.PrepareGlyph(code))
            return nullptr;
        // The engine holds one prepared glyph at a time, so its figures and data are copied before
        // anything else is prepared. A glyph without data, such as a space, may get a null pointer
        // here, which WriteGlyphTo ignores. The map's nodes stay in place when it grows, so the
        // returned address holds.
        GlyphRecord record;
        record.glyph_index = m_engine.GlyphIndex();
        record.data_size = m_engine.DataSize();
        record.data_type = m_engine.DataType();
        record.bounds = m_engine.Bounds();
        record.advance_x = m_engine.AdvanceX();
        record.advance_y = m_engine.AdvanceY();
        record.data = m_current->Allocate(record.data_size);
        m_engine.WriteGlyphTo(record.data);
        it = m_current->glyphs.emplace(code, record).first;
    }
    m_prevGlyph = m_lastGlyph;
    m_lastGlyph = &it->second;
    return m_lastGlyph;
}

void GlyphCache::InitEmbeddedAdaptors(const GlyphRecord* glyph, double x, double y, double scale) {
    if (!glyph)
        return;
    switch (glyph->data_type) {
    case GlyphDataType::Mono:
        m_monoAdaptor.init(glyph->data, glyph->data_size, x, y);
        break;
    case GlyphDataType::Gray8:
        m_gray8Adaptor.init(glyph->data, glyph->data_size, x, y);
        break;
    case GlyphDataType::Outline:
        m_pathAdaptor.init(glyph->data, glyph->data_size, x, y, scale);
        break;
    case GlyphDataType::Invalid:
        break;
    }
}

bool GlyphCache::AddKerning(double* x, double* y) {
    if (!m_prevGlyph || !m_lastGlyph)
        return false;
    return m_engine.AddKerning(m_prevGlyph->glyph_index, m_lastGlyph->glyph_index, x, y);
}

void GlyphCache::Precache(unsigned from, unsigned to) {
    for (; from <= to; ++from) {
        Glyph(from);
        // With to at 0xFFFFFFFF the increment would wrap to 0 and the loop would not end.
        if (from == ~0u)
            break;
    }
}

void GlyphCache::ResetLastGlyph() {
    m_prevGlyph = m_lastGlyph = nullptr;
}

void GlyphCache::ResetCurrentFont() {
    if (m_engine.HasFont())
        m_current = &SelectFont(m_engine.FontSignature(), true);
    else
        m_current = nullptr;
    m_changeStamp = m_engine.ChangeStamp();
    m_prevGlyph = m_lastGlyph = nullptr;
}

void GlyphCache::ResetAllFonts() {
    // SelectFont then finds an empty pool and adds the engine's font back, so one empty entry
    // remains when the engine has a font.
    m_current = nullptr;
    m_fonts.clear();
    ResetCurrentFont();
}

bool GlyphCache::HasFont(const std::string& signature) const {
    return std::any_of(m_fonts.begin(), m_fonts.end(),
                       [&](const auto& f) { return f->signature == signature; });
}

size_t GlyphCache::GlyphCount() const {
    return m_current ? m_current->glyphs.size() : 0;
}

} // namespace text
