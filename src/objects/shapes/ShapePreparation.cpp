// The image preparation that every shape with a closed outline shares.

#include <agg_conv_stroke.h>

#include <algorithm>
#include <mutex>

#include "model/library/ResourceImage.h"
#include "model/objectbase/BaseEffect.h"
#include "objects/shapes/BaseShapeObject.h"
#include "objects/shapes/ShapeColours.h"
#include "pixel/image/BufferedImage.h"
#include "platform/win/Log.h"

using qc::pixel::CBufferedImage;

namespace {

constexpr std::int32_t kWhole = 4096; // one pixel in 1/4096 pixel
constexpr std::uint32_t kRedrawnImage = 4;

using qc::shapes::PixelAtAlphaZero;

} // namespace

// A pattern brush counts only while its resource is a CResourceImage whose image can be ensured;
// otherwise the shape is treated as having no brush. Every other kind passes through unchanged.
int CBaseShapeObject::ResolvedBrushKind() {
    const int kind = m_Shape.FillBackground;
    if (kind != kBrushPattern) {
        return kind;
    }
    auto* resource = dynamic_cast<CResourceImage*>(m_Pattern.Get());
    return resource != nullptr && resource->EnsureImage() ? kind : kBrushNone;
}

// Reuses the held image when its pixel size still fits, and otherwise redraws it in a fixed order:
// background colour, fill, outline, effects, GPU sync. The target is in 1/4096 pixel.
void CBaseShapeObject::PrepareClosedShape(const FixedRect& target,
                                          const ClosedShapeOutline& outline) {
    SetPictureFlags(0);
    CBufferedImage& image = GetBufferedImage();
    // Widened to 64 bits before subtracting, so that far apart edges can't overflow.
    const std::int64_t w = std::int64_t(target.right) - target.left;
    const std::int64_t h = std::int64_t(target.bottom) - target.top;
    // A side below one pixel would shift down to 0, as 4095 >> 12 does, so there is nothing to
    // allocate.
    if (w < kWhole || h < kWhole) {
        image.Release();
        SetPreparedPicture({});
        return;
    }
    // The picture keeps the exact extent while the bitmap has whole pixels: a width of 10000 stays
    // 10000 here but gives 10000 >> 12 = 2 pixels.
    SetPreparedPicture(
        PreparedPicture{&image, target.left, target.top, std::int32_t(w), std::int32_t(h), 0});
    const std::int32_t width = std::int32_t(w >> 12);
    const std::int32_t height = std::int32_t(h >> 12);
    if (ImageHoldsPicture(image)) {
        const ImageRect r = GetImageRect(true);
        if ((r.width >> 12) == image.Width() && (r.height >> 12) == image.Height()) {
            SetPreparedPicture(
                PreparedPicture{&image, r.x, r.y, r.width, r.height, GetPictureFlags()});
            return;
        }
    }
    SetPictureFlags(kRedrawnImage);
    image.Release();
    if (image.Create(width, height, 32, true) == 0) {
        QC_LOG_ERROR("Image allocation fail %s %s", outline.functionName,
                     "Project\\DiagramEditor\\Objects");
        return;
    }
    ++m_Redraws;
    // Resolved once, so that the opaque flag, the pre-fill and the fill all work from the same
    // kind.
    const int brush = ResolvedBrushKind();
    image.SetOpaque(outline.opaqueBeforeFill ? outline.opaqueBeforeFill(brush) : false);
    if (image.GetBits() == nullptr) {
        return;
    }
    ShapeRenderTarget canvas(image);
    const ShapeSettings& s = m_Shape;
    const bool solidPen = s.Transparency == 0;
    const double zoom = GetZoom();
    const double pen = GetPenWidth() * zoom;
    GradientOriginShift noShift;

    if (solidPen) {
        if ((s.ShapeColor & 0xFFFFFF) != 0) {
            image.Fill(PixelAtAlphaZero(s.ShapeColor));
        }
    } else if (outline.preFillWithTransparentPen) {
        if (brush > 0) {
            ShapeRasterizer empty;
            PathRasterFiller none;
            DrawFill(brush, empty, canvas.buffer, canvas.renderer, true, none, noShift);
        } else if ((s.BackgroundColor & 0xFFFFFF) != 0) {
            image.Fill(PixelAtAlphaZero(s.BackgroundColor));
        }
    }
    if (brush > 0) {
        // With a pen width of 4 at zoom 2, pen is 8 and the fill is inset by 2; the outline drawn
        // later goes over that edge.
        const double inset = solidPen ? pen / 4 : 0.0;
        ShapeRasterizer rasterizer;
        outline.addFill(rasterizer, inset);
        PathRasterFiller filler;
        // The filler captures outline and image by reference, so it must not outlive this call. It
        // adds the same path with the same inset as the rasterizer above.
        if (outline.fillerForEveryBrush || brush == kBrushGradient) {
            // The outline sources keep iteration state: stripes add it one after the other.
            filler = [&outline, &image, inset](ShapeRasterizer& r) {
                std::lock_guard lock(image.Lock());
                outline.addFill(r, inset);
            };
        }
        const bool translucent =
            DrawFill(brush, rasterizer, canvas.buffer, canvas.renderer, false, filler, noShift);
        // Whether a gradient is translucent is known only once DrawFill returns, so this replaces
        // the opaque flag set before drawing.
        if (brush == kBrushGradient) {
            image.SetOpaque(outline.gradientOpaqueWhenFillIs && !translucent);
        }
    }
    if (solidPen) {
        ShapeRasterizer rasterizer;
        outline.addStroke(rasterizer, pen);
        DrawOutline(rasterizer, canvas.buffer, canvas.renderer);
    }
    // Effects need the finished fill and outline, and the sync comes last to include what they
    // change.
    ApplyBaseEffects();
    SyncImageWithGpu(nullptr);
}
