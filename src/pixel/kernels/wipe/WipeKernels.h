#pragma once
// The wipe transition: the source revealed through a moving shape repeated in every cell of a
// grid. Every target pixel is written from the source pixel at the same place by its coverage c:
// 0 hides it (all four bytes 0), 1 copies it, anything between copies B, G, R and sets
// A = trunc(float(A) * c).
//
// The pattern kernels take the target's and the source's lowest-addressed rows with positive
// strides (same size), so row 0 is the bottom line of a canvas image; then the progress p (0 <= p
// < 1, already turned by the direction flag), the edge fraction d (0..1: the soft edge as a share
// of a cell) and the cell sizes in pixels (laid out as at least 2; the edge width is taken from
// the size as passed). Values outside those ranges are limited (NaN counts as 0, negative sizes
// as 0). A mode the family doesn't have writes nothing.

#include <cstdint>
#include <vector>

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

// Doors 1100..1105: half-size ramps closing or opening on rows (1100, 1101) or columns (1102,
// 1103), or two corner wipes (1104, 1105).
void WipeDoorRows32(uint8_t* target, int32_t width, int32_t height, int32_t targetStride,
                    const uint8_t* source, int32_t sourceStride, double p, double d,
                    int32_t cellWidth, int32_t cellHeight, int32_t mode);
// Sides 1200 (from the left of every cell), 1203 (from its bottom), 1204 (from its top-left
// corner) and 1205 (from its bottom-left corner), with "bottom" the cell's row 0.
void WipeSideRows32(uint8_t* target, int32_t width, int32_t height, int32_t targetStride,
                    const uint8_t* source, int32_t sourceStride, double p, double d,
                    int32_t cellWidth, int32_t cellHeight, int32_t mode);
// The other sides: 1201 from the right of every cell, 1202 from its top, 1206 from its
// bottom-right corner, 1207 from its top-right corner.
void WipeSideLeftToRight(uint8_t* target, int32_t width, int32_t height, int32_t targetStride,
                         const uint8_t* source, int32_t sourceStride, double p, double d,
                         int32_t cellWidth);
void WipeSideBottomToTop(uint8_t* target, int32_t width, int32_t height, int32_t targetStride,
                         const uint8_t* source, int32_t sourceStride, double p, double d,
                         int32_t cellHeight);
void WipeSideLeftTopToRightBottom(uint8_t* target, int32_t width, int32_t height,
                                  int32_t targetStride, const uint8_t* source, int32_t sourceStride,
                                  double p, double d, int32_t cellWidth, int32_t cellHeight);
void WipeSideLeftBottomToRightTop(uint8_t* target, int32_t width, int32_t height,
                                  int32_t targetStride, const uint8_t* source, int32_t sourceStride,
                                  double p, double d, int32_t cellWidth, int32_t cellHeight);
// Centre shapes 1300..1307: box in and out, diamond in and out, circle in and out, four corner
// rectangles, cross.
void WipeCenterRows32(uint8_t* target, int32_t width, int32_t height, int32_t targetStride,
                      const uint8_t* source, int32_t sourceStride, double p, double d,
                      int32_t cellWidth, int32_t cellHeight, int32_t mode);
// Strips 1400 (the left half of every cell wiped from its bottom, the right half from its top)
// and 1401 (the lower half of every cell wiped from its left, the upper half from its right).
void WipeStripsVertical(uint8_t* target, int32_t width, int32_t height, int32_t targetStride,
                        const uint8_t* source, int32_t sourceStride, double p, double d,
                        int32_t cellWidth, int32_t cellHeight);
void WipeStripsHorizontal(uint8_t* target, int32_t width, int32_t height, int32_t targetStride,
                          const uint8_t* source, int32_t sourceStride, double p, double d,
                          int32_t cellWidth, int32_t cellHeight);
// Checkers 1..4: side wipes whose alternate half-cells (rows for 1, 2; the picture's right half
// for 3, 4) are offset by half a cell.
void WipeCheckerRows32(uint8_t* target, int32_t width, int32_t height, int32_t targetStride,
                       const uint8_t* source, int32_t sourceStride, double p, double d,
                       int32_t cellWidth, int32_t cellHeight, int32_t mode);
// Clocks 1..16: one, two or three hands turning about every cell's centre.
void WipeClockRows32(uint8_t* target, int32_t width, int32_t height, int32_t targetStride,
                     const uint8_t* source, int32_t sourceStride, double p, double d,
                     int32_t cellWidth, int32_t cellHeight, int32_t mode);

// Random strips 1 (vertical strips one pixel wide, one cell high) and 2 (runs one cell wide, or
// single pixels for cells below 3, which then clear only the alpha byte of a hidden pixel). These
// take the direction flag and the progress as the effect has it; the pattern is seeded from the
// tick clock (TickClock.h) at every call.
void WipeStripsRandomRows32(uint8_t* target, int32_t width, int32_t height, int32_t targetStride,
                            const uint8_t* source, int32_t sourceStride, int32_t direct,
                            double progress, int32_t cellWidth, int32_t cellHeight, int32_t mode);

// The wipe dispatcher: target view (signed stride; the source is addressed with the target's
// size), the direction flag, the progress 0..1, cell sizes, wipe type 0..6 (door, side, centre,
// strips, random strips, checker, clock) and its mode, edge fraction, opacity 0..255. At a kernel
// progress of exactly 1 the source is copied. Otherwise the pattern is drawn (a target cleared
// first where nothing would write all of it) and, except for the strips, mixed back with the
// source by the opacity on all four channels.
void WipeTransitionKernel(const ImageView& target, const uint8_t* source, int32_t sourceStride,
                          int32_t direct, double progress, int32_t cellWidth, int32_t cellHeight,
                          int32_t type, int32_t mode, double gradient, int32_t opacity);

} // namespace qc::pixel
