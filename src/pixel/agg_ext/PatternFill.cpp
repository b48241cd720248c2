/*
 * Turns the run-time wrap modes and pattern size into compile-time AGG wrap classes, then sweeps
 * the rasteriser once with a pattern span generator. Both public functions enter PatternPassAny,
 * which rejects empty patterns and picks the x wrap; PatternPassWrapX picks the y wrap, and
 * PatternPass renders. The Pass parameter decides whether the spans are blended or copied with
 * alpha 0. The rasteriser must already hold its outline, as nothing here adds one.
 */
#include "pixel/agg_ext/PatternFill.h"

#include <agg_image_accessors.h>
#include <agg_span_pattern_rgba.h>

namespace qc::pixel::agg_ext {

namespace {

enum class Pass { kDraw, kCopy };

// The generator adds the offsets to the target position before wrapping: offset 10 puts pattern
// column 10 at target column 0, and offset -75 with a width of 64 puts column 53 there.
template <Pass P, class WrapX, class WrapY, class Rasterizer, class Target>
void PatternPass(Rasterizer& rasterizer, Target& target, PatternSource& pattern, int32_t offsetX,
                 int32_t offsetY, bool antiAliasing) {
    using Accessor = agg::image_accessor_wrap<PatternSource, WrapX, WrapY>;
    Accessor accessor(pattern);
    // The wrap classes add a large multiple of the period, so the offsets may be negative.
    agg::span_pattern_rgba<Accessor> generator(accessor, unsigned(offsetX), unsigned(offsetY));
    // Decided at compile time because the two passes take different target types: a raw buffer for
    // the copy, a renderer for the drawing. Anti-aliasing has no effect on the copy.
    if constexpr (P == Pass::kCopy) {
        (void)antiAliasing;
        CopySpansAlphaZero(rasterizer, target, generator);
    } else {
        agg::span_allocator<agg::rgba8> allocator;
        if (antiAliasing) {
            agg::scanline_p8 sl;
            RenderScanlinesSpans(rasterizer, sl, target, allocator, generator);
        } else {
            agg::scanline_bin sl;
            RenderScanlinesSpans(rasterizer, sl, target, allocator, generator);
        }
    }
}

// 64 & 63 is 0, while 100 & 99 is 96. Zero also passes, so empty sizes have to be turned away
// earlier.
bool IsPow2(uint64_t v) {
    return (v & (v - 1)) == 0;
}

template <Pass P, class WrapX, class Rasterizer, class Target>
void PatternPassWrapX(Rasterizer& rasterizer, Target& target, PatternSource& pattern, int32_t modeY,
                      int32_t offsetX, int32_t offsetY, bool antiAliasing) {
    const uint64_t h = pattern.height();
    if (modeY == kPatternRepeat) {
        if (IsPow2(h)) {
            PatternPass<P, WrapX, agg::wrap_mode_repeat_pow2>(rasterizer, target, pattern, offsetX,
                                                              offsetY, antiAliasing);
        } else {
            PatternPass<P, WrapX, agg::wrap_mode_repeat>(rasterizer, target, pattern, offsetX,
                                                         offsetY, antiAliasing);
        }
    } else if (IsPow2(2 * h)) {
        // The mirrored period is twice the size, and the power-of-two class wraps by masking,
        // which is right only for such a period: 64 gives 128, while 50 gives 100 and needs the
        // general class.
        PatternPass<P, WrapX, agg::wrap_mode_reflect_pow2>(rasterizer, target, pattern, offsetX,
                                                           offsetY, antiAliasing);
    } else {
        PatternPass<P, WrapX, agg::wrap_mode_reflect>(rasterizer, target, pattern, offsetX, offsetY,
                                                      antiAliasing);
    }
}

template <Pass P, class Rasterizer, class Target>
void PatternPassAny(Rasterizer& rasterizer, Target& target, PatternSource& pattern, int32_t modeX,
                    int32_t modeY, int32_t offsetX, int32_t offsetY, bool antiAliasing) {
    // An empty pattern has no period to wrap by: nothing is drawn.
    if (pattern.width() == 0 || pattern.height() == 0) {
        return;
    }
    // Widened to 64 bits so that doubling it for the mirror test cannot overflow.
    const uint64_t w = pattern.width();
    if (modeX == kPatternRepeat) {
        if (IsPow2(w)) {
            PatternPassWrapX<P, agg::wrap_mode_repeat_pow2>(rasterizer, target, pattern, modeY,
                                                            offsetX, offsetY, antiAliasing);
        } else {
            PatternPassWrapX<P, agg::wrap_mode_repeat>(rasterizer, target, pattern, modeY, offsetX,
                                                       offsetY, antiAliasing);
        }
    } else if (IsPow2(2 * w)) {
        PatternPassWrapX<P, agg::wrap_mode_reflect_pow2>(rasterizer, target, pattern, modeY,
                                                         offsetX, offsetY, antiAliasing);
    } else {
        PatternPassWrapX<P, agg::wrap_mode_reflect>(rasterizer, target, pattern, modeY, offsetX,
                                                    offsetY, antiAliasing);
    }
}

} // namespace

void DrawPatternFill(ShapeRasterizer& rasterizer, ShapeRenderer& renderer, PatternSource& pattern,
                     int32_t modeX, int32_t modeY, int32_t offsetX, int32_t offsetY,
                     bool antiAliasing) {
    PatternPassAny<Pass::kDraw>(rasterizer, renderer, pattern, modeX, modeY, offsetX, offsetY,
                                antiAliasing);
}

void CopyPatternFill(CoverRasterizer& rasterizer, agg::rendering_buffer& target,
                     PatternSource& pattern, int32_t modeX, int32_t modeY, int32_t offsetX,
                     int32_t offsetY, bool antiAliasing) {
    PatternPassAny<Pass::kCopy>(rasterizer, target, pattern, modeX, modeY, offsetX, offsetY,
                                antiAliasing);
}

} // namespace qc::pixel::agg_ext
