#include "base/sysinfo/SystemInfo.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>

#include "base/fsutil/Paths.h"
#include "base/fsutil/ShellFolders.h"
#include "base/log/Logging.h"
#include "base/sysinfo/MemoryStatus.h"
#include "platform/crash/CrashReport.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"

namespace qc::sysinfo {
namespace {

std::mutex g_mutex;
CrashContext g_context;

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

void MemoryBlock(int flag, const char* prefix) {
    const auto m = ReadMemoryStatus();
    if (!m)
        return;
    const std::string pre = prefix;
    crAddProperty2(flag, pre + "dwMemoryLoad", U(m->dwMemoryLoad));
    crAddProperty2(flag, pre + "ullTotalPhys", U(m->ullTotalPhys));
    crAddProperty2(flag, pre + "ullAvailPhys", U(m->ullAvailPhys));
    crAddProperty2(flag, pre + "ullTotalPageFile", U(m->ullTotalPageFile));
    crAddProperty2(flag, pre + "ullAvailPageFile", U(m->ullAvailPageFile));
    crAddProperty2(flag, pre + "ullTotalVirtual", U(m->ullTotalVirtual));
    crAddProperty2(flag, pre + "ullAvailVirtual", U(m->ullAvailVirtual));
    crAddProperty2(flag, pre + "ullAvailExtendedVirtual", U(m->ullAvailExtendedVirtual));
}

std::uint64_t SystemDiskFree() {
    std::uint64_t free = 0;
    if (!fsutil::GetDiskFreeBytesForPath(fsutil::GetShellFolder(fsutil::CSIDL_WINDOWS, false),
                                         free))
        return 0;
    return free;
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
    std::lock_guard<std::mutex> lock(g_mutex);
    g_context = std::move(context);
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
    return text;
}

int OnCrash(void*) {
    const int lastError = errno;
    CrashContext ctx;
    {
        std::unique_lock<std::mutex> lock(g_mutex, std::try_to_lock);
        if (lock.owns_lock())
            ctx = g_context;
    }
    std::vector<std::string> files;
    if (auto plain = logging::GetPlainLog(); plain && !plain->GetPath().empty())
        files.push_back(plain->GetPath());
    logging::CloseLogging();
    if (!ctx.logsFolder.empty()) {
        std::vector<std::string> traces;
        fsutil::FindFilesByMask(ctx.logsFolder, "*.trace", traces);
        for (const auto& t : traces)
            if (std::find(ctx.startupTraceFiles.begin(), ctx.startupTraceFiles.end(), t) ==
                ctx.startupTraceFiles.end())
                files.push_back(t);
    }
    for (const auto& f : files) {
        std::error_code ec;
        if (std::filesystem::exists(f, ec))
            crash::AddFile(f, "Log File");
    }
    crash::AddProperty("DirectXVersion", GetGraphicsVersionText());
    crash::AddProperty("LangID", std::to_string(ctx.language));
    MemoryBlock(0, "On crash: ");
    if (!fsutil::GetShellFolder(fsutil::CSIDL_WINDOWS, false).empty())
        crash::AddProperty("WinDiskFreeSpaceAfter", U(SystemDiskFree()));
    crash::AddProperty("LastError", std::to_string(lastError));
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
