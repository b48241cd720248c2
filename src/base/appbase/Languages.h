#pragma once
// The 16 user-interface languages and the texts that carry several languages at once ("en=Open;
// de=Offnen").

#include <string>
#include <string_view>

namespace qc::base {

struct LanguageInfo {
    const char* code;      // the program's two-letter code ("jp" and "sp" are its own)
    const char* culture;   // "ja-JP"
    const char* upperCode; // "JA"
    const char* library;   // the language's resource library name, empty for English
    const char* locale;    // the C run-time locale ("ja"), empty for English
    bool rightToLeft;
};

constexpr int kLanguageCount = 16;

// The row of a language number; numbers outside 1 to 15 give the row of 0 (English).
const LanguageInfo& GetLanguageInfo(int language);

// The system locale name for a language's character types: "<ll>_<RR>.UTF-8" from its locale or
// culture, empty for English and for languages whose culture names no region.
std::string GetSystemLocaleName(int language);

// The entry for the code in a multi-language text, or the empty text. Entries are "code=text"
// separated by
// ";", blanks around entries and texts ignored, the code compared without regard to case.
std::string PickLocalizedText(std::string_view code, std::string_view text);

} // namespace qc::base
