// The stack blur of CEffectsDrawHelper: the source padded into the target with a transparent band,
// blurred in place with the stack blur, and mixed back by the opacity. Rows in memory order.

// agg's inline code trips GCC's flow warnings once it is inlined into ours (-Wmaybe-uninitialized
// in the rasterizer's cell walk, -Wuse-after-free in pod_vector's reallocation), which -isystem
// does not cover.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuse-after-free"
// agg_blur.h uses the renderer without including it.
#include <agg_renderer_base.h>

#include <agg_blur.h>
#pragma GCC diagnostic pop

#include <algorithm>

#include "pixel/core/PixelEngineContext.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/blur/ImageBorders.h"
#include "pixel/rowops/OpacityMix.h"
#include "platform/win/Log.h"

namespace qc::pixel {

namespace {

constexpr uint32_t kSse2 = 0x8;

// B, G, R, A rows as the stack blur walks them.
class BgraRows {
public:
    using color_type = agg::rgba8;
    using order_type = agg::order_bgra;
    enum { pix_width = 4 };
    BgraRows(uint8_t* lowestRow, int32_t width, int32_t height, int32_t pitch)
        : m_rows(lowestRow), m_width(width), m_height(height), m_pitch(pitch) {}
    unsigned width() const { return unsigned(m_width); }
    unsigned height() const { return unsigned(m_height); }
    int stride() const { return m_pitch; }
    agg::int8u* pix_ptr(int x, int y) const {
        return m_rows + int64_t(y) * m_pitch + int64_t(x) * pix_width;
    }

private:
    uint8_t* m_rows;
    int32_t m_width, m_height, m_pitch;
};

} // namespace

void CEffectsDrawHelper::EffectStackBlur(const int*, EffectKernelParams& params, int32_t radiusX,
                                         int32_t radiusY, int32_t fourChannels) {
    const KernelView &s = params.source, &t = params.target;
    if (!s.lowestRow || !t.lowestRow || s.width <= 0 || s.height <= 0 || t.width <= 0 ||
        t.height <= 0)
        return;
    if ((t.width > s.width && t.height < s.height) || (t.width < s.width && t.height > s.height)) {
        log::Write(log::Error, __FILE__, __LINE__, "CEffectsDrawHelper::EffectStackBlur",
                   "Target larger than the source one way and smaller the other");
        return;
    }
    const int32_t rx = std::clamp(radiusX, 0, 254), ry = std::clamp(radiusY, 0, 254);
    const int32_t ox = (t.width - s.width) >> 1, oy = (t.height - s.height) >> 1;
    const bool sse2 = (CpuFeaturesForDispatch() & kSse2) != 0;
    (sse2 ? &PadImageWithClearBorder32Sse2 : &PadImageWithClearBorder32)(
        t.lowestRow, t.width, t.height, t.pitch, s.lowestRow, s.width, s.height, s.pitch, ox, oy);
    if (rx == 0 && ry == 0)
        return;
    BgraRows rows(t.lowestRow, t.width, t.height, t.pitch);
    if (fourChannels)
        agg::stack_blur_rgba32(rows, unsigned(rx), unsigned(ry));
    else
        agg::stack_blur_rgb24(rows, unsigned(rx), unsigned(ry));
    (sse2 ? &MixWithSourceByOpacity32Sse2 : &MixWithSourceByOpacity32)(
        t.lowestRow, t.width, t.height, t.pitch, s.lowestRow, s.width, s.height, s.pitch,
        uint32_t(std::clamp(params.opacity16, 0, 65536)), ox, oy);
}

} // namespace qc::pixel
