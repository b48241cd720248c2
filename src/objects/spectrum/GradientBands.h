#pragma once
// Bars in a vertical colour gradient (or one solid colour) with optional falling peak caps, and
// the line through the band tops drawn the same way.

#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_span_allocator.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "objects/spectrum/SpectrumRenderers.h"

namespace FFTVisualizeNS {

// Entries of the three-colour fill of a table of n entries from colours a, b and c.
void FillThreeColors(std::uint32_t* table, int n, std::uint32_t a, std::uint32_t b,
                     std::uint32_t c);

class RenderGradientBands : public RenderSimpleBands {
public:
    RenderGradientBands() = default;

    std::uint8_t* Init(int width, int height, int bytesPerPixel, std::uint8_t* image) override;
    void Draw(const float* values) override;
    void SetBandCount(int bands) override;
    void SetSettings(const RenderSettings& settings) override;
    void SetSettingsNoLayout(const RenderSettings& settings) override;
    void GetSettings(RenderSettings& settings) const override;
    int SetGradient(const std::uint32_t* table, int count, bool copy) override;
    void SetStripes(int stripe, int run, std::uint32_t value) override;
    // Solid when start, middle and end are equal in all four bytes, else the gradient.
    void SetColors(std::uint32_t start, std::uint32_t middle, std::uint32_t end);
    // Mode 0 none, 1 caps as wide as the bars, 2 square dots.
    void SetPeakCaps(int mode, const PeakCapSettings* settings, bool ownColor) override;
    void SetPeakCapSettings(const PeakCapSettings& settings) override;
    void GetPeakCapSettings(PeakCapSettings& settings) const override { settings = m_CapSettings; }

    bool IsSolid() const { return m_Solid; }
    std::uint32_t SolidColor() const { return m_SolidColor; }
    double GetBarWidth() const { return m_BarWidth; }
    float GetBandPitch() const { return m_BandPitch; }
    const std::vector<std::uint32_t>& GetGradientTable() const { return m_Table; }
    bool IsGradientValid() const { return m_TableValid; }
    const std::vector<double>& GetCapHeights() const { return m_CapHeight; }

protected:
    void Layout();
    void UpdateCap(double x, double y, int band);
    void DrawCaps();
    // Renders the rasteriser in the solid colour or through the gradient table.
    void RenderFill(bool solid, std::uint32_t color);

    RenderSettings m_Settings;
    float m_BandPitch = 1.0f;
    double m_BarWidth = 1.0;
    float m_FirstCentre = 0.5f;
    std::vector<std::uint32_t> m_Table;
    bool m_TableValid = false;
    bool m_Solid = false;
    std::uint32_t m_SolidColor = 0xFFFFFFFF;
    agg::path_storage m_Path;
    // Converters and span room kept between frames, so drawing reuses their storage.
    agg::conv_stroke<agg::path_storage> m_Stroke{m_Path};
    agg::span_allocator<agg::rgba8> m_SpanAllocator;

    int m_CapMode = 0;
    bool m_CapOwnColor = true;
    PeakCapSettings m_CapSettings;
    std::vector<double> m_CapHeight;
    std::vector<int> m_CapLife;
    std::vector<float> m_CapVelocity;
    double m_CapWidth = 0.0;
    agg::path_storage m_CapPath;
    agg::conv_stroke<agg::path_storage> m_CapStroke{m_CapPath};
};

// A line through the band tops, value A wide.
class RenderGradientLines : public RenderGradientBands {
public:
    void Draw(const float* values) override;
    void SetBandCount(int bands) override;
    void SetSettings(const RenderSettings& settings) override;

protected:
    double m_LineWidth = 1.0;
};

// The line through the band tops wound around a circle about (256, 256) whose phase turns by
// 0.01 per frame; a single band is drawn with the pitch of the whole width.
class RenderGradientLinesCircle : public RenderGradientLines {
public:
    void Draw(const float* values) override;
    void SetBandCount(int bands) override;
    double GetPhase() const { return m_Phase; }

private:
    float m_CirclePitch = 1.0f;
    double m_Phase = 0.0;
};

// Bars cut into square dashes t = bar width wide, one pixel apart plus the gap.
class RenderGradientDashBands : public RenderGradientBands {
public:
    void Draw(const float* values) override;
    void SetBandCount(int bands) override;
    void SetSettings(const RenderSettings& settings) override;
    double GetThickness() const { return m_Thickness; }

private:
    void DashLayout();
    double m_Thickness = 1.0;
    double m_Offset = 0.0;
    double m_Gap = 0.0;
    agg::conv_dash<agg::path_storage> m_Dash{m_Path};
    agg::conv_stroke<agg::conv_dash<agg::path_storage>> m_DashStroke{m_Dash};
};

// Bars stacked from filled rectangles of a dash height with gaps, each with a contour inside.
class RenderGradientCustomBands : public RenderGradientBands {
public:
    void Draw(const float* values) override;
    void SetBandCount(int bands) override;
    void SetSettings(const RenderSettings& settings) override;
    double GetDashHeight() const { return m_DashHeight; }
    double GetDashGap() const { return m_DashGap; }

private:
    void CustomLayout();
    double m_DashHeight = 1.0;
    double m_DashGap = 0.0;
    double m_Contour = 0.0;
    agg::path_storage m_Inset;
    agg::conv_stroke<agg::path_storage> m_InsetStroke{m_Inset};
};

// The line through the band tops (no lift) drawn onto the previous picture, which is then
// box-filtered in place with an m × m mask (edge pixels repeated): a glowing, fading trail.
class RenderGradientLinesBlur : public RenderGradientLines {
public:
    explicit RenderGradientLinesBlur(int mask = 4) : m_Mask(std::max(1, mask)) {}
    ~RenderGradientLinesBlur() override;
    std::uint8_t* Init(int width, int height, int bytesPerPixel, std::uint8_t* image) override;
    void Draw(const float* values) override;
    void SetSettings(const RenderSettings& settings) override;
    int GetMask() const { return m_Mask; }
    // Rasterises and renders the line without the blur (what the filter then smooths); the
    // rasteriser keeps it for the border-colour pass.
    void DrawLine(const float* values);

private:
    void FreeFilter();

    int m_Mask;
    std::uint32_t m_BorderColor = 0;
    std::uint8_t* m_Scratch = nullptr;
    std::uint8_t* m_FilterBuffer = nullptr;
};

} // namespace FFTVisualizeNS
