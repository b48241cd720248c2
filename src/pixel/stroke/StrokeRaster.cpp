/*
 * Draws stroke triangles through AGG one at a time, with blend functions that take the place of
 * AGG's own compositing. RasterizeStrokeBatches picks the rule once per call and runs the Draw
 * instantiated for it. There a single Gouraud generator supplies both the outline of a triangle
 * and its colours, which reach the blend functions straight, together with a cover. Pixels along
 * an edge shared by two triangles are composited by both, so the result depends on how a rule acts
 * on its own output.
 */
#include "pixel/stroke/StrokeRaster.h"

#include <agg_basics.h>
#include <agg_color_rgba.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <agg_span_gouraud_rgba.h>

#include <algorithm>
#include <cmath>

namespace qc::pixel::stroke {
namespace {

constexpr int kB = 0, kG = 1, kR = 2, kA = 3;

// Back from premultiplied to straight colour: x × 255 ÷ alpha, at most 255.
uint32_t Unpremultiply(uint32_t x, uint32_t alpha) {
    // Alpha 0 would divide by zero, and at 255 the premultiplied and straight values are the same.
    if (alpha >= 1 && alpha <= 254) {
        return std::min<uint32_t>(255, (x * 255) / alpha);
    }
    return x;
}

// Adapter with the static blend_pix that AGG's custom-blend pixel format calls. The unnamed first
// argument, AGG's operator number, is ignored because Blend fixes the rule at compile time.
template <class Blend> struct blender_stroke {
    using color_type = agg::rgba8;
    using order_type = agg::order_bgra;
    using value_type = agg::int8u;
    static void blend_pix(unsigned, value_type* p, value_type r, value_type g, value_type b,
                          value_type a, agg::cover_type cover) {
        Blend::Apply(p, r, g, b, a, cover);
    }
};

struct DstAtop {
    static void Apply(uint8_t* p, uint32_t r, uint32_t g, uint32_t b, uint32_t a, uint32_t k) {
        BlendStrokeDstAtop(p, r, g, b, a, k);
    }
};
struct Max {
    static void Apply(uint8_t* p, uint32_t r, uint32_t g, uint32_t b, uint32_t a, uint32_t k) {
        BlendStrokeMax(p, r, g, b, a, k);
    }
};

// Every entry of the rasteriser's gamma table is full cover.
struct full_cover_gamma {
    double operator()(double) const { return 1.0; }
};

template <class Blend> void Draw(const StrokeBatchList& batches, const ImageView& target) {
    // AGG takes the lowest address and finds row 0 at the far end for a negative stride.
    uint8_t* lowest = target.stride < 0
                          ? GetRowAddress(target.data, int64_t(target.height) - 1, target.stride)
                          : target.data;
    // For height 8 and stride -32 AGG places row 0 at lowest + 224, which has to be target.data
    // again.
    agg::rendering_buffer rbuf(lowest, unsigned(target.width), unsigned(target.height),
                               target.stride);
    using pixfmt = agg::pixfmt_custom_blend_rgba<blender_stroke<Blend>, agg::rendering_buffer>;
    pixfmt pf(rbuf);
    agg::renderer_base<pixfmt> base(pf);
    // The clip box includes its last column and row, hence the - 1.
    base.clip_box(0, 0, target.width - 1, target.height - 1);
    agg::scanline_u8 sl;
    agg::span_allocator<agg::rgba8> alloc;
    agg::span_gouraud_rgba<agg::rgba8> gouraud;
    agg::rasterizer_scanline_aa<> ras;
    ras.gamma(full_cover_gamma());
    auto toRgba8 = [](const StrokeVertex& v) {
        return agg::rgba8(StrokeColorToByte(v.r), StrokeColorToByte(v.g), StrokeColorToByte(v.b),
                          StrokeColorToByte(v.a));
    };
    for (auto it = batches.rbegin(); it != batches.rend(); ++it) {
        const StrokeBatch& batch = *it;
        // The smaller of the two counts bounds the vertex reads below.
        const int32_t n = std::min<int32_t>(batch.count, int32_t(batch.vertices.size()));
        if (n < 3) {
            continue;
        }
        const bool strip = batch.mode == kStrokeStrip;
        // Seven vertices make five strip triangles, or two separate ones with the seventh left
        // over.
        const int32_t triangles = strip ? n - 2 : n / 3;
        for (int32_t k = 0; k < triangles; ++k) {
            // Neighbouring strip triangles wind in opposite directions; AGG's default non-zero
            // rule fills both alike.
            const int32_t first = strip ? k : 3 * k;
            const StrokeVertex& v1 = batch.vertices[std::size_t(first)];
            const StrokeVertex& v2 = batch.vertices[std::size_t(first + 1)];
            const StrokeVertex& v3 = batch.vertices[std::size_t(first + 2)];
            // A NaN coordinate fails the comparisons too, so its triangle is dropped whole. Just
            // under the limit, 4e6 × 256 subpixels = 1.024e9 still fits a 32-bit int.
            bool finite = true;
            for (const StrokeVertex* v : {&v1, &v2, &v3}) {
                // Positions beyond the rasteriser's 24-bit subpixel range would wrap.
                finite = finite && std::fabs(v->x) < 4e6f && std::fabs(v->y) < 4e6f;
            }
            if (!finite) {
                continue;
            }
            gouraud.colors(toRgba8(v1), toRgba8(v2), toRgba8(v3));
            // The last argument is AGG's dilation; 0 keeps the outline on the three vertices.
            gouraud.triangle(v1.x, v1.y, v2.x, v2.y, v3.x, v3.y, 0);
            ras.reset();
            ras.add_path(gouraud);
            agg::render_scanlines_aa(ras, sl, base, alloc, gouraud);
        }
    }
}

} // namespace

uint8_t StrokeColorToByte(float value) {
    const float v = value * 255.0f;
    // Written as a negation so that NaN also gives 0.
    if (!(v > 0)) {
        return 0;
    }
    return v >= 255.0f ? 255 : uint8_t(v);
}

// Works on premultiplied values: stored colour × a plus source × (255 - stored alpha), so the
// source shows where the image is transparent. Partial cover then mixes that with the old pixel.
// Red 200 at alpha 128 over an empty pixel: source 100, x = 100, stored as 100 × 255 / 128 = 199.
void BlendStrokeDstAtop(uint8_t* p, uint32_t r, uint32_t g, uint32_t b, uint32_t a,
                        uint32_t cover) {
    const uint32_t src[3] = {StrokeMul8(r * a), StrokeMul8(g * a), StrokeMul8(b * a)};
    const int channel[3] = {kR, kG, kB};
    const uint32_t da = p[kA];
    // At full cover the source's alpha replaces the stored one, even over an opaque pixel, so
    // source alpha 0 clears it.
    const uint32_t alpha =
        cover >= 255 ? a : StrokeMul8(da * (255 - cover)) + StrokeMul8(a * cover);
    for (int i = 0; i < 3; ++i) {
        // The image holds straight colour: the rule works on its premultiplied value.
        const uint32_t c = StrokeMul8(uint32_t(p[channel[i]]) * da);
        uint32_t x = StrokeMul8(c * a + src[i] * (255 - da));
        if (cover < 255) {
            x = StrokeMul8(c * (255 - cover)) + StrokeMul8(x * cover);
        }
        p[channel[i]] = uint8_t(std::min<uint32_t>(255, Unpremultiply(x, alpha)));
    }
    p[kA] = uint8_t(std::min<uint32_t>(255, alpha));
}

// Cover scales the premultiplied source and its alpha first; from there on a2 is the source's
// alpha. Neither a channel nor the alpha can fall, since the stored value takes part in the final
// maximum.
void BlendStrokeMax(uint8_t* p, uint32_t r, uint32_t g, uint32_t b, uint32_t a, uint32_t cover) {
    uint32_t s[3] = {StrokeMul8(r * a), StrokeMul8(g * a), StrokeMul8(b * a)};
    uint32_t a2 = a;
    if (cover < 255) {
        for (uint32_t& v : s) {
            v = StrokeMul8(v * cover);
        }
        a2 = StrokeMul8(a * cover);
    }
    const int channel[3] = {kR, kG, kB};
    const uint32_t da = p[kA];
    for (int i = 0; i < 3; ++i) {
        const uint32_t c = p[channel[i]];
        // Stored red 220 at alpha 255 under red 200 at alpha 128: max(220 × 128, 100 × 0) gives
        // 110, divided back 219, and the maximum below keeps 220.
        uint32_t x = StrokeMul8(std::max(c * a2, s[i] * (255 - da)));
        if (a2 >= 1 && a2 <= 254) {
            x = std::min<uint32_t>(255, (x * 255) / a2);
        }
        p[channel[i]] = uint8_t(std::max(c, x));
    }
    p[kA] = uint8_t(std::max(da, a2));
}

void RasterizeStrokeBatches(const StrokeBatchList& batches, bool useMax, const ImageView& target) {
    if (target.data == nullptr || target.width <= 0 || target.height <= 0 || batches.empty()) {
        return;
    }
    if (useMax) {
        Draw<Max>(batches, target);
    } else {
        Draw<DstAtop>(batches, target);
    }
}

void RasterizeStrokeBatches(const StrokeJob& job, const ImageView& target) {
    RasterizeStrokeBatches(job.output, job.useMax, target);
}

} // namespace qc::pixel::stroke
