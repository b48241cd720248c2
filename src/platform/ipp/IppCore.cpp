/*
 * Supplies the layer's aligned blocks and lets tests make the allocator fail. One process-wide
 * counter links the two: Malloc asks it before each allocation, and ScopedAllocationFailure sets
 * it and switches it off again, so scopes must not be nested.
 */
#include "platform/ipp/IppCore.h"

#include <atomic>
#include <new>

namespace qc::ipp {

namespace {

// -1: no failure injected; otherwise the number of allocations still let through.
std::atomic<int32_t> g_successesLeft{-1};
std::atomic<int32_t> g_injectedFailures{0};

bool InjectedFailure() {
    int32_t left = g_successesLeft.load(std::memory_order_relaxed);
    // A failed exchange reloads left and the loop decides again. The counter stops at 0, so later
    // allocations keep failing until the scope ends.
    while (left >= 0) {
        if (left == 0) {
            g_injectedFailures.fetch_add(1, std::memory_order_relaxed);
            return true;
        }
        if (g_successesLeft.compare_exchange_weak(left, left - 1, std::memory_order_relaxed))
            return false;
    }
    return false;
}

} // namespace

void* Malloc(size_t bytes) {
    if (InjectedFailure())
        return nullptr;
    return ::operator new (bytes == 0 ? 1 : bytes, std::align_val_t{kMallocAlignment},
                           std::nothrow);
}

void Free(void* block) {
    if (block)
        ::operator delete (block, std::align_val_t{kMallocAlignment});
}

ScopedAllocationFailure::ScopedAllocationFailure(int32_t successes) {
    g_successesLeft.store(successes < 0 ? 0 : successes);
}

ScopedAllocationFailure::~ScopedAllocationFailure() {
    g_successesLeft.store(-1);
}

int32_t InjectedAllocationFailures() {
    return g_injectedFailures.load();
}

} // namespace qc::ipp
