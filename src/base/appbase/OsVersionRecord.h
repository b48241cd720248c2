#pragma once
// The OS version record of the application base. It keeps the field names that the
// system-information log lines print; on Linux it is filled from uname, sysconf, /proc and
// /etc/os-release.

#include <cstdint>
#include <string>

#include "platform/win/WinTypes.h"

namespace qc::base {

constexpr DWORD kOsVersionInfoExSize = 284;
constexpr DWORD kOsVersionInfoSize = 276;

struct OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize = 0;
    // A Linux system reads as the current NT platform (platform id 2, version 10.0), so the version
    // tests answer as on a supported system; the build number carries the kernel release
    // ("6.1.0-13-amd64": 60100, major * 10000 + minor * 100 + patch).
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformId = 0;
    std::string
        szCSDVersion; // the system's name (PRETTY_NAME of os-release), at most 127 characters
    WORD wServicePackMajor = 0; // the system's version (VERSION_ID "12.4": 12)
    WORD wServicePackMinor = 0; // 4
    WORD wSuiteMask = 0;
    BYTE wProductType = 0;
    BYTE wReserved = 0;
};

// Processor architecture codes.
constexpr WORD PROCESSOR_ARCHITECTURE_INTEL = 0;
constexpr WORD PROCESSOR_ARCHITECTURE_ARM = 5;
constexpr WORD PROCESSOR_ARCHITECTURE_AMD64 = 9;
constexpr WORD PROCESSOR_ARCHITECTURE_ARM64 = 12;
constexpr WORD PROCESSOR_ARCHITECTURE_UNKNOWN = 0xFFFF;

struct SYSTEM_INFO {
    WORD wProcessorArchitecture = 0;
    WORD wReserved = 0;
    DWORD dwPageSize = 0;
    void* lpMinimumApplicationAddress = nullptr;
    void* lpMaximumApplicationAddress = nullptr;
    std::uintptr_t dwActiveProcessorMask = 0; // the processors this process may run on (first 64)
    DWORD dwNumberOfProcessors = 0;
    DWORD dwProcessorType = 0; // 8664 on x86-64, 386 on x86, 0 elsewhere
    DWORD dwAllocationGranularity = 0;
    WORD wProcessorLevel = 0;    // x86 family
    WORD wProcessorRevision = 0; // x86 model << 8 | stepping
};

struct OsVersionRecord {
    BOOL bOsVersionInfoEx = FALSE; // the extended query succeeded
    BOOL bOsVersionInfo = FALSE;   // the query succeeded
    OSVERSIONINFOEXW osvi;
    SYSTEM_INFO siSysInfo;
};

// Fills the record for this machine.
OsVersionRecord ReadOsVersionRecord();

// The values of an os-release text: the value of KEY="value" (quotes and escapes removed), or
// empty.
std::string OsReleaseValue(const std::string& osReleaseText, const std::string& key);

} // namespace qc::base
