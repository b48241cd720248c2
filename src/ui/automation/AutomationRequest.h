#pragma once
// A request line of the automation channel, split into its verb and words and checked against
// the table of requests (AutomationVerbs.h) before anything runs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qc::ui {

// The longest request line, its newline included.
constexpr std::size_t kMaxAutomationRequest = 65536;

struct AutomationRequest {
    std::string verb;              // "ready", "command", "dump ui", ...
    std::vector<std::string> args; // the words after the verb (set-text keeps its text whole)
    std::uint64_t to = 0;          // control: the window to look for the control in (0: main)
};

// Splits and checks a request line; false with the reason when it is not a request.
bool ParseAutomationRequest(const std::string& line, AutomationRequest& out, std::string& error);

// "ctrl", "shift" or "alt".
bool IsModifierWord(const std::string& word);

// A whole number in decimal or 0x hexadecimal within [lo, hi].
bool ParseAutomationNumber(const std::string& word, long long lo, long long hi, long long& out);

} // namespace qc::ui
