#pragma once
// FreeType faces of the text layer. FreeType objects are not thread-safe: every glyph engine owns
// its own library and the faces opened in it, so engines on different threads share nothing.

#include <cstdint>
#include <memory>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

struct hb_font_t;

namespace text {

// The largest font file that is opened (a collection of big CJK faces stays well below it).
constexpr std::uint64_t kMaxFontFileBytes = 256ull << 20;

class FreeTypeLibrary {
public:
    FreeTypeLibrary();
    ~FreeTypeLibrary();
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;

    FT_Library Get() const { return m_library; }

private:
    FT_Library m_library = nullptr;
};

// One face of a font file, with the OS/2, hhea and post figures the height rule and the metrics
// read.
class FreeTypeFace {
public:
    ~FreeTypeFace();
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    // Opens a regular file of at most kMaxFontFileBytes; null with *error set when the file is
    // refused or FreeType cannot read it.
    static std::unique_ptr<FreeTypeFace> Open(FreeTypeLibrary& library, const std::string& path,
                                              int faceIndex, std::string* error);

    FT_Face Get() const { return m_face; }
    const std::string& Path() const { return m_path; }
    int FaceIndex() const { return m_faceIndex; }
    bool IsScalable() const;
    unsigned UnitsPerEm() const;
    // usWinAscent + usWinDescent of OS/2, else hhea's ascender - descender, else the em.
    unsigned CellUnits() const;
    // HarfBuzz's font over this face, made on first use.
    hb_font_t* HarfBuzzFont();

private:
    FreeTypeFace() = default;

    FT_Face m_face = nullptr;
    hb_font_t* m_hbFont = nullptr;
    std::string m_path;
    int m_faceIndex = 0;
};

} // namespace text
