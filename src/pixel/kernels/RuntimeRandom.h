#pragma once
// The small pseudo-random generator the stateful routines draw from: integers 0 to 32767 from the
// C standard's sample recurrence. Each thread has a sequence of its own (started as if seeded with
// 1); routines that need a sequence fixed by a seed make one of their own.

#include <cstdint>

namespace qc::pixel {

class CRuntimeRandom {
public:
    explicit CRuntimeRandom(uint32_t seed = 1) : m_state(seed) {}
    void Seed(uint32_t seed) { m_state = seed; }
    int32_t Next() {
        m_state = m_state * 1103515245u + 12345u;
        return int32_t((m_state / 65536u) % 32768u);
    }

private:
    uint32_t m_state;
};

// The calling thread's sequence.
CRuntimeRandom& ThreadRandom();

} // namespace qc::pixel
