#include "base/processingmode/ProcessingMode.h"

namespace qc {
namespace {

// The resolution that starts and asks the OpenGL device is not wired in yet: every request runs
// on the CPU.
std::int32_t ResolveProcessingModeStandIn(std::int32_t /*mode*/) {
    return kProcessingCpu;
}

} // namespace

std::int32_t GetEffectiveProcessingMode(std::int32_t mode, const CBaseObject* /*object*/) {
    return ResolveProcessingModeStandIn(mode);
}

std::int32_t GetEffectiveProcessingMode(std::int32_t mode,
                                        const EffectSettingsRecord* /*settings*/) {
    return ResolveProcessingModeStandIn(mode);
}

std::int32_t GetEffectiveProcessingModeForCapability(std::int32_t mode,
                                                     std::int32_t /*capability*/) {
    return ResolveProcessingModeStandIn(mode);
}

} // namespace qc
