#pragma once
// The wipe transition: the source revealed through a moving shape repeated in every cell of a
// grid. Every target pixel is written from the source pixel at the same place by its coverage c:
// 0 hides it (all four bytes 0), 1 copies it, anything between copies B, G, R and sets
// A = trunc(float(A) * c).
//
// The pattern kernels (WipeRows.h) draw on the target's and the source's lowest-addressed rows,
// so row 0 is the bottom line of a canvas image.

#include <cstdint>
#include <vector>

#include "pixel/core/ConstImageView.h"
#include "pixel/core/ImageView.h"

namespace qc::pixel {

// One run of a column profile: class 0 (all hidden), 1 (all shown) or -1 (partial: each pixel by
// its own value), columns [first, end).
struct CoverageSpan {
    int32_t kind;
    int32_t first;
    int32_t end;
};

// Appends the maximal runs of a profile to `spans`: values exactly 0.0 are class 0, exactly 1.0
// class 1, everything else (NaN included) class -1. The profile passed in is released.
void BuildCoverageSpans(std::vector<float> profile, std::vector<CoverageSpan>& spans);

// How a wipe is drawn: the direction flag (set: the pattern follows the progress; clear: it runs
// backwards), the progress 0..1, the cell sizes, the wipe type 0..6 (door, side, centre, strips,
// random strips, checker, clock) and its mode, the edge fraction 0..1 and the opacity 0..255.
struct WipeSettings {
    bool direct = true;
    double progress = 0;
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    int32_t type = 0;
    int32_t mode = 0;
    double gradient = 0;
    int32_t opacity = 255;
};

// The wipe dispatcher: target and source views (signed strides; the source is read with the
// target's size). At a kernel progress of exactly 1 the source is copied. Otherwise the pattern
// is drawn (a target cleared first where nothing would write all of it) and, except for the
// strips, mixed back with the source by the opacity on all four channels.
void WipeTransitionKernel(const ImageView& target, const ConstImageView& source,
                          const WipeSettings& settings);

// Random strips 1 (vertical strips one pixel wide, one cell high) and 2 (runs one cell wide, or
// single pixels for cells below 3, which then clear only the alpha byte of a hidden pixel), on
// views whose row 0 is the lowest-addressed row (positive strides, the source read with the
// target's size). They take the direction flag and the progress as the effect has it; the
// pattern is seeded from the tick clock (TickClock.h) at every call.
void WipeStripsRandomRows32(const ImageView& target, const ConstImageView& source,
                            const WipeSettings& settings);

} // namespace qc::pixel
