/*
 * Passes each request for a processing mode to one installable function. The entry points ignore
 * their second argument and meet in Resolve, so the same mode gets the same answer through each of
 * them.
 */
#include "base/processingmode/ProcessingMode.h"

#include <atomic>

namespace qc {
namespace {

std::atomic<ProcessingModeResolver> g_resolver{nullptr};

std::int32_t Resolve(std::int32_t mode) {
    // Loaded once, so the null test and the call see the same pointer even if another thread
    // installs a new one in between.
    ProcessingModeResolver resolver = g_resolver.load();
    return resolver ? resolver(mode) : kProcessingCpu;
}

} // namespace

void SetProcessingModeResolver(ProcessingModeResolver resolver) {
    g_resolver.store(resolver);
}

std::int32_t GetEffectiveProcessingMode(std::int32_t mode, const CBaseObject* /*object*/) {
    return Resolve(mode);
}

std::int32_t GetEffectiveProcessingMode(std::int32_t mode,
                                        const EffectSettingsRecord* /*settings*/) {
    return Resolve(mode);
}

std::int32_t GetEffectiveProcessingModeForCapability(std::int32_t mode,
                                                     std::int32_t /*capability*/) {
    return Resolve(mode);
}

} // namespace qc
