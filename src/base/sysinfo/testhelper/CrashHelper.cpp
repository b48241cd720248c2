// A program that crashes on purpose, for the crash-report tests: it installs crash reporting over a
// logs folder (argv[1]), lists the trace files that are already there, starts a plain log, makes a
// trace file of its own run, and then dies by the signal argv[2] names: "segv" (reads through a
// null pointer, the default) or "abort"; with "reenter" the crash callback itself raises SIGBUS.
//
// At the crash the heap is off limits, as with a corrupt heap: from then on any malloc, calloc,
// realloc or free ends the program with exit status 97. Another thread holds the logging lock
// meanwhile, so a crash handler that waits for it never finishes.

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "base/fsutil/Paths.h"
#include "base/log/Logging.h"
#include "base/sysinfo/SystemInfo.h"
#include "platform/crash/CrashReport.h"

namespace {
std::atomic<bool> g_heapForbidden{false};

[[maybe_unused]] void CheckHeapAllowed() {
    if (!g_heapForbidden.load(std::memory_order_relaxed))
        return;
    static const char kMessage[] = "heap used in the crash handler\n";
    [[maybe_unused]] const ssize_t n = ::write(2, kMessage, sizeof kMessage - 1);
    ::_exit(97);
}
} // namespace

// Sanitizers bring allocators of their own; without them the program's allocation functions
// replace the C library's for every caller, the C++ library included.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);

void* malloc(size_t size) {
    CheckHeapAllowed();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    CheckHeapAllowed();
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
    CheckHeapAllowed();
    return __libc_realloc(p, size);
}
void free(void* p) {
    if (p)
        CheckHeapAllowed();
    __libc_free(p);
}
}
#endif

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const std::string logs = std::string(argv[1]) + "/";
    const std::string mode = argc > 2 ? argv[2] : "segv";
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
    if (mode == "reenter")
        crash::SetCrashCallback([](void*) { return ::raise(SIGBUS) == 0 ? 1 : 0; }, nullptr);
    else
        crash::SetCrashCallback(qc::sysinfo::OnCrash, nullptr);
    qc::sysinfo::LogSystemInfo(0, nullptr, qc::base::ReadOsVersionRecord());
    if (!qc::logging::StartPlainLog(logs + "Quillcut.log"))
        return 4;
    qc::sysinfo::NoteCrashLogFiles();
    qc::logging::WriteLogLineA(qc::logging::GetPlainLog().get(), qc::logging::kLogLevelAll,
                               "last line before the crash");
    if (FILE* f = std::fopen((logs + "Quillcut_this_run.trace").c_str(), "w")) {
        std::fputs("trace of this run\n", f);
        std::fclose(f);
    }

    std::promise<void> locked;
    std::thread holder([&locked] {
        qc::logging::LoggingLock().lock();
        locked.set_value();
        for (;;)
            ::pause();
    });
    locked.get_future().wait();
    holder.detach();

    g_heapForbidden = true;
    if (mode == "abort")
        std::abort();
    volatile int* nowhere = nullptr;
    return *nowhere;
}
