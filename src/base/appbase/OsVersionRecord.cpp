#include "base/appbase/OsVersionRecord.h"

#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/win/Text.h"

namespace qc::base {
namespace {

std::string ReadText(const char* path) {
    std::ifstream in(path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Leading decimal numbers of a text split at the given separators: "6.1.0-13" -> 6, 1, 0.
void ParseVersion(const std::string& s, DWORD* parts[], int count) {
    const char* p = s.c_str();
    for (int i = 0; i < count && *p; ++i) {
        if (*p < '0' || *p > '9')
            break;
        *parts[i] = DWORD(std::strtoul(p, const_cast<char**>(&p), 10));
        if (*p != '.')
            break;
        ++p;
    }
}

// The first "key : value" of /proc/cpuinfo as a number.
bool CpuInfoNumber(const std::string& cpuinfo, const char* key, unsigned long& value) {
    std::istringstream in(cpuinfo);
    std::string line;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        if (text::Trim(std::string_view(line).substr(0, colon)) != key)
            continue;
        std::string v(text::Trim(std::string_view(line).substr(colon + 1)));
        char* end = nullptr;
        value = std::strtoul(v.c_str(), &end, 10);
        return end && end != v.c_str();
    }
    return false;
}

} // namespace

std::string OsReleaseValue(const std::string& osReleaseText, const std::string& key) {
    std::istringstream in(osReleaseText);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 ||
            line[key.size()] != '=')
            continue;
        return text::ShellValue(std::string_view(line).substr(key.size() + 1), true);
    }
    return {};
}

OsVersionRecord ReadOsVersionRecord() {
    OsVersionRecord r;
    utsname u{};
    if (::uname(&u) == 0) {
        r.bOsVersionInfoEx = r.bOsVersionInfo = TRUE;
        r.osvi.dwOSVersionInfoSize = kOsVersionInfoExSize;
        r.osvi.dwPlatformId = 2;
        r.osvi.dwMajorVersion = 10;
        r.osvi.dwMinorVersion = 0;
        DWORD kernel[3] = {0, 0, 0};
        DWORD* parts[] = {&kernel[0], &kernel[1], &kernel[2]};
        ParseVersion(u.release, parts, 3);
        r.osvi.dwBuildNumber = kernel[0] * 10000 + std::min<DWORD>(kernel[1], 99) * 100 +
                               std::min<DWORD>(kernel[2], 99);
    }
    std::string osRelease = ReadText("/etc/os-release");
    if (osRelease.empty())
        osRelease = ReadText("/usr/lib/os-release");
    std::string name = OsReleaseValue(osRelease, "PRETTY_NAME");
    if (name.empty())
        name = u.sysname;
    r.osvi.szCSDVersion = name.substr(0, 127);
    DWORD spMajor = 0, spMinor = 0;
    DWORD* sp[] = {&spMajor, &spMinor};
    ParseVersion(OsReleaseValue(osRelease, "VERSION_ID"), sp, 2);
    r.osvi.wServicePackMajor = WORD(spMajor);
    r.osvi.wServicePackMinor = WORD(spMinor);

    SYSTEM_INFO& si = r.siSysInfo;
    std::string machine = u.machine;
    if (machine == "x86_64") {
        si.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
        si.dwProcessorType = 8664;
    } else if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86") {
        si.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
        si.dwProcessorType = 386;
    } else if (machine == "aarch64") {
        si.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
    } else if (machine.rfind("arm", 0) == 0) {
        si.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM;
    } else {
        si.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
    }
    long page = ::sysconf(_SC_PAGESIZE);
    si.dwPageSize = page > 0 ? DWORD(page) : 4096;
    si.dwAllocationGranularity = si.dwPageSize; // mmap maps at page granularity
    unsigned long minAddress = 0;
    std::string mmapMin = ReadText("/proc/sys/vm/mmap_min_addr");
    minAddress = mmapMin.empty() ? si.dwPageSize : std::strtoul(mmapMin.c_str(), nullptr, 10);
    si.lpMinimumApplicationAddress = reinterpret_cast<void*>(std::uintptr_t(minAddress));
    // The last user page on 64-bit systems with 4-level page tables (47-bit user space).
    si.lpMaximumApplicationAddress = reinterpret_cast<void*>(
        sizeof(void*) == 8 ? std::uintptr_t(0x7FFFFFFFEFFFull) : std::uintptr_t(0xBFFFFFFFu));
    long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    si.dwNumberOfProcessors = processors > 0 ? DWORD(processors) : 1;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int i = 0; i < 64 && i < CPU_SETSIZE; ++i)
            if (CPU_ISSET(i, &set))
                si.dwActiveProcessorMask |= std::uintptr_t(1) << i;
    }
    std::string cpuinfo = ReadText("/proc/cpuinfo");
    unsigned long family = 0, model = 0, stepping = 0;
    if (CpuInfoNumber(cpuinfo, "cpu family", family))
        si.wProcessorLevel = WORD(family);
    if (CpuInfoNumber(cpuinfo, "model", model) && CpuInfoNumber(cpuinfo, "stepping", stepping))
        si.wProcessorRevision = WORD(((model & 0xFF) << 8) | (stepping & 0xFF));
    return r;
}

} // namespace qc::base
