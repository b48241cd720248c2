/*
 * Formats numbers, byte counts, durations and media properties as short display text. The
 * fixed-precision functions and the byte sizes share RoundsToWhole to decide when decimals are
 * dropped, while FormatNumber trims zeros from the finished text instead. Unit words come from the
 * program's string resources, except in FormatByteSize, whose caller supplies them. Decimal points
 * follow the C locale of the process, so FormatNumber asks for that character before it trims.
 */
#include "base/valueformat/ValueFormat.h"

#include <clocale>
#include <cmath>
#include <cstdio>

#include "base/resources/ResourceStore.h"

namespace {

std::string Printf(const char* format, double value) {
    // Large enough for any double: at most 309 digits before the point, nine after it, the point
    // and a sign.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string Text(std::uint32_t id) {
    return qc::resources::ResourceStore::Program().LoadString(id);
}

// Tells whether the value, rounded to this many places, has no fraction left: 2.999 at 2 places
// scales to 299.9, rounds to 300 and gives 3, while 2.99 stays 2.99.
bool RoundsToWhole(double value, int decimals) {
    if (!std::isfinite(value) || decimals < 0 || decimals > 18)
        return false;
    const double p = std::pow(10.0, decimals);
    const double scaled = std::round(value * p);
    // Beyond this the cast to 64 bits would be undefined, so the unrounded value is tested
    // instead.
    if (std::fabs(scaled) > 9.2e18)
        return std::fabs(value - std::trunc(value)) < 1e-10;
    const double r = double(std::int64_t(scaled)) / p;
    return std::fabs(r - std::trunc(r)) < 1e-10;
}

} // namespace

std::string FormatDouble(double value, int decimals, bool trimWhole) {
    static const char* const kFormats[] = {"%0.0f", "%0.1f", "%0.2f", "%0.3f", "%0.4f",
                                           "%0.5f", "%0.6f", "%0.7f", "%0.8f", "%0.9f"};
    if (trimWhole && RoundsToWhole(value, decimals))
        return Printf("%0.0f", value);
    return Printf(decimals >= 0 && decimals <= 9 ? kFormats[decimals] : "%f", value);
}

std::string FormatDoubleUpTo2(double value, int decimals, bool trimWhole) {
    // Tests at the places asked for, not at the two printed: with 3 places 1.0004 gives "1", but
    // 1.004 is not whole and gives "1.00".
    if (trimWhole && RoundsToWhole(value, decimals))
        return Printf("%0.0f", value);
    const char* format = "%f";
    if (decimals == 0)
        format = "%0.0f";
    else if (decimals == 1)
        format = "%0.1f";
    else if (decimals >= 2 && decimals <= 9)
        format = "%0.2f";
    return Printf(format, value);
}

std::string IntToString(std::int32_t value) {
    return std::to_string(value);
}

// Takes out the larger units one after another: 3723004 leaves 1 hour, 2 minutes, 3 seconds and 4
// ms, printed as "01:02:03.004".
std::string FormatMilliseconds(std::int64_t ms) {
    if (ms < 1)
        ms = 0;
    const std::int64_t hours = ms / 3600000;
    const std::int64_t minutes = (ms - hours * 3600000) / 60000;
    const std::int64_t seconds = (ms - hours * 3600000 - minutes * 60000) / 1000;
    const std::int64_t millis = ms - ((hours * 60 + minutes) * 60 + seconds) * 1000;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld.%03lld", (long long)hours,
                  (long long)minutes, (long long)seconds, (long long)millis);
    return buffer;
}

// Each total is divided down to the next unit, and the difference is what remains for its field:
// 90061001 ms with milliseconds gives "1:01:01:01.001".
std::string FormatDuration(std::int64_t ms, bool withMilliseconds, bool forceHours) {
    const std::int64_t totalSeconds = ms / 1000;
    const int millis = int(ms - 1000 * totalSeconds);
    const std::int64_t totalMinutes = totalSeconds / 60;
    const std::int64_t totalHours = totalMinutes / 60;
    const std::int64_t days = totalHours / 24;
    const int hours = int(totalHours - 24 * days);
    const int minutes = int(totalMinutes - 60 * totalHours);
    const int seconds = int(totalSeconds - 60 * totalMinutes);
    char buffer[96];
    // From one day on the hours field is written even when it is 0, so the day count cannot be
    // mistaken for hours.
    if (days > 0) {
        if (withMilliseconds)
            std::snprintf(buffer, sizeof buffer, "%lld:%02d:%02d:%02d.%03d", (long long)days, hours,
                          minutes, seconds, millis);
        else
            std::snprintf(buffer, sizeof buffer, "%lld:%02d:%02d:%02d", (long long)days, hours,
                          minutes, seconds);
    } else if (forceHours || hours > 0) {
        if (withMilliseconds)
            std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%03d", hours, minutes, seconds,
                          millis);
        else
            std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", hours, minutes, seconds);
    } else if (withMilliseconds) {
        std::snprintf(buffer, sizeof buffer, "%02d:%02d.%03d", minutes, seconds, millis);
    } else {
        std::snprintf(buffer, sizeof buffer, "%02d:%02d", minutes, seconds);
    }
    return buffer;
}

std::string FormatDurationFromDouble(double ms, bool withMilliseconds, bool forceHours) {
    // Durations come from media files: anything outside the 64-bit range counts as nothing.
    const std::int64_t whole = std::isfinite(ms) && std::fabs(ms) < 9.2e18 ? std::int64_t(ms) : 0;
    return FormatDuration(whole, withMilliseconds, forceHours);
}

std::string FormatFrequency(int hz) {
    // Only zero counts as unknown here; a negative number is printed as it is.
    if (hz == 0)
        return "-";
    return std::to_string(hz) + " " + Text(20037);
}

std::string FormatBitrate(std::int64_t bitsPerSecond) {
    if (bitsPerSecond <= 0)
        return "-";
    // The division drops the remainder, so 1999 gives 1 and anything below 1000 gives 0.
    return std::to_string(bitsPerSecond / 1000) + " " + Text(20035);
}

std::string FormatAspectRatio(int x, int y, int width, int height) {
    // The terms are compared and printed as given, not reduced: 16 and 9 for a 1920 by 1080
    // picture give "16:9", while 1920 and 1080 give "-".
    if (x == 0 || y == 0 || (x == width && y == height))
        return "-";
    return std::to_string(x) + ":" + std::to_string(y);
}

std::string FormatChannelLayout(int channels, std::uint64_t mask) {
    struct Layout {
        const char* name;
        int channels;
        std::uint64_t mask;
    };
    // clang-format off
    static const Layout kLayouts[] = {
        {"Mono", 1, 0x4},         {"Stereo", 2, 0x3},        {"4.0", 4, 0x107},
        {"Quad", 4, 0x33},        {"5.0", 5, 0x607},         {"5.0", 5, 0x37},
        {"5.1", 6, 0x60F},        {"5.1", 6, 0x3F},          {"5.1+Downmix", 8, 0x6000060F},
        {"7.1", 8, 0x63F},        {"7.1 (Wide)", 8, 0xFF},   {"7.1+Downmix", 10, 0x6000063F},
    };
    // clang-format on
    if (channels == 0)
        return "-";
    // One and two channels are named by count alone, whatever the mask says.
    if (channels == 1)
        return Text(20050);
    if (channels == 2)
        return Text(20051);
    // Count and mask must both match. Six channels with 0x3F are "5.1"; with a mask not in the
    // table they get the count and the unit word.
    for (const Layout& l : kLayouts)
        if (l.channels == channels && l.mask == mask)
            return l.name;
    return std::to_string(channels) + " " + Text(20052);
}

namespace {

// The first call only measures, because the caller's number of decimals has no upper limit and a
// fixed buffer could cut the text.
std::string PrintfNumber(const char* format, double value) {
    const int n = std::snprintf(nullptr, 0, format, value);
    if (n <= 0) {
        return {};
    }
    // One extra byte holds the terminator snprintf writes; the resize below removes it again.
    std::string text(size_t(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, value);
    text.resize(size_t(n));
    return text;
}

// Zeros must go before the point: "2.000" becomes "2." and then "2". The text has to contain the
// point, or "100" would shrink to "1".
void TrimFraction(std::string& text, char point) {
    while (!text.empty() && text.back() == '0') {
        text.pop_back();
    }
    while (!text.empty() && text.back() == point) {
        text.pop_back();
    }
}

} // namespace

std::string FormatNumber(double value, int decimals, bool trim) {
    // Serves as the result for negative decimals and otherwise as a probe: "%g" picks the exponent
    // form for very large or small values, such as "1e+06" for a million.
    std::string text = PrintfNumber("%g", value);
    if (decimals < 0) { // -1; other negative counts would make no valid format
        return text;
    }
    const bool exponent = text.find('e') != std::string::npos;
    const std::string format =
        std::string("%.") + std::to_string(decimals) + (exponent ? "e" : "f");
    text = PrintfNumber(format.c_str(), value);
    const lconv* conv = std::localeconv();
    const char point = conv != nullptr && conv->decimal_point != nullptr && *conv->decimal_point
                           ? *conv->decimal_point
                           : '.';
    // Without a point the trailing zeros belong to the whole number and must stay.
    if (!trim || text.find(point) == std::string::npos) {
        return text;
    }
    // The exponent is set aside while trimming, so its own zeros survive: "1.00e+10" becomes
    // "1e+10".
    if (exponent) {
        const size_t e = text.find('e');
        std::string mantissa = text.substr(0, e);
        TrimFraction(mantissa, point);
        return mantissa + text.substr(e);
    }
    TrimFraction(text, point);
    return text;
}

std::string FormatByteSize(std::int64_t bytes, bool gigabytes,
                           const std::function<std::string(unsigned id)>& unitText) {
    // Calling an empty std::function would throw, so a missing one yields no unit word; the blank
    // before it remains.
    const auto unit = [&](unsigned id) { return unitText ? unitText(id) : std::string(); };
    // Negative counts also end here and are printed as whole bytes.
    if (bytes <= 999)
        return std::to_string(bytes) + " " + unit(20034);
    if (bytes <= 1022976)
        return FormatDoubleUpTo2(double(bytes) / 1024.0, 3, true) + " " + unit(20033);
    // The inner division is on integers and drops bytes short of a full KiB. 1572864 bytes are
    // 1536 KiB, which gives 1.5 and prints as "1.50", since only whole results lose their
    // decimals.
    if (!gigabytes || bytes <= 1047527424)
        return FormatDoubleUpTo2(double(bytes / 1024) / 1024.0, 3, true) + " " + unit(20032);
    return FormatDoubleUpTo2(double(bytes / (1024 * 1024)) / 1024.0, 3, true) + " " + unit(20031);
}
