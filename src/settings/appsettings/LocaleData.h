#pragma once
// The locale data of the settings object, from ICU: the user's locale (LC_ALL, else LC_TIME, else
// LANG; "C", "POSIX" and locales without a Windows locale id count as en_US), the list of locale
// ids with their language names, the decimal separator and the date format the user reads.

#include <cstdint>
#include <string>
#include <vector>

namespace qc::settings {

// The ICU name of the user's locale ("de_DE").
std::string UserLocaleName();
// The Windows locale id of an ICU locale (0 when it has none).
std::uint32_t LocaleIdOf(const std::string& locale);

// ids: the user's locale first, then every locale ICU knows that has a locale id. names: firstName
// for the first, then each locale's language name in the display locale (at most 512 UTF-16
// units).
void EnumerateLocales(const std::string& userLocale, const std::string& displayLocale,
                      const std::string& firstName, std::vector<std::uint32_t>& ids,
                      std::vector<std::string>& names);

// The decimal separator of the locale's numbers ("." when ICU gives none).
std::string DecimalSeparator(const std::string& locale);

// "%d/%m/%Y" when "01/02/2020" read with the short date pattern of Russian (day first) and with
// the locale's own gives the same day, else "%m/%d/%Y".
std::string ChooseDateFormat(const std::string& locale);

} // namespace qc::settings
