#pragma once
// Support e-mail, help page and the video open-file filter: the support mail is a "mailto:" message
// to the maker's support address with a diagnostic summary of the machine, handed to the desktop's
// mail client (xdg-email); without one the maker's feedback page opens instead. Programs are
// started with an argument vector, never through a shell.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/appbase/OsVersionRecord.h"

namespace qc::support {

extern const char* const kSupportAddress;
extern const char* const kMakerWebAddress;
extern const char* const kFeedbackPage;
extern const char* const kHelpPage;

// What the mail body tells about the program and the machine.
struct SupportMailInfo {
    std::string versionText;                        // the program's dotted version
    base::OsVersionRecord os;                       // the application base's OS version record
    std::optional<std::string> processorIdentifier; // absent: no "Processor identifier" line
    std::uint64_t totalPhysicalMemory = 0;          // bytes
    std::uint64_t availablePhysicalMemory = 0;      // bytes
    std::string directXText; // the graphics description of the system information
};

// The machine's figures: processor identifier from /proc/cpuinfo, memory from sysinfo.
SupportMailInfo CollectSupportMailInfo(const std::string& versionText,
                                       const base::OsVersionRecord& os,
                                       const std::string& directXText);

// Splits a command into its executable and arguments (a quoted executable loses its quotes; an
// executable that runs through "rundll32.exe" counts as none). Arguments are left unchanged when
// there is no separator.
std::string SplitCommandLine(const std::string& command, std::string* arguments = nullptr);

// Reason texts indexed by the reason number, clamped to 2.
const char* SupportMailReason(int reason);
// The OS description of the mail body (without the line breaks after it).
std::string DescribeOperatingSystem(const base::OsVersionRecord& os);
std::string BuildSupportMailBody(int reason, const SupportMailInfo& info);
// The complete mailto URL: subject and body percent-encoded (RFC 6068).
std::string BuildSupportMailUrl(int reason, const SupportMailInfo& info);

// The desktop's mail client: "xdg-email" on PATH, with the argument pattern "%1" for the URL. False
// when it is not installed.
bool FindDefaultMailClient(std::string& executable, std::string& arguments);

// Starts a program with an argument vector (looked up on PATH when it has no "/"), without waiting
// for it.
bool LaunchProgram(const std::vector<std::string>& argv);

// Starts the mail client with the support message, or opens the feedback page. True when a program
// started.
bool SendSupportMail(const SupportMailInfo& info);
// Opens the help page in the desktop's browser.
bool OnHelp();

// The open-file filter of projects and video files ("caption|pattern|...||").
std::string GetVideoFileFilter();

} // namespace qc::support
