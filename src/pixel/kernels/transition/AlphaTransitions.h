#pragma once
// Kernels that copy a picture's colour and write a new alpha: the chess and fade FX transitions
// and the transparency effect. They read the kernel record's source and target views; the first
// argument points to the caller's multithreading switch (only the transparency kernel stripes).

#include <cstdint>

#include "pixel/core/ImageView.h"

namespace qc::pixel {

// Cells coloured like a chess board: as the turn value (progress, or 1 - progress when reversed)
// goes from 0 to 0.5 the odd cells fade out, from 0.5 to 1 the even ones. Cell sizes below 2
// count as 2; row 0 is the lowest-address row.
void ChessTransition32(const int32_t* options, const EffectKernelParams& params, int32_t reverse,
                       double progress, int32_t cellWidth, int32_t cellHeight);
// Every cell split into 8 x 8 zones; the type's pattern (2..13; others take the first) says which
// zones fade in the first half of the turn and which in the second.
void FadeFXTransition32(const int32_t* options, const EffectKernelParams& params, int32_t reverse,
                        double progress, int32_t cellWidth, int32_t cellHeight, int32_t type);
// The 8 x 8 pattern of a fade FX type ('#' marked, '.' not; row 0 first), the "Dots" one for types
// outside 3..13.
const char* const (&FadeFXPattern(int32_t type))[8];
// Every cell folded over one corner (type 5 highest row / left column, 6 lowest row / left, 7
// lowest row / right, 8 highest row / right) along a 45-degree crease that moves with the turn:
// turned-away pixels are 0, the flap shows the mirrored source, copied alphas are scaled by the
// record's 16.16 opacity. Other types draw nothing (a cleared target).
void PageTurnGrid32(const int32_t* options, const EffectKernelParams& params, int32_t reverse,
                    double progress, int32_t cellWidth, int32_t cellHeight, int32_t type);
// Alpha scaled by the record's 16.16 opacity, striped when the switch is on. Returns the stripe
// executor's status.
int32_t TransparencyKernel32(const int32_t* options, const EffectKernelParams& params);

} // namespace qc::pixel
