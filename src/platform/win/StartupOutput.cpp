// What the shared libraries print while they load. Some refuse settings from the environment on
// the terminal before main runs (libgomp: "Invalid value for environment variable
// OMP_NUM_THREADS"), when no log exists yet. Standard error is caught from the first thing the
// program runs (the executable's pre-initialisers run before any library's initialiser) until
// the libraries are loaded (the executable's own initialisers run after theirs); the text waits
// for the program's log and goes there as warnings. A program that never opens a log gets it on
// standard error when it ends, as before.

#include "platform/win/StartupOutput.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/win/Log.h"

namespace qc::log {
namespace {

int g_SavedStderr = -1;
int g_Caught = -1;

std::mutex& PendingLock() {
    static std::mutex lock;
    return lock;
}
std::string& Pending() {
    static std::string text;
    return text;
}

void CatchStderr(int, char**, char**) {
    const int caught = ::memfd_create("startup-stderr", MFD_CLOEXEC);
    if (caught < 0)
        return;
    const int saved = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (saved < 0 || ::dup2(caught, 2) < 0) {
        if (saved >= 0)
            ::close(saved);
        ::close(caught);
        return;
    }
    g_SavedStderr = saved;
    g_Caught = caught;
}

void PrintPendingAtExit() {
    std::string text;
    {
        std::lock_guard lock(PendingLock());
        text.swap(Pending());
    }
    if (!text.empty())
        (void)!::write(2, text.data(), text.size());
}

// Runs after every library's initialiser: standard error goes back to where it was, and what was
// caught waits for the log.
__attribute__((constructor(101))) void ReleaseStderr() {
    if (g_Caught < 0)
        return;
    std::fflush(stderr);
    ::dup2(g_SavedStderr, 2);
    ::close(g_SavedStderr);
    std::string text;
    const off_t size = ::lseek(g_Caught, 0, SEEK_END);
    if (size > 0) {
        text.resize(std::size_t(size));
        const ssize_t got = ::pread(g_Caught, text.data(), text.size(), 0);
        text.resize(got > 0 ? std::size_t(got) : 0);
    }
    ::close(g_Caught);
    g_Caught = g_SavedStderr = -1;
    if (text.empty())
        return;
    {
        std::lock_guard lock(PendingLock());
        Pending() = std::move(text);
    }
    std::atexit(PrintPendingAtExit);
}

} // namespace

__attribute__((section(".preinit_array"),
               used)) static void (*const g_CatchStderr)(int, char**, char**) = CatchStderr;

void LogStartupOutput() {
    std::string text;
    {
        std::lock_guard lock(PendingLock());
        text.swap(Pending());
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            WriteText(Warning, __FILE__, __LINE__, "loading the libraries",
                      std::string_view(text).substr(start, end - start));
        start = end + 1;
    }
}

} // namespace qc::log
