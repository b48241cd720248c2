#pragma once
// Short upper-case names of the container format codes (below 100 audio-only formats; 100 and
// above containers with video, device profiles and animated images).

#include <cstdint>

namespace qc::tables {

// The name of the first row with that code; "" when no row has it. Never null.
const char* GetContainerFormatName(std::int32_t code);

} // namespace qc::tables
