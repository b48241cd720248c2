#pragma once
// The transparent-border kernels: a border along some or all sides of a picture, faded to
// transparent or painted opaque (flat, or as a gradient towards a lighter or darker colour), the
// picture optionally squeezed into the rectangle inside the border. Each works from the record's
// source view into its target view on the calling thread; the caller then mixes by opacity.
//
// Position code: 10000 + 100 * (type + 1) + side, type 0 solid, 1 transparent, 2 light gradient,
// 3 dark gradient; side 0 all four edges, 1 left, 2 bottom, 3 right, 4 top, 5 left and right,
// 6 top and bottom. A side outside 0..6, or a code outside the table, gives no border.
//
// Border width: limited to min(H / 2 - 1, W / 2 - 1); 0 or less after that means no border.

#include <cstdint>

#include "pixel/core/ImageView.h"

namespace qc::pixel {

enum TransparentBorderType : int32_t {
    kBorderSolid = 0,
    kBorderTransparent = 1,
    kBorderLightGradient = 2,
    kBorderDarkGradient = 3
};

constexpr int32_t TransparentBorderPosition(int32_t type, int32_t side) {
    return 10000 + 100 * (type + 1) + side;
}

// Copies the picture and fades alpha to 0 towards the chosen edges: alpha x (u / w), u the
// distance to the nearest chosen edge whose band holds the pixel.
void TransparentBorderFadeKernel(EffectKernelParams* params, int32_t position, int32_t width);

// Copies the picture, or with `resize` samples it bilinearly into the inner rectangle, and paints
// the border opaque: the colour (a 0x00BBGGRR reference) flat, or moving from it on the edge
// towards its light or dark end inward. `samplerContext` is handed to the sampler unread;
// `reserved` is not used.
void TransparentBorderFillKernel(void* samplerContext, EffectKernelParams* params, int32_t position,
                                 int32_t reserved, int32_t width, int32_t colour, int32_t resize);

} // namespace qc::pixel
