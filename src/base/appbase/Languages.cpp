/*
 * Holds the table of interface languages and the two string operations built on it. A language is
 * a row number, and GetLanguageInfo turns it into its row for other code as well as for
 * GetSystemLocaleName, which derives a POSIX locale name from it. PickLocalizedText works on the
 * short code alone and finds one entry in a text such as "en=Open; de=Offnen".
 */
#include "base/appbase/Languages.h"

#include "platform/win/Text.h"

namespace qc::base {
namespace {
// The position of a row is the language number, so rows must keep their order. Row 0, English,
// also serves numbers out of range.
const LanguageInfo kLanguages[kLanguageCount] = {
    {"en", "en-US", "EN", "", "", false},
    {"ru", "ru-RU", "RU", "russian.dll", "ru", false},
    {"de", "de-DE", "DE", "german.dll", "de", false},
    {"pl", "pl-PL", "PL", "polish.dll", "pl", false},
    {"jp", "ja-JP", "JA", "japanese.dll", "ja", false},
    {"fr", "fr-FR", "FR", "french.dll", "fr", false},
    {"it", "it-IT", "IT", "italian.dll", "it", false},
    {"sp", "es-ES", "ES", "spanish.dll", "es", false},
    {"pt", "pt-PT", "PT", "portuguese.dll", "pt", false},
    {"zh", "zh-CN", "ZH-CN", "Chinese (Simplified), Simplified.dll", "zh-CN", false},
    {"fa", "fa", "FA", "persian.dll", "fa-IR", true},
    {"tr", "tr-TR", "TR", "turkish.dll", "tr", false},
    {"hi", "hi-IN", "HI", "hindi.dll", "hi", false},
    {"ur", "ur", "UR", "urdu.dll", "ur", true},
    {"bn", "bn", "BN", "Bengali.dll", "bn", false},
    {"ar", "ar", "AR", "arabic.dll", "ar", true},
};

bool StartsWithAsciiNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size())
        return false;
    // Folds only A to Z, so UTF-8 bytes are compared unchanged and the process locale has no
    // influence.
    for (size_t i = 0; i < prefix.size(); ++i) {
        char a = s[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z')
            a = char(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = char(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}
} // namespace

const LanguageInfo& GetLanguageInfo(int language) {
    // Both -1 and 16 give row 0, so the index stays inside the table.
    return kLanguages[(language >= 1 && language < kLanguageCount) ? language : 0];
}

std::string GetSystemLocaleName(int language) {
    const LanguageInfo& info = GetLanguageInfo(language);
    std::string_view locale = info.locale;
    if (locale.empty())
        return {};
    // "zh-CN" and "fa-IR" carry their region; otherwise the culture's region ("ja" + "ja-JP").
    std::string_view tag =
        locale.find('-') != std::string_view::npos ? locale : std::string_view(info.culture);
    size_t dash = tag.find('-');
    // "ja" takes "ja-JP" and becomes "ja_JP.UTF-8". Urdu's culture "ur" has no region, so the
    // result is empty.
    if (dash == std::string_view::npos || tag.substr(0, dash) != locale.substr(0, locale.find('-')))
        return {};
    return std::string(tag.substr(0, dash)) + "_" + std::string(tag.substr(dash + 1)) + ".UTF-8";
}

std::string PickLocalizedText(std::string_view code, std::string_view textIn) {
    std::string_view rest = text::Trim(textIn);
    // With "=" in the key, a code matches only as a whole.
    const std::string key = std::string(code) + "=";
    if (rest.empty())
        return {};
    while (!rest.empty()) {
        size_t semicolon = rest.find(';');
        std::string_view entry = text::Trim(rest.substr(0, semicolon));
        // The last entry needs its own case: npos + 1 wraps to 0, and substr(0) would return the
        // same text forever.
        rest = semicolon == std::string_view::npos ? std::string_view()
                                                   : text::Trim(rest.substr(semicolon + 1));
        // The first match wins. An entry with an empty value gives the same empty result as a
        // missing one.
        if (StartsWithAsciiNoCase(entry, key))
            return std::string(text::Trim(entry.substr(key.size())));
    }
    return {};
}

} // namespace qc::base
