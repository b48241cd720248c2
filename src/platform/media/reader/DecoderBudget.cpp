#include "platform/media/reader/DecoderBudget.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/win/Log.h"

namespace media {

namespace {

// What one open decoder of a large picture may hold (its reference pictures, the pictures its
// threads work on, the frames it hands out): the memory bound divides what is available by it.
constexpr std::uint64_t kBytesPerDecoder = 96ull << 20;
// The share of the available memory the decoders may take, in quarters.
constexpr std::uint64_t kDecoderMemoryQuarters = 1;
constexpr int kMinDecoders = 2;
constexpr int kMaxDecodersAtAll = 16;
constexpr int kMaxThreadsPerDecoder = 16;
// Below this much available memory no further decoder opens while one is open.
constexpr std::uint64_t kShortMemoryBytes = 384ull << 20;
// How often the waiting reads and the sweeper look again.
constexpr auto kRetry = std::chrono::milliseconds(5);
constexpr auto kSweepPeriod = std::chrono::milliseconds(500);

int UsableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// MemAvailable of /proc/meminfo in bytes; 0 when it cannot be read.
std::uint64_t AvailableMemory() {
    std::FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f)
        return 0;
    char line[256];
    std::uint64_t kib = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "MemAvailable: %llu kB",
                        reinterpret_cast<unsigned long long*>(&kib)) == 1)
            break;
    std::fclose(f);
    return kib * 1024;
}

} // namespace

CDecoderBudget& CDecoderBudget::Instance() {
    // Never destroyed: files closed while the process ends still find it.
    static CDecoderBudget* budget = new CDecoderBudget();
    return *budget;
}

CDecoderBudget::CDecoderBudget() {
    m_cpus = UsableCpus();
    int decoders = std::clamp(m_cpus + 1, kMinDecoders, kMaxDecodersAtAll);
    if (const std::uint64_t available = AvailableMemory())
        decoders = std::min<std::uint64_t>(
            decoders, std::max<std::uint64_t>(kMinDecoders, available * kDecoderMemoryQuarters / 4 /
                                                                kBytesPerDecoder));
    m_machineDecoders = m_maxDecoders = decoders;
    m_machineWorkers = m_maxWorkers = std::max(1, m_cpus / 2);
}

bool CDecoderBudget::MemoryShort() const {
    const std::uint64_t available = AvailableMemory();
    return available != 0 && available < kShortMemoryBytes;
}

int CDecoderBudget::Acquire(IDecoderHolder* holder) {
    std::unique_lock l(m_lock);
    const auto own = std::find_if(m_slots.begin(), m_slots.end(),
                                  [&](const Slot& s) { return s.holder == holder; });
    if (own != m_slots.end()) {
        own->used = std::chrono::steady_clock::now();
        return std::clamp(m_cpus / int(m_slots.size()), 1, kMaxThreadsPerDecoder);
    }
    bool logged = false;
    for (;;) {
        const bool full = int(m_slots.size()) >= m_maxDecoders;
        if (!full && (m_slots.empty() || !MemoryShort()))
            break;
        if (CloseOneIdle(l, std::chrono::steady_clock::now()))
            continue;
        if (!logged) {
            QC_LOG_DEBUG("%d decoders open: a read waits for one to close", int(m_slots.size()));
            logged = true;
        }
        m_changed.wait_for(l, kRetry);
    }
    m_slots.push_back({holder, std::chrono::steady_clock::now()});
    if (!m_sweeping) {
        m_sweeping = true;
        std::thread([this] { SweepLoop(); }).detach();
    }
    return std::clamp(m_cpus / int(m_slots.size()), 1, kMaxThreadsPerDecoder);
}

void CDecoderBudget::Touch(IDecoderHolder* holder) {
    std::lock_guard l(m_lock);
    for (Slot& s : m_slots)
        if (s.holder == holder) {
            s.used = std::chrono::steady_clock::now();
            return;
        }
}

void CDecoderBudget::Release(IDecoderHolder* holder) {
    std::lock_guard l(m_lock);
    if (std::erase_if(m_slots, [&](const Slot& s) { return s.holder == holder; }))
        m_changed.notify_all();
}

void CDecoderBudget::Forget(IDecoderHolder* holder) {
    std::unique_lock l(m_lock);
    m_changed.wait(l, [&] { return m_closing != holder; });
    if (std::erase_if(m_slots, [&](const Slot& s) { return s.holder == holder; }))
        m_changed.notify_all();
}

bool CDecoderBudget::CloseOneIdle(std::unique_lock<std::mutex>& lock,
                                  std::chrono::steady_clock::time_point before) {
    // Oldest first; a holder in a call is passed over.
    std::vector<Slot> order(m_slots);
    std::sort(order.begin(), order.end(),
              [](const Slot& a, const Slot& b) { return a.used < b.used; });
    for (const Slot& s : order) {
        if (s.used > before || m_closing)
            break;
        // A holder passed over while the lock was let go may have gone since.
        if (std::none_of(m_slots.begin(), m_slots.end(),
                         [&](const Slot& x) { return x.holder == s.holder; }))
            continue;
        m_closing = s.holder;
        lock.unlock();
        const bool closed = s.holder->TryCloseDecoder();
        lock.lock();
        m_closing = nullptr;
        m_changed.notify_all();
        // The holder released its slot while closing (and may have taken a new one since).
        if (closed)
            return true;
    }
    return false;
}

void CDecoderBudget::SweepLoop() {
    std::unique_lock l(m_lock);
    while (!m_slots.empty()) {
        m_changed.wait_for(l, kSweepPeriod);
        while (CloseOneIdle(l, std::chrono::steady_clock::now() - m_idle)) {
        }
    }
    m_sweeping = false;
}

bool CDecoderBudget::TryStartWorker() {
    std::lock_guard l(m_lock);
    if (m_workers >= m_maxWorkers)
        return false;
    ++m_workers;
    return true;
}

void CDecoderBudget::EndWorker() {
    std::lock_guard l(m_lock);
    if (m_workers > 0)
        --m_workers;
}

int CDecoderBudget::OpenDecoders() const {
    std::lock_guard l(m_lock);
    return int(m_slots.size());
}

int CDecoderBudget::MaxDecoders() const {
    std::lock_guard l(m_lock);
    return m_maxDecoders;
}

int CDecoderBudget::MaxWorkers() const {
    std::lock_guard l(m_lock);
    return m_maxWorkers;
}

void CDecoderBudget::SetLimits(int decoders, int workers, std::chrono::milliseconds idle) {
    std::lock_guard l(m_lock);
    m_maxDecoders = decoders > 0 ? decoders : m_machineDecoders;
    m_maxWorkers = workers > 0 ? workers : m_machineWorkers;
    m_idle = idle.count() > 0 ? idle : std::chrono::milliseconds(3000);
    m_changed.notify_all();
}

} // namespace media
