#pragma once
// Entry points through which effects ask whether to run on the CPU (1) or OpenGL (2): the
// requested mode (0 automatic, 1 CPU, 2 OpenGL) with the object, the effect's settings record or a
// capability value, forwarded unchanged to the resolution. The resolution (the model's, which
// knows the application's OpenGL device) lies above this library and is installed at start-up;
// without one every request runs on the CPU.

#include <cstdint>

class CBaseObject;
struct EffectSettingsRecord;

namespace qc {

constexpr std::int32_t kProcessingCpu = 1;
constexpr std::int32_t kProcessingOpenGL = 2;

using ProcessingModeResolver = std::int32_t (*)(std::int32_t mode);
// Installs the resolution (null: every request runs on the CPU).
void SetProcessingModeResolver(ProcessingModeResolver resolver);

std::int32_t GetEffectiveProcessingMode(std::int32_t mode, const CBaseObject* object);
std::int32_t GetEffectiveProcessingMode(std::int32_t mode, const EffectSettingsRecord* settings);
std::int32_t GetEffectiveProcessingModeForCapability(std::int32_t mode, std::int32_t capability);

} // namespace qc
