// The shapes' fill and stroke: solid, gradient, pattern and point-gradient brushes over a shape's
// canvas, on the calling thread or in horizontal stripes on the image workers.

#include <agg_renderer_scanline.h>
#include <agg_span_allocator.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

#include "base/appparams/AppParameters.h"
#include "model/library/ResourceImage.h"
#include "model/objectbase/LayersCollection.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/MovementPath.h"
#include "objects/shapes/BaseShapeObject.h"
#include "objects/shapes/ShapeColours.h"
#include "pixel/agg_ext/GradientFill.h"
#include "pixel/agg_ext/GradientFunctions.h"
#include "pixel/agg_ext/PatternFill.h"
#include "pixel/core/PixelEngineContext.h"
#include "pixel/core/StripeExecutor.h"
#include "pixel/image/BufferedImage.h"

using namespace qc::pixel;
using namespace qc::pixel::agg_ext;

namespace {

// Equals 1024 * 1024. Smaller solid fills are not split into stripes.
constexpr std::int64_t kStripedSolidPixels = 1048576;
constexpr int kMostPointGradientWorkers = 5;

// Takes red from the low byte and ignores the top byte of the colour; the opacity comes only from
// the alpha argument. 0x0000FF with alpha 128 is half-transparent red.
agg::rgba8 ColourOf(std::uint32_t colourRef, unsigned alpha) {
    return agg::rgba8(colourRef & 0xFF, (colourRef >> 8) & 0xFF, (colourRef >> 16) & 0xFF,
                      std::clamp(alpha, 0u, 255u));
}

using qc::shapes::PixelAtAlphaZero;

// Replaces whatever the top byte held: 0x123456 with alpha 128 becomes 0x80123456. Values outside
// 0 to 255 are clamped first, so they can't spill into other bits.
std::uint32_t WithAlpha(std::uint32_t colourRef, std::int32_t alpha) {
    return std::uint32_t(std::clamp(alpha, 0, 255)) << 24 | (colourRef & 0xFFFFFF);
}

template <class Scanline>
void RenderSolid(ShapeRasterizer& rasterizer, ShapeRenderer& renderer, const agg::rgba8& colour,
                 Scanline& sl) {
    agg::render_scanlines_aa_solid(rasterizer, sl, renderer, colour);
}

// A solid colour as a span generator, so that the banded stripe rendering serves both fills.
struct SolidSpans {
    using color_type = agg::rgba8;
    agg::rgba8 colour;
    void prepare() {}
    // The position is ignored because each pixel of the span gets the same colour; AGG still asks
    // for prepare and generate on any span generator.
    void generate(agg::rgba8* span, int, int, unsigned len) { std::fill_n(span, len, colour); }
};

// Renders rows [firstRow, firstRow + rowCount) of the outline with the generator: through a
// rasteriser of its own filled by the filler when the stripe is not the whole image, else the
// shared rasteriser whole.
template <class Scanline, class Generator>
void RenderStripe(ShapeRasterizer& shared, ShapeRenderer& renderer, const PathRasterFiller& filler,
                  Generator& generator, int32_t height, int32_t firstRow, int32_t rowCount) {
    // The allocator and scanline are working storage that rendering changes, so each stripe
    // creates its own.
    agg::span_allocator<agg::rgba8> allocator;
    Scanline sl;
    // Sweeping a rasteriser changes its state, so stripes that run side by side can't share one.
    // Without a filler the shared rasteriser is drawn whole, whatever rows were asked for; callers
    // must therefore not ask for several stripes when the filler is empty.
    if (rowCount != height && filler) {
        ShapeRasterizer own;
        // A new rasteriser knows nothing of the shared one's settings, so the filling rule and
        // closing are set before the path goes in.
        own.filling_rule(agg::fill_non_zero);
        own.auto_close(true);
        filler(own);
        render_scanlines_band(own, sl, renderer, allocator, generator, firstRow, rowCount);
    } else {
        RenderScanlinesSpans(shared, sl, renderer, allocator, generator);
    }
}

template <class Generator>
void RenderStripeByKind(bool antiAliasing, ShapeRasterizer& shared, ShapeRenderer& renderer,
                        const PathRasterFiller& filler, Generator& generator, int32_t height,
                        int32_t firstRow, int32_t rowCount) {
    // The p8 scanline keeps a coverage value for each pixel and gives soft edges; the binary one
    // knows only inside and outside and gives hard edges.
    if (antiAliasing) {
        RenderStripe<agg::scanline_p8>(shared, renderer, filler, generator, height, firstRow,
                                       rowCount);
    } else {
        RenderStripe<agg::scanline_bin>(shared, renderer, filler, generator, height, firstRow,
                                        rowCount);
    }
}

// The solid stripe kernel's captures.
struct SolidFillKernel {
    // The kernels hold references to the drawing function's arguments, so they may be used only
    // while that call is running.
    ShapeRasterizer& rasterizer;
    ShapeRenderer& renderer;
    const PathRasterFiller& filler;
    bool antiAliasing;
    std::uint32_t colour;
    std::int32_t opacity;

    int32_t operator()(const ImageView&, const ImageView& view, uint64_t, int32_t firstRow,
                       int32_t rowCount) const {
        SolidSpans spans{ColourOf(colour, unsigned(std::clamp(opacity, 0, 255)))};
        // Only a real part of the image takes the detour through spans. A stripe that is the whole
        // image is drawn straight from the shared rasteriser in one colour.
        if (rowCount != view.height && filler) {
            RenderStripeByKind(antiAliasing, rasterizer, renderer, filler, spans, view.height,
                               firstRow, rowCount);
        } else if (antiAliasing) {
            agg::scanline_p8 sl;
            RenderSolid(rasterizer, renderer, spans.colour, sl);
        } else {
            agg::scanline_bin sl;
            agg::render_scanlines_bin_solid(rasterizer, sl, renderer, spans.colour);
        }
        return 0;
    }
};

// The point-gradient stripe kernel's captures.
struct PointGradientKernel {
    const CBaseShapeObject& shape;
    ShapeRasterizer& rasterizer;
    ShapeRenderer& renderer;
    const PathRasterFiller& filler;

    int32_t operator()(const ImageView&, const ImageView& view, uint64_t, int32_t firstRow,
                       int32_t rowCount) const {
        const ShapeSettings& s = shape.GetShapeSettings();
        // Each stripe has its own workspace (empty below 32 pixels or when allocation failed).
        PointGradientWorkspace workspace(view.width);
        // The generator reads the shape's cached points in place, and so do the other stripes, so
        // the cache must not change while the fill runs.
        span_point_gradient generator(s.PointGradient, &shape.GetGradientPoints(), workspace.data(),
                                      view.width, view.height);
        RenderStripeByKind(s.UseAntiAliasing != 0, rasterizer, renderer, filler, generator,
                           view.height, firstRow, rowCount);
        return 0;
    }
};

StripeOptions Options(int32_t threadCount) {
    StripeOptions options;
    options.threadCount = threadCount;
    options.userValue = 0;
    options.minRows = 0;
    options.rowAlignment = 1;
    return options;
}

} // namespace

// Connects AGG's buffer, pixel format and renderer to the image, in that order because each is
// attached to the one before.
ShapeRenderTarget::ShapeRenderTarget(CBufferedImage& image) {
    std::uint8_t* bits = image.GetBits();
    const int32_t w = image.Width();
    const int32_t h = image.Height();
    const int32_t stride = image.Stride();
    std::uint8_t* lowest = bits;
    if (bits != nullptr && stride < 0 && h > 0) {
        // The image's bits point at the top row, but AGG expects the lowest address when the
        // stride is negative and finds the top row itself. With 3 rows and a stride of -40, the
        // address passed is bits - 80.
        lowest += std::ptrdiff_t(h - 1) * stride;
    }
    if (bits != nullptr) {
        buffer.attach(lowest, unsigned(w), unsigned(h), stride);
    }
    pixels.attach(buffer);
    renderer.attach(pixels);
    // The clip box includes its last column and row, hence the minus 1.
    renderer.clip_box(0, 0, w - 1, h - 1);
}

// Measures the ramp length one colour channel needs; shift picks the channel (0, 8, 16, or 24 for
// alpha). The result is at least 1, so a ramp built from it is never empty.
int GradientRampLength(const std::vector<GradientStop>& stops, unsigned shift, std::uint32_t c1,
                       std::uint32_t c2, std::uint32_t c3) {
    return std::max(1, int(qc::pixel::agg_ext::MeasureGradientChannel(stops, shift, c1, c2, c3)));
}

// Outside tracking mode, or without a movement path among the children, this is simply the
// background colour. In tracking mode the colour reports the path's state at the current time:
// green where the state is 1, red otherwise.
std::uint32_t CBaseShapeObject::SolidFillColour() {
    std::uint32_t colour = m_Shape.BackgroundColor;
    IObjectsContainer* container = GetContainer();
    if (container == nullptr || !container->IsTrackingMode()) {
        return colour;
    }
    const auto effect = GetChildren().FindObjectOfClass(kClassMoveEffectEx);
    // The path pointer refers to the object held by effect, so effect has to stay alive as long as
    // path is used.
    const auto* path = dynamic_cast<const IMoveEffectPath*>(effect.Get());
    if (path == nullptr) {
        return colour;
    }
    const std::int64_t frame = std::int64_t(container->GetCurrentTime()) - GetAbsoluteStartTime();
    const std::vector<std::uint8_t>* states = path->GetTrackingStates();
    // Times before the start or past the last state, and a path with no states, count as not
    // tracked and give red.
    const bool tracked = states != nullptr && frame >= 0 && frame < std::int64_t(states->size()) &&
                         (*states)[size_t(frame)] == 1;
    return tracked ? 0x00FF00u : 0x0000FFu;
}

// Returns true when the canvas may hold translucent pixels because of the fill. With colourOnly it
// ignores the outline and gives the whole image the fill's colour at alpha 0.
bool CBaseShapeObject::DrawSolidFill(ShapeRasterizer& rasterizer, ShapeRenderer& renderer,
                                     bool colourOnly, const PathRasterFiller& filler) {
    const std::uint32_t colour = SolidFillColour();
    if (colourOnly) {
        // Black at alpha 0 is the pixel value 0, so there is nothing to write as long as the
        // canvas comes in zeroed. Red, 0x0000FF, is written as 0x00FF0000.
        if ((colour & 0xFFFFFF) != 0) {
            GetBufferedImage().Fill(PixelAtAlphaZero(colour));
        }
        return true;
    }
    const int32_t width = int32_t(renderer.ren().width());
    const int32_t height = int32_t(renderer.ren().height());
    int32_t threads = 0;
    if (qc::base::GetAppParameterInt("ThreadsForObjects", 1) != 0 &&
        std::uint64_t(std::uint32_t(width)) * std::uint32_t(height) >= kStripedSolidPixels) {
        // Stripes need the filler to build their own rasterisers, so without one the fill isn't
        // split.
        threads = filler ? -1 : 0;
    }
    const SolidFillKernel kernel{rasterizer,
                                 renderer,
                                 filler,
                                 m_Shape.UseAntiAliasing != 0,
                                 colour & 0xFFFFFF,
                                 m_Shape.BackgroundAlfa};
    // The view carries only the size; the kernel reaches the pixels through the renderer, so the
    // null data pointer is never read by it.
    const ImageView view{nullptr, width, height, 0};
    CStripeExecutor::GetInstance()->Run(view, view, StripeKernel(kernel), Options(threads));
    return m_Shape.BackgroundAlfa < 255;
}

// Places the gradient with a matrix, turns the colour and alpha stops into one table of packed
// colours and hands both to DrawGradientFill. Returns true when the fill may leave translucent
// pixels, which is always so with colourOnly.
bool CBaseShapeObject::DrawGradientBrush(ShapeRasterizer& rasterizer, agg::rendering_buffer& buffer,
                                         ShapeRenderer& renderer, bool colourOnly,
                                         const PathRasterFiller& filler,
                                         const GradientOriginShift& shift) {
    const ShapeSettings& s = m_Shape;
    const double zoom = GetZoom();
    double x1, y1, x2, y2;
    // Relative offsets are fractions of the shape's size on screen: a width of 200 at zoom 0.5 and
    // an offset of 0.75 give 75 pixels. Absolute offsets are only multiplied by the zoom.
    if (s.UseRelativeCoordinates != 0) {
        const double w = (GetRight() - GetLeft()) * zoom;
        const double h = (GetBottom() - GetTop()) * zoom;
        x1 = w * s.RelativeOffsetX1;
        y1 = h * s.RelativeOffsetY1;
        x2 = w * s.RelativeOffsetX2;
        y2 = h * s.RelativeOffsetY2;
    } else {
        x1 = zoom * s.AbsOffsetX1;
        y1 = zoom * s.AbsOffsetY1;
        x2 = zoom * s.AbsOffsetX2;
        y2 = zoom * s.AbsOffsetY2;
    }
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double length = std::sqrt(dx * dx + dy * dy);

    // Each step is applied after the ones before it. The stop scaling works along the gradient's
    // own axes, the rotation turns it towards the end point, and the translation comes last so
    // that the start point is neither scaled nor turned.
    agg::trans_affine m;
    if (s.ScaleX != 1.0 || s.ScaleY != 1.0) {
        m *= agg::trans_affine_scaling(s.ScaleX, s.ScaleY);
    }
    // With both points in the same place there is no direction to turn to, so the angle is not
    // computed.
    if (dx != 0 || dy != 0) {
        const double angle = qc::pixel::agg_ext::GetVectorAngle(dx, dy);
        if (angle != 0) {
            m *= agg::trans_affine_rotation(angle);
        }
    }
    const double imageW = double(renderer.ren().width());
    const double imageH = double(renderer.ren().height());
    if (s.AspectScaling > 0 && imageW > 0 && imageH > 0) {
        // On a canvas of 200 by 100, mode 2 keeps x and halves y, while the other positive modes
        // double x and keep y. Coming after the rotation, this stretches along the canvas axes;
        // the size check above keeps the divisions away from zero.
        const double fx = s.AspectScaling == 2 ? 1.0 : imageW / imageH;
        const double fy = s.AspectScaling == 2 ? imageH / imageW : 1.0;
        if (fx != 1.0 || fy != 1.0) {
            m *= agg::trans_affine_scaling(fx, fy);
        }
    }
    double tx = x1;
    double ty = y1;
    // The shift is in 1/4096 pixel, so 8192 moves the gradient by 2 pixels.
    if (shift.applied) {
        tx += shift.dx / 4096.0;
        ty += shift.dy / 4096.0;
    }
    if (tx != 0 || ty != 0) {
        m *= agg::trans_affine_translation(tx, ty);
    }
    // Up to here the matrix leads from the gradient to the canvas; filling asks the opposite
    // question, which gradient position a pixel has.
    m.invert();

    // Works on copies, because sorting, mirroring and the fallback below must not alter the
    // shape's own stops.
    std::vector<GradientStop> colours = m_ColorStops;
    std::vector<GradientStop> alphas = m_AlphaStops;
    // A list emptied by a damaged file draws as the default two stops.
    if (colours.empty()) {
        colours = {{0, 0, kStopColor1}, {10000, 0, kStopColor2}};
    }
    if (alphas.empty()) {
        alphas = {{0, 0, kStopColor1}, {10000, 0, kStopColor2}};
    }
    if (s.InvertColors != 0) {
        for (auto* list : {&colours, &alphas}) {
            // Sorting downwards first means the mirrored positions come out ascending: 0, 2500,
            // 10000 is ordered as 10000, 2500, 0 and then becomes 0, 7500, 10000.
            std::sort(list->begin(), list->end(), StopPositionGreater);
            for (GradientStop& stop : *list) {
                stop.position = 10000 - stop.position;
            }
        }
    } else {
        std::sort(colours.begin(), colours.end(), StopPositionLess);
        std::sort(alphas.begin(), alphas.end(), StopPositionLess);
    }
    const std::uint32_t c1 = WithAlpha(s.BackgroundColor, s.BackgroundAlfa);
    const std::uint32_t c2 = WithAlpha(s.BackgroundColor2, s.BackgroundAlfa2);
    const std::uint32_t c3 = WithAlpha(s.BackgroundColor3, s.BackgroundAlfa3);
    // All four channels share one table, so it takes the longest length that any of them needs.
    const int n = std::max(
        {GradientRampLength(colours, 0, c1, c2, c3), GradientRampLength(colours, 8, c1, c2, c3),
         GradientRampLength(colours, 16, c1, c2, c3), GradientRampLength(alphas, 24, c1, c2, c3)});
    std::vector<std::uint32_t> ramp(size_t(n), 0u);
    // Each call fills one channel of the packed entries. Red, green and blue follow the colour
    // stops and alpha follows its own list, so only the last call can tell whether the ramp is
    // translucent.
    FillGradientChannel(ramp.data(), n, colours, 0, c1, c2, c3);
    FillGradientChannel(ramp.data(), n, colours, 8, c1, c2, c3);
    FillGradientChannel(ramp.data(), n, colours, 16, c1, c2, c3);
    const bool translucent = FillGradientChannel(ramp.data(), n, alphas, 24, c1, c2, c3);

    const GradientCpuLevel level =
        GradientCpuLevelFromFeatures(std::uint32_t(GetPixelEngineContext()->features));
    DrawGradientFill(level, rasterizer, buffer, renderer, &m, GradientColorRamp{ramp.data(), n},
                     s.GradientType, s.GradientMode, s.GradientOffset, s.UseAntiAliasing != 0,
                     colourOnly, length, filler);
    return colourOnly || translucent;
}

// Draws nothing and returns false if the pattern is not an image resource, has no pixels or isn't
// 32 bits deep. Otherwise the result is true for colourOnly and for a pattern image that is not
// opaque.
bool CBaseShapeObject::DrawPatternBrush(ShapeRasterizer& rasterizer, agg::rendering_buffer& buffer,
                                        ShapeRenderer& renderer, bool colourOnly) {
    auto* resource = dynamic_cast<CResourceImage*>(m_Pattern.Get());
    if (resource == nullptr) {
        return false;
    }
    CBufferedImage& image = resource->GetImage();
    std::uint8_t* bits = nullptr;
    {
        std::lock_guard lock(image.Lock());
        bits = image.GetBits();
    }
    if (bits == nullptr || image.BitsPerPixel() != 32) {
        return false;
    }
    const int32_t h = image.Height();
    // The same conversion to the lowest address as for the canvas, this time for the pattern's own
    // stride.
    std::uint8_t* lowest =
        image.Stride() < 0 ? bits + std::ptrdiff_t(h - 1) * image.Stride() : bits;
    agg::rendering_buffer patternBuffer(lowest, unsigned(image.Width()), unsigned(h),
                                        image.Stride());
    PatternSource pattern(patternBuffer);
    const ShapeSettings& s = m_Shape;
    if (colourOnly) {
        // The colour goes under the whole canvas, not just the shape, so a separate rasteriser
        // holding the full rectangle replaces the outline.
        CoverRasterizer cover;
        AddTargetRectangle(cover, int(buffer.width()), int(buffer.height()));
        CopyPatternFill(cover, buffer, pattern, s.PatternModeX, s.PatternModeY, s.PatternOffsetX,
                        s.PatternOffsetY, false);
        return true;
    }
    DrawPatternFill(rasterizer, renderer, pattern, s.PatternModeX, s.PatternModeY, s.PatternOffsetX,
                    s.PatternOffsetY, s.UseAntiAliasing != 0);
    return !image.IsOpaque();
}

// Unlike the solid fill, this one may be split at any canvas size, as long as there is a filler
// for the stripes to rebuild the outline.
bool CBaseShapeObject::DrawPointGradient(ShapeRasterizer& rasterizer, ShapeRenderer& renderer,
                                         bool colourOnly, const PathRasterFiller& filler) {
    int32_t threads = 0;
    if (qc::base::GetAppParameterInt("ThreadsForObjects", 1) != 0 && filler) {
        // Uses the executor's workers up to five: with 3 workers the count is 3, with 16 it is 5.
        threads =
            std::min(CStripeExecutor::GetInstance()->GetWorkerCount(), kMostPointGradientWorkers);
    }
    const PointGradientKernel kernel{*this, rasterizer, renderer, filler};
    const ImageView view{nullptr, int32_t(renderer.ren().width()), int32_t(renderer.ren().height()),
                         0};
    CStripeExecutor::GetInstance()->Run(view, view, StripeKernel(kernel), Options(threads));
    if (colourOnly) {
        return true;
    }
    // One point with an alpha below 1 is enough to make the fill count as translucent.
    return std::any_of(m_PointGradientCache.begin(), m_PointGradientCache.end(),
                       [](const gradient_point& p) { return p.a < 1.0f; });
}

// Picks the drawing method for the brush and passes on its answer whether the canvas may be
// translucent. Brush kinds without a case of their own are drawn solid.
bool CBaseShapeObject::DrawFill(int brushKind, ShapeRasterizer& rasterizer,
                                agg::rendering_buffer& buffer, ShapeRenderer& renderer,
                                bool colourOnly, PathRasterFiller& filler,
                                GradientOriginShift& originShift) {
    bool result = false;
    // A point gradient without points has nothing to blend and becomes a solid fill. Clearing the
    // filler keeps that fill in one piece on the shared rasteriser.
    if (brushKind == kBrushPointGradient && m_PointGradientCache.empty()) {
        filler = nullptr;
        brushKind = kBrushSolid;
    }
    switch (brushKind) {
    case kBrushPointGradient:
        result = DrawPointGradient(rasterizer, renderer, colourOnly, filler);
        break;
    case kBrushGradient:
        result = DrawGradientBrush(rasterizer, buffer, renderer, colourOnly, filler, originShift);
        break;
    case kBrushPattern:
        result = DrawPatternBrush(rasterizer, buffer, renderer, colourOnly);
        break;
    default:
        result = DrawSolidFill(rasterizer, renderer, colourOnly, filler);
        break;
    }
    // The filler and the origin shift serve one fill only. Both are reset in the caller's
    // variables, so they must be set again before the next call that needs them.
    filler = nullptr;
    originShift.applied = false;
    return result;
}

// Expects the stroke's path to be in the rasteriser already. Only polylines take their opacity
// from the top byte of the pen colour; for other shapes that byte is ignored and the pen is
// opaque.
void CBaseShapeObject::DrawOutline(ShapeRasterizer& rasterizer, agg::rendering_buffer&,
                                   ShapeRenderer& renderer) {
    const unsigned alpha = IsClassId(kClassPolyline) ? (m_Shape.ShapeColor >> 24) & 0xFF : 255u;
    const agg::rgba8 colour = ColourOf(m_Shape.ShapeColor & 0xFFFFFF, alpha);
    if (m_Shape.UseAntiAliasing != 0) {
        agg::scanline_p8 sl;
        agg::render_scanlines_aa_solid(rasterizer, sl, renderer, colour);
    } else {
        agg::scanline_bin sl;
        agg::render_scanlines_bin_solid(rasterizer, sl, renderer, colour);
    }
}
