#include "base/sysinfo/MemoryStatus.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

// Reads a small /proc file into a buffer with open/read only; the byte count, 0 when unreadable.
std::size_t ReadProcFile(const char* path, char* buffer, std::size_t capacity) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    std::size_t size = 0;
    while (size < capacity) {
        const ssize_t n = ::read(fd, buffer + size, capacity - size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        size += std::size_t(n);
    }
    ::close(fd);
    return size;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The leading decimal number of a text after blanks; false when there is none.
bool ReadNumber(std::string_view& text, std::uint64_t& value) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return false;
    value = 0;
    while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
        value = value * 10 + std::uint64_t(text.front() - '0');
        text.remove_prefix(1);
    }
    return true;
}

// The process's current virtual size in bytes (0 when unknown).
std::uint64_t ProcessVirtualSize() {
    char text[256];
    std::string_view rest(text, ReadProcFile("/proc/self/statm", text, sizeof text));
    std::uint64_t pages = 0;
    if (!ReadNumber(rest, pages))
        return 0;
    return pages * std::uint64_t(4096);
}

// Parses "<name> <kB> kB" lines; neither allocates nor locks.
bool ParseMeminfo(std::string_view text, MemoryStatus& s) {
    bool hasTotal = false, hasAvail = false;
    std::uint64_t total = 0, avail = 0, swapTotal = 0, swapFree = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        while (!line.empty() && IsBlank(line.front()))
            line.remove_prefix(1);
        std::size_t nameEnd = 0;
        while (nameEnd < line.size() && !IsBlank(line[nameEnd]))
            ++nameEnd;
        const std::string_view name = line.substr(0, nameEnd);
        line.remove_prefix(nameEnd);
        std::uint64_t kb = 0;
        if (name.empty() || !ReadNumber(line, kb))
            continue;
        const std::uint64_t bytes = kb * 1024u;
        if (name == "MemTotal:") {
            total = bytes;
            hasTotal = true;
        } else if (name == "MemAvailable:") {
            avail = bytes;
            hasAvail = true;
        } else if (name == "SwapTotal:") {
            swapTotal = bytes;
        } else if (name == "SwapFree:") {
            swapFree = bytes;
        }
    }
    if (!hasTotal || !hasAvail || total == 0)
        return false;
    s = MemoryStatus();
    s.ullTotalPhys = total;
    s.ullAvailPhys = std::min(avail, total);
    s.dwMemoryLoad = std::uint32_t((s.ullTotalPhys - s.ullAvailPhys) * 100 / s.ullTotalPhys);
    s.ullTotalPageFile = s.ullTotalPhys + swapTotal;
    s.ullAvailPageFile = s.ullAvailPhys + std::min(swapFree, swapTotal);
    struct rlimit lim {};
    s.ullTotalVirtual = kUserAddressSpace;
    if (::getrlimit(RLIMIT_AS, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY)
        s.ullTotalVirtual = std::min<std::uint64_t>(lim.rlim_cur, kUserAddressSpace);
    const std::uint64_t used = ProcessVirtualSize();
    s.ullAvailVirtual = used < s.ullTotalVirtual ? s.ullTotalVirtual - used : 0;
    return true;
}

} // namespace

std::optional<MemoryStatus> ParseMemoryStatus(const std::string& text) {
    MemoryStatus s;
    if (!ParseMeminfo(text, s))
        return std::nullopt;
    return s;
}

bool ReadMemoryStatusInSignal(MemoryStatus& status) {
    char text[8 * 1024];
    const std::size_t size = ReadProcFile("/proc/meminfo", text, sizeof text);
    return size > 0 && ParseMeminfo({text, size}, status);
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
