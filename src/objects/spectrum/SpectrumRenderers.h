#pragma once
// Band renderers: B band values (floats, one per band) drawn into a 32-bit BGRA picture. Row 0 of
// the drawing is the last row in memory of the renderer's own image (a row stride of −4 × width),
// so values grow upwards from the bottom of the picture.

#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include <algorithm>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "pixel/agg_ext/PixelFormat.h"

namespace FFTVisualizeNS {

// Largest picture a renderer allocates (bytes, a row to spare included).
constexpr std::size_t kMaxPictureBytes = std::size_t(1) << 30;

// What the spectrum object hands a renderer, in this order.
struct RenderSettings {
    std::uint32_t Background = 0xFFFFFFFF;
    std::int32_t Reserved = 0;
    float BarWidth = 0.0f; // < 0: per cent of the band pitch; > 0: pixels; 0: the default
    float Margin = 0.0f;
    std::uint32_t Start = 0xFFFFFFFF;
    std::uint32_t Middle = 0xFFFFFFFF;
    std::uint32_t End = 0xFFFFFFFF;
    float ValueA = 0.0f;
    std::uint32_t ValueB = 0;
    std::int32_t BlurMask = 4;
    std::int32_t Reserved2 = 0;
    std::uint32_t ContourColor = 0;
    float ContourWidth = 0.0f;
};

struct PeakCapSettings {
    std::int32_t Reserved = 0;
    std::uint32_t Color = 0xFFFFFFFF;
    float Acceleration = -0.125f;
    float StartAcceleration = 1.0f;
    std::int32_t Life = 30;
    float Height = 1.0f; // per cent of the band pitch
};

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
    // Stores the renderer's part of the settings and lays out again; NoLayout only stores it.
    virtual void SetSettings(const RenderSettings& settings) = 0;
    virtual void SetSettingsNoLayout(const RenderSettings& settings) = 0;
    virtual void GetSettings(RenderSettings& settings) const = 0;
    virtual void SetPeakCaps(int mode, const PeakCapSettings* settings, bool ownColor) = 0;
    virtual void SetPeakCapSettings(const PeakCapSettings& settings) = 0;
    virtual void GetPeakCapSettings(PeakCapSettings& settings) const = 0;

    // The colour list the spectrum object compares to see its colours change.
    void SetColorList(const std::uint32_t* colors, int count) {
        m_Colors.assign(colors, colors + (colors && count > 0 ? count : 0));
    }
    void AppendColor(std::uint32_t color) { m_Colors.push_back(color); }
    bool ColorListEquals(const std::uint32_t* colors, int count) const {
        return count >= 0 && std::size_t(count) == m_Colors.size() &&
               (count == 0 || std::equal(m_Colors.begin(), m_Colors.end(), colors));
    }

protected:
    std::vector<std::uint32_t> m_Colors;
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
    // The simple colour and the value after it.
    void SetSettings(const RenderSettings& s) override { SetSettingsNoLayout(s); }
    void SetSettingsNoLayout(const RenderSettings& s) override {
        m_SimpleColor = std::int32_t(s.Background);
        m_SimpleValue = s.Reserved;
    }
    void GetSettings(RenderSettings& s) const override {
        s.Background = std::uint32_t(m_SimpleColor);
        s.Reserved = m_SimpleValue;
    }
    void SetPeakCaps(int, const PeakCapSettings*, bool) override {}
    void SetPeakCapSettings(const PeakCapSettings&) override {}
    void GetPeakCapSettings(PeakCapSettings& s) const override { s = PeakCapSettings{}; }

    int GetBandCount() const { return m_BandCount; }
    int GetPitch() const { return m_Pitch; }
    float GetPixelsPerUnit() const { return m_PixelsPerUnit; }
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }

protected:
    void FreeImage();
    void Attach(std::uint8_t* pixels, int width, int height, std::ptrdiff_t pitch);

    std::int32_t m_SimpleColor = -1;
    std::int32_t m_SimpleValue = 0;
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
