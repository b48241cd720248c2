#include "pixel/rowops/RowKernels.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "pixel/blend/BlendTypes.h"
#include "pixel/core/CpuFeatures.h"
#include "pixel/core/ImageView.h"
#include "pixel/rowops/OpacityMix.h"
#include "pixel/rowops/PixelWord.h"

namespace qc::pixel {

namespace {

thread_local int32_t t_lastSwapVectorPixels = 0;

using rowops::Load;
using rowops::Store;

// Red and blue moved together in one 32-bit word, green alone; alpha 255.
inline uint32_t FastBlendPixel(uint32_t t, uint32_t s, uint32_t w) {
    const uint32_t trb = t & 0xFF00FF, srb = s & 0xFF00FF;
    const uint32_t rb = (trb + (((srb - trb) * w) >> 8)) & 0xFF00FF;
    const int32_t tg = (t >> 8) & 0xFF, sg = (s >> 8) & 0xFF;
    const uint32_t g =
        static_cast<uint32_t>(tg + (((sg - tg) * static_cast<int32_t>(w)) >> 8)) & 0xFF;
    return rb | (g << 8) | 0xFF000000u;
}

inline uint32_t Div255(uint32_t v) {
    return (v + ((v + 128) >> 8) + 128) >> 8;
}

inline void BlendExPixel(uint8_t* t, const uint8_t* s, uint32_t a, const int32_t* reciprocals) {
    const uint32_t d = t[3];
    const uint32_t r = d - Div255(d * a);
    const uint32_t A = (a + r) & 0xFF;
    const uint32_t rec = static_cast<uint32_t>(reciprocals[A]);
    for (int c = 0; c < 3; ++c)
        t[c] = static_cast<uint8_t>(((s[c] * a + t[c] * r) * rec) >> 16);
    t[3] = static_cast<uint8_t>(A);
}

template <class F>
inline void ForRows(uint8_t* target, int32_t width, int32_t height, int32_t targetStride,
                    const uint8_t* source, int32_t sourceStride, F&& f) {
    if (!target || width <= 0)
        return;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* t = GetRowAddress(target, y, targetStride);
        const uint8_t* s = source ? GetRowAddress(source, y, sourceStride) : t;
        for (int32_t x = 0; x < width; ++x)
            f(t + x * 4, s + x * 4);
    }
}

template <int SubMode, bool UseAlpha, bool Invert>
void MaskBlendMember(uint8_t* target, const uint8_t* second, const uint8_t* mask, int32_t width,
                     int32_t rows, int32_t targetStride, int32_t secondStride, int32_t maskStride,
                     int32_t e) {
    if (width <= 0)
        return;
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t* t = GetRowAddress(target, y, targetStride);
        const uint8_t* c = GetRowAddress(second, y, secondStride);
        const uint8_t* m = GetRowAddress(mask, y, maskStride);
        for (int32_t x = 0; x < width; ++x, t += 4, c += 4, m += 4) {
            const int32_t B = m[0], G = m[1], R = m[2], A = m[3];
            int32_t v;
            if constexpr (SubMode == 4) {
                v = A;
            } else if constexpr (SubMode == 0) {
                if constexpr (UseAlpha)
                    v = 255 - A + ((183 * Mul8(G, A) + 54 * Mul8(R, A) + 19 * Mul8(B, A)) >> 8);
                else
                    v = (183 * G + 54 * R + 19 * B) >> 8;
            } else {
                const int32_t X = SubMode == 1 ? R : (SubMode == 2 ? G : B);
                v = UseAlpha ? 255 - A + Mul8(X, A) : X;
            }
            int32_t w = Invert ? v : 255 - v;
            if (e < 255)
                w = Mul8(w, e);
            for (int ch = 0; ch < 4; ++ch)
                t[ch] = static_cast<uint8_t>((w * c[ch] + (255 - w) * t[ch] + 255) >> 8);
        }
    }
}

using MaskBlendFn = void (*)(uint8_t*, const uint8_t*, const uint8_t*, int32_t, int32_t, int32_t,
                             int32_t, int32_t, int32_t);
template <int Index> constexpr MaskBlendFn MaskEntry() {
    constexpr int sub = Index / 4;
    return &MaskBlendMember < sub, (Index & 2) != 0 && sub != 4, (Index & 1) != 0 > ;
}
constexpr MaskBlendFn kMaskBlendTable[20] = {
    MaskEntry<0>(),  MaskEntry<1>(),  MaskEntry<2>(),  MaskEntry<3>(),  MaskEntry<4>(),
    MaskEntry<5>(),  MaskEntry<6>(),  MaskEntry<7>(),  MaskEntry<8>(),  MaskEntry<9>(),
    MaskEntry<10>(), MaskEntry<11>(), MaskEntry<12>(), MaskEntry<13>(), MaskEntry<14>(),
    MaskEntry<15>(), MaskEntry<16>(), MaskEntry<17>(), MaskEntry<18>(), MaskEntry<19>()};

inline __m128i SwapRedBlue(__m128i v) {
    const __m128i ga = _mm_and_si128(v, _mm_set1_epi32(static_cast<int>(0xFF00FF00u)));
    const __m128i r = _mm_and_si128(_mm_srli_epi32(v, 16), _mm_set1_epi32(0xFF));
    const __m128i b = _mm_and_si128(_mm_slli_epi32(v, 16), _mm_set1_epi32(0xFF0000));
    return _mm_or_si128(ga, _mm_or_si128(r, b));
}

bool RowsOverlap(const uint8_t* a, const uint8_t* b, size_t bytes) {
    return a < b + bytes && b < a + bytes;
}

} // namespace

void FastBlendRows(uint8_t* target, const uint8_t* source, int32_t width, int32_t height,
                   int32_t targetStride, int32_t sourceStride) {
    ForRows(target, width, height, targetStride, source, sourceStride,
            [](uint8_t* t, const uint8_t* s) {
                const uint32_t w = (s[3] * 257u + 128) >> 8;
                Store(t, FastBlendPixel(Load(t), Load(s), w));
            });
}

void FastBlendRowsOpacity(uint8_t* target, const uint8_t* source, int32_t width, int32_t height,
                          int32_t targetStride, int32_t sourceStride, int32_t opacity) {
    const uint32_t o = static_cast<uint32_t>(std::clamp(opacity, 0, 256));
    ForRows(target, width, height, targetStride, source, sourceStride,
            [o](uint8_t* t, const uint8_t* s) {
                const uint32_t w = ((o * s[3]) * 257u + 128) >> 16;
                Store(t, FastBlendPixel(Load(t), Load(s), w));
            });
}

void BlendExRows(uint8_t* target, const uint8_t* source, int32_t width, int32_t height,
                 int32_t targetStride, int32_t sourceStride, const int32_t* reciprocals) {
    ForRows(target, width, height, targetStride, source, sourceStride,
            [reciprocals](uint8_t* t, const uint8_t* s) { BlendExPixel(t, s, s[3], reciprocals); });
}

void BlendExRowsOpacity(uint8_t* target, const uint8_t* source, int32_t width, int32_t height,
                        int32_t targetStride, int32_t sourceStride, const int32_t* reciprocals,
                        int32_t opacity) {
    const uint32_t o = static_cast<uint32_t>(std::clamp(opacity, 0, 256));
    ForRows(target, width, height, targetStride, source, sourceStride,
            [reciprocals, o](uint8_t* t, const uint8_t* s) {
                BlendExPixel(t, s, (o * s[3]) >> 8, reciprocals);
            });
}

void MakeOpaqueRows(uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                    const uint8_t* source, int32_t sourceStride) {
    CopyPixelRowsOpaque(pixels, width, height, stride, source, sourceStride);
}

void ClearAlphaRows(uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                    const uint8_t* source, int32_t sourceStride) {
    ForRows(pixels, width, height, stride, source, sourceStride,
            [](uint8_t* t, const uint8_t* s) { Store(t, Load(s) & 0x00FFFFFFu); });
}

void SetAlphaRows(uint8_t* target, int32_t width, int32_t height, int32_t targetStride,
                  const uint8_t* source, int32_t sourceStride, uint8_t alpha) {
    const uint32_t a = static_cast<uint32_t>(alpha) << 24;
    ForRows(target, width, height, targetStride, source, sourceStride,
            [a](uint8_t* t, const uint8_t* s) { Store(t, (Load(s) & 0x00FFFFFFu) | a); });
}

void MaskBlendRows32(int32_t subMode, int32_t useAlpha, int32_t invert, int32_t opacity,
                     uint8_t* target, const uint8_t* second, const uint8_t* mask, int32_t width,
                     int32_t rows, int32_t targetStride, int32_t secondStride, int32_t maskStride) {
    if (subMode < 0 || subMode > 4 || !target || !second || !mask)
        return;
    const int index = 4 * subMode + ((useAlpha && subMode != 4) ? 2 : 0) + (invert ? 1 : 0);
    kMaskBlendTable[index](target, second, mask, width, rows, targetStride, secondStride,
                           maskStride, std::clamp(opacity, 0, 255));
}

void CopyPixelRows32(uint8_t* destination, int32_t width, int32_t height, int32_t destinationStride,
                     const uint8_t* source, int32_t sourceStride, bool swapRedBlue) {
    t_lastSwapVectorPixels = 0;
    if (!destination || !source || width <= 0)
        return;
    const size_t bytes = size_t(width) * 4;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* d = GetRowAddress(destination, y, destinationStride);
        const uint8_t* s = GetRowAddress(source, y, sourceStride);
        if (!swapRedBlue) {
            std::memmove(d, s, bytes);
            continue;
        }
        int32_t x = 0;
        if (width >= 16 && !RowsOverlap(d, s, bytes)) {
            for (; x + 16 <= width; x += 16) {
                for (int k = 0; k < 4; ++k) {
                    const __m128i v =
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + (x + 4 * k) * 4));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + (x + 4 * k) * 4),
                                     SwapRedBlue(v));
                }
            }
            t_lastSwapVectorPixels += x;
        }
        for (; x < width; ++x) {
            const uint32_t v = Load(s + x * 4);
            Store(d + x * 4, (v & 0xFF00FF00u) | ((v >> 16) & 0xFF) | ((v & 0xFF) << 16));
        }
    }
}

void CopyPixelRowsOpaque(uint8_t* destination, int32_t width, int32_t height,
                         int32_t destinationStride, const uint8_t* source, int32_t sourceStride) {
    ForRows(destination, width, height, destinationStride, source, sourceStride,
            [](uint8_t* t, const uint8_t* s) { Store(t, Load(s) | 0xFF000000u); });
}

const RowKernelSet& SelectRowKernels(uint32_t cpuFeatures) {
    static const RowKernelSet scalar{
        &FastBlendRows,   &FastBlendRowsOpacity,    &BlendExRows,  &BlendExRowsOpacity,
        &MakeOpaqueRows,  &ClearAlphaRows,          &SetAlphaRows, &ScaleAlphaRows32,
        &MaskBlendRows32, &MixWithSourceByOpacity32};
    static const RowKernelSet sse2 = [] {
        RowKernelSet set = scalar;
        set.multiplyAlpha = &ScaleAlphaRows32Sse2;
        set.amountMix = &MixWithSourceByOpacity32Sse2;
        return set;
    }();
    return (cpuFeatures & CPU_SSE2) ? sse2 : scalar;
}

int32_t LastSwapVectorPixels() {
    return t_lastSwapVectorPixels;
}

} // namespace qc::pixel
