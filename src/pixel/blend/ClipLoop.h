#pragma once
// The clip loop of the in-place family: cuts the placed source down to the clip box and walks the
// row pairs in the order that lets an image blend onto an overlapping part of itself (every source
// pixel read before it is overwritten). PixelOp is called as op(targetPixel, sourcePixel) for every
// covered pixel.

#include <algorithm>
#include <cstdint>

#include "pixel/blend/BlendTypes.h"

namespace qc::pixel {

struct ClippedRun {
    int32_t tx = 0, ty = 0, sx = 0, sy = 0, width = 0, height = 0;
};

// Steps 1 to 5 of the clip loop; false when nothing is covered.
inline bool ClipPlacement(const ImageView& source, const ClipBox& clip, const SourceRect* rect,
                          int32_t dx, int32_t dy, ClippedRun& run) {
    int64_t sx1 = 0, sy1 = 0, sx2 = source.width, sy2 = source.height;
    if (rect) {
        sx1 = rect->x1;
        sy1 = rect->y1;
        sx2 = int64_t(rect->x2) + 1;
        sy2 = int64_t(rect->y2) + 1;
    }
    int64_t tx1 = sx1 + dx, ty1 = sy1 + dy, tx2 = sx2 + dx, ty2 = sy2 + dy;
    if (sx1 < 0) {
        tx1 -= sx1;
        sx1 = 0;
    }
    if (sy1 < 0) {
        ty1 -= sy1;
        sy1 = 0;
    }
    sx2 = std::min<int64_t>(sx2, source.width);
    sy2 = std::min<int64_t>(sy2, source.height);
    if (tx1 < clip.x1) {
        sx1 += clip.x1 - tx1;
        tx1 = clip.x1;
    }
    if (ty1 < clip.y1) {
        sy1 += clip.y1 - ty1;
        ty1 = clip.y1;
    }
    tx2 = std::min<int64_t>(tx2, int64_t(clip.x2) + 1);
    ty2 = std::min<int64_t>(ty2, int64_t(clip.y2) + 1);
    const int64_t w = std::min(tx2 - tx1, sx2 - sx1);
    const int64_t h = std::min(ty2 - ty1, sy2 - sy1);
    if (w <= 0 || h <= 0)
        return false;
    run = {int32_t(tx1), int32_t(ty1), int32_t(sx1), int32_t(sy1), int32_t(w), int32_t(h)};
    return true;
}

// One run of one row, walked backwards when the target lies right of the source.
template <class PixelOp>
inline void WalkRow(uint8_t* targetRow, const uint8_t* sourceRow, int32_t tx, int32_t sx,
                    int32_t count, PixelOp& op) {
    uint8_t* t = targetRow + int64_t(tx) * 4;
    const uint8_t* s = sourceRow + int64_t(sx) * 4;
    if (tx > sx) {
        for (int32_t i = count - 1; i >= 0; --i)
            op(t + i * 4, s + i * 4);
    } else {
        for (int32_t i = 0; i < count; ++i)
            op(t + i * 4, s + i * 4);
    }
}

template <class PixelOp>
inline void RunClipLoop(const ImageView& target, const ClipBox& clip, const ImageView& source,
                        const SourceRect* rect, int32_t dx, int32_t dy, PixelOp& op) {
    ClippedRun run;
    if (!source.data || !target.data || !ClipPlacement(source, clip, rect, dx, dy, run))
        return;
    const bool upwards = run.ty > run.sy;
    for (int32_t i = 0; i < run.height; ++i) {
        const int32_t k = upwards ? run.height - 1 - i : i;
        const uint8_t* sourceRow =
            GetRowAddress(static_cast<const uint8_t*>(source.data), run.sy + k, source.stride);
        if (!sourceRow)
            continue;
        uint8_t* targetRow = GetRowAddress(target.data, run.ty + k, target.stride);
        WalkRow(targetRow, sourceRow, run.tx, run.sx, run.width, op);
    }
}

} // namespace qc::pixel
