// Emboss, diffuse, pixelize and noise of CEffectsDrawHelper: plain loops over the pixels on the
// calling thread, row 0 first and each row left to right.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/StripeRows.h"

namespace qc::pixel {

using kernels::OrZero;

namespace {

// The generator of diffuse and noise: s = NOT(1664525 s + 1013904223), and signed offsets of
// amplitude h taken from the new state.
class Scatter {
public:
    // A negative seed is valid: it wraps to unsigned, and the state then runs modulo 2^32.
    explicit Scatter(int32_t seed) : m_state(uint32_t(seed)) {}
    // The top 22 bits of the state, less 2097151, span -2097151..2097152. Scaling by h and
    // shifting right by 21, which rounds down, gives -h..h for the amplitudes used here.
    int32_t Next(int32_t h) {
        m_state = ~(1664525u * m_state + 1013904223u);
        return int32_t(((int64_t(m_state >> 10) - 2097151) * h) >> 21);
    }

private:
    uint32_t m_state;
};

// Refers to the caller's views without owning them. The effects loop over the source's size, so
// the target must be at least as large.
struct Picture {
    const KernelView &s, &t;
    bool Valid() const { return s.data && t.data && s.width > 0 && s.height > 0; }
    const uint8_t* In(int32_t x, int32_t y) const {
        return GetRowAddress(static_cast<const uint8_t*>(s.data), y, s.stride) + 4 * int64_t(x);
    }
    uint8_t* Out(int32_t x, int32_t y) const {
        return GetRowAddress(t.data, y, t.stride) + 4 * int64_t(x);
    }
};

// Takes 64 bits so that large noise sums are limited before they are narrowed.
uint8_t Clamp8(int64_t v) {
    return uint8_t(std::clamp<int64_t>(v, 0, 255));
}

// A float position truncated toward zero and limited to 0..n-1 (NaN 0).
int32_t Position(float v, int32_t n) {
    // Only NaN differs from itself. It would pass through the clamp, and converting it to an
    // integer is undefined.
    if (!(v == v))
        return 0;
    // The limit is applied while still in float, so a huge position cannot overflow the
    // conversion.
    return int32_t(std::clamp(std::trunc(v), 0.0f, float(n - 1)));
}

} // namespace

// Each pixel becomes the difference of two source samples lying on opposite sides of it along the
// angle, amplified by amount around grey 127.
void CEffectsDrawHelper::EffectEmboss(const int*, EffectKernelParams& params, double angle,
                                      double distance, int32_t amount) {
    const Picture pic{params.source, params.target};
    if (!pic.Valid())
        return;
    const int32_t k = std::clamp(amount, 1, 10);
    const double t = OrZero(angle) * 3.14159265359 / 180;
    // Half the distance goes to each side, so the two samples lie the full distance apart before
    // truncation and edge limits.
    const float dx = float(std::cos(t) * OrZero(distance) / 2);
    const float dy = float(std::sin(t) * OrZero(distance) / 2);
    const int32_t w = pic.s.width, h = pic.s.height;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = pic.In(Position(float(x) + dx, w), Position(float(y) + dy, h));
            const uint8_t* q = pic.In(Position(float(x) - dx, w), Position(float(y) - dy, h));
            const uint8_t a = pic.In(x, y)[3];
            uint8_t* out = pic.Out(x, y);
            // Adding 255 keeps the halved value non-negative, so the division always rounds down.
            // With k = 3 and a difference of 40: 295 / 2 = 147, less 127 is 20, and 3 * 20 + 127 =
            // 187.
            for (int c = 0; c < 3; ++c)
                out[c] = Clamp8(k * ((p[c] - q[c] + 255) / 2 - 127) + 127);
            out[3] = a;
        }
    OpacityMix(params);
}

// Each pixel trades places with a random partner, but both values are read from the source. Later
// visits may overwrite earlier writes, so a colour can appear twice or vanish, and the result
// depends on the scan order.
void CEffectsDrawHelper::EffectDiffuse(const int*, EffectKernelParams& params, int32_t level,
                                       int32_t seed) {
    const Picture pic{params.source, params.target};
    if (!pic.Valid())
        return;
    const int32_t h = std::clamp(level, 1, 255);
    const int32_t width = pic.s.width, height = pic.s.height;
    Scatter random(seed);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // Both offsets are drawn even when the partner falls outside, so a pixel's offsets
            // depend only on the seed, the level and its place in the scan.
            const int32_t dx = random.Next(h);
            const int32_t dy = random.Next(h);
            const int32_t ox = x + dx, oy = y + dy;
            if (ox >= 0 && ox < width && oy >= 0 && oy < height) {
                uint32_t here, there;
                std::memcpy(&here, pic.In(x, y), 4);
                std::memcpy(&there, pic.In(ox, oy), 4);
                std::memcpy(pic.Out(x, y), &there, 4);
                std::memcpy(pic.Out(ox, oy), &here, 4);
            } else {
                // The partner is outside the picture, so the pixel keeps its own value. memmove
                // also allows source and target to be the same address.
                std::memmove(pic.Out(x, y), pic.In(x, y), 4);
            }
        }
    OpacityMix4(params);
}

void CEffectsDrawHelper::EffectPixelize(const int*, EffectKernelParams& params, int32_t cellWidth,
                                        int32_t cellHeight, int32_t simple) {
    const Picture pic{params.source, params.target};
    if (!pic.Valid())
        return;
    // A size below 1 would keep the loops from advancing.
    const int32_t cw = std::max(cellWidth, 1), ch = std::max(cellHeight, 1);
    const int32_t width = pic.s.width, height = pic.s.height;
    // The step is cut to what remains, so y0 ends exactly on height and a huge cell size cannot
    // overflow. Height 4 with cells of 3 gives rows 0..2, then row 3.
    for (int32_t y0 = 0; y0 < height; y0 += std::min(ch, height - y0)) {
        const int32_t y1 = y0 + std::min(ch, height - y0);
        for (int32_t x0 = 0; x0 < width; x0 += std::min(cw, width - x0)) {
            const int32_t x1 = x0 + std::min(cw, width - x0);
            uint8_t cell[4];
            if (simple) {
                std::memcpy(cell, pic.In(x0, y0), 4);
            } else {
                // A cell may span the whole picture, and 32-bit sums could overflow beyond about
                // 8.4 million pixels.
                int64_t sum[4] = {0, 0, 0, 0};
                for (int32_t y = y0; y < y1; ++y)
                    for (int32_t x = x0; x < x1; ++x)
                        for (int c = 0; c < 4; ++c)
                            sum[c] += pic.In(x, y)[c];
                // Counts the pixels of the cut cell, so partial cells at the right and last rows
                // still get a true mean, rounded down.
                const int64_t n = int64_t(x1 - x0) * (y1 - y0);
                for (int c = 0; c < 4; ++c)
                    cell[c] = uint8_t(sum[c] / n);
            }
            for (int32_t y = y0; y < y1; ++y)
                for (int32_t x = x0; x < x1; ++x)
                    std::memcpy(pic.Out(x, y), cell, 4);
        }
    }
    OpacityMix4(params);
}

void CEffectsDrawHelper::EffectNoise(const int*, EffectKernelParams& params, int32_t amplitude,
                                     double red, double green, double blue, double alpha,
                                     int32_t alphaMode, int32_t mono, int32_t seed) {
    const Picture pic{params.source, params.target};
    if (!pic.Valid())
        return;
    const int32_t d = std::clamp(amplitude, 1, 1000);
    auto multiplier = [](double level) {
        // Fixed point with 8 fraction bits: level 0.5 becomes 128. The limit of a million keeps
        // the product within int32_t.
        return int32_t(std::lround(std::clamp(OrZero(level), -1.0e6, 1.0e6) * 256));
    };
    // In pixel order B, G, R, A.
    const int64_t m[4] = {multiplier(blue), multiplier(green), multiplier(red), multiplier(alpha)};
    // An alpha level that rounds to 0, such as 0.001, or a negative one leaves the alpha unchanged
    // in mode 2.
    const bool noisyAlpha = alphaMode == 2 && m[3] >= 1;
    Scatter random(seed);
    for (int32_t y = 0; y < pic.s.height; ++y)
        for (int32_t x = 0; x < pic.s.width; ++x) {
            const uint8_t* in = pic.In(x, y);
            int64_t n[4]; // B, G, R, A offsets
            if (mono) {
                // One draw serves all channels, yet each is still scaled by its own multiplier.
                n[0] = n[1] = n[2] = n[3] = random.Next(d);
            } else {
                // The draw order red, green, blue, alpha fixes the picture for a seed. Alpha draws
                // only when noisy, so switching it on shifts the offsets of the following pixels.
                n[2] = random.Next(d);
                n[1] = random.Next(d);
                n[0] = random.Next(d);
                n[3] = noisyAlpha ? random.Next(d) : 0;
            }
            uint8_t px[4];
            // The shift removes the fraction bits. Offset -300 at level 0.5 gives -38400 >> 8 =
            // -150, so an input of 100 falls to -50 and is limited to 0.
            for (int c = 0; c < 3; ++c)
                px[c] = Clamp8(in[c] + ((n[c] * m[c]) >> 8));
            px[3] = alphaMode == 1 ? 255
                    : noisyAlpha   ? Clamp8(in[3] + ((n[3] * m[3]) >> 8))
                                   : in[3];
            std::memcpy(pic.Out(x, y), px, 4);
        }
    OpacityMix(params);
}

} // namespace qc::pixel
