/*
 * In debug builds, keeps one process-wide set of the kernel records currently being keyed: a
 * guard's constructor adds its record under a mutex and asserts it was absent, and its destructor
 * removes it.
 */
#include "pixel/chroma/ChromaCallGuard.h"

#ifndef NDEBUG
#include <mutex>
#include <unordered_set>

namespace qc::pixel {
namespace {

std::mutex g_lock;
std::unordered_set<const EffectKernelParams*>& Active() {
    static std::unordered_set<const EffectKernelParams*> active;
    return active;
}

} // namespace

ChromaCallGuard::ChromaCallGuard(const EffectKernelParams* params) : m_params(params) {
    std::lock_guard l(g_lock);
    [[maybe_unused]] const bool first = Active().insert(params).second;
    assert(first && "two chroma key calls share one kernel record");
}

ChromaCallGuard::~ChromaCallGuard() {
    std::lock_guard l(g_lock);
    Active().erase(m_params);
}

} // namespace qc::pixel
#endif
