#include "pixel/kernels/EffectKernels.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace qc::pixel {

namespace {

// Sets are never freed once published, so a caller may keep the reference it got while another
// thread installs a newer set.
std::mutex g_installLock;
std::vector<std::unique_ptr<EffectKernelSet>> g_sets;
const EffectKernelSet g_empty;
std::atomic<const EffectKernelSet*> g_current{&g_empty};

} // namespace

const EffectKernelSet& GetEffectKernels() {
    return *g_current.load(std::memory_order_acquire);
}

EffectKernelSet InstallEffectKernels(const EffectKernelSet& kernels) {
    std::lock_guard lock(g_installLock);
    const EffectKernelSet previous = *g_current.load(std::memory_order_acquire);
    auto next = std::make_unique<EffectKernelSet>(kernels);
    g_current.store(next.get(), std::memory_order_release);
    g_sets.push_back(std::move(next));
    return previous;
}

} // namespace qc::pixel
