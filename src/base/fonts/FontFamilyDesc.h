#pragma once
// The program's catalogue of installed font families: families in ordinal order of name, their
// styles (Regular, Bold Italic, ...) and, per style, the faces by character set; and the resolution
// of a stored font description against it. The installed fonts come from an enumerator (fontconfig
// and FreeType by default).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/FontTypes.h"

namespace qc::fonts {

class CFontFamily;
class CFontStyle;

class CFontFace {
public:
    ENUMLOGFONTEXW m_EnumLogFont;
    std::string m_ScriptName; // the script text, or "Default charset" for a synthesised face
    DWORD m_FontType = 0;
    double m_WidthRatio = 1.0; // average character width / character height
    bool m_HasRatio = false;
    CFontFamily* m_Family = nullptr;
    CFontStyle* m_Style = nullptr;

    const LOGFONTW& LogFont() const { return m_EnumLogFont.elfLogFont; }
    BYTE CharSet() const { return m_EnumLogFont.elfLogFont.lfCharSet; }
    std::string FullName() const { return GetWideField(m_EnumLogFont.elfFullName); }
};

class CFontStyle {
public:
    std::string m_Name;
    std::vector<CFontFace> m_Faces;
    CFontFamily* m_Family = nullptr;
};

class CFontFamily {
public:
    std::string m_Name;
    std::vector<std::unique_ptr<CFontStyle>> m_Styles;
};

// One result of a font enumeration: the description, the type flags and the text metrics that the
// width ratio comes from (0 when unknown).
struct FontEnumResult {
    ENUMLOGFONTEXW elf;
    DWORD fontType = 0;
    LONG aveCharWidth = 0;
    LONG height = 0;
};
using FontEnumCallback = std::function<int(const FontEnumResult&)>;

// The installed fonts as the enumeration sees them: every family of every character set, and the
// faces of one family. A callback returning 0 stops the enumeration.
class IFontEnumerator {
public:
    virtual ~IFontEnumerator() = default;
    virtual void EnumFamilies(const FontEnumCallback& callback) = 0;
    virtual void EnumFaces(const LOGFONTW& description, const FontEnumCallback& callback) = 0;
};

// fontconfig's installed fonts, with FreeType metrics; one result per face and character set
// covered.
std::unique_ptr<IFontEnumerator> CreateSystemFontEnumerator();

// The family that stands in for a face name that is not installed, with the description's weight
// and slant. sameMetrics is set when the configuration binds that family to the name itself (a
// metric-compatible stand-in, as for "Arial" or "Times New Roman"), not as a general default.
struct FontSubstitute {
    std::string family;
    bool sameMetrics = false;
};
using FontSubstitution = std::function<FontSubstitute(const LOGFONTW& description)>;
// fontconfig's substitution (its match for the name, weight and slant); an empty family when it
// has none.
FontSubstitute SystemFontSubstitute(const LOGFONTW& description);

// How a description was resolved, in the order the rules are tried.
enum class FontResolution {
    None,             // the list is empty
    ByName,           // the installed family of that name
    BySameMetrics,    // the substitute the configuration binds to the name
    ByPitchAndFamily, // a family of the same pitch and family byte
    ByCommonFallback, // one of the common fall-back families
    BySubstitute,     // the substitute for any other name
    FirstFamily,      // the first family of the list
};

class CFontFamilyDesc {
public:
    // The text of language string 28099 for synthesised faces (the language manager's text when it
    // has one).
    std::string m_DefaultCharsetName = "Default charset";
    // The substitution asked for a face name that is not installed (none when empty).
    FontSubstitution m_Substitution = SystemFontSubstitute;

    // Fills the list, or on a refresh adds the families that are new.
    void EnumFontFamiliesW(IFontEnumerator& enumerator);
    // Fills one family's styles and faces.
    void EnumFontsW(CFontFamily& family, IFontEnumerator& enumerator, LOGFONTW& description);

    const std::vector<std::unique_ptr<CFontFamily>>& Families() const { return m_Families; }

    CFontFamily* FindFontFamily(const std::string& name) const;
    static CFontStyle* FindFontStyle(CFontFamily* family, const std::string& styleName);
    // The family to use for a stored description: the family of its face name; else the family
    // the substitution binds to that name; else one of the same pitch and family byte; else a
    // common fall-back; else the substitution's family for the name; else the first family.
    CFontFamily* ResolveFontFamily(const LOGFONTW& description,
                                   FontResolution* how = nullptr) const;
    CFontFamily* FindFamilyForFont(const LOGFONTW& description) const;
    static CFontStyle* FindStyleForFont(CFontFamily* family, const LOGFONTW& description,
                                        bool exact);
    static const CFontFace* PickFaceForCharset(const CFontStyle* style,
                                               const LOGFONTW& description);

    // The enumeration callbacks (always 1: go on).
    static int EnumFamScreenCallBackEx1(const FontEnumResult& result, CFontFamilyDesc* self);
    static int EnumFaceCallBackEx(const FontEnumResult& result, CFontFamily* family);

private:
    std::vector<std::unique_ptr<CFontFamily>> m_Families;
    std::vector<CFontFamily*> m_NewFamilies;
    bool m_Refreshing = false;
};

// Dropped from every enumeration: raster fonts, the Mac character set, vertical ("@") faces.
bool IsFilteredOut(const FontEnumResult& result);

} // namespace qc::fonts
