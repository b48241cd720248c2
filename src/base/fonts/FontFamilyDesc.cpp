/*
 * Builds the catalogue of installed fonts and resolves stored font descriptions against it.
 * Filling runs in two passes: the enumerator first reports families, which are inserted in name
 * order, and then the faces of each family, which are grouped into styles and linked back to their
 * owners. The lookups rely on those links, so a family is usable for style matching only after its
 * faces were enumerated. Resolution tries a fixed chain of rules from the exact name down to the
 * first family, and reports which one applied.
 */
#include "base/fonts/FontFamilyDesc.h"

#include <algorithm>
#include <exception>

#include "platform/win/Log.h"
#include "platform/win/Text.h"

namespace qc::fonts {

bool IsFilteredOut(const FontEnumResult& result) {
    if (result.fontType & RASTER_FONTTYPE)
        return true;
    if (result.elf.elfLogFont.lfCharSet == MAC_CHARSET)
        return true;
    // An empty name has a zero here and passes; the family callback drops it later.
    return result.elf.elfLogFont.lfFaceName[0] == u'@';
}

// Adds one family per name, ignoring case, since the same family is reported again for each
// character set. An exception is logged and swallowed, so one family that fails does not end the
// enumeration.
int CFontFamilyDesc::EnumFamScreenCallBackEx1(const FontEnumResult& result, CFontFamilyDesc* self) {
    if (IsFilteredOut(result))
        return 1;
    std::string name = GetWideField(result.elf.elfLogFont.lfFaceName);
    try {
        if (name.empty() || self->FindFontFamily(name))
            return 1;
        auto family = std::make_unique<CFontFamily>();
        family->m_Name = name;
        // Inserting before the first greater name keeps the list sorted without a separate sort:
        // Calibri goes between Arial and Tahoma. The comparison is by byte value, so capitals come
        // before small letters.
        auto pos = std::find_if(self->m_Families.begin(), self->m_Families.end(),
                                [&](const auto& f) { return f->m_Name.compare(name) > 0; });
        // Taken before the move empties the unique_ptr. The family stays at its heap address when
        // the vector grows, so the pointer remains valid in m_NewFamilies.
        CFontFamily* added = family.get();
        self->m_Families.insert(pos, std::move(family));
        if (self->m_Refreshing)
            self->m_NewFamilies.push_back(added);
    } catch (const std::exception& e) {
        QC_LOG_ERROR("Failed to create font family description for %s: %s", name.c_str(), e.what());
    }
    return 1;
}

// Files the face under the style of exactly the same name, creating that style on first sight.
// Faces are appended without a check for duplicates, so enumerating a family twice would double
// them; the refresh avoids this by visiting new families only.
int CFontFamilyDesc::EnumFaceCallBackEx(const FontEnumResult& result, CFontFamily* family) {
    if (IsFilteredOut(result))
        return 1;
    std::string styleName = GetWideField(result.elf.elfStyle);
    CFontStyle* style = nullptr;
    for (auto& s : family->m_Styles)
        if (s->m_Name == styleName)
            style = s.get();
    if (!style) {
        family->m_Styles.push_back(std::make_unique<CFontStyle>());
        style = family->m_Styles.back().get();
        style->m_Name = styleName;
    }
    CFontFace face;
    face.m_EnumLogFont = result.elf;
    face.m_ScriptName = GetWideField(result.elf.elfScript);
    face.m_FontType = result.fontType;
    // Both metrics must be positive, which also avoids a division by zero. An average width of 7
    // and a height of 14 give 0.5; otherwise the ratio stays 1.0 with m_HasRatio false.
    if (result.aveCharWidth > 0 && result.height > 0) {
        face.m_WidthRatio = double(result.aveCharWidth) / double(result.height);
        face.m_HasRatio = true;
    }
    style->m_Faces.push_back(std::move(face));
    return 1;
}

void CFontFamilyDesc::EnumFontFamiliesW(IFontEnumerator& enumerator) {
    // Must be read before the enumeration, because the callback fills m_Families. On a refresh
    // only the families collected in m_NewFamilies get their faces read; known families keep their
    // data, and families no longer reported stay in the list.
    m_Refreshing = !m_Families.empty();
    m_NewFamilies.clear();
    enumerator.EnumFamilies(
        [this](const FontEnumResult& r) { return EnumFamScreenCallBackEx1(r, this); });
    LOGFONTW description{};
    description.lfCharSet = DEFAULT_CHARSET;
    if (m_Refreshing) {
        QC_LOG_DEBUG("Updated fonts:");
        for (CFontFamily* family : m_NewFamilies) {
            QC_LOG_DEBUG("%s", family->m_Name.c_str());
            EnumFontsW(*family, enumerator, description);
        }
    } else {
        for (auto& family : m_Families) {
            QC_LOG_INFO("%s", family->m_Name.c_str());
            EnumFontsW(*family, enumerator, description);
        }
    }
    m_NewFamilies.clear();
    m_Refreshing = false;
}

void CFontFamilyDesc::EnumFontsW(CFontFamily& family, IFontEnumerator& enumerator,
                                 LOGFONTW& description) {
    // The caller reuses one description for all families, so the name and character set are set
    // anew on each call.
    SetWideField(description.lfFaceName, family.m_Name);
    description.lfCharSet = DEFAULT_CHARSET;
    enumerator.EnumFaces(
        description, [&family](const FontEnumResult& r) { return EnumFaceCallBackEx(r, &family); });
    std::erase_if(family.m_Styles, [](const auto& s) { return s->m_Faces.empty(); });
    for (auto& style : family.m_Styles) {
        QC_LOG_INFO("\t%s", style->m_Name.c_str());
        for (const auto& face : style->m_Faces)
            QC_LOG_INFO("\t\t%s, %s, %i", face.FullName().c_str(), face.m_ScriptName.c_str(),
                        int(face.m_FontType));
        bool hasDefault =
            std::any_of(style->m_Faces.begin(), style->m_Faces.end(),
                        [](const CFontFace& f) { return f.CharSet() == DEFAULT_CHARSET; });
        // Gives each style a face for DEFAULT_CHARSET when none was reported, copied from its ANSI
        // face or else from its first one. It goes to the front, so code that looks at the first
        // face of a style sees this copy. It is added after the logging, which therefore lists
        // enumerated faces only.
        if (!hasDefault && !style->m_Faces.empty()) {
            auto ansi =
                std::find_if(style->m_Faces.begin(), style->m_Faces.end(),
                             [](const CFontFace& f) { return f.CharSet() == ANSI_CHARSET; });
            CFontFace synthesised = ansi != style->m_Faces.end() ? *ansi : style->m_Faces.front();
            synthesised.m_EnumLogFont.elfLogFont.lfCharSet = DEFAULT_CHARSET;
            synthesised.m_ScriptName = m_DefaultCharsetName;
            SetWideField(synthesised.m_EnumLogFont.elfScript, m_DefaultCharsetName);
            style->m_Faces.insert(style->m_Faces.begin(), std::move(synthesised));
        }
    }
    // The links are set last so that synthesised faces get them too. FindStyleForFont returns a
    // face's m_Style and would give null without this pass. Families and styles are held by
    // unique_ptr, so the stored addresses survive growth of the vectors.
    for (auto& style : family.m_Styles) {
        style->m_Family = &family;
        for (auto& face : style->m_Faces) {
            face.m_Family = &family;
            face.m_Style = style.get();
        }
    }
}

CFontFamily* CFontFamilyDesc::FindFontFamily(const std::string& name) const {
    for (const auto& f : m_Families)
        if (text::EqualsNoCase(f->m_Name, name))
            return f.get();
    return nullptr;
}

CFontStyle* CFontFamilyDesc::FindFontStyle(CFontFamily* family, const std::string& styleName) {
    if (!family)
        return nullptr;
    for (const auto& s : family->m_Styles)
        if (text::EqualsNoCase(s->m_Name, styleName))
            return s.get();
    return nullptr;
}

// Prefers the requested character set, then the default one, then ANSI, and finally takes the
// first face whatever its set. The result points into m_Faces and is valid only until that vector
// changes.
const CFontFace* CFontFamilyDesc::PickFaceForCharset(const CFontStyle* style,
                                                     const LOGFONTW& description) {
    if (!style || style->m_Faces.empty())
        return nullptr;
    for (BYTE cs : {description.lfCharSet, DEFAULT_CHARSET, ANSI_CHARSET}) {
        for (const auto& f : style->m_Faces)
            if (f.CharSet() == cs)
                return &f;
    }
    return &style->m_Faces.front();
}

// Relaxes the request step by step and returns the style of the first weight and slant that has a
// face. For weight 700 and italic 1 the order is 700/1, 700/0, 400/1, 400/0 and 0/0. With exact
// set, no match gives null; otherwise the first style stands in.
CFontStyle* CFontFamilyDesc::FindStyleForFont(CFontFamily* family, const LOGFONTW& description,
                                              bool exact) {
    if (!family)
        return nullptr;
    const LONG weight = description.lfWeight;
    const BYTE italic = description.lfItalic;
    std::vector<std::pair<LONG, BYTE>> candidates = {{weight, italic}};
    if (weight != 0)
        candidates.push_back({weight, 0});
    if (italic)
        candidates.push_back({FW_NORMAL, italic});
    candidates.push_back({FW_NORMAL, 0});
    candidates.push_back({0, 0});
    for (const auto& [w, it] : candidates) {
        std::vector<const CFontFace*> matches;
        for (const auto& style : family->m_Styles)
            for (const auto& face : style->m_Faces)
                if (face.LogFont().lfWeight == w && face.LogFont().lfItalic == it)
                    matches.push_back(&face);
        if (matches.empty())
            continue;
        // The character set only decides between faces of the same weight and slant, so a closer
        // weight wins even when its faces lack the requested set.
        for (BYTE cs : {description.lfCharSet, DEFAULT_CHARSET, ANSI_CHARSET}) {
            for (const CFontFace* f : matches)
                if (f->CharSet() == cs)
                    return f->m_Style;
        }
        return matches.front()->m_Style;
    }
    if (exact || family->m_Styles.empty())
        return nullptr;
    return family->m_Styles.front().get();
}

// Tries the name first, then the families with a style whose first face has the same pitch and
// family byte. Among those, the first that also matches in weight and slant wins; failing that,
// the first one that qualified at all.
CFontFamily* CFontFamilyDesc::FindFamilyForFont(const LOGFONTW& description) const {
    if (CFontFamily* f = FindFontFamily(GetWideField(description.lfFaceName)))
        return f;
    CFontFamily* firstQualifying = nullptr;
    for (const auto& family : m_Families) {
        bool qualifies =
            std::any_of(family->m_Styles.begin(), family->m_Styles.end(), [&](const auto& s) {
                return !s->m_Faces.empty() && s->m_Faces.front().LogFont().lfPitchAndFamily ==
                                                  description.lfPitchAndFamily;
            });
        if (!qualifies)
            continue;
        if (FindStyleForFont(family.get(), description, true))
            return family.get();
        if (!firstQualifying)
            firstQualifying = family.get();
    }
    return firstQualifying;
}

CFontFamily* CFontFamilyDesc::ResolveFontFamily(const LOGFONTW& description,
                                                FontResolution* how) const {
    FontResolution rule = FontResolution::None;
    // The lambda lets each rule record itself and return at once, while the result still passes
    // through the single place that fills how.
    CFontFamily* family = [&]() -> CFontFamily* {
        const std::string name = GetWideField(description.lfFaceName);
        if (CFontFamily* f = FindFontFamily(name)) {
            rule = FontResolution::ByName;
            return f;
        }
        if (m_Families.empty())
            return nullptr;
        FontSubstitute substitute;
        if (m_Substitution && !name.empty())
            substitute = m_Substitution(description);
        // A substitute counts only if it is in the catalogue itself; otherwise it is treated as if
        // there were none.
        CFontFamily* substituteFamily =
            substitute.family.empty() ? nullptr : FindFontFamily(substitute.family);
        // Only a substitute with the same metrics is used this early, as it keeps text widths. A
        // general one waits until the pitch rule and the common families have failed.
        if (substituteFamily && substitute.sameMetrics) {
            rule = FontResolution::BySameMetrics;
            return substituteFamily;
        }
        if (CFontFamily* f = FindFamilyForFont(description)) {
            rule = FontResolution::ByPitchAndFamily;
            return f;
        }
        for (const char* fallback : {"Calibri", "Arial", "Times New Roman", "Microsoft Sans Serif",
                                     "MS Sans Serif", "Tahoma", "Segoe UI"}) {
            if (CFontFamily* f = FindFontFamily(fallback)) {
                rule = FontResolution::ByCommonFallback;
                return f;
            }
        }
        if (substituteFamily) {
            rule = FontResolution::BySubstitute;
            return substituteFamily;
        }
        // front() is valid because an empty list has already returned null above.
        rule = FontResolution::FirstFamily;
        return m_Families.front().get();
    }();
    if (how)
        *how = rule;
    return family;
}

} // namespace qc::fonts
