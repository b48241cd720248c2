#pragma once
// System information for the log and the crash report, the crash callback that adds this run's log
// files and the crash-time figures, the operating-system version tests and the invalid-parameter
// log lines.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/appbase/OsVersionRecord.h"
#include "platform/crash/CrashReport.h"

namespace qc::sysinfo {

// The processor figures the pixel engine context read (the caller fills them from it).
struct CpuFigures {
    std::string vendor;
    std::string brand;
    std::uint32_t leaf1Ecx = 0, leaf1Edx = 0, leaf7Ebx = 0;
    bool hasExtendedLeaves = false;
    std::uint32_t extLeaf1Ecx = 0, extLeaf1Edx = 0;
    bool osAvx = false, osAes = false, osAvx512 = false, osFma3 = false;
};

// flag 0 adds the property to the crash report; any other flag writes "name: value" to the log.
void crAddProperty2(int flag, const std::string& name, const std::string& value);

// The processor (when given), the OS version record, the memory on start (when readable), the
// system folder and its free bytes; then the environment and the screenshot option of the report.
void LogSystemInfo(int flag, const CpuFigures* cpu, const base::OsVersionRecord& os);

// "<install>Localizations/crashrpt_lang_<CODE>.ini", or the "EN" file when that one is missing.
std::string GetCrashLanguageFile(const std::string& installFolder, const std::string& upperCode);

// The crash reporter's install record of the program: its name, the version text, the report
// folder and the language file of the current language (EN when that one is missing).
crash::InstallInfo InitCrashReport(const std::string& installFolder, const std::string& upperCode,
                                   const std::string& versionText, const std::string& reportRoot);

// What the crash callback needs to know of the run.
struct CrashContext {
    std::string logsFolder;                     // where this run's trace files lie
    std::vector<std::string> startupTraceFiles; // listed before the trace started
    int language = 0;
    // "OpenGL <version>" from the graphics device; empty: "not installed".
    std::function<std::string()> graphicsVersion;
};
// Keeps the context and prepares what the crash callback reads of it (and the graphics version
// text, the system folder and the plain log's path), since the callback may not allocate.
void SetCrashContext(CrashContext context);
// Reads the plain log's path again for the crash report: call it once the logging has started.
void NoteCrashLogFiles();
// The crash callback: closes the logging (only for a report on demand: after a fatal signal the
// logs are left as they are, complete to their last line), attaches the plain log and this run's
// trace files, and adds the crash-time figures and the last error. Returns 1. After a fatal signal
// it runs in the signal handler and uses async-signal-safe calls only.
int OnCrash(void* user);
// "OpenGL <version>", "not installed", or "Unknown version of OpenGL installed" when the probe
// failed; computed once.
const std::string& GetGraphicsVersionText();

// The invalid-parameter handler's log lines (the call that met the parameter then fails).
void InvalidParameterHandler(const char* expression, const char* function, const char* file,
                             unsigned line);

// Version tests on the record the application base filled.
bool IsWindows10OrLater(const base::OsVersionRecord& os);
bool IsNtVersion5OrLater(const base::OsVersionRecord& os);
bool IsNtVersion4OrLater(const base::OsVersionRecord& os);

} // namespace qc::sysinfo
