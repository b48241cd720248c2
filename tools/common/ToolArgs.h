#pragma once
// What every developer tool does with its arguments: "--help" prints the usage on stdout and exits
// 0; a bad argument is refused on stderr with what is wrong, and exit status 2.
// Numbers are read whole: "12x", "", NaN, infinities and values outside the asked range are
// refused rather than cut or taken as 0.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qctools {

constexpr int kExitUsage = 2;

// True for "--help", "-h" and "help".
bool IsHelp(std::string_view arg);

// Prints the usage text on stdout; returns 0.
int PrintHelp(const char* usage);
// Prints "<tool>: <message>" and where the usage is on stderr; returns kExitUsage.
int Refuse(const char* tool, const std::string& message);

// A whole decimal integer (an optional sign, then digits; "0x" hexadecimal when hex is set) within
// [min, max].
std::optional<long long> ParseInteger(std::string_view text, long long min, long long max,
                                      bool hex = false);
// A finite decimal number.
std::optional<double> ParseFinite(std::string_view text);
// A finite decimal number within [min, max].
std::optional<double> ParseFinite(std::string_view text, double min, double max);

// Runs a tool's body: an exception that escapes it (a library's own, a failed allocation) ends the
// tool with "<tool>: stopped: <what>" on stderr and exit status 1, never with an abort; a report
// on standard output that did not reach its file (a full disc) ends it with "<tool>: the output
// was not written: <reason>" and status 1 (a tool that does not run through here is checked as
// the process exits).
int RunGuarded(const char* tool, int (*body)(int, char**), int argc, char** argv);

// An argument refused while parsing: what is wrong with it, for Refuse.
struct Usage {
    std::string text;
};

// The value after the option at args[i] (i moves onto it); Usage "<option> needs a value" when none
// follows.
const std::string& ValueAfter(const std::vector<std::string>& args, std::size_t& i);
// The same over the arguments of main.
std::string ValueAfter(int argc, char** argv, int& i);

// A whole decimal number within [min, max]; otherwise Usage "not a whole number in MIN..MAX:
// "TEXT"" (or "WHAT wants a whole number in ..." when what is given).
long long WholeArgument(std::string_view text, long long min, long long max,
                        const char* what = nullptr);

} // namespace qctools
