#pragma once
// Band renderers: B band values (floats, one per band) drawn into a 32-bit BGRA picture. Row 0 of
// the drawing is the last row in memory of the renderer's own image (a row stride of −4 × width),
// so values grow upwards from the bottom of the picture.

#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "pixel/agg_ext/PixelFormat.h"

namespace FFTVisualizeNS {

// Largest picture a renderer allocates (bytes, a row to spare included).
constexpr std::size_t kMaxPictureBytes = std::size_t(1) << 30;

// {full-scale value, logarithm offset}.
using ScalePair = std::pair<float, float>;

class RenderBaseClass {
public:
    virtual ~RenderBaseClass() = default;
    // Pixels per value unit = height / full-scale value; returns it.
    virtual float UpdateScale() = 0;
    virtual void ReleaseDrawing() = 0;
    // Sets up the picture (allocated when image is null) and the drawing; returns the picture or
    // null when it cannot be had.
    virtual std::uint8_t* Init(int width, int height, int bytesPerPixel, std::uint8_t* image) = 0;
    virtual void Draw(const float* values) = 0;
    virtual void SetBandCount(int bands) = 0;
    // height / pixels per unit (0 when pixels per unit is 0).
    virtual float GetFullScale() const = 0;
    virtual void SetScale(const ScalePair& pair) = 0;
    virtual const ScalePair& GetScale() const = 0;
    virtual const float* GetLogOffset() const = 0;
    virtual std::ptrdiff_t GetStride() const = 0;
    // The picture when the renderer does not own it, else null.
    virtual std::uint8_t* GetExternalImage() const = 0;
    // Draws into the given pixels from now on (a negative pitch starts at the last row); the
    // stored size stays.
    virtual void AttachTarget(std::uint8_t* pixels, int width, int height,
                              std::ptrdiff_t pitch) = 0;
    // Gradient table or solid colour: 0 on success, −1 otherwise.
    virtual int SetGradient(const std::uint32_t* table, int count, bool copy) = 0;
    virtual void SetStripes(int stripe, int run, std::uint32_t value) = 0;
};

// The analyser's placeholder: each band a rectangle one integer pitch wide from the bottom up to
// value × pixels per unit, opaque green (0, 140, 0), on a cleared picture.
class RenderSimpleBands : public RenderBaseClass {
public:
    RenderSimpleBands() = default;
    ~RenderSimpleBands() override;
    RenderSimpleBands(const RenderSimpleBands&) = delete;
    RenderSimpleBands& operator=(const RenderSimpleBands&) = delete;

    float UpdateScale() override;
    void ReleaseDrawing() override;
    std::uint8_t* Init(int width, int height, int bytesPerPixel, std::uint8_t* image) override;
    void Draw(const float* values) override;
    void SetBandCount(int bands) override;
    float GetFullScale() const override;
    void SetScale(const ScalePair& pair) override;
    const ScalePair& GetScale() const override { return m_Scale; }
    const float* GetLogOffset() const override { return &m_Scale.second; }
    std::ptrdiff_t GetStride() const override { return m_Stride; }
    std::uint8_t* GetExternalImage() const override { return m_OwnsImage ? nullptr : m_Image; }
    void AttachTarget(std::uint8_t* pixels, int width, int height, std::ptrdiff_t pitch) override;
    int SetGradient(const std::uint32_t*, int, bool) override { return -1; }
    void SetStripes(int, int, std::uint32_t) override {}

    int GetBandCount() const { return m_BandCount; }
    int GetPitch() const { return m_Pitch; }
    float GetPixelsPerUnit() const { return m_PixelsPerUnit; }
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }

protected:
    void FreeImage();
    void Attach(std::uint8_t* pixels, int width, int height, std::ptrdiff_t pitch);

    int m_BandCount = 8;
    int m_Pitch = 1;
    std::uint8_t* m_Image = nullptr;
    bool m_OwnsImage = false;
    std::ptrdiff_t m_Stride = 0;
    float m_PixelsPerUnit = 1.0f;
    ScalePair m_Scale{10.0f, 1.0f};
    int m_Width = 0;
    int m_Height = 0;
    int m_TargetWidth = 0;
    int m_TargetHeight = 0;

    agg::rendering_buffer m_Buffer;
    std::unique_ptr<qc::pixel::agg_ext::PixfmtBgra32Plain> m_Format;
    std::unique_ptr<agg::renderer_base<qc::pixel::agg_ext::PixfmtBgra32Plain>> m_Renderer;
    agg::rasterizer_scanline_aa<> m_Rasterizer;
    agg::scanline_u8 m_Scanline;
};

} // namespace FFTVisualizeNS
