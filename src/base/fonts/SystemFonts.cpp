// The installed fonts through fontconfig, with the figures GDI's enumeration would give taken from
// the font files through FreeType: pitch and family class, the average character width and the
// character height.

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "base/fonts/FontFamilyDesc.h"
#include "platform/text/FontconfigNames.h"
#include "platform/win/Text.h"

namespace qc::fonts {
namespace {

// Ties a Windows charset to languages that stand for it. Unused places in langs are null and are
// skipped by Report.
struct CharsetRow {
    BYTE charset;
    const char* script;
    const char* langs[3]; // all must be covered
};

// In the order Windows lists the scripts of a face.
constexpr CharsetRow kCharsets[] = {
    {ANSI_CHARSET, "Western", {"en", "fr", "de"}},
    {EASTEUROPE_CHARSET, "Central European", {"pl", "cs", "hu"}},
    {RUSSIAN_CHARSET, "Cyrillic", {"ru", nullptr, nullptr}},
    {GREEK_CHARSET, "Greek", {"el", nullptr, nullptr}},
    {TURKISH_CHARSET, "Turkish", {"tr", nullptr, nullptr}},
    {HEBREW_CHARSET, "Hebrew", {"he", nullptr, nullptr}},
    {ARABIC_CHARSET, "Arabic", {"ar", nullptr, nullptr}},
    {BALTIC_CHARSET, "Baltic", {"lt", "lv", nullptr}},
    {VIETNAMESE_CHARSET, "Vietnamese", {"vi", nullptr, nullptr}},
    {THAI_CHARSET, "Thai", {"th", nullptr, nullptr}},
    {SHIFTJIS_CHARSET, "Japanese", {"ja", nullptr, nullptr}},
    {HANGUL_CHARSET, "Hangul", {"ko", nullptr, nullptr}},
    {GB2312_CHARSET, "CHINESE_GB2312", {"zh-cn", nullptr, nullptr}},
    {CHINESEBIG5_CHARSET, "CHINESE_BIG5", {"zh-tw", nullptr, nullptr}},
};

// Figures of one face of a font file. read means that opening was tried, not that it worked; the
// defaults stay when the file or its OS/2 table can't be used.
struct FileFigures {
    bool read = false;
    BYTE familyClass = FF_DONTCARE;
    LONG aveCharWidth = 0;
    LONG height = 0;
};

// Family class from the OS/2 table: PANOSE first, the IBM family class when PANOSE says nothing.
BYTE FamilyClassOf(const TT_OS2* os2) {
    if (!os2)
        return FF_DONTCARE;
    switch (os2->panose[0]) {
    case 2: // Latin text
        // In Latin text faces the second PANOSE byte is the serif style, where 11 to 13 are
        // sans-serif forms: {2, 11} gives FF_SWISS, {2, 2} gives FF_ROMAN.
        return (os2->panose[1] >= 11 && os2->panose[1] <= 13) ? FF_SWISS : FF_ROMAN;
    case 3:
        return FF_SCRIPT;
    case 4:
    case 5:
        return FF_DECORATIVE;
    default:
        break;
    }
    // The high byte holds the class and the low byte a subclass: 0x0805 >> 8 is 8, hence FF_SWISS.
    switch (os2->sFamilyClass >> 8) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
        return FF_ROMAN;
    case 8:
        return FF_SWISS;
    case 10:
        return FF_SCRIPT;
    case 9:
    case 12:
        return FF_DECORATIVE;
    default:
        return FF_DONTCARE;
    }
}

// Lists faces with fontconfig and completes them with figures read through FreeType. Both public
// calls go to List, which hands each pattern to Report, which in turn asks Figures. The figures
// are cached for the life of the object, so repeated listings don't open the same files again.
class CFontconfigEnumerator final : public IFontEnumerator {
public:
    CFontconfigEnumerator() {
        FcInit();
        // If this fails, m_Library stays null: Figures then returns its defaults and the faces are
        // still listed.
        FT_Init_FreeType(&m_Library);
    }
    ~CFontconfigEnumerator() override {
        if (m_Library)
            FT_Done_FreeType(m_Library);
    }

    void EnumFamilies(const FontEnumCallback& callback) override { List(nullptr, callback); }

    void EnumFaces(const LOGFONTW& description, const FontEnumCallback& callback) override {
        std::string family = GetWideField(description.lfFaceName);
        if (family.empty())
            return;
        List(&family, callback);
    }

private:
    // A null family lists all faces. The patterns belong to the set, so it is destroyed only after
    // the last Report.
    void List(const std::string* family, const FontEnumCallback& callback) {
        FcPattern* pattern = FcPatternCreate();
        if (!pattern)
            return;
        if (family)
            FcPatternAddString(pattern, FC_FAMILY,
                               reinterpret_cast<const FcChar8*>(family->c_str()));
        // FcFontList returns only the properties named here. A property that Report reads must
        // therefore be in this list, or Report sees it as absent; the closing nullptr ends the
        // argument list.
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_STYLE, FC_STYLELANG,
                                                FC_FULLNAME, FC_WEIGHT, FC_SLANT, FC_SPACING,
                                                FC_LANG, FC_FILE, FC_INDEX, FC_OUTLINE, nullptr);
        FcFontSet* set = objects ? FcFontList(nullptr, pattern, objects) : nullptr;
        if (set) {
            bool go = true;
            for (int i = 0; go && i < set->nfont; ++i)
                go = Report(set->fonts[i], family, callback);
            FcFontSetDestroy(set);
        }
        if (objects)
            FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
    }

    // One result per character set the face covers; false when the callback asked to stop.
    bool Report(FcPattern* p, const std::string* family, const FontEnumCallback& callback) {
        std::string name = ::text::FcLegacyName(p, FC_FAMILY, FC_FAMILYLANG);
        // The list matches any name of a face; only the faces listed under the asked name belong to
        // it.
        if (name.empty() || (family && !text::EqualsNoCase(name, *family)))
            return true;
        std::string style = ::text::FcLegacyName(p, FC_STYLE, FC_STYLELANG);
        std::string fullName = ::text::FcString(p, FC_FULLNAME);
        if (fullName.empty())
            fullName = style.empty() ? name : name + " " + style;
        // The values set here and below are what holds when a property is absent, as a failed
        // FcPatternGet call leaves its output unchanged.
        FcBool outline = FcTrue;
        FcPatternGetBool(p, FC_OUTLINE, 0, &outline);
        double weight = FC_WEIGHT_REGULAR;
        FcPatternGetDouble(p, FC_WEIGHT, 0, &weight);
        int slant = FC_SLANT_ROMAN, spacing = FC_PROPORTIONAL, index = 0;
        FcPatternGetInteger(p, FC_SLANT, 0, &slant);
        FcPatternGetInteger(p, FC_SPACING, 0, &spacing);
        FcPatternGetInteger(p, FC_INDEX, 0, &index);
        // The reference stays valid while the map grows, because std::map doesn't move its
        // elements.
        const FileFigures& figures = Figures(::text::FcString(p, FC_FILE), index);
        const bool fixed = spacing == FC_MONO || spacing == FC_DUAL || spacing == FC_CHARCELL;

        FontEnumResult result{};
        LOGFONTW& lf = result.elf.elfLogFont;
        // fontconfig has a weight scale of its own: its bold, 200, becomes 700 here.
        lf.lfWeight = LONG(std::lround(FcWeightToOpenTypeDouble(weight)));
        // Oblique faces count as italic too.
        lf.lfItalic = slant != FC_SLANT_ROMAN ? 1 : 0;
        lf.lfOutPrecision = OUT_STROKE_PRECIS;
        lf.lfClipPrecision = CLIP_STROKE_PRECIS;
        lf.lfQuality = DRAFT_QUALITY;
        // Fixed pitch overrides the class from the file, so a monospaced face gets FIXED_PITCH |
        // FF_MODERN even if its PANOSE bytes say sans-serif.
        lf.lfPitchAndFamily = BYTE((fixed ? FIXED_PITCH : VARIABLE_PITCH) |
                                   (fixed ? FF_MODERN : figures.familyClass));
        SetWideField(lf.lfFaceName, name);
        SetWideField(result.elf.elfFullName, fullName);
        SetWideField(result.elf.elfStyle, style);
        result.fontType = outline ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE;
        result.aveCharWidth = figures.aveCharWidth;
        result.height = figures.height;

        FcLangSet* langs = nullptr;
        bool any = false;
        // langs still belongs to the pattern and must not be destroyed here.
        if (FcPatternGetLangSet(p, FC_LANG, 0, &langs) == FcResultMatch && langs) {
            for (const auto& row : kCharsets) {
                bool covered = true;
                // One missing language rules the row out: a face with "lt" but not "lv" isn't
                // Baltic. A mere difference of territory doesn't count as missing.
                for (const char* l : row.langs)
                    if (l && FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(l)) ==
                                 FcLangDifferentLang)
                        covered = false;
                if (!covered)
                    continue;
                any = true;
                // The same result goes out for each row, with only the charset and script name
                // changed.
                lf.lfCharSet = row.charset;
                SetWideField(result.elf.elfScript, row.script);
                if (!callback(result))
                    return false;
            }
        }
        // A face that covers no row, or has no language data, is reported once as a symbol font,
        // so that it doesn't vanish from the list.
        if (!any) {
            lf.lfCharSet = SYMBOL_CHARSET;
            SetWideField(result.elf.elfScript, "Symbol");
            if (!callback(result))
                return false;
        }
        return true;
    }

    const FileFigures& Figures(const std::string& file, int index) {
        // The index is part of the key because one collection file can hold several faces. Looking
        // up a new key creates an entry with the defaults.
        FileFigures& f = m_Figures[{file, index}];
        if (f.read || file.empty() || !m_Library)
            return f;
        // Set before the file is opened, so that a broken file is tried only once.
        f.read = true;
        FT_Face face = nullptr;
        // A broken file gives no figures; the face is still listed as fontconfig saw it.
        if (FT_New_Face(m_Library, file.c_str(), index, &face) != 0 || !face)
            return f;
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        // FreeType marks a missing OS/2 table with version 0xFFFF. The table belongs to the face,
        // so its values are copied before FT_Done_Face.
        if (os2 && os2->version != 0xFFFF) {
            f.familyClass = FamilyClassOf(os2);
            f.aveCharWidth = os2->xAvgCharWidth;
            // Both parts are distances from the baseline, so their sum is the full height. It is
            // in font units like aveCharWidth, which makes their ratio independent of the text
            // size.
            f.height = LONG(os2->usWinAscent) + LONG(os2->usWinDescent);
        }
        FT_Done_Face(face);
        return f;
    }

    FT_Library m_Library = nullptr;
    std::map<std::pair<std::string, int>, FileFigures> m_Figures;
};

} // namespace

std::unique_ptr<IFontEnumerator> CreateSystemFontEnumerator() {
    return std::make_unique<CFontconfigEnumerator>();
}

// Asks fontconfig what it would show for the description. family is the matched face's name;
// sameMetrics tells whether the configuration itself ties that family to the asked name. An empty
// name or a failure gives a default-constructed result.
FontSubstitute SystemFontSubstitute(const LOGFONTW& description) {
    FontSubstitute result;
    const std::string name = GetWideField(description.lfFaceName);
    if (name.empty() || !FcInit())
        return result;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return result;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    // Without a weight the property is left out, and FcDefaultSubstitute fills it in.
    if (description.lfWeight > 0)
        FcPatternAddDouble(
            pattern, FC_WEIGHT,
            FcWeightFromOpenTypeDouble(std::min(double(description.lfWeight), 1000.0)));
    FcPatternAddInteger(pattern, FC_SLANT, description.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // This adds the configuration's aliases to the family names in pattern. They are read back
    // with their bindings below, so pattern has to live on after the match.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult matchResult = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &matchResult)) {
        result.family = ::text::FcLegacyName(match, FC_FAMILY, FC_FAMILYLANG);
        // The names the configuration put beside the asked one with a "same" or strong binding
        // (aliases of the name itself); general defaults come with a weak binding.
        FcValue value;
        FcValueBinding binding;
        // Looks for a firmly bound name that is also a name of the match. If the configuration
        // binds "DejaVu Serif" to "Times New Roman" as "same" and that family is matched, the
        // names meet and sameMetrics becomes true.
        for (int i = 1;
             !result.sameMetrics &&
             FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch;
             ++i) {
            if (value.type != FcTypeString || binding == FcValueBindingWeak)
                continue;
            const char* alias = reinterpret_cast<const char*>(value.u.s);
            // Tries each family name of the match until one equals the alias or the names run out.
            for (int j = 0; !result.sameMetrics; ++j) {
                FcChar8* family = nullptr;
                if (FcPatternGetString(match, FC_FAMILY, j, &family) != FcResultMatch)
                    break;
                result.sameMetrics =
                    text::EqualsNoCase(reinterpret_cast<const char*>(family), alias);
            }
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return result;
}

} // namespace qc::fonts
