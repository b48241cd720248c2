#pragma once
// The straight-alpha BGRA target the shape fills draw into, the rasterisers and the outline filler
// they share, and the span rendering of both scanline kinds.

#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_bin.h>
#include <agg_scanline_p.h>
#include <agg_span_allocator.h>

#include <cstdint>
#include <functional>

namespace qc::pixel::agg_ext {

// One straight-alpha source-over pixel: colour (R, G, B) with effective alpha onto B, G, R, A.
inline void BlendPixelPlain(agg::int8u* p, unsigned cr, unsigned cg, unsigned cb, unsigned alpha) {
    const int64_t da = p[3];
    const int64_t r = p[2] * da;
    const int64_t g = p[1] * da;
    const int64_t b = p[0] * da;
    const int64_t sa = alpha;
    // The new alpha, kept with 8 fraction bits for the colour quotients.
    const int64_t na = ((sa + da) << 8) - sa * da;
    p[3] = agg::int8u(na >> 8);
    p[2] = agg::int8u((((int64_t(cr) << 8) - r) * sa + (r << 8)) / na);
    p[1] = agg::int8u((((int64_t(cg) << 8) - g) * sa + (g << 8)) / na);
    p[0] = agg::int8u((((int64_t(cb) << 8) - b) * sa + (b << 8)) / na);
}

// A colour under a coverage: alpha 0 leaves the pixel, full cover at alpha 255 overwrites it,
// otherwise the effective alpha is (alpha × (cover + 1)) >> 8 below full cover.
inline void CopyOrBlendPlain(agg::int8u* p, const agg::rgba8& c, unsigned cover) {
    if (c.a == 0) {
        return;
    }
    if (cover == agg::cover_full) {
        if (c.a == 255) {
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
            p[3] = 255;
        } else {
            BlendPixelPlain(p, c.r, c.g, c.b, c.a);
        }
        return;
    }
    const unsigned alpha = (unsigned(c.a) * (cover + 1)) >> 8;
    if (alpha != 0) {
        BlendPixelPlain(p, c.r, c.g, c.b, alpha);
    }
}

// AGG's BGRA pixel format with the span blends above (AGG's own renderer_base clips).
class PixfmtBgra32Plain : public agg::pixfmt_bgra32_plain {
public:
    using agg::pixfmt_bgra32_plain::pixfmt_bgra32_plain;

    void blend_color_hspan(int x, int y, unsigned len, const agg::rgba8* colors,
                           const agg::int8u* covers, agg::int8u cover) {
        agg::int8u* p = row_ptr(y) + x * 4;
        for (unsigned i = 0; i < len; ++i, p += 4) {
            CopyOrBlendPlain(p, colors[i], covers != nullptr ? covers[i] : cover);
        }
    }

    void blend_solid_hspan(int x, int y, unsigned len, const agg::rgba8& c,
                           const agg::int8u* covers) {
        agg::int8u* p = row_ptr(y) + x * 4;
        for (unsigned i = 0; i < len; ++i, p += 4) {
            CopyOrBlendPlain(p, c, covers[i]);
        }
    }

    void blend_hline(int x, int y, unsigned len, const agg::rgba8& c, agg::int8u cover) {
        agg::int8u* p = row_ptr(y) + x * 4;
        for (unsigned i = 0; i < len; ++i, p += 4) {
            CopyOrBlendPlain(p, c, cover);
        }
    }
};

using ShapeRasterizer = agg::rasterizer_scanline_aa<>; // integer clipper
using CoverRasterizer = agg::rasterizer_scanline_aa<agg::rasterizer_sl_no_clip>;
using ShapeRenderer = agg::renderer_base<PixfmtBgra32Plain>;
// Adds a shape's outline to a rasteriser; called from several stripes at once, so only reads.
using PathRasterFiller = std::function<void(ShapeRasterizer&)>;

// Renders one swept scanline through a span generator. Binary scanlines have no covers: every
// touched pixel counts as fully covered.
template <class Scanline, class Renderer, class Allocator, class Generator>
void RenderScanlineSpans(const Scanline& sl, Renderer& ren, Allocator& alloc, Generator& gen) {
    const int y = sl.y();
    unsigned spans = sl.num_spans();
    typename Scanline::const_iterator span = sl.begin();
    for (;;) {
        const int x = span->x;
        const int len = span->len < 0 ? -span->len : span->len;
        typename Generator::color_type* colors = alloc.allocate(unsigned(len));
        gen.generate(colors, x, y, unsigned(len));
        if constexpr (std::is_same_v<Scanline, agg::scanline_bin>) {
            ren.blend_color_hspan(x, y, unsigned(len), colors, nullptr, agg::cover_full);
        } else {
            ren.blend_color_hspan(x, y, unsigned(len), colors,
                                  span->len < 0 ? nullptr : span->covers, *span->covers);
        }
        if (--spans == 0) {
            break;
        }
        ++span;
    }
}

template <class Rasterizer, class Scanline, class Renderer, class Allocator, class Generator>
void RenderScanlinesSpans(Rasterizer& ras, Scanline& sl, Renderer& ren, Allocator& alloc,
                          Generator& gen) {
    if (!ras.rewind_scanlines()) {
        return;
    }
    sl.reset(ras.min_x(), ras.max_x());
    gen.prepare();
    while (ras.sweep_scanline(sl)) {
        RenderScanlineSpans(sl, ren, alloc, gen);
    }
}

// Renders only rows y0 .. y0 + n − 1 of the rasteriser's outline.
template <class Rasterizer, class Scanline, class Renderer, class Allocator, class Generator>
void render_scanlines_band(Rasterizer& ras, Scanline& sl, Renderer& ren, Allocator& alloc,
                           Generator& gen, int y0, int n) {
    if (n <= 0 || !ras.rewind_scanlines()) {
        return;
    }
    const int first = ras.min_y();
    const int last = ras.max_y();
    const int end = y0 + n - 1;
    if (end < first || y0 > last) {
        return;
    }
    const int start = first > y0 ? first : y0;
    if (!ras.navigate_scanline(start)) {
        return;
    }
    sl.reset(ras.min_x(), ras.max_x());
    gen.prepare();
    // Rows without cells are skipped by the sweep, so the band ends by row, not by count.
    while (ras.sweep_scanline(sl) && sl.y() <= end) {
        RenderScanlineSpans(sl, ren, alloc, gen);
    }
}

// Sweeps a rasteriser covering the whole target and writes the generator's colours as B, G, R
// with alpha 0: coverage and the colours' alpha are ignored.
template <class Rasterizer, class Generator>
void CopySpansAlphaZero(Rasterizer& ras, agg::rendering_buffer& target, Generator& gen) {
    if (!ras.rewind_scanlines()) {
        return;
    }
    agg::scanline_bin sl;
    agg::span_allocator<agg::rgba8> alloc;
    sl.reset(ras.min_x(), ras.max_x());
    gen.prepare();
    while (ras.sweep_scanline(sl)) {
        const int y = sl.y();
        if (y < 0 || unsigned(y) >= target.height()) {
            continue;
        }
        unsigned spans = sl.num_spans();
        auto span = sl.begin();
        for (;;) {
            int x = span->x;
            int len = span->len < 0 ? -span->len : span->len;
            agg::rgba8* colors = alloc.allocate(unsigned(len));
            gen.generate(colors, x, y, unsigned(len));
            agg::int8u* row = target.row_ptr(y);
            for (int i = 0; i < len; ++i) {
                const int px = x + i;
                if (px < 0 || unsigned(px) >= target.width()) {
                    continue;
                }
                agg::int8u* p = row + px * 4;
                p[0] = colors[i].b;
                p[1] = colors[i].g;
                p[2] = colors[i].r;
                p[3] = 0;
            }
            if (--spans == 0) {
                break;
            }
            ++span;
        }
    }
}

// Adds the closed rectangle (0, 0) … (width, height) to a rasteriser.
template <class Rasterizer> void AddTargetRectangle(Rasterizer& ras, int width, int height) {
    ras.reset();
    ras.filling_rule(agg::fill_non_zero);
    ras.auto_close(true);
    ras.move_to_d(0, 0);
    ras.line_to_d(0, height);
    ras.line_to_d(width, height);
    ras.line_to_d(width, 0);
    ras.line_to_d(0, 0);
    ras.close_polygon();
}

} // namespace qc::pixel::agg_ext
