#pragma once
// Reading names from fontconfig patterns, shared by the text layer's font resolution and the
// application's font list so that both name a face alike. Header-only: users link fontconfig.

#include <fontconfig/fontconfig.h>

#include <string>

namespace text {

// A string value of a pattern; empty when there is none.
inline std::string FcString(FcPattern* p, const char* object, int index = 0) {
    FcChar8* s = nullptr;
    if (FcPatternGetString(p, object, index, &s) != FcResultMatch || !s)
        return {};
    return reinterpret_cast<const char*>(s);
}

// The name GDI would list: fontconfig gives the typographic name first and the legacy
// (style-linked) name after it, each with its language; the last English entry is the legacy one
// ("DejaVu Sans Condensed" with "Bold", where the typographic pair is "DejaVu Sans" with "Condensed
// Bold").
inline std::string FcLegacyName(FcPattern* p, const char* object, const char* langObject) {
    std::string chosen, first;
    FcChar8* s = nullptr;
    for (int i = 0; FcPatternGetString(p, object, i, &s) == FcResultMatch; ++i) {
        const std::string lang = FcString(p, langObject, i);
        if (i == 0)
            first = reinterpret_cast<const char*>(s);
        if (lang.empty() || lang == "en" || lang.rfind("en-", 0) == 0)
            chosen = reinterpret_cast<const char*>(s);
    }
    return chosen.empty() ? first : chosen;
}

} // namespace text
