#include "platform/crash/CrashReport.h"

#include <execinfo.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/crash/SignalSafe.h"
#include "platform/win/WinTypes.h"

extern char** environ;

namespace crash {
namespace {

constexpr int kSignals[5] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Changed by ordinary code under the mutex. The signal handler reads only the atomics, the
// published texts and the strings that stay fixed while the handlers are installed.
struct State {
    std::recursive_mutex mutex;
    std::atomic<bool> installed{false};
    // Fixed from Install to Uninstall:
    std::string root;               // the report root, ending in '/'
    std::string header;             // the "Application", "Version" and "LanguageFile" lines
    std::string signalReasons[5];   // "signal <n> (<name>)" of kSignals
    PublishedText properties;       // "name: value\n" lines
    PublishedText files;            // records: path, description
    PublishedText environmentFiles; // records: file name in the report folder
    std::atomic<CrashCallback> callback{nullptr};
    std::atomic<void*> user{nullptr};
    std::vector<char> altStack;
    struct sigaction previous[5] = {};
};

State& S() {
    static State state;
    return state;
}

// The thread writing a report (0: none). A crash report keeps it to the end of the process, so
// a second fatal signal meets it taken and ends the process.
std::atomic<pid_t> g_reportOwner{0};
std::atomic<bool> g_handlingSignal{false};

// What the report being written collects while the callback runs, and its working buffers; used
// only by the owner thread.
struct ReportScratch {
    char folder[PATH_MAX];
    char path[PATH_MAX];
    char properties[32 * 1024]; // lines the callback added
    char files[32 * 1024];      // records the callback added: path, description
    char list[32 * 1024];       // the files.txt text
    char copy[64 * 1024];
};
ReportScratch g_scratch;
FixedText g_extraProperties(g_scratch.properties, sizeof g_scratch.properties);
FixedText g_extraFiles(g_scratch.files, sizeof g_scratch.files);

// Local-time offsets from Install on: segment i starts at start[i].
struct Zone {
    static constexpr int kMax = 32;
    std::time_t start[kMax] = {};
    long offset[kMax] = {};
    std::atomic<int> count{0};
};
Zone g_zone;

long OffsetAt(std::time_t t) {
    struct tm v {};
    ::localtime_r(&t, &v);
    return v.tm_gmtoff;
}

// Reads the offsets of the next three years, finding each change to the second.
void PrepareZone() {
    ::tzset();
    const std::time_t now = std::time(nullptr);
    g_zone.count.store(0, std::memory_order_release);
    int count = 0;
    g_zone.start[count] = now;
    g_zone.offset[count++] = OffsetAt(now);
    constexpr std::time_t kDay = 86400;
    std::time_t before = now;
    for (int day = 1; day <= 3 * 366 && count < Zone::kMax; ++day) {
        const std::time_t t = now + day * kDay;
        const long offset = OffsetAt(t);
        if (offset != g_zone.offset[count - 1]) {
            std::time_t lo = before, hi = t; // the offset changes in (lo, hi]
            while (hi - lo > 1) {
                const std::time_t mid = lo + (hi - lo) / 2;
                (OffsetAt(mid) == g_zone.offset[count - 1] ? lo : hi) = mid;
            }
            g_zone.start[count] = hi;
            g_zone.offset[count++] = offset;
        }
        before = t;
    }
    g_zone.count.store(count, std::memory_order_release);
}

pid_t CurrentThread() {
    return ::gettid();
}

bool OwnsReport() {
    return g_reportOwner.load(std::memory_order_acquire) == CurrentThread();
}

void ResetScratch() {
    g_extraProperties.Clear();
    g_extraFiles.Clear();
}

// "<folder><name>" in the path buffer; null when it does not fit.
const char* PathIn(std::string_view folder, std::string_view name) {
    FixedText path(g_scratch.path, sizeof g_scratch.path);
    path.Add(folder).Add(name);
    return path.Overflowed() ? nullptr : g_scratch.path;
}

int CreateIn(std::string_view folder, std::string_view name, mode_t mode = 0600) {
    const char* path = PathIn(folder, name);
    return path ? ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode) : -1;
}

void WriteFileIn(std::string_view folder, std::string_view name, std::string_view text) {
    const int fd = CreateIn(folder, name);
    if (fd < 0)
        return;
    WriteAll(fd, text);
    ::close(fd);
}

std::string_view FileName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Copies a regular file into the report folder (with its permission bits) and lists it.
void AttachFile(std::string_view folder, std::string_view path, std::string_view description,
                FixedText& list) {
    FixedBuffer<PATH_MAX> source;
    source.Add(path);
    struct stat st {};
    if (source.Overflowed() || ::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    const std::string_view name = FileName(path);
    if (!name.empty()) {
        const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
        const int out = in >= 0 ? CreateIn(folder, name, st.st_mode & 07777) : -1;
        if (out >= 0) {
            ::fchmod(out, st.st_mode & 07777);
            for (;;) {
                const ssize_t n = ::read(in, g_scratch.copy, sizeof g_scratch.copy);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0 || !WriteAll(out, {g_scratch.copy, std::size_t(n)}))
                    break;
            }
            ::close(out);
        }
        if (in >= 0)
            ::close(in);
    }
    list.Add(description).Add(": ").Add(path).Add("\n");
}

void AttachFiles(std::string_view folder, std::string_view records, FixedText& list) {
    bool isPath = true;
    std::string_view path;
    ForEachField(records, [&](std::string_view field) {
        if (isPath)
            path = field;
        else
            AttachFile(folder, path, field, list);
        isPath = !isPath;
    });
}

void WriteEnvironment(std::string_view folder, std::string_view name) {
    const int fd = CreateIn(folder, FileName(name));
    if (fd < 0)
        return;
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq && IsReportableVariable({*e, std::size_t(eq - *e)})) {
            WriteAll(fd, *e);
            WriteAll(fd, "\n");
        }
    }
    ::close(fd);
}

// Writes the report folder from what was prepared and what the callback added; returns the
// folder (in the scratch buffer), null on failure. Neither allocates nor locks.
const char* WriteReport(std::string_view reason) {
    State& s = S();
    if (!s.installed.load(std::memory_order_acquire) || s.root.empty())
        return nullptr;
    FixedText folder(g_scratch.folder, sizeof g_scratch.folder);
    folder.Add(s.root);
    ::mkdir(folder.c_str(), 0700);
    char stamp[16];
    FormatReportStamp(std::time(nullptr), stamp);
    folder.Add("crash-").AddUnsigned(std::uint64_t(::getpid())).Add("-").Add(stamp);
    // A second report within the same second gets "_1", "_2", ... after the same base name.
    const std::size_t base = folder.size();
    for (int n = 1; !folder.Overflowed() && ::mkdir(folder.c_str(), 0700) != 0; ++n) {
        if (errno != EEXIST || n > 50)
            return nullptr;
        folder.Resize(base);
        folder.Add("_").AddUnsigned(std::uint64_t(n));
    }
    folder.Add("/");
    if (folder.Overflowed())
        return nullptr;
    const std::string_view dir = folder.View();

    if (const int fd = CreateIn(dir, "properties.txt"); fd >= 0) {
        WriteAll(fd, "Reason: ");
        WriteAll(fd, reason);
        WriteAll(fd, "\n");
        WriteAll(fd, s.header);
        WriteAll(fd, s.properties.View());
        WriteAll(fd, g_extraProperties.View());
        ::close(fd);
    }
    FixedText list(g_scratch.list, sizeof g_scratch.list);
    AttachFiles(dir, s.files.View(), list);
    AttachFiles(dir, g_extraFiles.View(), list);
    ForEachField(s.environmentFiles.View(),
                 [&](std::string_view name) { WriteEnvironment(dir, name); });
    WriteFileIn(dir, "files.txt", list.View());

    void* frames[64];
    const int count = ::backtrace(frames, 64);
    if (const int fd = CreateIn(dir, "backtrace.txt"); fd >= 0) {
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
    }
    return g_scratch.folder;
}

void RunCallback() {
    State& s = S();
    if (const CrashCallback callback = s.callback.load(std::memory_order_acquire))
        callback(s.user.load(std::memory_order_acquire));
}

const char* SignalReason(int sig) {
    for (int i = 0; i < 5; ++i)
        if (kSignals[i] == sig)
            return S().signalReasons[i].c_str();
    return "signal";
}

void OnSignal(int sig, siginfo_t*, void*) {
    const int crashErrno = errno;
    pid_t none = 0;
    if (g_reportOwner.compare_exchange_strong(none, CurrentThread())) {
        g_handlingSignal.store(true);
        ResetScratch();
        errno = crashErrno; // the callback reports the crashing thread's last error
        RunCallback();
        WriteReport(SignalReason(sig));
    }
    // Reported, or a second fatal signal during a report: the default action ends the process
    // (core dump and exit status as without us) when this handler returns.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
}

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

void AppendRecord(PublishedText& text, std::initializer_list<std::string_view> fields) {
    std::string record;
    for (const auto& f : fields) {
        record.append(f);
        record.push_back('\0');
    }
    text.Append(record);
}

} // namespace

bool IsReportableVariable(std::string_view name) {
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

void FormatReportStamp(std::time_t moment, char (&stamp)[16]) {
    long offset = 0;
    const int count = g_zone.count.load(std::memory_order_acquire);
    for (int i = 0; i < count && (i == 0 || g_zone.start[i] <= moment); ++i)
        offset = g_zone.offset[i];
    // Plain arithmetic on the local moment (no time-zone lookup, no lock).
    const FILETIME local = FileTimeFromUnix(std::int64_t(moment) + offset);
    SYSTEMTIME t{};
    FileTimeToSystemTime(&local, &t);
    FixedText text(stamp, sizeof stamp);
    const auto digits = [&](unsigned v, unsigned width) {
        for (unsigned scale = width == 4 ? 1000 : 10; scale; scale /= 10)
            text.AddUnsigned(v / scale % 10);
    };
    digits(t.wYear, 4);
    digits(t.wMonth, 2);
    digits(t.wDay, 2);
    text.Add("-");
    digits(t.wHour, 2);
    digits(t.wMinute, 2);
    digits(t.wSecond, 2);
}

int Install(const InstallInfo& info) {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (s.installed)
        return 0;
    s.root = info.reportRoot;
    if (!s.root.empty() && s.root.back() != '/')
        s.root += '/';
    s.header = "Application: " + info.appName + "\n" + "Version: " + info.appVersion + "\n" +
               "LanguageFile: " + info.languageFile + "\n";
    for (int i = 0; i < 5; ++i)
        s.signalReasons[i] =
            "signal " + std::to_string(kSignals[i]) + " (" + ::strsignal(kSignals[i]) + ")";
    PrepareZone();
    // The first backtrace loads the unwinder (dlopen, malloc): never let that happen in a crash.
    void* frames[4];
    ::backtrace(frames, 4);
    s.altStack.assign(AltStackSize(), 0);
    stack_t st{};
    st.ss_sp = s.altStack.data();
    st.ss_size = s.altStack.size();
    if (::sigaltstack(&st, nullptr) != 0)
        return errno ? errno : 1;
    s.installed = true;
    for (int i = 0; i < 5; ++i) {
        struct sigaction sa {};
        sa.sa_sigaction = OnSignal;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&sa.sa_mask);
        if (::sigaction(kSignals[i], &sa, &s.previous[i]) != 0) {
            const int error = errno ? errno : 1;
            for (int j = 0; j < i; ++j)
                ::sigaction(kSignals[j], &s.previous[j], nullptr);
            s.installed = false;
            return error;
        }
    }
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
    s.properties.Clear();
    s.files.Clear();
    s.environmentFiles.Clear();
    s.callback = nullptr;
    s.user = nullptr;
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
    return S().installed.load(std::memory_order_acquire);
}

void SetCrashCallback(CrashCallback callback, void* user) {
    std::lock_guard<std::recursive_mutex> lock(S().mutex);
    if (!S().installed)
        return;
    S().user.store(user, std::memory_order_release);
    S().callback.store(callback, std::memory_order_release);
}

bool IsHandlingSignal() {
    return g_handlingSignal.load() && OwnsReport();
}

void AddProperty(std::string_view name, std::string_view value) {
    if (OwnsReport()) {
        const std::size_t before = g_extraProperties.size();
        g_extraProperties.Add(name).Add(": ").Add(value).Add("\n");
        if (g_extraProperties.Overflowed())
            g_extraProperties.Resize(before); // a line is whole or left out
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(S().mutex);
    if (!S().installed)
        return;
    std::string line;
    line.append(name).append(": ").append(value).append("\n");
    S().properties.Append(line);
}

void AddFile(std::string_view path, std::string_view description) {
    if (OwnsReport()) {
        const std::size_t before = g_extraFiles.size();
        g_extraFiles.Add(path).Add({"", 1}).Add(description).Add({"", 1});
        if (g_extraFiles.Overflowed())
            g_extraFiles.Resize(before); // a record is whole or left out
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(S().mutex);
    if (S().installed)
        AppendRecord(S().files, {path, description});
}

void AddEnvironment(const std::string& fileName) {
    std::lock_guard<std::recursive_mutex> lock(S().mutex);
    if (S().installed)
        AppendRecord(S().environmentFiles, {fileName});
}

void SetScreenshotOption(int, int) {}

std::string GenerateErrorReport(const std::string& reason) {
    if (!IsInstalled())
        return {};
    static std::mutex demand; // one report on demand at a time
    std::lock_guard<std::mutex> lock(demand);
    pid_t none = 0;
    if (!g_reportOwner.compare_exchange_strong(none, CurrentThread()))
        return {}; // a crash is being reported
    ResetScratch();
    RunCallback();
    const char* folder = WriteReport(reason);
    std::string result = folder ? folder : "";
    g_reportOwner.store(0, std::memory_order_release);
    return result;
}

} // namespace crash
