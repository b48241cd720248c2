/*
 * Reads milliseconds through an atomic function pointer, which can be swapped while other threads
 * call it.
 */
#include "pixel/kernels/TickClock.h"

#include <atomic>
#include <chrono>

namespace qc::pixel {
namespace {

uint32_t MonotonicMs() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::atomic<TickClockFn> g_clock{&MonotonicMs};

} // namespace

uint32_t TickCountMs() {
    return g_clock.load(std::memory_order_acquire)();
}

// Null becomes MonotonicMs before the exchange, so TickCountMs can call the stored pointer
// unchecked.
TickClockFn InstallTickClock(TickClockFn clock) {
    return g_clock.exchange(clock ? clock : &MonotonicMs, std::memory_order_acq_rel);
}

} // namespace qc::pixel
