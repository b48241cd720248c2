// Number and date-time formats of the chart kit: the symbols come from ICU's locale data, the
// formatting is ours. User patterns are read here only, letter by letter; no outside format
// function sees them.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>

#include <unicode/dcfmtsym.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

#include "platform/chart/ChartKit.h"

namespace chartkit {

namespace {

// toUTF8String appends to its target, so starting from an empty string gives exactly the converted
// text.
std::string Utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// Builds the symbols in two independent steps, numbers and then dates. If ICU fails in either one,
// that step is skipped: the number fields keep the values LocaleSymbols starts with, and the name
// lists are filled from the English tables at the end.
LocaleSymbols MakeSymbols(std::uint32_t localeId) {
    LocaleSymbols symbols;
    std::string name = "en_US";
    if (localeId != 0) {
        char buffer[ULOC_FULLNAME_CAPACITY] = {};
        UErrorCode status = U_ZERO_ERROR;
        // Mapping the id to a name is not proof enough, as ICU can answer with a related locale.
        // Converting the name back and comparing ids catches that. Id 0 skips the lookup and stays
        // with en_US.
        const int32_t n = uloc_getLocaleForLCID(localeId, buffer, sizeof buffer, &status);
        // An id that does not name a locale of its own keeps "C"/en-US.
        if (U_SUCCESS(status) && n > 0 && uloc_getLCID(buffer) == localeId)
            name = buffer;
    }
    const icu::Locale locale(name.c_str());
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols number(locale, status);
    if (U_SUCCESS(status)) {
        symbols.decimal =
            Utf8(number.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
        symbols.group = Utf8(number.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
        symbols.currency = Utf8(number.getSymbol(icu::DecimalFormatSymbols::kCurrencySymbol));
        symbols.percent = Utf8(number.getSymbol(icu::DecimalFormatSymbols::kPercentSymbol));
        symbols.minus = Utf8(number.getSymbol(icu::DecimalFormatSymbols::kMinusSignSymbol));
    }
    // ICU calls do nothing when handed a status that already holds an error, so a failure in the
    // number symbols has to be cleared here or the date names would be lost too.
    status = U_ZERO_ERROR;
    icu::DateFormatSymbols dates(locale, status);
    if (U_SUCCESS(status)) {
        int32_t count = 0;
        // The array belongs to the DateFormatSymbols object, so each name is copied out as UTF-8
        // while that object is alive. The cap of 12 keeps a longer list from pushing extra months.
        const icu::UnicodeString* list = dates.getMonths(count);
        for (int32_t i = 0; i < count && i < 12; ++i)
            symbols.months.push_back(Utf8(list[i]));
        list = dates.getShortMonths(count);
        for (int32_t i = 0; i < count && i < 12; ++i)
            symbols.shortMonths.push_back(Utf8(list[i]));
        list = dates.getWeekdays(count); // index 1 is Sunday
        // Skipping index 0 makes the stored lists start with Sunday at 0, which is the numbering
        // DateFields::weekday uses.
        for (int32_t i = 1; i < count && i <= 7; ++i)
            symbols.days.push_back(Utf8(list[i]));
        list = dates.getShortWeekdays(count);
        for (int32_t i = 1; i < count && i <= 7; ++i)
            symbols.shortDays.push_back(Utf8(list[i]));
        list = dates.getAmPmStrings(count);
        if (count >= 2) {
            symbols.am = Utf8(list[0]);
            symbols.pm = Utf8(list[1]);
        }
    }
    static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
    static const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                        "Thursday", "Friday", "Saturday"};
    // FormatDateTimePattern indexes these lists without a bounds check, so they must leave here
    // with exactly 12 entries. Long and short names are replaced together, which keeps one
    // language across both.
    if (symbols.months.size() != 12 || symbols.shortMonths.size() != 12) {
        symbols.months.assign(std::begin(kMonths), std::end(kMonths));
        symbols.shortMonths.clear();
        for (const char* m : kMonths)
            symbols.shortMonths.push_back(std::string(m).substr(0, 3));
    }
    // Same rule for the weekdays: seven entries in both lists or the English ones. The short form
    // is the first three letters, so Wednesday becomes Wed.
    if (symbols.days.size() != 7 || symbols.shortDays.size() != 7) {
        symbols.days.assign(std::begin(kDays), std::end(kDays));
        symbols.shortDays.clear();
        for (const char* d : kDays)
            symbols.shortDays.push_back(std::string(d).substr(0, 3));
    }
    return symbols;
}

// Digits of |value| with a fixed count of decimals, or the shortest form within 15 significant
// digits (decimals < 0); '.' as the decimal point.
std::string FixedDigits(double value, int decimals) {
    // Large enough for the longest results: the biggest double has 309 whole digits plus at most 9
    // decimals from FormatNumber, and the automatic form asks for at most 320 places.
    char buffer[400];
    std::to_chars_result r;
    if (decimals >= 0) {
        // to_chars ignores the C locale, so the point is a '.' on every system; Localise depends
        // on that to find it.
        r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                          decimals);
    } else {
        // 15 significant digits, trailing zeros dropped.
        const int magnitude = value == 0 ? 0 : int(std::floor(std::log10(value)));
        // The first significant digit uses up one of the 15, hence 14 minus its power of ten. For
        // 1234.5 the power is 3, giving 11 places and, once the zeros are dropped, "1234.5". From
        // 1e15 up the count would go negative, so it is held at 0. The logarithm needs a value
        // that is not negative; FormatNumber passes the absolute value.
        const int places = std::clamp(14 - magnitude, 0, 320);
        r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, places);
        if (r.ec == std::errc()) {
            std::string s(buffer, r.ptr);
            // Zeros may go only when there is a decimal point; without this test "100" would
            // shrink to "1".
            if (s.find('.') != std::string::npos) {
                while (!s.empty() && s.back() == '0')
                    s.pop_back();
                if (!s.empty() && s.back() == '.')
                    s.pop_back();
            }
            return s;
        }
    }
    return r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string("0");
}

// Puts the locale's decimal point and (when asked) grouping separators into plain digits.
std::string Localise(const std::string& digits, bool group, const LocaleSymbols& symbols) {
    // Without a point, find gives npos and substr then takes the whole string, so integers need no
    // separate path.
    const std::size_t dot = digits.find('.');
    const std::string whole = digits.substr(0, dot);
    std::string out;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A separator goes in wherever the number of digits still to come is a multiple of three.
        // In "1234567" that is before the 2 and before the 5, giving 1,234,567 with a comma. The
        // input must carry no sign, since a leading '-' would be counted as a digit.
        if (group && i > 0 && (whole.size() - i) % 3 == 0)
            out += symbols.group;
        out += whole[i];
    }
    if (dot != std::string::npos)
        out += symbols.decimal + digits.substr(dot + 1);
    return out;
}

std::string Scientific(double magnitude, int decimals, const LocaleSymbols& symbols) {
    // Correctly rounded digits, then the kit's exponent form (a sign and at least two digits).
    char buffer[64];
    // Negative decimals select the shortest digits that read back as the same double; otherwise
    // the mantissa gets exactly that many decimals.
    const std::to_chars_result r = decimals >= 0
                                       ? std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                                       std::chars_format::scientific, decimals)
                                       : std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                                       std::chars_format::scientific);
    if (r.ec != std::errc())
        return "0";
    const std::string text(buffer, r.ptr);
    const std::size_t e = text.find('e');
    const std::string mantissa = text.substr(0, e);
    // atoi accepts the sign that follows the 'e'. For 0.00005 the text is "5e-05", the exponent
    // reads as -5, and it is written back as a minus sign and "05".
    int exponent = e == std::string::npos ? 0 : std::atoi(text.c_str() + e + 1);
    std::string exp = std::to_string(std::abs(exponent));
    if (exp.size() < 2)
        exp.insert(0, 1, '0');
    // The mantissa has a single digit before the point, so grouping is off.
    return Localise(mantissa, false, symbols) + symbols.exponent + (exponent < 0 ? "-" : "+") + exp;
}

// An OLE date's fields.
struct DateFields {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, weekday = 6;
};

// Splits a day count into calendar fields. Values that are not finite or lie more than three
// million days from the base give the default fields, 1899-12-30 at midnight, a Saturday; the
// check also keeps the conversion to whole seconds within range.
DateFields FieldsOf(double oleDate) {
    DateFields f;
    if (!std::isfinite(oleDate) || std::fabs(oleDate) > 3.0e6)
        return f;
    // Whole seconds, rounded; the time part of a negative date counts forwards from its day.
    const long long total = std::llround(oleDate * 86400.0);
    long long days = total / 86400, seconds = total % 86400;
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    f.hour = int(seconds / 3600);
    f.minute = int(seconds / 60 % 60);
    f.second = int(seconds % 60);
    // Days since 1899-12-30 to a civil date (days from 1970-01-01 is days - 25569).
    long long z = days - 25569 + 719468;
    // The calendar repeats every 400 years, or 146097 days. Subtracting 146096 from negative
    // values first makes the truncating division round down, so the day within the era stays
    // between 0 and 146096.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    // Years here begin on 1 March, which puts the leap day at the end. Day 0 gives z = 693899, era
    // 4, doe 109511, yoe 299, doy 304 and mp 9, which is 30 December 1899.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    f.day = int(doy - (153 * mp + 2) / 5 + 1);
    f.month = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the March-based year, so they belong to the next calendar year.
    f.year = int(yoe + era * 400 + (f.month <= 2 ? 1 : 0));
    const long long unixDays = days - 25569;
    // The remainder can be negative for dates before 1970, so 7 is added before the last modulo.
    // Day 0 is -25569 from 1970, remainder -5, and (-5 + 7 + 4) % 7 = 6, Saturday.
    f.weekday = int(((unixDays % 7) + 7 + 4) % 7); // 1970-01-01 was a Thursday (4)
    return f;
}

std::string Two(int v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

// The built-in patterns keep their order and separators in every locale; only the names and the
// am/pm marks change with the symbols. A category without a case of its own gets the date and time
// together.
std::string CategoryPattern(int category, const std::string& custom) {
    switch (category) {
    case kDtLongDate:
        return "dddd, MMMM d, yyyy";
    case kDtShortDate:
        return "M/d/yyyy";
    case kDtLongTime:
        return "h:mm:ss tt";
    case kDtShortTime:
        return "h:mm tt";
    case kDtMonthDay:
        return "MMMM d";
    case kDtMonthYear:
        return "MMMM yyyy";
    case kDtCustom:
        return custom;
    default:
        return "M/d/yyyy h:mm:ss tt";
    }
}

} // namespace

// Builds each locale's symbols on first request and keeps them. The reference outlives the lock
// because map nodes do not move on insertion and nothing here erases or alters an entry. The lock
// is held while symbols are built, so two threads cannot build the same entry.
const LocaleSymbols& SymbolsForLocale(std::uint32_t localeId) {
    static std::mutex lock;
    static std::map<std::uint32_t, LocaleSymbols> made;
    std::lock_guard guard(lock);
    auto it = made.find(localeId);
    if (it == made.end())
        it = made.emplace(localeId, MakeSymbols(localeId)).first;
    return it->second;
}

// Reads the pattern in runs of one repeated letter, where the run length picks the form: with 5
// March, "d" gives 5, "dd" 05, and three or more letters a weekday name. Case matters, as M is the
// month and m the minute. The name lists in symbols must hold 12 months and 7 days.
std::string FormatDateTimePattern(std::string_view pattern, double oleDate,
                                  const LocaleSymbols& symbols) {
    const DateFields f = FieldsOf(oleDate);
    std::string out;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        // Quoted text is copied without being read as letters. An empty pair of quotes stands for
        // one apostrophe, and an opening quote with no partner makes the rest of the pattern
        // literal.
        if (c == '\'') {
            const std::size_t end = pattern.find('\'', i + 1);
            if (end == std::string_view::npos) {
                out.append(pattern.substr(i + 1));
                break;
            }
            if (end == i + 1)
                out += '\'';
            else
                out.append(pattern.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        // Hours 0 and 12 both show as 12 on the 12-hour clock; 13 shows as 1.
        const int hour12 = f.hour % 12 == 0 ? 12 : f.hour % 12;
        switch (c) {
        case 'd':
            out += run == 1   ? std::to_string(f.day)
                   : run == 2 ? Two(f.day)
                   : run == 3 ? symbols.shortDays[std::size_t(f.weekday)]
                              : symbols.days[std::size_t(f.weekday)];
            break;
        case 'M':
            out += run == 1   ? std::to_string(f.month)
                   : run == 2 ? Two(f.month)
                   : run == 3 ? symbols.shortMonths[std::size_t(f.month - 1)]
                              : symbols.months[std::size_t(f.month - 1)];
            break;
        case 'y':
            out += run == 1   ? std::to_string(f.year % 100)
                   : run == 2 ? Two(f.year % 100)
                              : std::to_string(f.year);
            break;
        case 'h':
            out += run == 1 ? std::to_string(hour12) : Two(hour12);
            break;
        case 'H':
            out += run == 1 ? std::to_string(f.hour) : Two(f.hour);
            break;
        case 'm':
            out += run == 1 ? std::to_string(f.minute) : Two(f.minute);
            break;
        case 's':
            out += run == 1 ? std::to_string(f.second) : Two(f.second);
            break;
        case 't': {
            const std::string& mark = f.hour < 12 ? symbols.am : symbols.pm;
            out += run == 1 ? mark.substr(0, 1) : mark;
            break;
        }
        default:
            // Separators and unknown letters are copied with their whole run, since i moves on by
            // the full run below.
            out.append(pattern.substr(i, run));
            break;
        }
        i += run;
    }
    return out;
}

// Builds the format strings at once, so FormatDateTime has a pattern before any setter is called.
NumberFormat::NumberFormat(std::string kind) : Element(std::move(kind)) {
    RefreshAll();
}

void NumberFormat::RefreshNumberFormats() {
    // The format strings say what the value gets: decimals, grouping and the currency symbol.
    const LocaleSymbols& symbols = SymbolsForLocale(std::uint32_t(GetInt("Locale", 0)));
    // The clamp works on the 64-bit value before it is narrowed, so a huge setting becomes 9
    // instead of wrapping. -1 means no fixed count.
    const int decimals = int(std::clamp<std::int64_t>(GetInt("DecimalPlaces", -1), -1, 9));
    const bool group = GetBool("UseThousandSeparator", false);
    // With grouping, two decimals and en-US symbols this gives "#,##0.00". FormatNumber does not
    // read these strings; it works from the properties directly.
    m_number = std::string(group ? "#" + symbols.group + "##0" : "0") +
               (decimals > 0 ? symbols.decimal + std::string(std::size_t(decimals), '0') : "");
    const std::string currency = GetString("CurrencySymbol");
    m_currency = (currency.empty() ? symbols.currency : currency) + m_number;
}

// FormatDateTime uses the stored result, so a change to either property shows only after this has
// run.
void NumberFormat::RefreshDateTimeFormat() {
    m_dateTime =
        CategoryPattern(int(GetInt("DateTimeCategory", kDtGeneral)), GetString("DateTimeFormat"));
}

void NumberFormat::RefreshAll() {
    RefreshNumberFormats();
    RefreshDateTimeFormat();
}

// Formats the absolute value by category and puts the minus in front of the finished text, so a
// negative amount reads with the minus before the currency symbol. NaN and infinities return
// early, as the digit helpers expect finite input.
std::string NumberFormat::FormatNumber(double value) const {
    const LocaleSymbols& symbols = SymbolsForLocale(std::uint32_t(GetInt("Locale", 0)));
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? symbols.minus + "Infinity" : "Infinity";
    const int category = int(GetInt("Category", kGeneral));
    const int decimals = int(std::clamp<std::int64_t>(GetInt("DecimalPlaces", -1), -1, 9));
    const bool group = GetBool("UseThousandSeparator", false);
    double magnitude = std::fabs(value);
    std::string body;
    switch (category) {
    case kScientific:
        body = Scientific(magnitude, decimals, symbols);
        break;
    case kPercent:
        magnitude *= 100;
        body = Localise(FixedDigits(magnitude, decimals), group, symbols) + symbols.percent;
        break;
    case kCurrency: {
        const std::string symbol = GetString("CurrencySymbol");
        // A symbol set on the format wins over the locale's. Currency falls back to two decimals
        // when no count is set, so 5 shows as 5.00.
        body = (symbol.empty() ? symbols.currency : symbol) +
               Localise(FixedDigits(magnitude, decimals < 0 ? 2 : decimals), group, symbols);
        break;
    }
    default:
        // Only the automatic form switches to an exponent: 0.0001 stays fixed and 0.00005 does
        // not. With a set count the digits stay fixed, and 0.00005 at two decimals shows as 0.00.
        if (decimals < 0 && magnitude != 0 && (magnitude >= 1e15 || magnitude < 1e-4))
            body = Scientific(magnitude, -1, symbols);
        else
            body = Localise(FixedDigits(magnitude, decimals), group, symbols);
        break;
    }
    // No minus on a value that shows as zero.
    const bool zero = body.find_first_of("123456789") == std::string::npos;
    return value < 0 && !zero ? symbols.minus + body : body;
}

std::string NumberFormat::FormatDateTime(double oleDate) const {
    const LocaleSymbols& symbols = SymbolsForLocale(std::uint32_t(GetInt("Locale", 0)));
    return FormatDateTimePattern(m_dateTime, oleDate, symbols);
}

// Fills {V}, {A} and {S} with the number, the argument and the series; an empty pattern gives the
// number alone. The pattern is read once, so braces inside an inserted series name are not
// expanded again.
std::string NumberFormat::FormatLabel(double value, const std::string& argument,
                                      const std::string& series) const {
    const std::string pattern = GetString("Pattern");
    const std::string number = FormatNumber(value);
    if (pattern.empty())
        return number;
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // The bound on i + 2 lets an unfinished brace at the end fall through as plain text, as
        // does an unknown key such as {X}.
        if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}') {
            const char key = pattern[i + 1];
            if (key == 'V' || key == 'A' || key == 'S') {
                out += key == 'V' ? number : key == 'A' ? argument : series;
                // Together with the loop's own step this passes all three characters of the
                // placeholder.
                i += 2;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

// The strings are rebuilt before NotifyChanged, so whatever it triggers can read the new ones. An
// empty symbol brings back the locale's own.
void SetNumberFormatCurrencySymbol(NumberFormat& format, const std::string& symbol) {
    format.Set("CurrencySymbol", Value(symbol));
    format.RefreshNumberFormats();
    format.NotifyChanged();
}

// The pattern is used only while DateTimeCategory is kDtCustom; this function does not set the
// category.
void SetNumberFormatDateTimeFormat(NumberFormat& format, const std::string& pattern) {
    format.Set("DateTimeFormat", Value(pattern));
    format.RefreshDateTimeFormat();
    format.NotifyChanged();
}

void SetNumberFormatLocale(NumberFormat& format, std::uint32_t localeId) {
    // Widening to 64 bits keeps ids with the top bit set positive, and the cast back to 32 bits
    // where the property is read restores them exactly.
    format.Set("Locale", Value(std::int64_t(localeId)));
    format.RefreshAll();
    format.NotifyChanged();
}

} // namespace chartkit
