/*
 * Quantises the three colour bytes of each pixel to evenly spaced levels, after adding optional
 * noise and either an ordered threshold pattern or error carried over from earlier pixels. Pixels
 * are taken left to right and top to bottom, an order the error diffusion depends on. The caller's
 * buffer holds three rows of pending errors used as a ring, cleared at the start of each call, so
 * nothing carries over between pictures.
 */
#include "platform/ipp/IppReduceBits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ipp/IppCheck.h"

namespace qc::ipp {

using detail::CheckImage;
using detail::FirstError;
using detail::Row;

namespace {

// Error-diffusion weights: rows 0 (to the right), 1 and 2 (below), columns -2..2, and the divisor.
struct Diffusion {
    // Row 0 has weights only right of the centre column 2, because the pixels at and before it in
    // the current row are already written.
    float w[3][5];
    float divisor;
};
// In each table the weights add up to the divisor, here 7 + 3 + 5 + 1 = 16, so the whole error is
// passed on except what falls outside the picture.
constexpr Diffusion kFloydSteinberg{{{0, 0, 0, 7, 0}, {0, 3, 5, 1, 0}, {0, 0, 0, 0, 0}}, 16};
constexpr Diffusion kJarvisJudiceNinke{{{0, 0, 0, 7, 5}, {3, 5, 7, 5, 3}, {1, 3, 5, 3, 1}}, 48};
constexpr Diffusion kStucki{{{0, 0, 0, 8, 4}, {2, 4, 8, 4, 2}, {1, 2, 4, 2, 1}}, 42};
// Holds each rank from 0 to 15 once, so a 4 x 4 tile spreads its thresholds evenly over one level
// step.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// The widest weights reach two columns either way; with this margin the diffusion loop needs no
// edge test, and errors landing in it are never read.
constexpr int32_t kPad = 2; // columns of error rows beyond each side

size_t ErrorRowFloats(int32_t width) {
    return size_t(width + 2 * kPad) * 3;
}

// A small fixed generator for the noise, so a picture reduces the same way every time.
struct Noise {
    // Must not be zero: shifts and XORs of zero stay zero and the noise would be constant.
    uint32_t s = 0x2545F491u;
    float Next() { // uniform in [-0.5, 0.5)
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // The top 24 bits fit a float's significand exactly, so dividing by 2^24 cannot round up
        // to 1.
        return float(s >> 8) * (1.0f / 16777216.0f) - 0.5f;
    }
};

} // namespace

Status ReduceBitsGetBufferSize(Size roi, int32_t noise, int32_t ditherType, int32_t* bytes) {
    if (!bytes)
        return kStsNullPtrErr;
    if (Status s = detail::CheckRoi(roi))
        return s;
    if (noise < 0 || noise > 100 || ditherType < kDitherNone || ditherType > kDitherBayer)
        return kStsBadArgErr;
    // Three ring rows of three channels: width 53 gives 57 x 3 = 171 floats a row and 2052 bytes.
    // Height plays no part, and the space is needed without dithering too, as the rows are cleared
    // and read regardless.
    const size_t n = ErrorRowFloats(roi.width) * 3 * sizeof(float);
    if (n > size_t(INT32_MAX))
        return kStsSizeErr;
    *bytes = int32_t(n);
    return kStsNoErr;
}

Status ReduceBits_AC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi,
                      int32_t noise, int32_t ditherType, int32_t levels, uint8_t* buffer) {
    if (!buffer)
        return kStsNullPtrErr;
    if (Status s = FirstError({CheckImage(src, srcStep, roi, 4), CheckImage(dst, dstStep, roi, 4)}))
        return s;
    // At least two levels keeps levels - 1, the divisor of the step, above zero.
    if (noise < 0 || noise > 100 || ditherType < kDitherNone || ditherType > kDitherBayer ||
        levels < 2 || levels > 256)
        return kStsBadArgErr;
    const float step = 255.0f / float(levels - 1);
    const Diffusion* diffusion = ditherType == kDitherFloydSteinberg      ? &kFloydSteinberg
                                 : ditherType == kDitherJarvisJudiceNinke ? &kJarvisJudiceNinke
                                 : ditherType == kDitherStucki            ? &kStucki
                                                                          : nullptr;
    const size_t rowFloats = ErrorRowFloats(roi.width);
    auto* errors = reinterpret_cast<float*>(buffer);
    std::fill(errors, errors + rowFloats * 3, 0.0f);
    Noise generator;
    const float noiseScale = float(noise) / 100.0f * step;
    for (int32_t y = 0; y < roi.height; ++y) {
        const uint8_t* s = Row(src, srcStep, y);
        uint8_t* d = Row(dst, dstStep, y);
        // Error rows of this row, the next and the one after (a ring of three).
        float* rows[3];
        // Row y + 1 finds as rows[0] what row y filled as rows[1], so errors move down without
        // copying.
        for (int k = 0; k < 3; ++k)
            rows[k] = errors + rowFloats * size_t((y + k) % 3);
        for (int32_t x = 0; x < roi.width; ++x) {
            uint8_t out[3];
            for (int c = 0; c < 3; ++c) {
                // The error is added before quantising; v may leave 0..255 and is not clipped, so
                // the excess is diffused as well.
                float v = float(s[x * 4 + c]) + rows[0][size_t(x + kPad) * 3 + c];
                if (noise > 0)
                    v += generator.Next() * noiseScale;
                // Shifts v by between -15/32 and +15/32 of a step, centred on zero so the mean
                // brightness holds.
                if (ditherType == kDitherBayer)
                    v += (float(kBayer[y & 3][x & 3]) + 0.5f) / 16.0f * step - 0.5f * step;
                // With 8 levels the step is 36.43: v = 100 gives q = 3 and level 109. The clamp
                // keeps q on an existing level when noise or error pushes v out of range.
                const float q = std::clamp(std::nearbyint(v / step), 0.0f, float(levels - 1));
                const float level = std::nearbyint(q * step);
                out[c] = static_cast<uint8_t>(level);
                if (diffusion) {
                    // Measured against the rounded byte really written; in the example it is -9,
                    // of which Floyd-Steinberg sends 7/16, or -3.94, to the right.
                    const float error = (v - level) / diffusion->divisor;
                    for (int r = 0; r < 3; ++r)
                        for (int i = 0; i < 5; ++i)
                            if (diffusion->w[r][i] != 0)
                                rows[r][size_t(x + i) * 3 + c] += diffusion->w[r][i] * error;
                }
            }
            // Three bytes only, so the target keeps its own fourth byte.
            std::memcpy(d + x * 4, out, 3);
        }
        // This row's errors are spent; the ring slot becomes the row after next.
        std::fill(rows[0], rows[0] + rowFloats, 0.0f);
    }
    return kStsNoErr;
}

} // namespace qc::ipp
