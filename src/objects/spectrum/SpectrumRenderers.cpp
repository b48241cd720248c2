/*
 * Draws one rectangle per band value into a BGRA picture through AGG. Init provides the picture,
 * its own or the caller's, and Attach builds the AGG chain on it: buffer, pixel format, renderer
 * and clip box. Draw then uses the scale and pitch worked out from the size given to Init, while
 * AttachTarget redirects the output and leaves that size alone. Without a usable target there is
 * no renderer, and Draw does nothing.
 */
#include "objects/spectrum/SpectrumRenderers.h"

#include <agg_renderer_scanline.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ipp/IppCore.h"

namespace FFTVisualizeNS {

RenderSimpleBands::~RenderSimpleBands() {
    // The AGG objects point into the pixels, so they go before the picture is freed.
    ReleaseDrawing();
    FreeImage();
}

float RenderSimpleBands::UpdateScale() {
    // A height of 200 with a full scale of 10 gives 20 pixels per unit, so a value of 5 is drawn
    // 100 pixels tall. A full scale of 0 gives 0 and therefore no bars.
    m_PixelsPerUnit = m_Scale.first != 0.0f ? float(m_Height) / m_Scale.first : 0.0f;
    return m_PixelsPerUnit;
}

void RenderSimpleBands::ReleaseDrawing() {
    // The renderer refers to the format, so it is released first.
    m_Renderer.reset();
    m_Format.reset();
}

void RenderSimpleBands::FreeImage() {
    // A caller's picture is merely forgotten; its memory stays the caller's.
    if (m_OwnsImage)
        qc::ipp::Free(m_Image);
    m_Image = nullptr;
    m_OwnsImage = false;
}

void RenderSimpleBands::Attach(std::uint8_t* pixels, int width, int height, std::ptrdiff_t pitch) {
    ReleaseDrawing();
    m_TargetWidth = pixels ? width : 0;
    m_TargetHeight = pixels ? height : 0;
    if (!pixels || width <= 0 || height <= 0)
        return;
    // AGG takes the lowest address and a signed stride; row 0 is then the first row for a
    // positive pitch and the last row in memory for a negative one.
    std::uint8_t* lowest = pitch >= 0 ? pixels : pixels + std::ptrdiff_t(height - 1) * pitch;
    m_Buffer.attach(lowest, unsigned(width), unsigned(height), int(pitch));
    m_Format = std::make_unique<qc::pixel::agg_ext::PixfmtBgra32Plain>(m_Buffer);
    m_Renderer =
        std::make_unique<agg::renderer_base<qc::pixel::agg_ext::PixfmtBgra32Plain>>(*m_Format);
    m_Rasterizer.clip_box(0, 0, width, height);
}

std::uint8_t* RenderSimpleBands::Init(int width, int height, int bytesPerPixel,
                                      std::uint8_t* image) {
    ReleaseDrawing();
    FreeImage();
    m_Width = std::max(width, 0);
    m_Height = std::max(height, 0);
    bytesPerPixel = bytesPerPixel > 0 ? bytesPerPixel : 4;
    m_Stride = -std::ptrdiff_t(bytesPerPixel) * m_Width;
    if (!image && m_Width > 0 && m_Height > 0) {
        // width × height × bytes and a row to spare, in 64 bits and bounded.
        const std::uint64_t row = std::uint64_t(bytesPerPixel) * std::uint64_t(m_Width);
        // At 100 × 50 and 4 bytes this is 400 × 50 + 400 = 20400; the last row then starts at
        // 19600, with a stride of −400.
        const std::uint64_t bytes = row * std::uint64_t(m_Height) + row;
        if (bytes <= kMaxPictureBytes) {
            image = static_cast<std::uint8_t*>(qc::ipp::Malloc(std::size_t(bytes)));
            m_OwnsImage = image != nullptr;
            if (image)
                std::memset(image, 0, std::size_t(bytes));
        }
    }
    m_Image = image;
    // The renderer's own picture is drawn from its last row in memory upwards.
    Attach(image ? image + std::ptrdiff_t(std::max(m_Height - 1, 0)) * (-m_Stride) : nullptr,
           m_Width, m_Height, m_Stride);
    UpdateScale();
    SetBandCount(m_BandCount);
    return m_Image;
}

void RenderSimpleBands::AttachTarget(std::uint8_t* pixels, int width, int height,
                                     std::ptrdiff_t pitch) {
    FreeImage();
    m_Image = pixels;
    Attach(pixels, width, height, pitch);
}

void RenderSimpleBands::SetBandCount(int bands) {
    m_BandCount = std::max(bands, 1);
    // Integer division: 100 pixels over 8 bands give a pitch of 12 and leave 4 columns empty on
    // the right.
    m_Pitch = std::max(1, m_Width / m_BandCount);
}

float RenderSimpleBands::GetFullScale() const {
    return m_PixelsPerUnit != 0.0f ? float(m_Height) / m_PixelsPerUnit : 0.0f;
}

void RenderSimpleBands::SetScale(const ScalePair& pair) {
    m_Scale = pair;
    UpdateScale();
}

void RenderSimpleBands::Draw(const float* values) {
    if (!m_Renderer || !values)
        return;
    m_Renderer->clear(agg::rgba8(0, 0, 0, 0));
    m_Rasterizer.reset();
    for (int i = 0; i < m_BandCount; ++i) {
        // NaN and infinities count as 0, and bars of no height are skipped below.
        const float v = std::isfinite(values[i]) ? values[i] : 0.0f;
        const double top = std::clamp(double(v) * m_PixelsPerUnit, 0.0, double(m_TargetHeight));
        if (top <= 0.0)
            continue;
        const double x0 = double(i) * m_Pitch, x1 = x0 + m_Pitch;
        m_Rasterizer.move_to_d(x0, 0);
        m_Rasterizer.line_to_d(x1, 0);
        m_Rasterizer.line_to_d(x1, top);
        m_Rasterizer.line_to_d(x0, top);
        m_Rasterizer.close_polygon();
    }
    // The bands were gathered as separate polygons and are filled here in one pass.
    agg::render_scanlines_aa_solid(m_Rasterizer, m_Scanline, *m_Renderer,
                                   agg::rgba8(0, 140, 0, 255));
}

} // namespace FFTVisualizeNS
