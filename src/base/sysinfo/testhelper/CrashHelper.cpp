// A program that crashes on purpose, for the crash-report tests: it installs crash reporting over a
// logs folder (argv[1]), lists the trace files that are already there, makes a trace file of its
// own run, and then reads through a null pointer.

#include <cstdio>
#include <string>
#include <vector>

#include "base/fsutil/Paths.h"
#include "base/sysinfo/SystemInfo.h"
#include "platform/crash/CrashReport.h"

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const std::string logs = std::string(argv[1]) + "/";
    qc::sysinfo::CrashContext ctx;
    ctx.logsFolder = logs;
    ctx.language = 9;
    qc::fsutil::FindFilesByMask(logs, "*.trace", ctx.startupTraceFiles);
    qc::sysinfo::SetCrashContext(ctx);
    crash::InstallInfo info;
    info.appName = "Quillcut";
    info.appVersion = "0.1";
    info.reportRoot = logs;
    info.languageFile = qc::sysinfo::GetCrashLanguageFile(logs, "ZH-CN");
    if (crash::Install(info) != 0)
        return 3;
    crash::SetCrashCallback(qc::sysinfo::OnCrash, nullptr);
    qc::sysinfo::LogSystemInfo(0, nullptr, qc::base::ReadOsVersionRecord());
    if (FILE* f = std::fopen((logs + "Quillcut_this_run.trace").c_str(), "w")) {
        std::fputs("trace of this run\n", f);
        std::fclose(f);
    }
    volatile int* nowhere = nullptr;
    return *nowhere;
}
