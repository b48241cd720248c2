#include "base/sysinfo/MemoryStatus.h"

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>

namespace qc::sysinfo {
namespace {

// The user address space of x86-64 without a limit (128 TiB).
constexpr std::uint64_t kUserAddressSpace = std::uint64_t(1) << 47;

std::mutex g_mutex;
std::function<std::optional<MemoryStatus>()> g_source;

std::string ReadText(const char* path) {
    std::ifstream in(path);
    if (!in)
        return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The process's current virtual size in bytes (0 when unknown).
std::uint64_t ProcessVirtualSize() {
    std::ifstream in("/proc/self/statm");
    std::uint64_t pages = 0;
    if (!(in >> pages))
        return 0;
    return pages * std::uint64_t(4096);
}

} // namespace

std::optional<MemoryStatus> ParseMemoryStatus(const std::string& text) {
    std::optional<std::uint64_t> total, avail;
    std::uint64_t swapTotal = 0, swapFree = 0;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string name;
        std::uint64_t kb = 0;
        if (!(ls >> name >> kb))
            continue;
        const std::uint64_t bytes = kb * 1024u;
        if (name == "MemTotal:")
            total = bytes;
        else if (name == "MemAvailable:")
            avail = bytes;
        else if (name == "SwapTotal:")
            swapTotal = bytes;
        else if (name == "SwapFree:")
            swapFree = bytes;
    }
    if (!total || !avail || *total == 0)
        return std::nullopt;
    MemoryStatus s;
    s.ullTotalPhys = *total;
    s.ullAvailPhys = std::min(*avail, *total);
    s.dwMemoryLoad = std::uint32_t((s.ullTotalPhys - s.ullAvailPhys) * 100 / s.ullTotalPhys);
    s.ullTotalPageFile = s.ullTotalPhys + swapTotal;
    s.ullAvailPageFile = s.ullAvailPhys + std::min(swapFree, swapTotal);
    struct rlimit lim {};
    s.ullTotalVirtual = kUserAddressSpace;
    if (::getrlimit(RLIMIT_AS, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY)
        s.ullTotalVirtual = std::min<std::uint64_t>(lim.rlim_cur, kUserAddressSpace);
    const std::uint64_t used = ProcessVirtualSize();
    s.ullAvailVirtual = used < s.ullTotalVirtual ? s.ullTotalVirtual - used : 0;
    return s;
}

std::optional<MemoryStatus> ReadMemoryStatus() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_source)
            return g_source();
    }
    const std::string text = ReadText("/proc/meminfo");
    if (text.empty())
        return std::nullopt;
    return ParseMemoryStatus(text);
}

void SetMemoryStatusSource(std::function<std::optional<MemoryStatus>()> source) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_source = std::move(source);
}

bool IsLowMemory(std::uint64_t bytes) {
    const auto s = ReadMemoryStatus();
    if (!s)
        return false;
    return std::min(s->ullAvailVirtual, s->ullAvailPageFile) < bytes;
}

MemoryThresholds GetMemoryThresholds(std::uint64_t totalVirtual) {
    MemoryThresholds t{512ull << 20, 768ull << 20, 1024ull << 20};
    if (totalVirtual <= (2ull << 30)) {
        t.low = t.low * 8 / 10;
        t.medium = t.medium * 8 / 10;
        t.high = t.high * 8 / 10;
    }
    return t;
}

} // namespace qc::sysinfo
