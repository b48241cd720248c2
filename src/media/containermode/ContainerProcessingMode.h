#pragma once
// Where a scene's container draws: 1 on the CPU, 2 with OpenGL. A request of 1 always gets the CPU;
// without the application's OpenGL device the answer is 1 (a request of 2 first starts the device
// on demand, unless an earlier start never finished); a request of 0 follows the application's
// default processing mode. With OpenGL chosen, a container in batch mode (2) draws on the CPU while
// the batch switch is on.

#include <cstdint>

class IObjectsContainer;

namespace qc {

std::int32_t GetContainerProcessingMode(std::int32_t request, const IObjectsContainer* container);

// The batch switch (off at start-up).
void SetBatchContainersOnCpu(bool on);
bool GetBatchContainersOnCpu();

} // namespace qc
