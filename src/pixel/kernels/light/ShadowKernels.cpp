// The drop and long shadows of CEffectsDrawHelper: an 8-bit mask made from the object's alpha
// (smeared along the shadow's direction for the long shadow), blurred and thinned at random,
// written as the shadow colour's alpha, and the object's picture blended over it.

#include "pixel/kernels/light/ShadowKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pixel/core/PixelEngineContext.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/rowops/RowKernels.h"
#include "pixel/rowops/RowKernelsSimd.h"
#include "platform/ipp/IppCore.h"

namespace qc::pixel {

namespace {

constexpr uint32_t kSse2 = 0x8;

// One line of floats filtered forwards into y and backwards into the bytes.
struct MaskFilter {
    float b, c1, c2, c3;
    explicit MaskFilter(int32_t radius) {
        const float sigma = float(radius) / 2.0f;
        const float q = sigma >= 2.5f ? 0.98711f * sigma - 0.96330f
                                      : 3.97156f - 4.14554f * std::sqrt(1.0f - 0.26891f * sigma);
        const float q2 = q * q, q3 = q2 * q;
        const float b0 = 1.57825f + 2.44413f * q + 1.4281f * q2 + 0.422205f * q3;
        const float b1 = 2.44413f * q + 2.85619f * q2 + 1.26661f * q3;
        const float b2 = -(1.4281f * q2 + 1.26661f * q3);
        const float b3 = 0.422205f * q3;
        c1 = b1 / b0;
        c2 = b2 / b0;
        c3 = b3 / b0;
        b = 1.0f - (b1 + b2 + b3) / b0;
    }
    // n > 2 samples, `step` bytes apart; y holds n floats.
    void Run(uint8_t* line, int32_t n, int64_t step, float* y) const {
        const float all = c1 + c2 + c3, tail = c2 + c3;
        auto x = [&](int32_t k) { return float(line[k * step]); };
        y[0] = x(0);
        y[1] = b * x(1) + all * y[0];
        y[2] = b * x(2) + c1 * y[1] + tail * y[0];
        for (int32_t k = 3; k < n; ++k)
            y[k] = b * x(k) + c1 * y[k - 1] + c2 * y[k - 2] + c3 * y[k - 3];
        float z0 = y[n - 1];
        float z1 = b * y[n - 2] + all * z0;
        float z2 = b * y[n - 3] + c1 * z1 + tail * z0;
        Put(line, n - 1, step, z0);
        Put(line, n - 2, step, z1);
        Put(line, n - 3, step, z2);
        // z0, z1, z2 hold z[k + 3], z[k + 2], z[k + 1].
        for (int32_t k = n - 4; k >= 0; --k) {
            const float z = b * y[k] + c1 * z2 + c2 * z1 + c3 * z0;
            Put(line, k, step, z);
            z0 = z1;
            z1 = z2;
            z2 = z;
        }
    }
    static void Put(uint8_t* line, int32_t k, int64_t step, float v) {
        line[k * step] = uint8_t(std::clamp(std::nearbyint(v), 0.0f, 255.0f));
    }
};

// Row r of a view counted from its lowest-address row.
inline uint8_t* MemoryRow(const KernelView& v, int32_t r) {
    return v.lowestRow + int64_t(r) * v.pitch;
}

// Blends the object's picture (w x h from the source's first row) over the target at (x, y), cut
// to both images; rows of each image `sourceStep` and `targetStep` bytes apart from the given
// first rows.
void BlendObject(uint8_t* target, int32_t targetWidth, int32_t targetHeight, int32_t targetStep,
                 const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight,
                 int32_t sourceStep, int32_t w, int32_t h, int32_t x, int32_t y,
                 uint32_t features) {
    w = std::min(w, sourceWidth);
    h = std::min(h, sourceHeight);
    int32_t sx = 0, sy = 0;
    if (x < 0)
        sx = -x, w += x, x = 0;
    if (y < 0)
        sy = -y, h += y, y = 0;
    w = std::min(w, targetWidth - x);
    h = std::min(h, targetHeight - y);
    if (w <= 0 || h <= 0)
        return;
    (features & kSse2 ? &BlendExRows32Sse2 : &BlendExRows32)(
        target + int64_t(y) * targetStep + int64_t(x) * 4,
        source + int64_t(sy) * sourceStep + int64_t(sx) * 4, w, h, targetStep, sourceStep,
        GetPixelEngineContext()->reciprocalTable);
}

// A zeroed mask of n x m bytes and one spare row, freed with the holder.
struct Mask {
    ipp::AlignedBuffer buffer;
    Mask(int32_t n, int32_t m) : buffer(size_t(n) * (size_t(m) + 1)) {
        if (buffer)
            std::memset(buffer.get(), 0, size_t(n) * (size_t(m) + 1));
    }
};

// Copies the alpha of a w x h block of pixels (rows sourceStep apart) into an n x m mask at
// (x, y), cut to the mask; scale(alpha) gives the byte written.
template <class Scale>
void CopyAlphaIntoMask(uint8_t* mask, int32_t n, int32_t m, int32_t x, int32_t y,
                       const uint8_t* source, int32_t sourceStep, int32_t w, int32_t h,
                       Scale&& scale) {
    for (int32_t j = std::max(0, -y); j < h && y + j < m; ++j) {
        const uint8_t* s = source + int64_t(j) * sourceStep;
        uint8_t* d = mask + int64_t(y + j) * n;
        for (int32_t i = std::max(0, -x); i < w && x + i < n; ++i)
            d[x + i] = scale(s[i * 4 + 3]);
    }
}

} // namespace

bool BlurShadowMask(uint8_t* mask, int32_t width, int32_t height, int32_t stride, int32_t radius) {
    if (!mask || radius < 1 || width <= 0 || height <= 0)
        return true;
    ipp::AlignedBuffer line(size_t(std::max(width, height)) * sizeof(float));
    if (!line)
        return false;
    auto* y = reinterpret_cast<float*>(line.get());
    const MaskFilter filter(radius);
    if (width > 2)
        for (int32_t r = 0; r < height; ++r)
            filter.Run(mask + int64_t(r) * stride, width, 1, y);
    if (height > 2)
        for (int32_t c = 0; c < width; ++c)
            filter.Run(mask + c, height, stride, y);
    return true;
}

namespace {
// Clears the weights; true when a filter response is to be written (else none is asked for, or
// a radius below 1 leaves the impulse itself).
bool StartResponse(int32_t radius, float* weights, int32_t count) {
    if (!weights || count <= 0)
        return false;
    std::fill(weights, weights + count, 0.0f);
    if (radius < 1) {
        weights[0] = 1;
        return false;
    }
    return true;
}
} // namespace

void ShadowBlurResponse(int32_t radius, float* weights, int32_t count) {
    if (!StartResponse(radius, weights, count))
        return;
    const MaskFilter f(radius);
    // An impulse in the middle of a line long enough that its ends do not reach the middle.
    const int32_t half = std::max(count, 4 * radius) + 8, n = 2 * half + 1;
    std::vector<float> x(size_t(n), 0.0f), y(size_t(n), 0.0f), z(size_t(n), 0.0f);
    x[size_t(half)] = 1;
    for (int32_t k = 3; k < n; ++k)
        y[size_t(k)] = f.b * x[size_t(k)] + f.c1 * y[size_t(k - 1)] + f.c2 * y[size_t(k - 2)] +
                       f.c3 * y[size_t(k - 3)];
    for (int32_t k = n - 4; k >= 0; --k)
        z[size_t(k)] = f.b * y[size_t(k)] + f.c1 * z[size_t(k + 1)] + f.c2 * z[size_t(k + 2)] +
                       f.c3 * z[size_t(k + 3)];
    for (int32_t k = 0; k < count; ++k)
        weights[k] = z[size_t(half + k)];
}

void ShadowBlurForwardResponse(int32_t radius, float* weights, int32_t count) {
    if (!StartResponse(radius, weights, count))
        return;
    const MaskFilter f(radius);
    float y1 = 0, y2 = 0, y3 = 0;
    for (int32_t k = 0; k < count; ++k) {
        const float y = f.b * (k == 0 ? 1.0f : 0.0f) + f.c1 * y1 + f.c2 * y2 + f.c3 * y3;
        weights[k] = y;
        y3 = y2;
        y2 = y1;
        y1 = y;
    }
}

void DitherShadowMask(uint8_t* mask, size_t bytes, int32_t percent, int32_t seed) {
    if (!mask || percent == 0)
        return;
    const int32_t w = int32_t(float(percent) * 2.55f);
    if (w >= 255) {
        std::memset(mask, 0, bytes);
        return;
    }
    const uint32_t limit = uint32_t(w) << 24;
    uint32_t s = uint32_t(seed);
    for (size_t i = 0; i < bytes; ++i) {
        s = ~(1664525u * s + 1013904223u);
        if (s < limit)
            mask[i] = 0;
    }
}

int32_t CEffectsDrawHelper::EffectDropShadow(EffectKernelParams& params,
                                             const ShadowKernelParams& shadow, void*) {
    const KernelView &s = params.source, &t = params.target;
    if (!s.lowestRow || !t.lowestRow || t.width <= 0 || t.height <= 0)
        return 0;
    const int32_t ow = shadow.objectRight - shadow.objectLeft,
                  oh = shadow.objectBottom - shadow.objectTop;
    const int32_t n = shadow.shadowRight - shadow.shadowLeft,
                  m = shadow.shadowBottom - shadow.shadowTop;
    if ((shadow.blurRadius >= 1 || shadow.drawUnblurred) && n > 0 && m > 0) {
        Mask holder(n, m);
        uint8_t* mask = holder.buffer.get();
        if (!mask) {
            LogBufferAllocationFail("CEffectsDrawHelper::EffectDropShadow");
        } else {
            const bool sse2 = (CpuFeaturesForDispatch() & kSse2) && s.width > 32;
            const int32_t cw = std::min(ow, s.width), ch = std::min(oh, s.height);
            const int64_t a16 = params.opacity16;
            auto scale = [&](uint8_t a) -> uint8_t {
                if (params.opacity8 == 255)
                    return a;
                return uint8_t(sse2 ? (a * (a16 >> 1)) >> 15 : (a * a16) >> 16);
            };
            if (ow <= n && oh <= m) {
                // The byte offset of the centre (half a row further when m - oh is odd).
                const int64_t offset = (int64_t(m - oh) * n) / 2 + (n - ow) / 2;
                for (int32_t j = 0; j < ch; ++j) {
                    const uint8_t* row = MemoryRow(s, j);
                    uint8_t* d = mask + offset + int64_t(j) * n;
                    for (int32_t i = 0; i < cw; ++i)
                        d[i] = scale(row[i * 4 + 3]);
                }
            } else {
                // An object larger than the shadow: centred and cut to the mask.
                CopyAlphaIntoMask(mask, n, m, (n - ow) / 2, (m - oh) / 2, s.lowestRow, s.pitch, cw,
                                  ch, scale);
            }
            if (!BlurShadowMask(mask, n, m, n, shadow.blurRadius))
                LogBufferAllocationFail("CEffectsDrawHelper::EffectDropShadow");
            DitherShadowMask(mask, size_t(n) * m, shadow.transparency, shadow.seed);
            const uint32_t colour = uint32_t(shadow.colour);
            const uint32_t bgr =
                ((colour >> 16) & 0xFF) | (colour & 0xFF00) | ((colour & 0xFF) << 16);
            const int64_t spreadS = (int64_t(shadow.spread) * a16) >> 4;
            for (int32_t j = 0; j < m; ++j) {
                const int32_t ty = shadow.shadowTop + j;
                if (ty < 0 || ty >= t.height)
                    continue;
                uint8_t* row = MemoryRow(t, ty);
                for (int32_t i = 0; i < n; ++i) {
                    const int32_t tx = shadow.shadowLeft + i;
                    if (tx < 0 || tx >= t.width)
                        continue;
                    int64_t a = mask[int64_t(j) * n + i];
                    if (shadow.spread >= 1)
                        a = std::min<int64_t>(255, sse2 ? a + ((a * (spreadS >> 5)) >> 13)
                                                        : a + (spreadS * a) / 262144);
                    const uint32_t px = bgr | uint32_t(a) << 24;
                    std::memcpy(row + int64_t(tx) * 4, &px, 4);
                }
            }
        }
    }
    BlendObject(t.lowestRow, t.width, t.height, t.pitch, s.lowestRow, s.width, s.height, s.pitch,
                ow, oh, shadow.objectLeft, shadow.objectTop, shadow.sourceCpuFeatures);
    return 1;
}

int32_t CEffectsDrawHelper::EffectLongShadow(EffectKernelParams& params,
                                             const ShadowKernelParams& shadow) {
    const KernelView &s = params.source, &t = params.target;
    const int32_t n = shadow.areaRight - shadow.areaLeft, m = shadow.areaBottom - shadow.areaTop;
    if (n <= 0 || m <= 0)
        return t.stride;
    if (!s.data || !t.data)
        return 0;
    Mask holder(n, m);
    uint8_t* mask = holder.buffer.get();
    if (!mask) {
        LogBufferAllocationFail("CEffectsDrawHelper::EffectLongShadow");
        return 0;
    }
    const int32_t ow = (shadow.objectRight - shadow.objectLeft) >> 12,
                  oh = (shadow.objectBottom - shadow.objectTop) >> 12;
    // The object's corner of the area, and which way the smear moves (+1 right or down).
    const float angle = shadow.angle;
    int32_t px = 0, py = 0, moveX = 1, moveY = 1;
    if (angle >= 0 && angle < 90)
        px = n - ow, moveX = -1;
    else if (angle >= -90 && angle < 0)
        px = n - ow, py = m - oh, moveX = -1, moveY = -1;
    else if (angle >= -180 && angle < -90)
        py = m - oh, moveY = -1;
    if (shadow.length != 0 || shadow.keepSilhouette) {
        CopyAlphaIntoMask(mask, n, m, px, py, s.data, s.stride, std::min(ow, s.width),
                          std::min(oh, s.height), [](uint8_t a) { return a; });
        uint8_t* spare = mask + size_t(n) * m;
        int32_t X = 0, Y = 0;
        float f = 1;
        for (int32_t step = 0; step < 199 && shadow.length != 0; ++step) {
            int32_t dx = std::abs(int32_t(std::lroundf(f * shadow.directionX)));
            int32_t dy = std::abs(int32_t(std::lroundf(f * shadow.directionY)));
            bool last = false;
            const int64_t overX = int64_t(X) + dx + ow - n, overY = int64_t(Y) + dy + oh - m;
            if (overX > 0 || overY > 0) {
                const bool alongX = overX >= overY;
                const float room = float(alongX ? n - ow - X : m - oh - Y);
                const float d = std::fabs(alongX ? shadow.directionX : shadow.directionY);
                if (!(room >= 0) || !(d > 0))
                    break;
                f = room / d;
                dx = std::abs(int32_t(std::lroundf(f * shadow.directionX)));
                dy = std::abs(int32_t(std::lroundf(f * shadow.directionY)));
                last = true;
            }
            if (m - dy < 0 || n - dx < 0)
                break;
            // mask |= mask moved by (dx, dy) away from the object's corner; each source segment
            // goes through the spare row, rows taken so that every one is read before it changes.
            const int32_t len = n - dx;
            const int32_t srcCol = moveX > 0 ? 0 : dx, dstCol = moveX > 0 ? dx : 0;
            auto orRow = [&](int32_t from, int32_t to) {
                std::memcpy(spare, mask + int64_t(from) * n + srcCol, size_t(len));
                uint8_t* d = mask + int64_t(to) * n + dstCol;
                for (int32_t i = 0; i < len; ++i)
                    d[i] |= spare[i];
            };
            if (moveY > 0)
                for (int32_t r = m - 1 - dy; r >= 0; --r)
                    orRow(r, r + dy);
            else
                for (int32_t r = dy; r < m; ++r)
                    orRow(r, r - dy);
            X += dx;
            Y += dy;
            f *= 1.5f;
            if (last)
                break;
        }
        if (shadow.blurRadius != 0 && !BlurShadowMask(mask, n, m, n, shadow.blurRadius))
            LogBufferAllocationFail("CEffectsDrawHelper::EffectLongShadow");
        DitherShadowMask(mask, size_t(n) * m, shadow.transparency, shadow.seed);
        const uint32_t colour = uint32_t(shadow.colour);
        const uint32_t bgr = ((colour >> 16) & 0xFF) | (colour & 0xFF00) | ((colour & 0xFF) << 16);
        const int32_t k = params.opacity16 >> 8;
        const int32_t fw = std::min(n, t.width), fh = std::min(m, t.height);
        for (int32_t r = 0; r < fh; ++r) {
            uint8_t* row = t.data + int64_t(r) * t.stride;
            const uint8_t* a = mask + int64_t(r) * n;
            for (int32_t i = 0; i < fw; ++i) {
                uint32_t alpha = a[i];
                if (k < 256) {
                    // alpha * k / 256 to nearest, ties to even.
                    const uint32_t p = alpha * uint32_t(std::max(k, 0));
                    const uint32_t rest = p & 0xFF;
                    alpha = (p >> 8) + (rest > 128 || (rest == 128 && ((p >> 8) & 1)));
                }
                const uint32_t px = bgr | alpha << 24;
                std::memcpy(row + int64_t(i) * 4, &px, 4);
            }
        }
    }
    BlendObject(t.data, t.width, t.height, t.stride, s.data, s.width, s.height, s.stride, ow, oh,
                px, py, shadow.sourceCpuFeatures);
    return 1;
}

} // namespace qc::pixel
