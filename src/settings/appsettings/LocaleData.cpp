/*
 * Answers locale questions through ICU's C API. The environment is read in one place only, and the
 * name found there is what a caller passes on to the functions for the id, the separator and the
 * date format. Those take the locale as a parameter and keep no state between calls. ICU failures
 * do not reach the caller as errors: each function falls back to a default or an empty name
 * instead.
 */
#include "settings/appsettings/LocaleData.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>

#include <unicode/udat.h>
#include <unicode/uloc.h>
#include <unicode/unum.h>
#include <unicode/ustring.h>

namespace qc::settings {
namespace {

constexpr const char* kFallbackLocale = "en_US";
constexpr std::uint32_t kRussianLocaleId = 1049;
constexpr int kMaxLanguageName = 512;

std::string Utf16ToUtf8(const UChar* text, int32_t length) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    // This call only measures: without a buffer it sets needed and reports an overflow, which is
    // why its status is not looked at.
    u_strToUTF8(nullptr, 0, &needed, text, length, &status);
    if (needed <= 0)
        return {};
    std::string out(std::size_t(needed), '\0');
    // ICU functions return at once when the status passed in already holds a failure, so the
    // overflow left by the measuring call has to be cleared first.
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), needed, nullptr, text, length, &status);
    return U_FAILURE(status) ? std::string() : out;
}

struct DateFormatCloser {
    void operator()(UDateFormat* format) const { udat_close(format); }
};

// The day "01/02/2020" names in the locale's short date pattern, or nothing when it does not
// read.
std::optional<UDate> ParseShortDate(const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    // The time zone is fixed to UTC so that two locales reading the same day give the same
    // instant, whatever zone the machine is in.
    std::unique_ptr<UDateFormat, DateFormatCloser> format(
        udat_open(UDAT_NONE, UDAT_SHORT, locale.c_str(), u"UTC", -1, nullptr, 0, &status));
    if (U_FAILURE(status) || !format)
        return std::nullopt;
    int32_t position = 0;
    const UDate date = udat_parse(format.get(), u"01/02/2020", -1, &position, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    return date;
}

} // namespace

std::uint32_t LocaleIdOf(const std::string& locale) {
    return uloc_getLCID(locale.c_str());
}

std::string UserLocaleName() {
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        // A variable that is set but empty is passed over, so the next one in the order decides.
        if (value && *value) {
            name = value;
            break;
        }
    }
    if (!name)
        return kFallbackLocale;
    const std::string raw = name;
    const std::string base = raw.substr(0, raw.find_first_of(".@"));
    // The cut above has already turned "C.UTF-8" into "C", so both spellings end here.
    if (base == "C" || base == "POSIX")
        return kFallbackLocale;
    char canonical[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    // The code set and the modifier ("@euro") name no other locale.
    uloc_canonicalize(base.c_str(), canonical, ULOC_FULLNAME_CAPACITY, &status);
    // A name that fills the buffer without a terminator is only a warning to ICU, but it could not
    // be read as a C string, so it is refused like a failure.
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING ||
        LocaleIdOf(canonical) == 0)
        return kFallbackLocale;
    return canonical;
}

void EnumerateLocales(const std::string& userLocale, const std::string& displayLocale,
                      const std::string& firstName, std::vector<std::uint32_t>& ids,
                      std::vector<std::string>& names) {
    ids.clear();
    names.clear();
    ids.push_back(LocaleIdOf(userLocale));
    names.push_back(firstName);
    const int32_t count = uloc_countAvailable();
    for (int32_t i = 0; i < count; ++i) {
        const char* locale = uloc_getAvailable(i);
        const std::uint32_t id = locale ? LocaleIdOf(locale) : 0;
        // Skipped before either list grows, which keeps ids[i] and names[i] about the same locale.
        if (id == 0)
            continue;
        ids.push_back(id);
        UChar name[kMaxLanguageName + 1] = {};
        UErrorCode status = U_ZERO_ERROR;
        int32_t length =
            uloc_getDisplayLanguage(locale, displayLocale.c_str(), name, kMaxLanguageName, &status);
        // The id is already in its list, so a failed lookup still adds a name, an empty one. A
        // name of more than 512 units fails too and is not cut short.
        if (U_FAILURE(status))
            length = 0;
        names.push_back(Utf16ToUtf8(name, std::min(length, kMaxLanguageName)));
    }
}

std::string DecimalSeparator(const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* format = unum_open(UNUM_DECIMAL, nullptr, 0, locale.c_str(), nullptr, &status);
    std::string separator;
    if (U_SUCCESS(status) && format) {
        UChar symbol[16] = {};
        const int32_t length = unum_getSymbol(format, UNUM_DECIMAL_SEPARATOR_SYMBOL, symbol,
                                              int32_t(std::size(symbol)), &status);
        if (U_SUCCESS(status) && length > 0 && length < int32_t(std::size(symbol)))
            separator = Utf16ToUtf8(symbol, length);
    }
    if (format)
        unum_close(format);
    return separator.empty() ? "." : separator;
}

std::string ChooseDateFormat(const std::string& locale) {
    char russian[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLocaleForLCID(kRussianLocaleId, russian, ULOC_FULLNAME_CAPACITY, &status);
    const std::optional<UDate> dayFirst =
        U_SUCCESS(status) ? ParseShortDate(russian) : std::nullopt;
    const std::optional<UDate> own = ParseShortDate(locale);
    // UDate counts milliseconds. Day first reads 1 February and month first 2 January, 30 days or
    // 2,592,000,000 apart, so 500 only absorbs rounding. If either date does not read, month first
    // is used.
    if (dayFirst && own && std::fabs(*dayFirst - *own) < 500.0)
        return "%d/%m/%Y";
    return "%m/%d/%Y";
}

} // namespace qc::settings
