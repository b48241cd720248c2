/*
 * Turns text typed into the ribbon's controls into numbers, numbers back into display text, and
 * button presses into new values. Edit-row and point-size text passes through RemoveAll and Trim
 * before a number is read, and unreadable input yields a fallback value, not an error. Toggle
 * rules A, B and D reduce the state of several targets to one answer and leave applying it to the
 * caller. No state is kept between calls; results come back as return values or through reference
 * parameters.
 */
#include "ui/mainwindow/TextRibbonRules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace qc::ui::textrules {
namespace {

// Compares characters directly, so the locale plays no part and bytes of multi-byte characters
// count as non-space.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Sign and digits from pos on, saturating at the 32-bit range.
std::int32_t DigitsFrom(std::string_view text, std::size_t pos) {
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    // One past kMax is still accepted below because 2147483648 is a valid magnitude after a minus
    // sign.
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    bool saturated = false;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        // Later digits are skipped, not added, so the 64-bit value cannot overflow however long
        // the number is.
        if (saturated)
            continue;
        value = value * 10 + (text[pos] - '0');
        if (value > kMax + 1)
            saturated = true;
    }
    if (negative)
        return saturated || value > kMax ? std::numeric_limits<std::int32_t>::min()
                                         : std::int32_t(-value);
    return saturated || value > kMax ? std::numeric_limits<std::int32_t>::max()
                                     : std::int32_t(value);
}

// The format must take a string and then an int. Text beyond 255 bytes is cut off.
std::string Format(const char* format, const std::string& caption, int value) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, caption.c_str(), value);
    return buffer;
}

} // namespace

std::int32_t ParseLeadingInt(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && IsSpace(text[pos]))
        ++pos;
    return DigitsFrom(text, pos);
}

std::int32_t ParseShellInt(std::string_view text) {
    return DigitsFrom(text, 0);
}

std::string RemoveAll(std::string text, std::string_view token) {
    // An empty token is found at every position and erases nothing, so the loop below would never
    // end.
    if (token.empty())
        return text;
    // The search resumes where the token was cut out, which catches adjacent ones: "ptpt 9"
    // becomes " 9".
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at))
        text.erase(at, token.size());
    return text;
}

std::string Trim(std::string_view text) {
    std::size_t a = 0, b = text.size();
    while (a < b && IsSpace(text[a]))
        ++a;
    while (b > a && IsSpace(text[b - 1]))
        --b;
    return std::string(text.substr(a, b - a));
}

// Blanks inside the number still end it: "1 5 0 %" loses its "%" and reads as 1.
std::int32_t ParseEditValue(std::string text, std::initializer_list<std::string_view> tokens) {
    for (std::string_view token : tokens)
        text = RemoveAll(std::move(text), token);
    return ParseLeadingInt(Trim(text));
}

double ParsePointSize(std::string text) {
    const std::string t = Trim(RemoveAll(std::move(text), "pt"));
    // std::from_chars accepts a minus but no plus, so a leading plus is stepped over here.
    std::size_t pos = t.size() > 0 && t[0] == '+' ? 1 : 0;
    double value = 0;
    const auto [end, ec] =
        std::from_chars(t.data() + pos, t.data() + t.size(), value, std::chars_format::fixed);
    (void)end;
    // On a range error from_chars leaves value untouched, so the sign picks a number outside the
    // limits for the clamp below. NaN has to become 0 because it would pass both comparisons.
    if (ec == std::errc::result_out_of_range)
        value = t.size() > pos && t[pos] == '-' ? -1 : 10001;
    else if (ec != std::errc() || std::isnan(value))
        value = 0;
    if (value <= 0)
        return 1;
    return std::min(value, 10000.0);
}

std::int64_t MulDivRound(std::int64_t a, std::int64_t b, std::int64_t c) {
    if (c == 0)
        return 0;
    // The product must fit in 64 bits. Rounding works on magnitudes and the sign is put back last:
    // 7 * 3 / -2 gives (21 + 1) / 2 = 11, then -11.
    const std::int64_t n = a * b;
    const bool negative = (n < 0) != (c < 0);
    const std::int64_t an = n < 0 ? -n : n, ac = c < 0 ? -c : c;
    const std::int64_t q = (an + ac / 2) / ac;
    return negative ? -q : q;
}

std::int32_t PointsToPixels(double points, int dpi) {
    return std::int32_t(std::round(double(dpi) / 72.0 * points));
}

std::string PointSizeText(std::int32_t pixels, int dpi) {
    // p counts hundredths of a point: 17 pixels at 96 dpi give 1275, shown as "12.75 pt". A dpi of
    // 0 or less counts as 96.
    const std::int64_t p = MulDivRound(pixels, 100 * 72, dpi > 0 ? dpi : 96);
    char buffer[64];
    if (p % 100 == 0)
        std::snprintf(buffer, sizeof buffer, "%i pt", int(p / 100));
    else if (p % 10 == 0)
        std::snprintf(buffer, sizeof buffer, "%i.%i pt", int(p / 100), int(std::abs(p % 100) / 10));
    else
        std::snprintf(buffer, sizeof buffer, "%i.%i%i pt", int(p / 100),
                      int(std::abs(p % 100) / 10), int(std::abs(p % 10)));
    return buffer;
}

std::int32_t ToggleRuleA(const std::vector<TargetValue>& targets, std::int32_t onValue) {
    if (targets.empty())
        return 0;
    bool mixed = false, differ = false;
    // The break comes before the differing target's mixed flag is read. {50, 60, 60 mixed} stops
    // at the second target and gives 50.
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (i > 0 && targets[i].value != targets[i - 1].value) {
            differ = true;
            break;
        }
        mixed = mixed || targets[i].mixed;
    }
    if (mixed || differ)
        return targets.front().value;
    return targets.front().value == 0 ? onValue : 0;
}

// Without targets the answer is on. With values 1 and 0, neither mixed, it is off, since one set
// target is enough.
bool ToggleRuleB(const std::vector<TargetValue>& targets) {
    bool someOn = false;
    for (const TargetValue& t : targets)
        someOn = someOn || t.value != 0;
    const bool lastMixed = !targets.empty() && targets.back().mixed;
    return lastMixed || !someOn;
}

// Only an unmixed position already on the requested side returns to 0; subscript text (-1) goes
// straight to 1 when superscript is pressed.
std::int32_t ToggleRuleC(bool superscript, std::int32_t position, bool mixed) {
    if (superscript)
        return position > 0 && !mixed ? 0 : 1;
    return position < 0 && !mixed ? 0 : -1;
}

bool ToggleRuleD(const std::vector<bool>& targets) {
    return targets.empty() ? true : !targets.back();
}

// Differing values switch on even if none is 0; an empty list does too.
bool SwitchRule(const std::vector<std::int32_t>& values) {
    if (values.empty())
        return true;
    const bool same = std::all_of(values.begin(), values.end(),
                                  [&](std::int32_t v) { return v == values.front(); });
    return !(same && values.front() != 0);
}

std::string WeightLabel(const std::string& caption, int position) {
    // Position 400 is 0%, and 600 gives 20000 / 400 = 50%. Multiplying first keeps the fraction
    // until the one truncating division.
    return Format("%s: %i%%", caption, (position * 100 - 40000) / 400);
}

std::string AngleLabel(const std::string& caption, int position) {
    return Format("%s: %i\u00BA", caption, (position - 100) / 2);
}

std::string OpacityLabel(const std::string& caption, int alpha) {
    return Format("%s: %i%%", caption, alpha * 100 / 255);
}

// Erasing first keeps the name unique, so re-adding one makes a full list drop nothing. Names
// differing in case are separate entries.
void AddRecentName(std::vector<std::string>& list, const std::string& name, std::size_t limit) {
    std::erase(list, name);
    list.push_back(name);
    while (list.size() > limit)
        list.erase(list.begin());
}

bool FauxBoldPreset(unsigned id, std::int32_t& value) {
    static constexpr std::int32_t kValues[] = {-400, -250, -100, 0, 50, 100, 200, 300, 400};
    if (id < ID_THIN || id > ID_HEAVY)
        return false;
    // The table follows the command ids from 35634 on, so ids and entries must stay in step: 35640
    // takes entry 6, 200. A rejected id leaves value unchanged.
    value = kValues[id - 35634];
    return true;
}

bool FauxItalicPreset(unsigned id, std::int32_t& value) {
    // Values fall as ids rise: ID_ITALIC_MINUS_30 gives 60 and ID_ITALIC_30 gives -60.
    static constexpr std::int32_t kValues[] = {60, 40, 20, 0, -20, -30, -40, -50, -60};
    if (id < ID_ITALIC_MINUS_30 || id > ID_ITALIC_30)
        return false;
    value = kValues[id - 35644];
    return true;
}

std::int32_t AlignmentOfButton(unsigned id) {
    // Listed in button order, which is not code order. No code is 0, so 0 can mean "not one of
    // these buttons".
    static constexpr std::int32_t kCodes[] = {1, 3, 2, 5, 7, 6, 4};
    return id >= ID_TEXT_LEFT_ALIGN && id <= ID_TEXT_JUSTIFY_LAST_ALL
               ? kCodes[id - ID_TEXT_LEFT_ALIGN]
               : 0;
}

std::int32_t VerticalAlignmentOfButton(unsigned id) {
    static constexpr std::int32_t kCodes[] = {20, 22, 21};
    return id >= ID_TEXT_TOP_ALIGN && id <= ID_TEXT_BOTTOM_ALIGN ? kCodes[id - ID_TEXT_TOP_ALIGN]
                                                                 : 0;
}

int AlignmentCheck(unsigned id, std::int32_t alignment, bool mixed) {
    // The test for 0 keeps a foreign id from matching an alignment of 0.
    if (AlignmentOfButton(id) == 0 || alignment != AlignmentOfButton(id))
        return 0;
    // Only buttons up to ID_TEXT_RIGHT_ALIGN show the mixed state 2; the later ones show a plain
    // check.
    return mixed && id <= ID_TEXT_RIGHT_ALIGN ? 2 : 1;
}

} // namespace qc::ui::textrules
