#pragma once
// The engine's binding of AGG to the pixels it draws into: the rendering buffer, the straight-alpha
// BGRA pixel format, the base and solid renderers, one rasteriser (non-zero fill, linear gamma)
// and its scanline. Private to the engine's sources.

#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include "objects/richtext/EditContainer.h"
#include "pixel/agg_ext/PixelFormat.h"

namespace richtext {

using TextPixelFormat = qc::pixel::agg_ext::PixfmtBgra32Plain;
using TextBaseRenderer = agg::renderer_base<TextPixelFormat>;
using TextSolidRenderer = agg::renderer_scanline_aa_solid<TextBaseRenderer>;

class CEditContainer::CRaster {
public:
    CRaster() : pixfmt(buffer), base(pixfmt), solid(base) {
        rasterizer.filling_rule(agg::fill_non_zero);
        rasterizer.gamma(agg::gamma_none());
        base.clip_box(0, 0, -1, -1);
    }

    void Attach() {
        if (width <= 0 || height <= 0 || !pixels) {
            buffer.attach(nullptr, 0, 0, 0);
            pixfmt.attach(buffer);
            base.attach(pixfmt);
            base.clip_box(0, 0, -1, -1);
            solid.attach(base);
            return;
        }
        // pixels is the top row; AGG takes the lowest address and walks a negative stride up.
        std::uint8_t* lowest = stride < 0 ? pixels + std::ptrdiff_t(height - 1) * stride : pixels;
        buffer.attach(lowest, unsigned(width), unsigned(height), stride);
        pixfmt.attach(buffer);
        base.attach(pixfmt);
        base.clip_box(0, 0, width - 1, height - 1);
        solid.attach(base);
        solid.color(fill);
        // Cells outside the picture are not made.
        rasterizer.clip_box(0, 0, width, height);
    }
    bool HasTarget() const { return width > 0 && height > 0 && pixels; }

    // Rasterises a vertex source and renders it in the fill colour.
    template <class Source> void Fill(Source& source) {
        if (!HasTarget())
            return;
        rasterizer.reset();
        rasterizer.add_path(source);
        solid.color(fill);
        agg::render_scanlines(rasterizer, scanline, solid);
    }

    std::uint8_t* pixels = nullptr;
    int width = 0, height = 0, stride = 0;
    agg::rendering_buffer buffer;
    TextPixelFormat pixfmt;
    TextBaseRenderer base;
    TextSolidRenderer solid;
    agg::rasterizer_scanline_aa<> rasterizer;
    agg::scanline_u8 scanline;
    agg::rgba8 fill{0, 0, 0, 255};
};

inline agg::rgba8 ToAgg(ColorBytes c) {
    return agg::rgba8(c.r, c.g, c.b, c.a);
}

} // namespace richtext
