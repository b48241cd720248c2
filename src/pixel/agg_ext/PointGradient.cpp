/*
 * Blends the colours of a set of lights into a span of pixels, weighted by distance. The workspace
 * constructor fills a table of x fractions once; generate hands each span to GenerateRow, which
 * passes short spans and overhangs to GeneratePixels and computes the rest as float rows in the
 * workspace. Each such span overwrites those rows but not the table, so generators of the same
 * width may share a workspace in turn, not at the same time.
 */
#include "pixel/agg_ext/PointGradient.h"

#include <cmath>
#include <cstring>

#include "platform/ipp/IppVector.h"

namespace qc::pixel::agg_ext {

namespace {

// Least run of pixels for the row path, and also the least image width that gets a workspace.
constexpr int32_t kMinVectorSpan = 32;

// Adding 0.5 before the truncating cast rounds to nearest: 127.5 becomes 128. A NaN fails both
// comparisons and ends as 0, so the cast only meets values up to 255.
uint32_t PackChannel(float c, float f) {
    // Channels are clamped at 0 too: negative weights never wrap into bright values.
    float v = c * f + 0.5f;
    v = v > 255.0f ? 255.0f : v;
    return v > 0.0f ? uint32_t(v) : 0u;
}

} // namespace

size_t PointGradientWorkspace::Bytes(int32_t width) {
    // Nine rows: x table, y, four channels, weight sum and two scratch rows. GenerateRow lays them
    // out by hand and needs all nine when a span covers the full width.
    return width < kMinVectorSpan ? 0 : size_t(width) * 9 * sizeof(float);
}

PointGradientWorkspace::PointGradientWorkspace(int32_t width)
    : m_used(width >= kMinVectorSpan), m_buffer(Bytes(width)) {
    if (width < kMinVectorSpan) {
        return;
    }
    float* table = data();
    if (table == nullptr) {
        return;
    }
    const float step = 1.0f / float(width);
    float sum = 0.0f;
    for (int32_t i = 0; i < width; ++i) {
        table[i] = sum;
        sum += step;
    }
}

void span_point_gradient::GeneratePixels(uint32_t* span, int x, int y, int32_t count) const {
    const float ix = 1.0f / float(m_width);
    const float iy = m_inverseHeight;
    // The smaller pixel pitch replaces a distance of 0. At 40 × 40 it is 1/40, so a light of
    // weight 1 exactly on the pixel counts 40 in soft mode and 1600 in vivid mode.
    const float floor = ix < iy ? ix : iy;
    const float inverseFloor = 1.0f / floor;
    const float fy = float(y) * iy;
    float fx = float(x) * ix;
    for (int32_t i = 0; i < count; ++i, fx += ix) {
        float r = 0;
        float g = 0;
        float b = 0;
        float a = 0;
        float s = 0;
        // The second pass runs only when the first yields no usable factor, as with weights 1 and
        // −1 at equal distances; s is then simply the number of lights.
        for (int pass = 0; pass < 2; ++pass) {
            for (const gradient_point& p : *m_lights) {
                float q = 1.0f; // the second pass: every light weighs the same
                if (pass == 0) {
                    const float dx = fx - p.x;
                    const float dy = fy - p.y;
                    const float d2 = dy * dy + dx * dx;
                    switch (m_mode) {
                    case kPointSoftLight: {
                        const float dist = std::sqrt(d2);
                        q = dist == 0.0f ? p.weight * inverseFloor : p.weight / dist;
                        break;
                    }
                    case kPointVividLight:
                        q = d2 == 0.0f ? inverseFloor * inverseFloor * p.weight : p.weight / d2;
                        break;
                    case kPointMixLight: {
                        const float u =
                            d2 == 0.0f ? p.weight * (inverseFloor * inverseFloor) : p.weight / d2;
                        q = u * p.weight;
                        break;
                    }
                    default: {
                        const float dist = std::sqrt(d2);
                        // A positive weight would make distance 0 infinite, so a light on the
                        // pixel counts 1 here, whatever its weight.
                        q = dist == 0.0f ? 1.0f : std::pow(dist, -p.weight);
                        break;
                    }
                    }
                }
                r += q * p.r;
                g += q * p.g;
                b += q * p.b;
                a += q * p.a;
                s += q;
            }
            // Weights adding up to 0 have no mean: the lights then count alike.
            if (s != 0.0f && std::isfinite(255.0f / s)) {
                break;
            }
            r = g = b = a = s = 0;
        }
        const float f = 255.0f / s;
        span[i] = PackChannel(r, f) | PackChannel(g, f) << 8 | PackChannel(b, f) << 16 |
                  PackChannel(a, f) << 24;
    }
}

void span_point_gradient::GenerateRow(uint32_t* span, int x, int y, int32_t len) {
    if (m_lights == nullptr || m_lights->empty() || len <= 0) {
        return;
    }
    // Past this test at least 32 pixels remain inside the image once both overhangs are cut off.
    if (m_workspace == nullptr || len < kMinVectorSpan || x + len < kMinVectorSpan ||
        m_width - x < kMinVectorSpan) {
        GeneratePixels(span, x, y, len);
        return;
    }
    // The x table has no entries outside the image. With x = −10, len = 120 and width 100, ten
    // pixels are done here, leaving x = 0 and len = 110.
    if (x < 0) {
        GeneratePixels(span, x, y, -x);
        span += -x;
        len += x;
        x = 0;
    }
    // Continuing that example, the last ten pixels go to span + 100. They are written before len
    // shrinks to 100, because their count is taken from the old len.
    if (x + len > m_width) {
        GeneratePixels(span + (m_width - x), m_width, y, x + len - m_width);
        len = m_width - x;
    }
    namespace ipp = qc::ipp;
    const int32_t w = m_width;
    const int32_t c = len;
    const float ix = 1.0f / float(w);
    const float iy = m_inverseHeight;
    const float floor = ix < iy ? ix : iy;
    float* ws = m_workspace;
    float* xs = ws + x;
    float* ys = ws + w;
    // From here rows are c floats apart, not w. The last one ends at 2w + 7c, within the 9w floats
    // because c is at most w.
    float* acc[4] = {ws + 2 * w, ws + 2 * w + c, ws + 2 * w + 2 * c, ws + 2 * w + 3 * c};
    float* sum = ws + 2 * w + 4 * c;
    float* scratchA = ws + 2 * w + 5 * c;
    float* scratchB = ws + 2 * w + 6 * c;
    ipp::Set_32f(float(y) * iy, ys, c);
    // The channel rows and the sum lie back to back, so one call clears all five.
    ipp::Zero_32f(acc[0], 5 * c);
    for (const gradient_point& p : *m_lights) {
        ipp::SubC_32f(xs, p.x, scratchA, c);
        ipp::SubC_32f(ys, p.y, scratchB, c);
        ipp::Sqr_32f_I(scratchA, c);
        ipp::Sqr_32f_I(scratchB, c);
        ipp::Add_32f_I(scratchA, scratchB, c);
        switch (m_mode) {
        case kPointSoftLight:
            ipp::Sqrt_32f_I(scratchB, c);
            // Raising small distances to the floor keeps the division below off 0.
            ipp::ThresholdLTVal_32f(scratchB, scratchB, c, floor, floor);
            ipp::DivCRev_32f(scratchB, p.weight, scratchA, c);
            break;
        case kPointVividLight:
        case kPointMixLight:
            ipp::ThresholdLTVal_32f(scratchB, scratchB, c, floor * floor, floor * floor);
            ipp::DivCRev_32f(scratchB, p.weight, scratchA, c);
            if (m_mode == kPointMixLight) {
                ipp::MulC_32f(scratchA, p.weight, scratchA, c);
            }
            break;
        default:
            ipp::Sqrt_32f_I(scratchB, c);
            ipp::Powx_32f(scratchB, -p.weight, scratchA, c);
            for (int32_t i = 0; i < c; ++i) {
                if (scratchB[i] == 0.0f) {
                    scratchA[i] = 1.0f;
                }
            }
            break;
        }
        ipp::AddProductC_32f(scratchA, p.r, acc[0], c);
        ipp::AddProductC_32f(scratchA, p.g, acc[1], c);
        ipp::AddProductC_32f(scratchA, p.b, acc[2], c);
        ipp::AddProductC_32f(scratchA, p.a, acc[3], c);
        ipp::Add_32f_I(scratchA, sum, c);
    }
    // Pixels whose weights add up to 0 take the per-pixel routine's plain mean.
    std::vector<int32_t> noMean;
    // Has to precede the division below, which replaces the sums with the factors 255 / sum.
    for (int32_t i = 0; i < c; ++i) {
        if (sum[i] == 0.0f || !std::isfinite(255.0f / sum[i])) {
            noMean.push_back(i);
        }
    }
    ipp::DivCRev_32f(sum, 255.0f, sum, c);
    for (float* channel : acc) {
        ipp::Mul_32f_I(sum, channel, c);
        ipp::AddC_32f(channel, 0.5f, channel, c);
        ipp::ThresholdGTVal_32f(channel, channel, c, 255.0f, 255.0f);
        ipp::ThresholdLTVal_32f(channel, channel, c, 0.0f, 0.0f);
    }
    auto* out = reinterpret_cast<int32_t*>(span);
    // The factors are no longer needed once all channels are scaled, so their row now holds the
    // converted integers.
    auto* packed = reinterpret_cast<int32_t*>(sum);
    ipp::ConvertTrunc_32f32s(acc[3], out, c);
    // Alpha goes in first and is shifted up three times, which leaves red in the low byte.
    for (int k = 2; k >= 0; --k) {
        ipp::ConvertTrunc_32f32s(acc[k], packed, c);
        ipp::LShiftC_32s_I(8, out, c);
        ipp::Or_32u_I(reinterpret_cast<const uint32_t*>(packed), span, c);
    }
    for (int32_t i : noMean) {
        GeneratePixels(span + i, x + i, y, 1);
    }
}

void span_point_gradient::generate(agg::rgba8* span, int x, int y, unsigned len) {
    static_assert(sizeof(agg::rgba8) == 4);
    uint32_t* row = reinterpret_cast<uint32_t*>(span);
    GenerateRow(row, x, y, int32_t(len));
    // rgba8 holds R, G, B, A in bytes 0 … 3, the packed order above on a little-endian machine.
}

} // namespace qc::pixel::agg_ext
