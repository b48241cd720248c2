/*
 * Opens font files through FreeType and gives the figures the text layer sizes glyphs by. A
 * FreeTypeLibrary comes first and has to outlive its faces, since FT_Done_FreeType also closes the
 * faces still open in it. Open checks the file before FreeType sees it and hands out a face only
 * when every check passed. The HarfBuzz font is made later, on demand, and lives as long as its
 * face.
 */
#include "platform/text/FreeTypeFace.h"
#include FT_TRUETYPE_TABLES_H

#include <hb-ft.h>
#include <hb.h>

#include "platform/win/BoundedFile.h"

namespace text {

FreeTypeLibrary::FreeTypeLibrary() {
    if (FT_Init_FreeType(&m_library) != 0)
        m_library = nullptr;
}

FreeTypeLibrary::~FreeTypeLibrary() {
    if (m_library)
        FT_Done_FreeType(m_library);
}

// The HarfBuzz font holds its own reference to the face, so it lets go first and FT_Done_Face then
// gives up the one taken in Open.
FreeTypeFace::~FreeTypeFace() {
    if (m_hbFont)
        hb_font_destroy(m_hbFont);
    if (m_face)
        FT_Done_Face(m_face);
}

std::unique_ptr<FreeTypeFace> FreeTypeFace::Open(FreeTypeLibrary& library, const std::string& path,
                                                 int faceIndex, std::string* error) {
    if (!library.Get()) {
        if (error)
            *error = "FreeType is not available";
        return nullptr;
    }
    const qc::fsutil::FileCap cap{kMaxFontFileBytes, "font file"};
    if (auto checked = qc::fsutil::CheckRegularFile(path, cap); !checked) {
        if (error)
            *error = checked.message;
        return nullptr;
    }
    // FreeType takes a negative index as a request to count the faces, not to load one.
    if (faceIndex < 0) {
        if (error)
            *error = path + ": no face " + std::to_string(faceIndex);
        return nullptr;
    }
    std::unique_ptr<FreeTypeFace> face(new FreeTypeFace);
    const FT_Error e = FT_New_Face(library.Get(), path.c_str(), faceIndex, &face->m_face);
    if (e != 0 || !face->m_face) {
        face->m_face = nullptr;
        if (error)
            *error = path + ": not a font FreeType can read (error " + std::to_string(e) + ")";
        return nullptr;
    }
    // A face without an em (a broken head table) cannot be scaled.
    if (FT_IS_SCALABLE(face->m_face) && face->m_face->units_per_EM == 0) {
        if (error)
            *error = path + ": the font has no em size";
        return nullptr;
    }
    face->m_path = path;
    face->m_faceIndex = faceIndex;
    return face;
}

bool FreeTypeFace::IsScalable() const {
    return m_face && FT_IS_SCALABLE(m_face);
}

unsigned FreeTypeFace::UnitsPerEm() const {
    return m_face && m_face->units_per_EM ? m_face->units_per_EM : 1000u;
}

// Ascents of 1900 and descents of 500 give 2400 either way: usWinDescent is stored positive and
// added, hhea's descender is negative and subtracted. Version 0xFFFF is FreeType's mark for a
// missing OS/2 table.
unsigned FreeTypeFace::CellUnits() const {
    if (!m_face)
        return 1000u;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(m_face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && unsigned(os2->usWinAscent) + os2->usWinDescent > 0)
        return unsigned(os2->usWinAscent) + os2->usWinDescent;
    const long hhea = long(m_face->ascender) - long(m_face->descender);
    if (hhea > 0)
        return unsigned(hhea);
    return UnitsPerEm();
}

hb_font_t* FreeTypeFace::HarfBuzzFont() {
    if (!m_hbFont && m_face)
        m_hbFont = hb_ft_font_create_referenced(m_face);
    return m_hbFont;
}

} // namespace text
