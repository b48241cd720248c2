#pragma once
// The window-free rules of the ribbon's text, shape and tracking controls: how a typed value is
// read (the run time's and the shell's integer conversions, the point size), how a size in pixels
// is shown in points, how a button derives the value it gives from the selected objects (rules A
// to D), the switch rule of the shape switches, the slider labels and the recent-font list.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qc::ui::textrules {

// The text classes the formatting controls act on, in order: text, counter, telemetry text.
inline constexpr int kTextClassIds[] = {36, 38, 44};

// The run time's wide string-to-integer conversion: leading white space, an optional sign, then
// decimal digits; 0 without digits; a value beyond the 32-bit range saturates.
std::int32_t ParseLeadingInt(std::string_view text);
// The shell's conversion: an optional sign directly followed by digits (no leading white space);
// 0 without digits; saturating.
std::int32_t ParseShellInt(std::string_view text);
// Removes every occurrence of the token.
std::string RemoveAll(std::string text, std::string_view token);
std::string Trim(std::string_view text);
// An edit row's value: every token removed, trimmed, read with ParseLeadingInt.
std::int32_t ParseEditValue(std::string text, std::initializer_list<std::string_view> tokens);
// The size box's text in points: "pt" removed, trimmed, read as a decimal number with a point
// (the "C" locale); 0 or less (and a text without a number) gives 1, more than 10000 gives 10000.
double ParsePointSize(std::string text);
// a × b / c in 64 bits, rounded half away from zero; 0 for c = 0 (the platform's answer is -1
// there; the callers never divide by 0).
std::int64_t MulDivRound(std::int64_t a, std::int64_t b, std::int64_t c);
// round(dpi / 72 × points), half away from zero.
std::int32_t PointsToPixels(double points, int dpi);
// The size box's text for a height in pixels: "12 pt", "12.5 pt", "12.25 pt".
std::string PointSizeText(std::int32_t pixels, int dpi);

// One target's value as its query gives it.
struct TargetValue {
    std::int32_t value = 0;
    bool mixed = false;
};
// Rule A (faux bold and italic): the value every target receives. The targets are read in order
// up to the first that differs from the one before it.
std::int32_t ToggleRuleA(const std::vector<TargetValue>& targets, std::int32_t onValue);
// Rule B (character flags, right to left, wrap): whether every target receives the flag on.
bool ToggleRuleB(const std::vector<TargetValue>& targets);
// Rule C (superscript, subscript), per target: superscript gives 0 or 1, subscript 0 or -1.
std::int32_t ToggleRuleC(bool superscript, std::int32_t position, bool mixed);
// Rule D (kerning, autosize): the opposite of the last target's value.
bool ToggleRuleD(const std::vector<bool>& targets);
// The shape switches: off for all when all hold the same value and it is on, else on for all.
bool SwitchRule(const std::vector<std::int32_t>& values);

// The weight and angle sliders' labels from their positions (0..800 and 0..200).
std::string WeightLabel(const std::string& caption, int position);
std::string AngleLabel(const std::string& caption, int position);
// The opacity sliders' label: "%s: %i%%" with alpha × 100 / 255.
std::string OpacityLabel(const std::string& caption, int alpha);

// The recent-font list: the name moves to the end (case as given); the oldest is dropped beyond
// the limit.
void AddRecentName(std::vector<std::string>& list, const std::string& name, std::size_t limit = 3);

// The faux-bold and faux-italic presets: the value of a preset command, or nullopt-like false.
bool FauxBoldPreset(unsigned id, std::int32_t& value);
bool FauxItalicPreset(unsigned id, std::int32_t& value);
// The alignment code of a horizontal alignment button (28028-28034), 0 for another id.
std::int32_t AlignmentOfButton(unsigned id);
// The vertical alignment of a button (28040-28042), 0 for another id.
std::int32_t VerticalAlignmentOfButton(unsigned id);
// The check state of an alignment button for the selection's alignment.
int AlignmentCheck(unsigned id, std::int32_t alignment, bool mixed);

} // namespace qc::ui::textrules
