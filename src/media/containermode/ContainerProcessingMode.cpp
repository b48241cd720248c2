/*
 * Chooses between CPU and OpenGL for a container: the request is resolved first, and the batch
 * switch, one atomic flag for the whole process, can only turn an OpenGL answer into a CPU one.
 */
#include "media/containermode/ContainerProcessingMode.h"

#include <atomic>

#include "model/objectbase/ModelInterfaces.h"
#include "model/params/EffectHelpers.h"

namespace qc {

namespace {

constexpr int kBatchContainerMode = 2;
std::atomic<bool> g_batchOnCpu{false};

} // namespace

void SetBatchContainersOnCpu(bool on) {
    g_batchOnCpu = on;
}

bool GetBatchContainersOnCpu() {
    return g_batchOnCpu;
}

std::int32_t GetContainerProcessingMode(std::int32_t request, const IObjectsContainer* container) {
    if (ResolveProcessingMode(request) != kProcessingOpenGL)
        return kProcessingCPU;
    // A null container skips the batch rule, so the resolved mode stands.
    if (g_batchOnCpu && container && container->GetContainerMode() == kBatchContainerMode)
        return kProcessingCPU;
    return kProcessingOpenGL;
}

} // namespace qc
