#pragma once
// The program's crash reporter. Fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) are caught
// on an alternate stack; the registered callback adds the crash-time figures, then a report folder
// <root>/crash-<pid>-<time>/ is written with "properties.txt" (one "name: value" line per
// property, in the order added), "files.txt" and a copy of each added file, "environment.txt" (an
// allow-list of variables only: the environment may hold tokens and proxy credentials) and
// "backtrace.txt". Reports stay on this machine; nothing is ever sent.
//
// Every call is harmless before Install and after Uninstall.

#include <string>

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

// Called when a crash is reported, before the report is written; returns 1.
using CrashCallback = int (*)(void* user);
void SetCrashCallback(CrashCallback callback, void* user);

void AddProperty(const std::string& name, const std::string& value);
void AddFile(const std::string& path, const std::string& description);
// Adds the environment (allow-listed variables) as a file of the report.
void AddEnvironment(const std::string& fileName);
void SetScreenshotOption(int option, int quality);

// Writes a report now (the callback runs first); returns the report folder, empty on failure.
std::string GenerateErrorReport(const std::string& reason);

// The variables an environment file may show.
bool IsReportableVariable(const std::string& name);

} // namespace crash
