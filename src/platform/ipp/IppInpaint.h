#pragma once
// Inpainting: the pixels of a three-channel image where a mask is not zero are rebuilt from their
// surroundings within a radius. Flag 0 is the method of Telea, 1 the Navier-Stokes method. The
// distance map of the mask comes from the fast-marching step; the state is made in a buffer of the
// size its query reports.

#include <cstdint>

#include "platform/ipp/IppCore.h"

namespace qc::ipp {

constexpr int32_t kInpaintTelea = 0;
constexpr int32_t kInpaintNavierStokes = 1;

struct InpaintState;

Status FastMarchingGetBufferSize(Size roi, int32_t* bytes);
// Distance of every mask pixel (non-zero) to the nearest pixel outside the mask; 0 outside.
Status FastMarching_8u32f_C1(const uint8_t* mask, int32_t maskStep, float* distance,
                             int32_t distanceStep, Size roi, float radius, uint8_t* buffer);

Status InpaintGetSize(const uint8_t* mask, int32_t maskStep, Size roi, float radius, int32_t flags,
                      int32_t channels, int32_t* stateBytes, int32_t* bufferBytes);
Status InpaintInit(InpaintState** state, const float* distance, int32_t distanceStep,
                   const uint8_t* mask, int32_t maskStep, Size roi, float radius, int32_t flags,
                   uint8_t* stateBuffer, uint8_t* initBuffer);
// Source and target may be the same image; pixels outside the mask are never written.
Status Inpaint_8u_C3(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi,
                     InpaintState* state, uint8_t* buffer);

} // namespace qc::ipp
