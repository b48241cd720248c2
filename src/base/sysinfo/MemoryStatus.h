#pragma once
// The machine's memory figures in the shape the program reports them (the Windows memory status
// record): physical memory and available memory from /proc/meminfo, the "page file" as physical
// memory plus swap, and the virtual address space from the address-space limit of the process.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qc::sysinfo {

struct MemoryStatus {
    std::uint32_t dwMemoryLoad = 0; // percent of physical memory in use
    std::uint64_t ullTotalPhys = 0;
    std::uint64_t ullAvailPhys = 0;
    std::uint64_t ullTotalPageFile = 0;
    std::uint64_t ullAvailPageFile = 0;
    std::uint64_t ullTotalVirtual = 0;
    std::uint64_t ullAvailVirtual = 0;
    std::uint64_t ullAvailExtendedVirtual = 0;
};

// Parses a /proc/meminfo text; nullopt when MemTotal or MemAvailable is missing. The virtual
// figures come from the process (address-space limit, current size).
std::optional<MemoryStatus> ParseMemoryStatus(const std::string& meminfoText);
// The figures of this machine, or nullopt when they cannot be read. Tests replace the source.
std::optional<MemoryStatus> ReadMemoryStatus();
// The same figures of this machine (never the test source) without heap, locks or stdio, for the
// crash handler; false when they cannot be read.
bool ReadMemoryStatusInSignal(MemoryStatus& status);
void SetMemoryStatusSource(std::function<std::optional<MemoryStatus>()> source);

// True when the smaller of the available address space and the available page file is below the
// byte count; false when the figures cannot be read.
bool IsLowMemory(std::uint64_t bytes);

// The three memory thresholds of the program (512 MiB, 768 MiB, 1 GiB), each lowered to 80% when
// the process's address space is at most 2 GiB.
struct MemoryThresholds {
    std::uint64_t low, medium, high;
};
MemoryThresholds GetMemoryThresholds(std::uint64_t totalVirtual);

} // namespace qc::sysinfo
