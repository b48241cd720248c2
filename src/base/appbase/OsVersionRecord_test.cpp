#include "base/appbase/OsVersionRecord.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace qc::base;

TEST(SystemInfo, RecordFromThisMachine) {
    OsVersionRecord r = ReadOsVersionRecord();
    EXPECT_TRUE(r.bOsVersionInfoEx);
    EXPECT_TRUE(r.bOsVersionInfo);
    EXPECT_EQ(r.osvi.dwOSVersionInfoSize, 284u);
    // Read as the current NT platform, with the kernel release in the build number.
    EXPECT_EQ(r.osvi.dwPlatformId, 2u);
    EXPECT_EQ(r.osvi.dwMajorVersion, 10u);
    EXPECT_GE(r.osvi.dwBuildNumber, 20000u);
    EXPECT_FALSE(r.osvi.szCSDVersion.empty());
    EXPECT_LE(r.osvi.szCSDVersion.size(), 127u);
    EXPECT_EQ(r.siSysInfo.dwPageSize, DWORD(::sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(r.siSysInfo.dwNumberOfProcessors, DWORD(::sysconf(_SC_NPROCESSORS_ONLN)));
    EXPECT_NE(r.siSysInfo.dwActiveProcessorMask, 0u);
    EXPECT_LT(r.siSysInfo.lpMinimumApplicationAddress, r.siSysInfo.lpMaximumApplicationAddress);
#if defined(__x86_64__)
    EXPECT_EQ(r.siSysInfo.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
    EXPECT_EQ(r.siSysInfo.dwProcessorType, 8664u);
    EXPECT_GT(r.siSysInfo.wProcessorLevel, 0);
#endif
}

TEST(SystemInfo, OsReleaseValues) {
    const std::string text =
        "NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nPRETTY_NAME='Debian \\\"x\\\"'\n"
        "ID=debian\nVERSION_IDX=bad\n";
    EXPECT_EQ(OsReleaseValue(text, "NAME"), "Debian GNU/Linux");
    EXPECT_EQ(OsReleaseValue(text, "VERSION_ID"), "12");
    EXPECT_EQ(OsReleaseValue(text, "ID"), "debian");
    EXPECT_EQ(OsReleaseValue(text, "PRETTY_NAME"), "Debian \"x\"");
    EXPECT_EQ(OsReleaseValue(text, "MISSING"), "");
}
