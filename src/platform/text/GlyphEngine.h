#pragma once
// The font engine of the scene text, in the shape AGG's font engines have (prepare a glyph, write
// it to storage, its data type, bounds and advances, pair kerning, the font signature and the
// change stamp), over FreeType.
//
// Fonts are made from a LOGFONTW (FontResolver) with a glyph-rendering kind: outlines are 26.6
// integer path data, grey glyphs 8-bit scanlines rasterised by AGG, mono glyphs 1-bit scanlines.
// Hinting is off unless asked for; with the vertical flip y grows downwards. A code from 0x20000 up
// is a glyph index (code - 0x20000); a lower code is a character mapped through the font's cmap,
// and a character the font lacks has no glyph. Advances are whole pixels, as GDI gives them; pair
// kerning comes from the font's 'kern' table only (as GDI's kerning pairs do), so a font that
// kerns only through GPOS is not kerned.
//
// An engine owns its FreeType library and faces: engines on different threads share nothing, and
// one engine is used by one thread at a time.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <agg_basics.h>
#include <agg_path_storage_integer.h>
#include <agg_scanline_storage_aa.h>
#include <agg_scanline_storage_bin.h>

#include "platform/text/FontResolver.h"
#include "platform/text/OutlineMetrics.h"
#include "platform/win/FontTypes.h"

namespace text {

class FreeTypeLibrary;
class FreeTypeFace;

// AGG's values.
enum class GlyphDataType : unsigned { Invalid = 0, Mono = 1, Gray8 = 2, Outline = 3 };
enum GlyphRendering : int {
    kGlyphNativeMono = 0,
    kGlyphNativeGray8 = 1,
    kGlyphOutline = 2,
    kGlyphAggMono = 3,
    kGlyphAggGray8 = 4,
};

constexpr unsigned kGlyphIndexCodeBase = 0x20000;
// How many fonts an engine keeps resolved and open.
constexpr size_t kMaxEngineFonts = 32;

using GlyphPathStorage = agg::path_storage_integer<agg::int32, 6>;
using GlyphPathAdaptor = agg::serialized_integer_path_adaptor<agg::int32, 6>;
using GlyphGray8Adaptor = agg::serialized_scanlines_adaptor_aa<agg::int8u>;
using GlyphGray8Scanline = GlyphGray8Adaptor::embedded_scanline;
using GlyphMonoAdaptor = agg::serialized_scanlines_adaptor_bin;
using GlyphMonoScanline = GlyphMonoAdaptor::embedded_scanline;

class GlyphEngine {
public:
    GlyphEngine();
    ~GlyphEngine();
    GlyphEngine(const GlyphEngine&) = delete;
    GlyphEngine& operator=(const GlyphEngine&) = delete;

    // Makes the description's font current. False (the previous font stays) when nothing
    // resolves or the height is refused.
    bool CreateFont(const LOGFONTW& description, GlyphRendering rendering);
    // Makes a font file current, sized by the description's height, width and escapement.
    bool LoadFontFile(const std::string& path, int faceIndex, const LOGFONTW& description,
                      GlyphRendering rendering, std::string* error = nullptr);
    // Resize the current font (lfHeight and lfWidth rules).
    bool SetHeight(double height);
    bool SetWidth(double width);
    void SetFlipY(bool flip);
    bool FlipY() const { return m_flipY; }
    void SetHinting(bool hinting);
    bool Hinting() const { return m_hinting; }
    // The engine's mode value (2, or 3 for conversion runs); it changes nothing in this engine.
    void SetMode(int mode) { m_mode = mode; }
    int Mode() const { return m_mode; }

    bool HasFont() const { return m_face != nullptr; }
    const FontInstance* CurrentFont() const { return m_face ? &m_instance : nullptr; }
    const LOGFONTW& CurrentDescription() const { return m_description; }
    GlyphRendering Rendering() const { return m_rendering; }
    FreeTypeFace* CurrentFace() const { return m_face; }
    std::optional<OutlineMetrics> GetOutlineMetrics() const;
    // The current size's ascender and descender in whole pixels (both positive); false without a
    // font.
    bool SizeMetrics(long* ascent, long* descent) const;
    // The cmap's glyph of a character (0 when the font lacks it or there is no font).
    unsigned CharGlyphIndex(char32_t c) const;

    // AGG's font engine interface.
    bool PrepareGlyph(unsigned code);
    void WriteGlyphTo(agg::int8u* data) const;
    unsigned GlyphIndex() const { return m_glyphIndex; }
    unsigned DataSize() const { return m_dataSize; }
    GlyphDataType DataType() const { return m_dataType; }
    const agg::rect_i& Bounds() const { return m_bounds; }
    double AdvanceX() const { return m_advanceX; }
    double AdvanceY() const { return m_advanceY; }
    // Adds the 'kern' table's pair value of two glyph indices; false when the font has no 'kern'
    // table.
    bool AddKerning(unsigned first, unsigned second, double* x, double* y) const;
    const char* FontSignature() const { return m_signature.c_str(); }
    int ChangeStamp() const { return m_changeStamp; }

private:
    bool Select(FontInstance instance, FreeTypeFace* face, const LOGFONTW& description,
                GlyphRendering rendering);
    FreeTypeFace* KeepFace(std::unique_ptr<FreeTypeFace> face);
    void ApplySize();
    void UpdateSignature();
    bool Resize(const LOGFONTW& description);

    std::unique_ptr<FreeTypeLibrary> m_library;
    // Open faces by file and index, most recently used first.
    std::list<std::unique_ptr<FreeTypeFace>> m_faces;
    // Resolved descriptions (the LOGFONTW's bytes) with their instance.
    std::list<std::pair<std::string, FontInstance>> m_resolved;

    FreeTypeFace* m_face = nullptr;
    FontInstance m_instance;
    LOGFONTW m_description{};
    GlyphRendering m_rendering = kGlyphOutline;
    bool m_flipY = false;
    bool m_hinting = false;
    int m_mode = 2;
    std::string m_signature;
    int m_changeStamp = 0;

    unsigned m_glyphIndex = 0;
    unsigned m_dataSize = 0;
    GlyphDataType m_dataType = GlyphDataType::Invalid;
    agg::rect_i m_bounds{0, 0, 0, 0};
    double m_advanceX = 0;
    double m_advanceY = 0;
    GlyphPathStorage m_path;
    agg::scanline_storage_aa8 m_scanlinesAa;
    agg::scanline_storage_bin m_scanlinesBin;
};

} // namespace text
