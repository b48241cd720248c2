#include "platform/crash/CrashReport.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

extern char** environ;

namespace crash {
namespace {

struct FileEntry {
    std::string path, description;
};

struct State {
    std::recursive_mutex mutex;
    bool installed = false;
    InstallInfo info;
    CrashCallback callback = nullptr;
    void* user = nullptr;
    std::vector<std::pair<std::string, std::string>> properties;
    std::vector<FileEntry> files;
    std::vector<std::string> environmentFiles;
    std::vector<char> altStack;
    struct sigaction previous[5] = {};
};

State& S() {
    static State state;
    return state;
}

constexpr int kSignals[5] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
std::atomic<bool> g_inCrash{false};

size_t AltStackSize() {
    return std::max<size_t>(SIGSTKSZ, 64 * 1024);
}

// A thread's own alternate stack, switched off before its memory goes at the thread's end.
struct ThreadAltStack {
    std::unique_ptr<char[]> memory;
    ~ThreadAltStack() {
        if (!memory)
            return;
        stack_t st{};
        st.ss_flags = SS_DISABLE;
        ::sigaltstack(&st, nullptr);
    }
};
thread_local ThreadAltStack t_altStack;

void WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return;
        }
        done += size_t(n);
    }
}

bool WriteFile(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    WriteAll(fd, text);
    ::close(fd);
    return true;
}

std::string EnvironmentText() {
    std::string text;
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (!eq)
            continue;
        const std::string name(*e, size_t(eq - *e));
        if (IsReportableVariable(name))
            text += std::string(*e) + "\n";
    }
    return text;
}

std::string WriteReport(const std::string& reason, bool withBacktrace) {
    State& s = S();
    std::unique_lock<std::recursive_mutex> lock(s.mutex, std::try_to_lock);
    if (!s.installed || s.info.reportRoot.empty())
        return {};
    // Another thread held the lock when the crash came: write what can be written without it.
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    struct tm tmv {};
    ::localtime_r(&now, &tmv);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tmv);
    std::string folder = s.info.reportRoot;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    ::mkdir(folder.c_str(), 0700);
    folder += "crash-" + std::to_string(::getpid()) + "-" + stamp;
    // A second report within the same second gets "_1", "_2", ... after the same base name.
    const std::string base = folder;
    for (int n = 1; ::mkdir(folder.c_str(), 0700) != 0; ++n) {
        if (errno != EEXIST || n > 50)
            return {};
        folder = base + "_" + std::to_string(n);
    }
    folder += '/';
    std::string props = "Reason: " + reason + "\n";
    props += "Application: " + s.info.appName + "\n";
    props += "Version: " + s.info.appVersion + "\n";
    props += "LanguageFile: " + s.info.languageFile + "\n";
    if (lock.owns_lock())
        for (const auto& [name, value] : s.properties)
            props += name + ": " + value + "\n";
    WriteFile(folder + "properties.txt", props);
    std::string list;
    if (lock.owns_lock()) {
        for (const auto& f : s.files) {
            std::error_code ec;
            if (!std::filesystem::is_regular_file(f.path, ec))
                continue;
            const std::string name = std::filesystem::path(f.path).filename().string();
            std::filesystem::copy_file(f.path, folder + name,
                                       std::filesystem::copy_options::overwrite_existing, ec);
            list += f.description + ": " + f.path + "\n";
        }
        for (const auto& name : s.environmentFiles)
            WriteFile(folder + std::filesystem::path(name).filename().string(), EnvironmentText());
    }
    WriteFile(folder + "files.txt", list);
    if (withBacktrace) {
        void* frames[64];
        const int count = ::backtrace(frames, 64);
        const int fd = ::open((folder + "backtrace.txt").c_str(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::backtrace_symbols_fd(frames, count, fd);
            ::close(fd);
        }
    }
    return folder;
}

void RunCallback() {
    State& s = S();
    if (s.callback)
        s.callback(s.user);
}

void OnSignal(int sig, siginfo_t*, void*) {
    if (!g_inCrash.exchange(true)) {
        RunCallback();
        WriteReport(std::string("signal ") + std::to_string(sig) + " (" + strsignal(sig) + ")",
                    true);
    }
    // Let the default action end the process (core dump and exit status as without us).
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

} // namespace

bool IsReportableVariable(const std::string& name) {
    static const char* const kAllowed[] = {"LANG",
                                           "LANGUAGE",
                                           "LC_ALL",
                                           "LC_CTYPE",
                                           "LC_MESSAGES",
                                           "DISPLAY",
                                           "WAYLAND_DISPLAY",
                                           "XDG_SESSION_TYPE",
                                           "XDG_CURRENT_DESKTOP",
                                           "DESKTOP_SESSION",
                                           "GDK_BACKEND",
                                           "GDK_SCALE",
                                           "QT_QPA_PLATFORM",
                                           "LIBGL_ALWAYS_SOFTWARE",
                                           "MESA_GL_VERSION_OVERRIDE",
                                           "SDL_AUDIODRIVER",
                                           "TZ",
                                           "QUILLCUT_UNATTENDED"};
    for (const char* a : kAllowed)
        if (name == a)
            return true;
    return false;
}

int Install(const InstallInfo& info) {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (s.installed)
        return 0;
    s.info = info;
    s.altStack.assign(AltStackSize(), 0);
    stack_t st{};
    st.ss_sp = s.altStack.data();
    st.ss_size = s.altStack.size();
    if (::sigaltstack(&st, nullptr) != 0)
        return errno ? errno : 1;
    for (int i = 0; i < 5; ++i) {
        struct sigaction sa {};
        sa.sa_sigaction = OnSignal;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&sa.sa_mask);
        if (::sigaction(kSignals[i], &sa, &s.previous[i]) != 0)
            return errno ? errno : 1;
    }
    s.installed = true;
    return 0;
}

void Uninstall() {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (!s.installed)
        return;
    for (int i = 0; i < 5; ++i)
        ::sigaction(kSignals[i], &s.previous[i], nullptr);
    s.installed = false;
    s.properties.clear();
    s.files.clear();
    s.environmentFiles.clear();
    s.callback = nullptr;
}

void ProtectThread() {
    stack_t current{};
    if (t_altStack.memory ||
        (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)))
        return;
    std::unique_ptr<char[]> memory(new (std::nothrow) char[AltStackSize()]);
    if (!memory)
        return;
    stack_t st{};
    st.ss_sp = memory.get();
    st.ss_size = AltStackSize();
    if (::sigaltstack(&st, nullptr) == 0)
        t_altStack.memory = std::move(memory);
}

bool IsInstalled() {
    std::lock_guard<std::recursive_mutex> lock(S().mutex);
    return S().installed;
}

void SetCrashCallback(CrashCallback callback, void* user) {
    std::lock_guard<std::recursive_mutex> lock(S().mutex);
    if (!S().installed)
        return;
    S().callback = callback;
    S().user = user;
}

void AddProperty(const std::string& name, const std::string& value) {
    std::lock_guard<std::recursive_mutex> lock(S().mutex);
    if (S().installed)
        S().properties.emplace_back(name, value);
}

void AddFile(const std::string& path, const std::string& description) {
    std::lock_guard<std::recursive_mutex> lock(S().mutex);
    if (S().installed)
        S().files.push_back({path, description});
}

void AddEnvironment(const std::string& fileName) {
    std::lock_guard<std::recursive_mutex> lock(S().mutex);
    if (S().installed)
        S().environmentFiles.push_back(fileName);
}

void SetScreenshotOption(int, int) {}

std::string GenerateErrorReport(const std::string& reason) {
    if (!IsInstalled())
        return {};
    RunCallback();
    return WriteReport(reason, true);
}

} // namespace crash
