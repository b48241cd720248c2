/*
 * Chooses gradient functions at run time and paints stop lists as a linear gradient through a
 * look-up table. Prepare sorts copies of the stops, sizes one table for all four channels and
 * fills it; Render then maps each pixel back into gradient space, where the distance along x
 * selects the table entry. An empty table is the sign that there is nothing to paint, so Prepare
 * has to succeed before FillAlpha or Render has an effect.
 */
#include "pixel/agg_ext/GradientFunctions.h"

#include <agg_path_storage.h>
#include <agg_renderer_scanline.h>
#include <agg_span_interpolator_linear.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "pixel/image/BufferedImage.h"

namespace qc::pixel::agg_ext {

namespace {

template <class F> gradient_polymorphic_wrapper_base* CreateOfMode(int mode) {
    switch (mode) {
    case 1:
        return new (std::nothrow) gradient_polymorphic_wrapper<F, 1>();
    case 2:
        return new (std::nothrow) gradient_polymorphic_wrapper<F, 2>();
    default:
        return new (std::nothrow) gradient_polymorphic_wrapper<F, 0>();
    }
}

// The table as AGG's colour function: size() entries, each 0xAABBGGRR.
struct TableColours {
    // Not owned; the painter's table must stay unchanged while the generator is in use.
    const std::vector<uint32_t>* table;
    unsigned size() const { return unsigned(table->size()); }
    agg::rgba8 operator[](unsigned i) const {
        // The casts keep the low byte: 0x80402010 gives red 0x10, green 0x20, blue 0x40 and alpha
        // 0x80.
        const uint32_t e = (*table)[i];
        return agg::rgba8(agg::int8u(e), agg::int8u(e >> 8), agg::int8u(e >> 16),
                          agg::int8u(e >> 24));
    }
};

// Adapts the virtual interface to the function object AGG's span generator calls.
struct GradientCall {
    // Not owned; Render deletes the function once drawing is done.
    const gradient_polymorphic_wrapper_base* function;
    int calculate(int x, int y, int d) const { return function->calculate(x, y, d); }
};

} // namespace

gradient_polymorphic_wrapper_base* CreateGradientFunction(int kind, int mode) {
    switch (kind) {
    case kGradientLinearXY:
        return CreateOfMode<gradient_xy_sse>(mode);
    case kGradientRadial:
        return CreateOfMode<gradient_radial_sse>(mode);
    case kGradientDiamond:
        return CreateOfMode<gradient_diamond_sse>(mode);
    case kGradientConic:
        return CreateOfMode<gradient_conic_sse>(mode);
    case kGradientSqrtXY:
        return CreateOfMode<gradient_sqrt_xy_sse>(mode);
    default:
        return CreateOfMode<gradient_x_sse>(mode);
    }
}

double GetVectorAngle(double dx, double dy) {
    constexpr double pi = std::numbers::pi;
    // Handled apart because dy / dx would divide by zero. A zero vector also lands here and gives
    // 3π/2, since dy is not above 0.
    if (dx == 0) {
        return dy > 0 ? pi / 2 : 3 * pi / 2;
    }
    // atan covers only the right half-plane, so a negative dx is turned by π and a result still
    // negative by 2π: (1, -1) goes from -π/4 to 7π/4, (-1, 1) from -π/4 to 3π/4, and (-1, -1) from
    // π/4 to 5π/4.
    double a = std::atan(dy / dx);
    if (dx < 0) {
        a += pi;
    }
    if (a < 0) {
        a += 2 * pi;
    }
    return a;
}

bool CGradientStopsPainter::Prepare(const std::vector<GradientStop>& colourStops,
                                    const std::vector<GradientStop>& opacityStops, uint32_t start,
                                    uint32_t end, uint32_t middle, uint32_t initial,
                                    bool fillAlpha) {
    // Cleared first, so that a failed call cannot leave an earlier table behind for Render to
    // paint.
    m_table.clear();
    if (colourStops.empty() || opacityStops.empty()) {
        return false;
    }
    m_colours = colourStops;
    m_opacities = opacityStops;
    // The sort is stable so that stops at the same position keep the order the caller gave them.
    std::stable_sort(m_colours.begin(), m_colours.end(), StopPositionLess);
    std::stable_sort(m_opacities.begin(), m_opacities.end(), StopPositionLess);
    // Kept for FillAlpha, which may be called later, when the arguments are gone.
    m_sources[0] = start;
    m_sources[1] = end;
    m_sources[2] = middle;
    // The channels share one table, so it takes the largest size that one of them needs, and at
    // least one entry.
    int32_t n = 1;
    for (unsigned shift : {0u, 8u, 16u}) {
        n = std::max(n, MeasureGradientChannel(m_colours, shift, start, end, middle));
    }
    // Measured even when fillAlpha is false, so that a later FillAlpha finds a table long enough
    // for the opacity stops.
    n = std::max(n, MeasureGradientChannel(m_opacities, 24, start, end, middle));
    try {
        m_table.assign(size_t(n), initial);
    } catch (const std::bad_alloc&) {
        m_table.clear();
        return false;
    }
    for (unsigned shift : {0u, 8u, 16u}) {
        FillGradientChannel(m_table.data(), n, m_colours, shift, start, end, middle);
    }
    if (fillAlpha) {
        FillAlpha();
    }
    return true;
}

void CGradientStopsPainter::FillAlpha() {
    if (!m_table.empty()) {
        FillGradientChannel(m_table.data(), int32_t(m_table.size()), m_opacities, 24, m_sources[0],
                            m_sources[1], m_sources[2]);
    }
}

void CGradientStopsPainter::Render(CBufferedImage& target, double x, double y, double dx, double dy,
                                   double length, const PathRasterFiller& filler) const {
    const int w = target.Width();
    const int h = target.Height();
    uint8_t* bits = target.GetBits();
    if (m_table.empty() || w <= 0 || h <= 0 || bits == nullptr || target.BitsPerPixel() != 32) {
        return;
    }
    // AGG takes the lowest row address and the signed stride.
    uint8_t* lowest = bits;
    // With a negative stride the last row lies lowest in memory: for 3 rows and a stride of -400
    // that is bits - 800. AGG steps back up from there, so its row 0 is bits again.
    if (target.Stride() < 0) {
        lowest += ptrdiff_t(h - 1) * target.Stride();
    }
    agg::rendering_buffer buffer(lowest, unsigned(w), unsigned(h), target.Stride());
    Render(buffer, x, y, dx, dy, length, filler);
}

void CGradientStopsPainter::Render(agg::rendering_buffer& target, double x, double y, double dx,
                                   double dy, double length, const PathRasterFiller& filler) const {
    if (m_table.empty() || target.width() == 0 || target.height() == 0 || !filler) {
        return;
    }
    gradient_polymorphic_wrapper_base* function = CreateGradientFunction(0, 0);
    if (function == nullptr) {
        return;
    }
    PixfmtBgra32Plain pixels(target);
    ShapeRenderer base(pixels);
    // Built from gradient space to pixels, rotation first and then the move to the start point,
    // and inverted because the generator starts from pixels. With start (10, 5) and direction (0,
    // 1), pixel position (10, 25) maps to (20, 0), 20 pixels along the gradient.
    agg::trans_affine matrix = agg::trans_affine_rotation(GetVectorAngle(dx, dy));
    matrix *= agg::trans_affine_translation(x, y);
    matrix.invert();
    using Interpolator = agg::span_interpolator_linear<>;
    Interpolator interpolator(matrix);
    const GradientCall call{function};
    const TableColours colours{&m_table};
    // NaN and infinity take the smallest length, as clamp would pass NaN through. The upper limit
    // keeps 16 * l at 1.6e9, within the range of int.
    const double l = std::isfinite(length) ? std::clamp(length, 0.0625, 1.0e8) : 0.0625;
    const int d2 = std::max(1, int(std::lround(16.0 * l)));
    // Passing d2 / 16.0 instead of the length makes AGG arrive at the same whole d2: a length of
    // 70.03 gives d2 = 1120 and is passed as 70.0.
    agg::span_gradient<agg::rgba8, Interpolator, const GradientCall, const TableColours> generator(
        interpolator, call, colours, 0.0, d2 / 16.0); // AGG scales both by 16
    agg::span_allocator<agg::rgba8> allocator;
    ShapeRasterizer rasterizer;
    agg::scanline_p8 scanline;
    filler(rasterizer);
    agg::render_scanlines_aa(rasterizer, scanline, base, allocator, generator);
    // The generator calls the function up to the last scanline, so it can be deleted only after
    // rendering.
    delete function;
}

void CGradientStopsPainter::RenderRectangle(CBufferedImage& target, double x, double y, double dx,
                                            double dy, double length, int left, int top, int right,
                                            int bottom) const {
    // Capturing by reference works because Render runs the filler before it returns. Whole
    // coordinates lie on pixel edges, so left 0 and right 10 cover pixels 0 to 9 in full and leave
    // pixel 10 alone.
    Render(target, x, y, dx, dy, length, [&](ShapeRasterizer& rasterizer) {
        rasterizer.move_to_d(left, top);
        rasterizer.line_to_d(right, top);
        rasterizer.line_to_d(right, bottom);
        rasterizer.line_to_d(left, bottom);
        rasterizer.close_polygon();
    });
}

} // namespace qc::pixel::agg_ext
