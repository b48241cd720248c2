/*
 * Turns a numeric parameter's limits into a line of hint text. The integer and double entry points
 * fetch the raw bounds, choose the divider and the decimals, and hand over to Compose, which
 * formats the bounds and writes the caller's string. The returned reference is that same string,
 * so it is valid only as long as the caller keeps it.
 */
#include "model/params/RangeHints.h"

#include <cstdio>

#include "base/langstrings/LanguageManager.h"
#include "model/params/BaseParameter.h"
#include "model/params/ParamSettings.h"

namespace {

// Bounds at or beyond 2^21 are shown as infinite.
constexpr double kInfiniteBound = 2097152.0;

// Up to `decimals` decimals, trailing zeros and the separator removed, the application's separator.
std::string NumberText(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    const auto dot = text.find('.');
    // Zeros are trimmed only when there is a dot, so 100 printed without decimals keeps its zeros.
    // With six decimals 2.5 prints as 2.500000 and is cut to 2.5; the dot's index stays right
    // because only characters behind it are removed.
    if (dot != std::string::npos) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
        else
            text[dot] = GetParamSettings().GetDecimalSeparator();
    }
    // A tiny negative value prints as -0.000000 and has been trimmed to -0 by now.
    if (text == "-0")
        text = "0";
    return text;
}

const std::string& Compose(const CBaseParameter& p, bool hasRange, double minimum, double maximum,
                           double divider, int decimals, std::string* out) {
    const std::string& description = p.GetDescription();
    if (!hasRange || minimum == maximum) {
        if (!description.empty())
            *out = description;
        return *out;
    }
    auto& strings = qc::base::CLanguageManager::Instance();
    const std::string defaultText = strings.GetStringById(20351, "Default");
    const std::string rangeText = strings.GetStringById(20312, "Range");
    // Bounds are tested for infinity before integers are scaled by the divider.
    std::string low = minimum <= -kInfiniteBound ? "-inf" : NumberText(minimum / divider, decimals);
    std::string high = maximum >= kInfiniteBound ? "inf" : NumberText(maximum / divider, decimals);
    std::string line = defaultText + ": " + p.FormatCurrentValue() + ", " + rangeText + ": [" +
                       low + "; " + high + "]";
    *out = description.empty() ? line : description + "\n" + line;
    return *out;
}

} // namespace

const std::string& FormatIntRangeHint(const CBaseParameter& parameter, std::string* out) {
    int minimum = 0, maximum = 0;
    const bool has = parameter.GetIntRange(&minimum, &maximum);
    // A divider of zero or less counts as 1, which keeps the division in Compose defined; with
    // 100, a bound of -250 shows as -2.5.
    const int divider = parameter.GetDivider() > 0 ? parameter.GetDivider() : 1;
    return Compose(parameter, has, minimum, maximum, divider, DecimalsOfDivider(divider), out);
}

const std::string& FormatDoubleRangeHint(const CBaseParameter& parameter, std::string* out) {
    double minimum = 0, maximum = 0;
    const bool has = parameter.GetDoubleRange(&minimum, &maximum);
    return Compose(parameter, has, minimum, maximum, 1.0, 6, out);
}
