/*
 * One atomic flag: a thread that reads true also sees what was written before it was set.
 */
#include "base/appbase/AppStarted.h"

#include <atomic>

namespace qc::appbase {

namespace {
std::atomic<bool> g_started{false};
}

bool IsAppStarted() {
    return g_started.load(std::memory_order_acquire);
}

void SetAppStarted(bool started) {
    g_started.store(started, std::memory_order_release);
}

} // namespace qc::appbase
