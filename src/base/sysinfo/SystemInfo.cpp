#include "base/sysinfo/SystemInfo.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "base/fsutil/Paths.h"
#include "base/fsutil/ShellFolders.h"
#include "base/log/Logging.h"
#include "base/sysinfo/MemoryStatus.h"
#include "platform/crash/CrashReport.h"
#include "platform/crash/SignalSafe.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"

namespace qc::sysinfo {
namespace {

std::mutex g_mutex;
CrashContext g_context;

// What the crash callback reads, prepared whenever it changes (writers hold g_mutex): after a
// fatal signal the callback may neither allocate nor lock.
struct CrashPrepared {
    crash::PublishedText logsFolder;
    crash::PublishedText startupTraces; // records: full paths
    crash::PublishedText plainLog;
    crash::PublishedText graphics;
    crash::PublishedText systemFolder;
    std::atomic<int> language{0};
};
CrashPrepared g_prepared;

void Prepare(crash::PublishedText& text, std::string_view value) {
    if (text.View() != value)
        text.Assign(value);
}

void PrepareSystemFolder() {
    const std::string system = fsutil::GetShellFolder(fsutil::CSIDL_WINDOWS, false);
    std::lock_guard<std::mutex> lock(g_mutex);
    Prepare(g_prepared.systemFolder, system);
}

std::string U(std::uint64_t v) {
    return std::to_string(v);
}
std::string P(const void* p) {
    return text::Format("%p", p);
}
std::string P(std::uintptr_t p) {
    return text::Format("%p", reinterpret_cast<void*>(p));
}
bool Bit(std::uint32_t word, int bit) {
    return ((word >> bit) & 1u) != 0;
}
std::string Supported(bool b) {
    return b ? "supported" : "not supported";
}

// Calls f(name, value) for the memory figures in report order.
template <typename F> void ForEachMemoryFigure(const MemoryStatus& m, F&& f) {
    f("dwMemoryLoad", m.dwMemoryLoad);
    f("ullTotalPhys", m.ullTotalPhys);
    f("ullAvailPhys", m.ullAvailPhys);
    f("ullTotalPageFile", m.ullTotalPageFile);
    f("ullAvailPageFile", m.ullAvailPageFile);
    f("ullTotalVirtual", m.ullTotalVirtual);
    f("ullAvailVirtual", m.ullAvailVirtual);
    f("ullAvailExtendedVirtual", m.ullAvailExtendedVirtual);
}

void MemoryBlock(int flag, const char* prefix) {
    const auto m = ReadMemoryStatus();
    if (!m)
        return;
    ForEachMemoryFigure(*m, [&](const char* name, std::uint64_t value) {
        crAddProperty2(flag, prefix + std::string(name), U(value));
    });
}

std::uint64_t SystemDiskFree() {
    std::uint64_t free = 0;
    if (!fsutil::GetDiskFreeBytesForPath(fsutil::GetShellFolder(fsutil::CSIDL_WINDOWS, false),
                                         free))
        return 0;
    return free;
}

// The crash callback's working storage (one report is written at a time).
struct CrashScratch {
    char names[32 * 1024];
    std::string_view found[512];
    alignas(8) char entries[8 * 1024];
};
CrashScratch g_crashScratch;

bool Exists(std::string_view path) {
    crash::FixedBuffer<PATH_MAX> p;
    p.Add(path);
    struct stat st {};
    return !p.Overflowed() && ::stat(p.c_str(), &st) == 0;
}

bool WasThereAtStart(std::string_view path) {
    bool found = false;
    crash::ForEachField(g_prepared.startupTraces.View(),
                        [&](std::string_view f) { found = found || f == path; });
    return found;
}

// Attaches the "*.trace" files of the logs folder that were not there at start, in name order,
// reading the folder with getdents64 (opendir allocates).
void AttachTraceFiles(std::string_view folder) {
    crash::FixedBuffer<PATH_MAX> dir;
    dir.Add(folder);
    if (folder.empty() || dir.Overflowed())
        return;
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    crash::FixedText names(g_crashScratch.names, sizeof g_crashScratch.names);
    std::size_t count = 0;
    for (;;) {
        const long n =
            ::syscall(SYS_getdents64, fd, g_crashScratch.entries, sizeof g_crashScratch.entries);
        if (n <= 0)
            break;
        for (long at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const dirent64*>(g_crashScratch.entries + at);
            const char* name = entry->d_name;
            at += entry->d_reclen;
            struct stat st {};
            if (!fsutil::MatchMask(name, "*.trace") || ::fstatat(fd, name, &st, 0) != 0 ||
                !S_ISREG(st.st_mode) || count == std::size(g_crashScratch.found))
                continue;
            const std::size_t start = names.size();
            names.Add(name);
            if (names.Overflowed()) {
                names.Resize(start);
                continue;
            }
            names.Add({"", 1});
            g_crashScratch.found[count++] = {g_crashScratch.names + start, std::strlen(name)};
        }
    }
    ::close(fd);
    std::sort(g_crashScratch.found, g_crashScratch.found + count);
    for (std::size_t i = 0; i < count; ++i) {
        crash::FixedBuffer<PATH_MAX> path;
        path.Add(folder);
        if (folder.back() != '/')
            path.Add("/");
        path.Add(g_crashScratch.found[i]);
        if (!path.Overflowed() && !WasThereAtStart(path.View()) && Exists(path.View()))
            crash::AddFile(path.View(), "Log File");
    }
}

void CrashMemoryBlock() {
    MemoryStatus m;
    if (crash::IsHandlingSignal()) {
        if (!ReadMemoryStatusInSignal(m))
            return;
    } else if (const auto read = ReadMemoryStatus()) {
        m = *read;
    } else {
        return;
    }
    // Names and numbers in fixed buffers: this may run in the signal handler.
    ForEachMemoryFigure(m, [](const char* figure, std::uint64_t number) {
        crash::FixedBuffer<64> name, value;
        name.Add("On crash: ").Add(figure);
        value.AddUnsigned(number);
        crash::AddProperty(name.View(), value.View());
    });
}

// Free bytes on the file system of a folder, 0 when unknown; statfs is a plain system call.
std::uint64_t DiskFreeInSignal(std::string_view folder) {
    crash::FixedBuffer<PATH_MAX> p;
    p.Add(folder);
    struct statfs st {};
    if (p.Overflowed() || ::statfs(p.c_str(), &st) != 0)
        return 0;
    const std::uint64_t unit = st.f_frsize ? std::uint64_t(st.f_frsize) : std::uint64_t(st.f_bsize);
    return std::uint64_t(st.f_bavail) * unit;
}

} // namespace

void crAddProperty2(int flag, const std::string& name, const std::string& value) {
    if (flag == 0)
        crash::AddProperty(name, value);
    else
        QC_LOG_INFO("%s: %s", name.c_str(), value.c_str());
}

void LogSystemInfo(int flag, const CpuFigures* cpu, const base::OsVersionRecord& os) {
    if (cpu) {
        crAddProperty2(flag, "CPU-00 Vendor", cpu->vendor);
        crAddProperty2(flag, "CPU-01 Brand", cpu->brand);
        const bool ext = cpu->hasExtendedLeaves;
        const struct {
            const char* name;
            bool on;
        } features[] = {
            {"CPU-02 SSE", Bit(cpu->leaf1Edx, 25)},
            {"CPU-03 SSE2", Bit(cpu->leaf1Edx, 26)},
            {"CPU-04 SSE3", Bit(cpu->leaf1Ecx, 0)},
            {"CPU-05 SSSE3", Bit(cpu->leaf1Ecx, 9)},
            {"CPU-06 SSE41", Bit(cpu->leaf1Ecx, 19)},
            {"CPU-07 SSE42", Bit(cpu->leaf1Ecx, 20)},
            {"CPU-08 SSE4a", ext && Bit(cpu->extLeaf1Ecx, 6)},
            {"CPU-09 AVX", Bit(cpu->leaf1Ecx, 28)},
            {"CPU-10 AVX2", Bit(cpu->leaf7Ebx, 5)},
            {"CPU-11 3DNOW", ext && Bit(cpu->extLeaf1Edx, 31)},
            {"CPU-12 3DNOWEXT", ext && Bit(cpu->extLeaf1Edx, 30)},
            {"CPU-13 FMA3", Bit(cpu->leaf1Ecx, 12)},
            {"CPU-14 FMA4", ext && Bit(cpu->extLeaf1Ecx, 16)},
            {"CPU-15 SHA", Bit(cpu->leaf7Ebx, 29)},
            {"CPU-16 OS support AVX", cpu->osAvx},
            {"CPU-17 OS support AES", cpu->osAes},
            {"CPU-18 OS support AVX512", cpu->osAvx512},
            {"CPU-19 OS support FMA3", cpu->osFma3},
        };
        for (const auto& f : features)
            crAddProperty2(flag, f.name, Supported(f.on));
    }
    const auto& v = os.osvi;
    const auto& si = os.siSysInfo;
    crAddProperty2(flag, "OsVersionExExist", std::to_string(os.bOsVersionInfoEx));
    crAddProperty2(flag, "OsVersionExist", std::to_string(os.bOsVersionInfo));
    crAddProperty2(flag, "OsVersion: dwOSVersionInfoSize", U(v.dwOSVersionInfoSize));
    crAddProperty2(flag, "OsVersion: dwMajorVersion", U(v.dwMajorVersion));
    crAddProperty2(flag, "OsVersion: dwMinorVersion", U(v.dwMinorVersion));
    crAddProperty2(flag, "OsVersion: dwBuildNumber", U(v.dwBuildNumber));
    crAddProperty2(flag, "OsVersion: dwPlatformId", U(v.dwPlatformId));
    crAddProperty2(flag, "OsVersion: szCSDVersion", std::string(v.szCSDVersion).substr(0, 128));
    crAddProperty2(flag, "OsVersion: wServicePackMajor", U(v.wServicePackMajor));
    crAddProperty2(flag, "OsVersion: wServicePackMinor", U(v.wServicePackMinor));
    crAddProperty2(flag, "OsVersion: wSuiteMask", U(v.wSuiteMask));
    crAddProperty2(flag, "OsVersion: wProductType", U(v.wProductType));
    crAddProperty2(flag, "OsVersion: wReserved", U(v.wReserved));
    crAddProperty2(flag, "siSysInfo: wProcessorArchitecture", U(si.wProcessorArchitecture));
    crAddProperty2(flag, "siSysInfo: wReserved", U(si.wReserved));
    crAddProperty2(flag, "siSysInfo: dwPageSize", U(si.dwPageSize));
    crAddProperty2(flag, "siSysInfo: lpMinimumApplicationAddress",
                   P(si.lpMinimumApplicationAddress));
    crAddProperty2(flag, "siSysInfo: lpMaximumApplicationAddress",
                   P(si.lpMaximumApplicationAddress));
    crAddProperty2(flag, "siSysInfo: dwActiveProcessorMask", P(si.dwActiveProcessorMask));
    crAddProperty2(flag, "siSysInfo: dwNumberOfProcessors", U(si.dwNumberOfProcessors));
    crAddProperty2(flag, "siSysInfo: dwProcessorType", U(si.dwProcessorType));
    crAddProperty2(flag, "siSysInfo: dwAllocationGranularity", U(si.dwAllocationGranularity));
    crAddProperty2(flag, "siSysInfo: wProcessorLevel", U(si.wProcessorLevel));
    crAddProperty2(flag, "siSysInfo: wProcessorRevision", U(si.wProcessorRevision));
    MemoryBlock(flag, "On start: ");
    const std::string system = fsutil::GetShellFolder(fsutil::CSIDL_WINDOWS, false);
    if (!system.empty()) {
        crAddProperty2(flag, "Windows path", system);
        crAddProperty2(flag, "WinDiskFreeSpaceBefore", U(SystemDiskFree()));
    }
    crash::AddEnvironment("Environment.txt");
    crash::SetScreenshotOption(26, 80);
    PrepareSystemFolder();
}

std::string GetCrashLanguageFile(const std::string& installFolder, const std::string& upperCode) {
    const std::string folder = installFolder + "Localizations/";
    const std::string path = folder + "crashrpt_lang_" + upperCode + ".ini";
    std::error_code ec;
    if (std::filesystem::exists(path, ec))
        return path;
    return folder + "crashrpt_lang_EN.ini";
}

crash::InstallInfo InitCrashReport(const std::string& installFolder, const std::string& upperCode,
                                   const std::string& versionText, const std::string& reportRoot) {
    crash::InstallInfo info;
    info.appName = "Zarnik Video Editor";
    info.appVersion = versionText;
    info.reportRoot = reportRoot;
    info.languageFile = GetCrashLanguageFile(installFolder, upperCode);
    return info;
}

void SetCrashContext(CrashContext context) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_context = std::move(context);
        Prepare(g_prepared.logsFolder, g_context.logsFolder);
        std::string traces;
        for (const auto& t : g_context.startupTraceFiles)
            traces.append(t).push_back('\0');
        Prepare(g_prepared.startupTraces, traces);
        g_prepared.language.store(g_context.language);
    }
    GetGraphicsVersionText();
    PrepareSystemFolder();
    NoteCrashLogFiles();
}

void NoteCrashLogFiles() {
    const auto plain = logging::GetPlainLog();
    const std::string path = plain ? plain->GetPath() : std::string();
    std::lock_guard<std::mutex> lock(g_mutex);
    Prepare(g_prepared.plainLog, path);
}

const std::string& GetGraphicsVersionText() {
    static std::string text;
    if (!text.empty())
        return text;
    std::function<std::string()> probe;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        probe = g_context.graphicsVersion;
    }
    try {
        const std::string version = probe ? probe() : std::string();
        text = version.empty() ? "not installed" : version;
    } catch (...) {
        text = "Unknown version of OpenGL installed";
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    Prepare(g_prepared.graphics, text);
    return text;
}

int OnCrash(void*) {
    const int lastError = errno;
    const bool inSignal = crash::IsHandlingSignal();
    if (!inSignal) {
        // A report on demand may allocate: take the log's path as it is now, and close the
        // logging so that the files attached are complete.
        NoteCrashLogFiles();
        logging::CloseLogging();
    }
    if (const std::string_view plain = g_prepared.plainLog.View(); !plain.empty() && Exists(plain))
        crash::AddFile(plain, "Log File");
    AttachTraceFiles(g_prepared.logsFolder.View());
    const std::string_view graphics =
        inSignal ? g_prepared.graphics.View() : std::string_view(GetGraphicsVersionText());
    crash::AddProperty("DirectXVersion", graphics.empty() ? "not installed" : graphics);
    crash::FixedBuffer<24> number;
    number.AddSigned(g_prepared.language.load());
    crash::AddProperty("LangID", number.View());
    CrashMemoryBlock();
    if (const std::string_view system = g_prepared.systemFolder.View(); !system.empty()) {
        number.Clear();
        number.AddUnsigned(DiskFreeInSignal(system));
        crash::AddProperty("WinDiskFreeSpaceAfter", number.View());
    }
    number.Clear();
    number.AddSigned(lastError);
    crash::AddProperty("LastError", number.View());
    return 1;
}

void InvalidParameterHandler(const char* expression, const char* function, const char* file,
                             unsigned line) {
    QC_LOG_ERROR("Invalid parameter detected in function %s. File: %s Line: %d",
                 function ? function : "", file ? file : "", int(line));
    QC_LOG_ERROR("Expression: %s", expression ? expression : "");
}

bool IsWindows10OrLater(const base::OsVersionRecord& os) {
    return os.bOsVersionInfoEx && os.osvi.dwMajorVersion >= 10;
}

bool IsNtVersion5OrLater(const base::OsVersionRecord& os) {
    return os.osvi.dwPlatformId >= 2 && os.osvi.dwMajorVersion >= 5;
}

bool IsNtVersion4OrLater(const base::OsVersionRecord& os) {
    return os.osvi.dwPlatformId >= 2 && os.osvi.dwMajorVersion >= 4;
}

} // namespace qc::sysinfo
