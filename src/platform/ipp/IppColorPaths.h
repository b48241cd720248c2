#pragma once
// The HLS conversions held to one of their row routines, for benchmarks and tests of the narrower
// routines on processors that have wider ones. Every path gives the same bytes; BGRToHLS_AC4P4
// and HLSToBGR_P4AC4 take the widest the processor has.

#include <cstdint>

#include "platform/ipp/IppCore.h"

namespace qc::ipp::detail {

// kWidest: AVX-512 where the processor has it, else AVX2, else plain code. kAvx2: at most
// 256-bit registers. kPlain: no vector routine. A path the processor lacks falls back to the next
// narrower one it has.
enum class HlsPath { kWidest, kAvx2, kPlain };

Status BGRToHLS_AC4P4(const uint8_t* src, int32_t srcStep, uint8_t* const planes[4],
                      int32_t planeStep, Size roi, HlsPath path);
Status HLSToBGR_P4AC4(const uint8_t* const planes[4], int32_t planeStep, uint8_t* dst,
                      int32_t dstStep, Size roi, HlsPath path);

} // namespace qc::ipp::detail
