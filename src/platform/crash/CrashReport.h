#pragma once
// The program's crash reporter. Fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) are caught
// on an alternate stack; the registered callback adds the crash-time figures, then a report folder
// <root>/crash-<pid>-<time>/ is written with "properties.txt" (one "name: value" line per
// property, in the order added), "files.txt" and a copy of each added file, "environment.txt" (an
// allow-list of variables only: the environment may hold tokens and proxy credentials) and
// "backtrace.txt". Reports stay on this machine; nothing is ever sent.
//
// The signal handler neither allocates nor locks (the heap may be what broke): everything a report
// needs is prepared when it is given (Install, AddProperty, ...), and the handler writes it with
// open/write/close only. A second fatal signal while a report is being written ends the process at
// once; after the report the signal's default action ends it, so the exit status is the signal's.
//
// Every call is harmless before Install and after Uninstall.

#include <ctime>
#include <string>
#include <string_view>

namespace crash {

struct InstallInfo {
    std::string appName;
    std::string appVersion;
    std::string reportRoot;   // folder the report folders are made in
    std::string languageFile; // recorded in the report
};

// Returns 0 on success (as the reporter's install call does), else an error number.
int Install(const InstallInfo& info);
void Uninstall();
bool IsInstalled();

// Gives the calling thread an alternate signal stack of its own, kept until the thread ends, so a
// stack overflow on it is reported too (the thread that calls Install has one). Threads the
// program starts call this first; it may come before Install and does nothing the second time.
void ProtectThread();

// Called when a crash is reported, before the report is written; returns 1. After a fatal signal
// it runs inside the signal handler: it may call AddProperty and AddFile (which then neither
// allocate nor lock) and other async-signal-safe functions only.
using CrashCallback = int (*)(void* user);
void SetCrashCallback(CrashCallback callback, void* user);
// True while the callback runs for a fatal signal (not for GenerateErrorReport).
bool IsHandlingSignal();

// Called by the callback: adds to the report being written only. Called elsewhere: adds to every
// later report.
void AddProperty(std::string_view name, std::string_view value);
void AddFile(std::string_view path, std::string_view description);
// Adds the environment (allow-listed variables) as a file of the report.
void AddEnvironment(const std::string& fileName);
void SetScreenshotOption(int option, int quality);

// Writes a report now (the callback runs first); returns the report folder, empty on failure.
std::string GenerateErrorReport(const std::string& reason);

// The variables an environment file may show.
bool IsReportableVariable(std::string_view name);

// "<yyyymmdd>-<HHMMSS>" of a moment in local time, as report folders are named, without the C
// library's time-zone lock: from the offsets read at Install for the next years (UTC before the
// first Install).
void FormatReportStamp(std::time_t moment, char (&stamp)[16]);

} // namespace crash
