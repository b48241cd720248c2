#pragma once
// The loop frames of the compositor. Every member of every blend code is one of these frames run
// with the row operators of its code and variant (LayerOps): the frame clips the layer against the
// target, splits the position into whole pixels and a fraction, builds one source row per target
// row and hands it to an operator with three coverage bytes.
//
// Pixels outside the layer are never handed to an operator: on an integral axis of a fractional
// kind no right-edge column and no bottom fringe row is drawn, and the opaque integer kind hands
// no pixel past the layer's last column.

#include <cstdint>

#include "pixel/compositor/LayerTypes.h"
#include "pixel/compositor/RowBuilder.h"

namespace qc::pixel {

// True when v lies within 2^-11 of the nearest integer (halves away from zero).
bool IsIntegralCoordinate(double v);
// False when both coordinates are integral.
bool IsFractionalOffset(double x, double y);

namespace layer {

// What a fractional frame works out once per call.
struct FracPlacement {
    bool xFrac = false, yFrac = false;
    bool clipLeft = false, clipTop = false, clipRight = false;
    uint32_t sx = 0, sy = 0; // skipped source columns and rows
    uint32_t W = 0, H = 0;   // visible source columns and rows
    int32_t X0 = 0, Y0 = 0;
    uint32_t P = 0; // row-buffer pixels
    uint32_t n = 0; // pixels handed to each operator
    bool sliver = false;
    bool drawFirst = false, drawLast = false;
    uint32_t B = 0, F = 0, v = 0, u = 0;
    uint8_t firstCol = 0, lastCol = 0, firstRow = 0, lastRow = 0;
};

// Steps shared by every fractional frame and the scalar loop; false when nothing is drawn.
bool PlaceFractional(const TargetView& target, double x, double y, int32_t Ws, int32_t Hs,
                     uint8_t op, EdgeMode mode, FracPlacement& out);

struct IntPlacement {
    uint32_t sx = 0, sy = 0, W = 0, H = 0, n = 0;
    int32_t X0 = 0, Y0 = 0;
};
// The integer kind's placement; false when nothing is drawn.
bool PlaceInteger(const TargetView& target, double x, double y, int32_t Ws, int32_t Hs,
                  IntPlacement& out);

// Frames. The fractional frames take their group builder from the kind (Sse2, Ssse3).
void AlphaLoopFrac(LoopKind kind, const TargetView& target, const uint8_t* src, int32_t stride,
                   double x, double y, int32_t Ws, int32_t Hs, uint8_t op, EdgeMode mode,
                   const LayerOps& ops);
void AlphaLoopInt(const TargetView& target, const uint8_t* src, int32_t stride, double x, double y,
                  int32_t Ws, int32_t Hs, uint8_t op, EdgeMode mode, const LayerOps& ops);
void OpaqueLoopFrac(LoopKind kind, const TargetView& target, const uint8_t* src, int32_t stride,
                    double x, double y, int32_t Ws, int32_t Hs, uint8_t op, EdgeMode mode,
                    const LayerOps& ops);
void OpaqueLoopInt(const TargetView& target, const uint8_t* src, int32_t stride, double x, double y,
                   int32_t Ws, int32_t Hs, uint8_t op, EdgeMode mode, const LayerOps& ops);
// Processors without SSE2: one loop for any position, one operator for every row.
void ScalarLoop(const TargetView& target, const uint8_t* src, int32_t stride, double x, double y,
                int32_t Ws, int32_t Hs, uint8_t op, EdgeMode mode, const LayerOps& ops);
// Mask mode at integral positions without SSE2: rows copied pixel by pixel.
void ScalarIntLoop(const TargetView& target, const uint8_t* src, int32_t stride, double x, double y,
                   int32_t Ws, int32_t Hs, uint8_t op, EdgeMode mode, const LayerOps& ops);

// The frames as LayerLoop pointers, one per kind.
template <LoopKind K>
void AlphaLoop(const TargetView& t, const uint8_t* s, int32_t stride, double x, double y, int32_t w,
               int32_t h, uint8_t op, EdgeMode mode, const LayerOps& ops) {
    if constexpr (K == LoopKind::Int)
        AlphaLoopInt(t, s, stride, x, y, w, h, op, mode, ops);
    else if constexpr (K == LoopKind::Scalar)
        ScalarLoop(t, s, stride, x, y, w, h, op, mode, ops);
    else
        AlphaLoopFrac(K, t, s, stride, x, y, w, h, op, mode, ops);
}
template <LoopKind K>
void OpaqueLoop(const TargetView& t, const uint8_t* s, int32_t stride, double x, double y,
                int32_t w, int32_t h, uint8_t op, EdgeMode mode, const LayerOps& ops) {
    if constexpr (K == LoopKind::Int)
        OpaqueLoopInt(t, s, stride, x, y, w, h, op, mode, ops);
    else if constexpr (K == LoopKind::Scalar)
        ScalarLoop(t, s, stride, x, y, w, h, op, mode, ops);
    else
        OpaqueLoopFrac(K, t, s, stride, x, y, w, h, op, mode, ops);
}

} // namespace layer
} // namespace qc::pixel
