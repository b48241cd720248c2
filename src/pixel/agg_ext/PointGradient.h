#pragma once
// The point gradient: every pixel is a weighted mean of the colours of a set of lights, each light
// pulling harder the nearer it lies. Long spans are computed as float rows over a workspace, short
// spans and the parts of a span outside the image pixel by pixel.

#include <agg_color_rgba.h>

#include <cstdint>
#include <vector>

#include "platform/ipp/IppCore.h"

namespace qc::pixel::agg_ext {

// One light: position as fractions of the image, colour and opacity 0 … 1, strength.
struct gradient_point {
    float x = 0;
    float y = 0;
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;
    float weight = 1;
};

enum PointLightMode : int32_t {
    kPointHardLight = 0,  // dist^(−weight)
    kPointSoftLight = 1,  // weight / dist
    kPointVividLight = 2, // weight / dist²
    kPointMixLight = 3,   // weight² / dist²
};

// 9 × width floats with the x table (running sums of 1 / width) in front; only for images wider
// than 31 pixels, else empty (every span then goes pixel by pixel).
class PointGradientWorkspace {
public:
    explicit PointGradientWorkspace(int32_t width);
    float* data() { return m_used ? reinterpret_cast<float*>(m_buffer.get()) : nullptr; }

private:
    static size_t Bytes(int32_t width);
    bool m_used;
    qc::ipp::AlignedBuffer m_buffer;
};

class span_point_gradient {
public:
    using color_type = agg::rgba8;

    span_point_gradient(int32_t mode, const std::vector<gradient_point>* lights, float* workspace,
                        int32_t width, int32_t height)
        : m_mode(mode), m_lights(lights), m_workspace(workspace), m_width(width),
          m_inverseHeight(1.0f / float(height)) {}

    void prepare() {}
    void generate(agg::rgba8* span, int x, int y, unsigned len);

    // The per-pixel routine for count pixels from (x, y); packed r | g << 8 | b << 16 | a << 24.
    void GeneratePixels(uint32_t* span, int x, int y, int32_t count) const;

private:
    void GenerateRow(uint32_t* span, int x, int y, int32_t count);

    int32_t m_mode;
    const std::vector<gradient_point>* m_lights;
    float* m_workspace;
    int32_t m_width;
    float m_inverseHeight;
};

} // namespace qc::pixel::agg_ext
