#include "base/sysinfo/MemoryStatus.h"

#include <gtest/gtest.h>

using namespace qc::sysinfo;

namespace {

TEST(MemoryStatusTest, ParsesMeminfo) {
    const auto s = ParseMemoryStatus("MemTotal:        4000000 kB\nMemFree:  10 kB\n"
                                     "MemAvailable:    1000000 kB\nSwapTotal:  2000000 kB\n"
                                     "SwapFree:   500000 kB\n");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->ullTotalPhys, 4000000ull * 1024);
    EXPECT_EQ(s->ullAvailPhys, 1000000ull * 1024);
    EXPECT_EQ(s->dwMemoryLoad, 75u);
    EXPECT_EQ(s->ullTotalPageFile, 6000000ull * 1024);
    EXPECT_EQ(s->ullAvailPageFile, 1500000ull * 1024);
    EXPECT_GT(s->ullTotalVirtual, 0u);
    EXPECT_FALSE(ParseMemoryStatus("MemTotal: 5 kB\n"));
    EXPECT_FALSE(ParseMemoryStatus(""));
    EXPECT_TRUE(ReadMemoryStatus()); // this machine
    // The crash handler's reader (no heap) sees the same machine.
    MemoryStatus inSignal;
    ASSERT_TRUE(ReadMemoryStatusInSignal(inSignal));
    EXPECT_EQ(inSignal.ullTotalPhys, ReadMemoryStatus()->ullTotalPhys);
    EXPECT_EQ(inSignal.ullTotalPageFile, ReadMemoryStatus()->ullTotalPageFile);
    EXPECT_EQ(inSignal.ullTotalVirtual, ReadMemoryStatus()->ullTotalVirtual);
}

TEST(MemoryStatusTest, LowMemoryTakesTheSmallerOfAddressSpaceAndPageFile) {
    MemoryStatus m;
    m.ullAvailPageFile = 400ull << 20;
    m.ullAvailVirtual = 4ull << 30;
    SetMemoryStatusSource([&] { return std::optional<MemoryStatus>(m); });
    EXPECT_TRUE(IsLowMemory(536870912));
    m.ullAvailPageFile = 8ull << 30;
    EXPECT_FALSE(IsLowMemory(536870912));
    m.ullAvailVirtual = 100;
    EXPECT_TRUE(IsLowMemory(536870912));
    SetMemoryStatusSource([] { return std::optional<MemoryStatus>(); });
    EXPECT_FALSE(IsLowMemory(~0ull)); // figures unreadable
    SetMemoryStatusSource(nullptr);

    EXPECT_EQ(GetMemoryThresholds(8ull << 30).low, 512ull << 20);
    EXPECT_EQ(GetMemoryThresholds(2ull << 30).high, (1024ull << 20) * 8 / 10);
}

} // namespace
