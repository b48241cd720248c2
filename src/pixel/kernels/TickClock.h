#pragma once
// The millisecond clock that seeds the random patterns of the transitions. By default the
// monotonic clock in milliseconds (wrapping at 2^32); tests install a fixed clock to reproduce a
// picture.

#include <cstdint>

namespace qc::pixel {

using TickClockFn = uint32_t (*)();

// Milliseconds from the installed clock.
uint32_t TickCountMs();
// Installs a clock (null restores the monotonic one) and returns the previous one.
TickClockFn InstallTickClock(TickClockFn clock);

// Installs a clock while it lives.
class ScopedTickClock {
public:
    explicit ScopedTickClock(TickClockFn clock) : m_previous(InstallTickClock(clock)) {}
    ~ScopedTickClock() { InstallTickClock(m_previous); }
    ScopedTickClock(const ScopedTickClock&) = delete;
    ScopedTickClock& operator=(const ScopedTickClock&) = delete;

private:
    TickClockFn m_previous;
};

} // namespace qc::pixel
