/*
 * Draws a gradient through the outline held in a rasterizer, or writes it across the whole target
 * with no outline at all. Processor level, gradient type and wrap mode arrive as run-time values
 * and are turned, one switch after another, into template arguments, so that span_gradient_sse is
 * instantiated for one fixed combination. A fill ends in DrawGradientSpans, which either pre-fills
 * the target and returns or hands a kernel to the stripe executor. Each kernel call builds its own
 * generator, span allocator and scanline; what the calls share is the StripeState on the stack of
 * the function that started them.
 */
#include "pixel/agg_ext/GradientFill.h"

#include <agg_span_interpolator_linear.h>

#include <cmath>
#include <utility>

#include "base/appparams/AppParameters.h"
#include "pixel/core/StripeExecutor.h"

namespace qc::pixel::agg_ext {

namespace {

using Interpolator = agg::span_interpolator_linear<agg::trans_affine, 8>;

// Adds half a unit on the value's own side of zero, then truncates: -2.5 becomes -3.0 and gives
// -3, whereas adding +0.5 to negative values too would give -2.
int32_t RoundHalfAway(double v) {
    return TruncateToInt(v < 0 ? v - 0.5 : v + 0.5);
}

// The test has to stay in the >= form: a comparison with NaN is false, so NaN takes the fallback,
// while the reversed test (length < 0.0625) would let it through.
double ClampedLength(double length) {
    // NaN and anything below 1/16 pixel draw as 1/16 pixel.
    return length >= 0.0625 ? length : 0.0625;
}

// What each stripe needs, by reference to the routine's own arguments.
struct StripeState {
    ShapeRasterizer& rasterizer;
    ShapeRenderer& renderer;
    // May be empty; RenderStripe then draws from the shared rasterizer.
    const PathRasterFiller& filler;
    const GradientColorRamp& ramp;
    // Bound to the caller's matrix or to the identity local to DrawGradientSpans, so it is valid
    // only while that call runs.
    const agg::trans_affine& matrix;
    double length;
    uint8_t antiAliasing;
    int32_t offsetPercent;
};

template <class F, int Mode, int Level, class Scanline>
void RenderStripe(const StripeState& s, int32_t height, int32_t firstRow, int32_t rowCount) {
    int32_t d1 = 0;
    int32_t d2 = 1;
    GradientDistances(s.length, s.offsetPercent, d1, d2);
    // The interpolator keeps the running position along a row, so each stripe needs its own. The
    // matrix behind it is shared by the stripes and must not be changed here, despite the cast.
    Interpolator interpolator(const_cast<agg::trans_affine&>(s.matrix));
    const F function{};
    span_gradient_sse<Interpolator, F, Mode, Level> generator(interpolator, function, s.ramp, d1,
                                                              d2);
    agg::span_allocator<agg::rgba8> allocator;
    Scanline sl;
    // Sweeping a rasterizer changes its state, so stripes that may run at the same time cannot
    // share the caller's. A partial stripe therefore rebuilds the outline in a rasterizer of its
    // own, and a stripe of the full height uses the one already filled. Without a filler the whole
    // shape is drawn whichever rows were asked for, which is why DrawGradientSpans sets
    // threadCount to 0 in that case.
    if (rowCount != height && s.filler) {
        ShapeRasterizer stripe;
        // Set before the filler runs, so a filler that chooses another rule has the last word.
        stripe.filling_rule(agg::fill_non_zero);
        stripe.auto_close(true);
        // Runs once per partial stripe, possibly on several threads at once, so a filler must add
        // the same outline each time and must not change shared data.
        s.filler(stripe);
        render_scanlines_band(stripe, sl, s.renderer, allocator, generator, firstRow, rowCount);
    } else {
        RenderScanlinesSpans(s.rasterizer, sl, s.renderer, allocator, generator);
    }
}

template <class F, int Mode, int Level>
int32_t GradientStripeKernel(const StripeState& s, int32_t height, int32_t firstRow,
                             int32_t rowCount) {
    // The scanline type alone decides the anti-aliasing: scanline_p8 carries a coverage value per
    // pixel, scanline_bin keeps only the spans.
    if (s.antiAliasing != 0) {
        RenderStripe<F, Mode, Level, agg::scanline_p8>(s, height, firstRow, rowCount);
    } else {
        RenderStripe<F, Mode, Level, agg::scanline_bin>(s, height, firstRow, rowCount);
    }
    return 0;
}

template <class F, int Mode, int Level>
void DrawGradientSpans(ShapeRasterizer& rasterizer, agg::rendering_buffer& target,
                       ShapeRenderer& renderer, const agg::trans_affine* matrix,
                       GradientColorRamp ramp, int32_t offsetPercent, bool antiAliasing,
                       bool preFill, double length, PathRasterFiller filler) {
    const double l = ClampedLength(length);
    // Declared outside the conditional below because m, and later the StripeState, refer to it
    // until the drawing is done.
    const agg::trans_affine identity;
    const agg::trans_affine& m = matrix != nullptr ? *matrix : identity;
    // An empty ramp leaves the target untouched, in the pre-fill case as well, because the
    // generator would have no entry to read.
    if (ramp.entries == nullptr || ramp.count < 1) {
        return;
    }
    const int32_t width = int32_t(renderer.ren().width());
    const int32_t height = int32_t(renderer.ren().height());
    // The pre-fill ignores the rasterizer, the filler and the anti-aliasing flag: it covers a
    // rectangle of the full target size and writes to the buffer directly, not through the
    // renderer.
    if (preFill) {
        int32_t d1 = 0;
        int32_t d2 = 1;
        GradientDistances(l, offsetPercent, d1, d2);
        Interpolator interpolator(const_cast<agg::trans_affine&>(m));
        const F function{};
        span_gradient_sse<Interpolator, F, Mode, Level> generator(interpolator, function, ramp, d1,
                                                                  d2);
        CoverRasterizer cover;
        AddTargetRectangle(cover, width, height);
        CopySpansAlphaZero(cover, target, generator);
        return;
    }
    StripeOptions options;
    // Read on every fill, so a changed setting takes effect with the next one; 1 is the default.
    const bool threads = qc::base::GetAppParameterInt("ThreadsForObjects", 1) != 0;
    // Groups as (threads && filler) ? -1 : 0. Both are needed, since a partial stripe without a
    // filler has no way to build its own rasterizer.
    options.threadCount = threads && filler ? -1 : 0;
    options.minRows = 0;
    options.rowAlignment = 1;
    // The kernel captures this local by reference, so the code relies on Run not returning before
    // the last stripe has finished.
    const StripeState state{
        rasterizer, renderer, filler, ramp, m, l, uint8_t(antiAliasing ? 1 : 0), offsetPercent};
    StripeKernel kernel = [&state](const ImageView&, const ImageView& view, uint64_t,
                                   int32_t firstRow, int32_t rowCount) {
        return GradientStripeKernel<F, Mode, Level>(state, view.height, firstRow, rowCount);
    };
    // Carries only the size: the kernel reads view.height to tell a full stripe from a partial
    // one, and pixels are written through the renderer, so the pixel pointer can be null.
    const ImageView view{nullptr, width, height, 0};
    CStripeExecutor::GetInstance()->Run(view, view, std::move(kernel), options);
}

template <int Level, class F>
void DrawGradientFillOfType(ShapeRasterizer& rasterizer, agg::rendering_buffer& target,
                            ShapeRenderer& renderer, const agg::trans_affine* matrix,
                            GradientColorRamp ramp, int32_t mode, int32_t offsetPercent,
                            bool antiAliasing, bool preFill, double length,
                            PathRasterFiller filler) {
    switch (mode) {
    case kGradientReflect:
        DrawGradientSpans<F, kGradientReflect, Level>(rasterizer, target, renderer, matrix, ramp,
                                                      offsetPercent, antiAliasing, preFill, length,
                                                      std::move(filler));
        break;
    case kGradientRepeat:
        DrawGradientSpans<F, kGradientRepeat, Level>(rasterizer, target, renderer, matrix, ramp,
                                                     offsetPercent, antiAliasing, preFill, length,
                                                     std::move(filler));
        break;
    default:
        DrawGradientSpans<F, kGradientPad, Level>(rasterizer, target, renderer, matrix, ramp,
                                                  offsetPercent, antiAliasing, preFill, length,
                                                  std::move(filler));
        break;
    }
}

template <int Level>
void DrawGradientFillAtLevel(ShapeRasterizer& rasterizer, agg::rendering_buffer& target,
                             ShapeRenderer& renderer, const agg::trans_affine* matrix,
                             GradientColorRamp ramp, int32_t type, int32_t mode,
                             int32_t offsetPercent, bool antiAliasing, bool preFill, double length,
                             PathRasterFiller filler) {
// A macro because the gradient function is a type, which a switch cannot pass on as a value. It
// ends in break, so no case falls through, and just one expansion runs, so filler is moved from
// once.
#define QC_GRADIENT_TYPE_CASE(Function)                                                            \
    DrawGradientFillOfType<Level, Function>(rasterizer, target, renderer, matrix, ramp, mode,      \
                                            offsetPercent, antiAliasing, preFill, length,          \
                                            std::move(filler));                                    \
    break
    switch (type) {
    case kGradientLinearXY:
        QC_GRADIENT_TYPE_CASE(gradient_xy_sse);
    case kGradientRadial:
        QC_GRADIENT_TYPE_CASE(gradient_radial_sse);
    case kGradientDiamond:
        QC_GRADIENT_TYPE_CASE(gradient_diamond_sse);
    case kGradientConic:
        QC_GRADIENT_TYPE_CASE(gradient_conic_sse);
    case kGradientSqrtXY:
        QC_GRADIENT_TYPE_CASE(gradient_sqrt_xy_sse);
    default:
        QC_GRADIENT_TYPE_CASE(gradient_x_sse);
    }
#undef QC_GRADIENT_TYPE_CASE
}

} // namespace

// Either bit of the first mask is enough, and it is tested first: 0x208 gives kGradientSse41
// although 0x8 is also set, 0x8 alone gives kGradientSse2, and 0 gives kGradientPlain.
GradientCpuLevel GradientCpuLevelFromFeatures(uint32_t features) {
    if ((features & (0x200u | 0x2000u)) != 0) {
        return kGradientSse41;
    }
    return (features & 0x8u) != 0 ? kGradientSse2 : kGradientPlain;
}

// A length of 70 with an offset of 10 percent gives d1 = 70 * 10 / 100 * 16 = 112 and d2 = 1120.
// The clamp keeps d2 at 1 or more, while a negative percentage makes d1 negative.
void GradientDistances(double length, int32_t offsetPercent, int32_t& d1, int32_t& d2) {
    const double l = ClampedLength(length);
    d1 = RoundHalfAway(l * double(offsetPercent) / 100.0 * 16.0);
    d2 = RoundHalfAway(l * 16.0);
}

// The level is taken as given and not checked against the processor, so the caller must pass one
// it supports. A value outside the enumeration draws with the plain code.
void DrawGradientFill(GradientCpuLevel level, ShapeRasterizer& rasterizer,
                      agg::rendering_buffer& target, ShapeRenderer& renderer,
                      const agg::trans_affine* matrix, GradientColorRamp ramp, int32_t type,
                      int32_t mode, int32_t offsetPercent, bool antiAliasing, bool preFill,
                      double length, PathRasterFiller filler) {
    switch (level) {
    case kGradientSse41:
        DrawGradientFillAtLevel<kGradientSse41>(rasterizer, target, renderer, matrix, ramp, type,
                                                mode, offsetPercent, antiAliasing, preFill, length,
                                                std::move(filler));
        break;
    case kGradientSse2:
        DrawGradientFillAtLevel<kGradientSse2>(rasterizer, target, renderer, matrix, ramp, type,
                                               mode, offsetPercent, antiAliasing, preFill, length,
                                               std::move(filler));
        break;
    default:
        DrawGradientFillAtLevel<kGradientPlain>(rasterizer, target, renderer, matrix, ramp, type,
                                                mode, offsetPercent, antiAliasing, preFill, length,
                                                std::move(filler));
        break;
    }
}

} // namespace qc::pixel::agg_ext
