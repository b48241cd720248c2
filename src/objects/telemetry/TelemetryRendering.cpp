// The telemetry control's own picture: the background rectangle in the "Brush" settings and the
// echo trail of the frames it showed before.

#include <agg_renderer_scanline.h>
#include <agg_scanline_u.h>

#include <algorithm>
#include <mutex>

#include "model/objectbase/BaseEffect.h"
#include "model/objectbase/SpriteEcho.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexLong.h"
#include "objects/telemetry/TelemetryControl.h"
#include "platform/win/Log.h"

namespace qc::telemetry {

namespace {
// Target rectangles are fixed point with 12 fractional bits, so 4096 is one whole pixel: 6144 is
// 1.5 pixels and shifts down to 1.
constexpr std::int64_t kWhole = 4096;
constexpr std::uint32_t kRedrawnImage = 4;
} // namespace

// Zeroing the size key makes PrepareBufferedImage create and clear the buffer again for the next
// non-empty image, so no old trail survives.
void CTelemetryControl::ReleaseEchoBuffer() {
    m_Echo.Release();
    m_EchoFrame = -1;
    m_EchoSize = 0;
}

void CTelemetryControl::PreparePreOwnBufferedImage() {
    PrepareBackground(GetScaledRectFixed(GetZoom()));
}

// Redraws the background only when the image is lost or its pixel size changed; otherwise the old
// pixels are kept and only their placement is published again.
void CTelemetryControl::PrepareBackground(const FixedRect& target) {
    SetPictureFlags(0);
    qc::pixel::CBufferedImage& image = GetBufferedImage();
    const std::int64_t w = std::int64_t(target.right) - target.left;
    const std::int64_t h = std::int64_t(target.bottom) - target.top;
    // Under one pixel in either direction the shift would give a zero-sized image, so image and
    // trail are dropped and an empty picture is published.
    if (w < kWhole || h < kWhole) {
        image.Release();
        ReleaseEchoBuffer();
        SetPreparedPicture({});
        return;
    }
    const std::int32_t width = std::int32_t(w >> 12);
    const std::int32_t height = std::int32_t(h >> 12);
    // The picture keeps the fractional size while the image has whole pixels: a width of 43008
    // (10.5 pixels) is shown from a 10-pixel image.
    SetPreparedPicture(
        PreparedPicture{&image, target.left, target.top, std::int32_t(w), std::int32_t(h), 0});
    const bool redraw =
        !ImageHoldsPicture(image) || image.Width() != width || image.Height() != height;
    if (redraw) {
        SetPictureFlags(kRedrawnImage);
        image.Release();
        if (image.Create(width, height, 32, true) == 0) {
            QC_LOG_ERROR("Image allocation fail (CTelemetryControl::PreparePreOwnBufferedImage)");
        } else {
            int time = 0;
            GetLocalCursorTime(&time);
            const std::int32_t brush = ParamInt(control::kFillBrush, 0);
            const CBaseParameter* colourParam = Declared(control::kBrushColour);
            const std::uint32_t colour =
                colourParam ? GetColorParamValueAt(colourParam, time, GetDuration()) : 0;
            // The value becomes the alpha byte of the fill, so it has to stay within 0 to 255.
            const std::int32_t opacity = std::clamp(ParamInt(control::kBrushOpacity, 255), 0, 255);
            // Only a solid fill at full opacity covers what lies behind. Brush values of 2 and
            // above leave the opaque flag as it was.
            if (brush < 2)
                image.SetOpaque(brush == 1 && opacity == 255);
            if (brush > 0 && image.GetBits() != nullptr) {
                // The lock covers only the drawing and is released at the end of this block,
                // before the effects and the GPU sync run.
                std::lock_guard lock(image.Lock());
                ShapeRenderTarget canvas(image);
                ShapeRasterizer rasterizer;
                rasterizer.gamma(agg::gamma_none());
                rasterizer.clip_box(0, 0, width, height);
                rasterizer.move_to_d(0, 0);
                rasterizer.line_to_d(width, 0);
                rasterizer.line_to_d(width, height);
                rasterizer.line_to_d(0, height);
                rasterizer.close_polygon();
                agg::scanline_u8 scanline;
                // The colour holds red in its lowest byte, then green and blue, so 0x0000FF is
                // red. Its top byte is ignored; alpha comes from the opacity parameter.
                agg::render_scanlines_aa_solid(rasterizer, scanline, canvas.renderer,
                                               agg::rgba8(colour & 0xFF, (colour >> 8) & 0xFF,
                                                          (colour >> 16) & 0xFF,
                                                          unsigned(opacity)));
            }
            ApplyBaseEffects();
            SyncImageWithGpu(nullptr);
        }
    } else {
        const ImageRect r = GetImageRect(true);
        SetPreparedPicture(PreparedPicture{&image, r.x, r.y, r.width, r.height, GetPictureFlags()});
    }
    // With the echo on, a new frame counts as redrawn even over an unchanged background, because
    // the trail moves on. The frame stored here is the one PrepareBufferedImage compares with
    // m_EchoFrame.
    if (ParamInt(control::kEchoBuffer, 0) != 0 && GetContainer()) {
        int frame = 0;
        GetLocalCursorTime(&frame);
        if (frame != m_LastFrame) {
            m_LastFrame = frame;
            SetPictureFlags(GetPictureFlags() | kRedrawnImage);
        }
    }
}

void CTelemetryControl::PrepareBufferedImage() {
    CBaseShapeObject::PrepareBufferedImage();
    if (ParamInt(control::kEchoBuffer, 0) == 0) {
        ReleaseEchoBuffer();
        return;
    }
    qc::pixel::CBufferedImage& image = GetBufferedImage();
    // Width sits in the upper half and height in the lower, so 1920x1080 and 1080x1920 give
    // different keys.
    const std::int64_t size = (std::int64_t(image.Width()) << 32) | std::uint32_t(image.Height());
    if (size != m_EchoSize) {
        if (m_Echo.CreateIfNeeded(image.Width(), image.Height(), 32, false) == 0 ||
            m_Echo.GetBits() == nullptr) {
            QC_LOG_ERROR("Echo buffer image allocation fail, width: %i, height: %i", image.Width(),
                         image.Height());
            ReleaseEchoBuffer();
            return;
        }
        m_Echo.Fill(0);
        m_EchoSize = size;
    } else if (m_EchoFrame == m_LastFrame) {
        // The trail already contains this frame; blending it in again would count it twice.
        return;
    }
    const std::int32_t strength = std::clamp(ParamInt(control::kEchoStrength, 90), 0, 100);
    // At frame 0, or with zero strength, there is no past to blend, so the trail starts over as a
    // copy of the current picture.
    if (m_LastFrame != 0 && strength > 0) {
        EchoRequest request;
        request.owner = this;
        request.image = &image;
        request.echo = &m_Echo;
        // Strengths 1 to 100 become 156 to 255; the default of 90 becomes 245.
        request.strength = strength + 155;
        request.mode = ParamInt(control::kEchoType, 0);
        request.recordedEchoSize = &m_EchoSize;
        request.lastEchoTime = &m_EchoFrame;
        request.shaderText = &m_EchoShader;
        ApplyEchoEffect(request);
    } else if (image.GetBits() && m_Echo.GetBits()) {
        image.CopyTo(m_Echo);
    }
    m_EchoFrame = m_LastFrame;
}

} // namespace qc::telemetry
