/*
 * Reads typed time text back into milliseconds and steps it by mouse wheel. A step parses the
 * text, converts it to frames with TimeCodeMsToFrames, adds a unit chosen from the caret's
 * distance to the end, clamps the sum and writes it with FormatTimeCode. Plain frame numbers skip
 * the time fields and are stepped directly. Signed edits pass the result through WithPlusSign,
 * since the formatter writes only a minus.
 */
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/timecode/TimeCode.h"

namespace qc {
namespace {

// The whole number at the start of the text as the C library reads one (leading blanks, a sign,
// then digits up to the first other character); 0 when there is none. Far too many digits stop
// growing instead of overflowing.
double WholeNumber(const std::string& text, std::size_t from, std::size_t to) {
    std::size_t i = from;
    while (i < to && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < to && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t v = 0;
    // Once the value nears the 64-bit limit further digits are skipped, so twenty nines stop at
    // eighteen and the callers' clamps do the rest.
    for (; i < to && text[i] >= '0' && text[i] <= '9'; ++i)
        if (v < std::numeric_limits<std::int64_t>::max() / 10 - 9)
            v = v * 10 + (text[i] - '0');
    return negative ? -double(v) : double(v);
}

// Into [minimum, maximum] (below the minimum gives the minimum first), then a 32-bit integer; a
// value that is not a number keeps the fallback.
int ClampToRange(double value, int fallback, int minimum, int maximum) {
    // NaN would pass both comparisons below and reach an undefined cast. The fallback is clamped
    // like any other value.
    if (std::isnan(value))
        value = fallback;
    if (value < minimum)
        return minimum;
    if (value > maximum)
        return maximum;
    return static_cast<int>(value);
}

} // namespace

double ParseTimeString(const TimeCodeFormat& format, const std::string& input, bool withSign) {
    std::string text = input;
    bool negative = false;
    for (char& c : text)
        if (c == '_' || (withSign && c == ' '))
            c = '0';
    // The sign is taken off the whole text, as a zero hours field could not carry it:
    // "-00:00:00.01" must stay negative.
    if (withSign && !text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.erase(0, 1);
    }

    double ms = 0;
    if (format.mode <= 0) {
        if (format.frameRate > 0)
            ms = WholeNumber(text, 0, text.size()) * 1000.0 / format.frameRate;
    } else {
        double acc = 0;
        std::size_t start = 0;
        // Each colon shifts the sum by a factor of 60: "01:02:03" gives 1, then 62, and below 62 *
        // 60 + 3 = 3723 seconds. The number of fields is not limited.
        for (std::size_t colon; (colon = text.find(':', start)) != std::string::npos;
             start = colon + 1)
            acc = acc * 60 + WholeNumber(text, start, colon);
        const std::size_t point = text.find('.', start);
        const double seconds =
            WholeNumber(text, start, point == std::string::npos ? text.size() : point);
        ms = (acc * 60 + seconds) * 1000.0;
        if (point != std::string::npos) {
            // The digits count as a whole number, not as a decimal fraction: ".5" is 5 ms in mode
            // 1, and 5 frames or 200 ms in mode 2 at 25 fps.
            const double q = WholeNumber(text, point + 1, text.size());
            if (format.mode != 2)
                ms += q;
            else if (format.frameRate > 0)
                ms += q * 1000.0 / format.frameRate;
        }
    }
    return negative ? -ms : ms;
}

std::string StepTimeCodeText(const std::string& text, unsigned flags, int delta,
                             std::uint32_t selection, const TimeCodeFormat& format, int minimum,
                             int maximum) {
    const bool coarse = (flags & kTimeStepCoarse) != 0;
    const short notch = static_cast<short>(delta);
    const double rate = format.frameRate;
    if (format.mode <= 0) {
        const double parsed = WholeNumber(text, 0, text.size());
        const int value = ClampToRange(parsed, 0, std::numeric_limits<int>::min(),
                                       std::numeric_limits<int>::max());
        // With the coarse flag part of a notch counts in proportion; without it the integer
        // division drops it, so a delta of 60 moves nothing.
        double next =
            coarse ? std::round(notch * rate / 120.0 + value) : double(value) + double(notch / 120);
        return std::to_string(ClampToRange(next, value, minimum, maximum));
    }
    const int frames = TimeCodeMsToFrames(rate, ParseTimeString(format, text, true));
    const int length = static_cast<int>(text.size());
    int caret = static_cast<int>(selection >> 16);
    if (caret > length)
        caret = length;
    // Measured from the end, so a leading sign or a third hour digit does not shift the fields.
    int distance = length - caret;
    // Three characters, two digits and a separator, lead one field up. From the very end 3 would
    // still lie within a three-digit fraction, so 4 is needed.
    if (coarse)
        distance += caret == length ? 4 : 3;
    // A two-digit fraction is one character shorter; adding it back lets both widths share the
    // limits below.
    if (format.mode == 2 && rate < 100.1)
        distance += 1;
    double unit = 1;
    // The limits fit "00:00:00.000": up to 3 is the fraction, 4 to 6 seconds, 7 to 9 minutes, then
    // hours. Caret 4 in "00:00:00.00" gives 7 + 1 = 8, so minutes.
    if (distance >= 10)
        unit = rate * 3600;
    else if (distance >= 7)
        unit = rate * 60;
    else if (distance >= 4)
        unit = rate;
    const double next = std::round(unit * notch / 120.0 + frames);
    return FormatTimeCode(format, ClampToRange(next, frames, minimum, maximum), true);
}

std::string WithPlusSign(const std::string& text) {
    if (text.empty() || text[0] == '-')
        return text;
    return "+" + text;
}

} // namespace qc
