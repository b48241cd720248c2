#pragma once
// The definition of the chroma key members. Included only by the units that instantiate them.
//
// One call: the colour tables (key types 0 and 1, cached in the record), the per-call bounds, a
// ring of KernelSize + 1 record rows, the row loop, the opacity cross-fade. Output row y is
// written once the rows y - KernelSize/2 .. y + KernelSize/2 are in the ring, so the output trails
// the input by KernelSize/2 + 1 rows, and each source row is read once, before any row it feeds is
// written (a target sharing the source's memory is keyed the same way).
//
// The record rows are kept as planes (distances, the three squared differences, pixels), each
// row with KernelSize/2 zero records before column 0 and KernelSize/2 + 1 after the last, so the
// window sums of a whole row run across pixels in vector lanes while every lane adds its window
// in the fixed order: rows top to bottom, each row left to right, one float accumulator from 0.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "pixel/chroma/ChromaCallGuard.h"
#include "pixel/chroma/ChromaKey.h"
#include "pixel/chroma/ChromaPixel.h"
#include "pixel/chroma/ChromaSettings.h"
#include "pixel/chroma/CommonYUVChromakey.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "platform/ipp/IppCore.h"

namespace qc::pixel {
namespace chroma_detail {

// One record row as planes; `base` of each plane is the record at image column 0.
struct RecordRow {
    float* dist;
    int32_t* y2;
    int32_t* u2;
    int32_t* v2;
    uint32_t* pixel;
};

// The window sums of one output row (ChromaWindowSum for every column at once): sums[x] for every
// column, each lane in the fixed order.
// Blocks of Vectors independent vectors keep several addition chains in flight.
template <int KS, int Vectors>
inline int32_t WindowSumBlocks(const RecordRow* window, int32_t x, int32_t width,
                               float* __restrict sums) {
    constexpr int H = KS / 2;
    typedef float V4 __attribute__((vector_size(16), aligned(4)));
    for (; x + 4 * Vectors <= width; x += 4 * Vectors) {
        V4 acc[Vectors];
        for (int k = 0; k < Vectors; ++k)
            acc[k] = V4{0.0f, 0.0f, 0.0f, 0.0f};
        for (int r = 0; r < KS; ++r) {
            const float* d = window[r].dist + x - H;
            for (int c = 0; c < KS; ++c) {
#pragma GCC unroll 8
                for (int k = 0; k < Vectors; ++k) {
                    V4 v;
                    std::memcpy(&v, d + c + 4 * k, sizeof v);
                    acc[k] += v;
                }
            }
        }
        std::memcpy(sums + x, acc, sizeof acc);
    }
    return x;
}

template <int KS>
inline void ChromaWindowSum(const RecordRow* window, int32_t width, float* __restrict sums) {
    constexpr int H = KS / 2;
    int32_t x = WindowSumBlocks<KS, 8>(window, 0, width, sums);
    x = WindowSumBlocks<KS, 1>(window, x, width, sums);
    for (; x < width; ++x) {
        float acc = 0.0f;
        for (int r = 0; r < KS; ++r) {
            const float* d = window[r].dist + x - H;
            for (int c = 0; c < KS; ++c)
                acc += d[c];
        }
        sums[x] = acc;
    }
}

} // namespace chroma_detail

template <int KeyType, int AdaptiveAlfa, int UseBlend, int UseMinThresholds, int MaxThresholdsAt255,
          int KernelSize>
void CCommonYUVChromakey<KeyType, AdaptiveAlfa, UseBlend, UseMinThresholds, MaxThresholdsAt255,
                         KernelSize>::RemoveColorsByColor(EffectKernelParams* params,
                                                          const uint8_t* KeyColours,
                                                          int32_t KeyColourCount,
                                                          int32_t MinBrightnessThreshold,
                                                          int32_t MinChromaticityUThreshold,
                                                          int32_t MinChromaticityVThreshold,
                                                          int32_t MaxBrightnessThreshold,
                                                          int32_t MaxChromaticityUThreshold,
                                                          int32_t MaxChromaticityVThreshold,
                                                          float SimilarityValue, float BlendValue) {
    using namespace chroma_detail;
    constexpr int KS = KernelSize;
    constexpr int H = KS / 2;
    constexpr bool Adaptive = AdaptiveAlfa != 0;
    const char* const name = kName.data();
    if (!params)
        return;
    ChromaCallGuard guard(params);
    EffectKernelParams& p = *params;
    const int32_t W = p.source.width, Ht = p.source.height;
    const bool empty = W <= 0 || Ht <= 0;
    // A target smaller than the source, or a missing image, is refused before anything changes.
    if (!empty && (!p.source.data || !p.target.data || p.target.width < W || p.target.height < Ht))
        return;
    // A list that does not exist acts as an empty one.
    const int32_t count = KeyColours && KeyColourCount > 0 ? KeyColourCount : 0;

    // Colour tables.
    const ChromaColourBlock* blocks = nullptr;
    if constexpr (KeyType != 2) {
        auto* settings = dynamic_cast<CChromaSettings*>(p.privateSettings);
        if (!settings) {
            DeletePrivateSettings(p);
            settings = new (std::nothrow) CChromaSettings;
            p.privateSettings = settings;
        }
        // A new cache claims no colours but the empty list, so any other list builds it.
        if (!settings ||
            (!settings->Matches(KeyColours, count) && !settings->Rebuild(KeyColours, count))) {
            DeletePrivateSettings(p);
            CEffectsDrawHelper::LogBufferAllocationFail(name);
            return;
        }
        blocks = settings->Blocks();
    }
    if (empty)
        return;

    // Per-call values.
    const int32_t lowY = Square(MinBrightnessThreshold), lowU = Square(MinChromaticityUThreshold),
                  lowV = Square(MinChromaticityVThreshold);
    const int32_t upY = std::max(Square(MaxBrightnessThreshold), lowY);
    const int32_t upU = std::max(Square(MaxChromaticityUThreshold), lowU);
    const int32_t upV = std::max(Square(MaxChromaticityVThreshold), lowV);
    const float rampStart = SimilarityValue * 255.0f;
    const float rampReciprocal = 1.0f / (BlendValue * 255.0f);
    // Not-a-number settings key nothing through the distance test.
    const bool bandOff = std::isnan(SimilarityValue) || (UseBlend && std::isnan(BlendValue));
    constexpr float kDivisor = float(KS * KS);

    // Record rows: KS + 1 rows of W + KS records, zero-filled, as planes.
    const size_t rowRecords = size_t(W) + KS;
    const size_t planeBytes = rowRecords * 4;
    const size_t rowBytes = planeBytes * 5;
    const size_t sumBytes = Adaptive && KS > 1 ? size_t(W) * 4 : 0;
    // At most 2^31 + 63 records of 20 bytes in 64 rows: far inside 64 bits.
    static_assert(sizeof(size_t) >= 8);
    ipp::AlignedBuffer ring(rowBytes * (KS + 1) + sumBytes);
    if (!ring) {
        CEffectsDrawHelper::LogBufferAllocationFail(name);
        return;
    }
    std::memset(ring.get(), 0, rowBytes * (KS + 1));
    RecordRow rows[KS + 1];
    for (int i = 0; i <= KS; ++i) {
        uint8_t* base = ring.get() + rowBytes * size_t(i);
        rows[i].dist = reinterpret_cast<float*>(base) + H;
        rows[i].y2 = reinterpret_cast<int32_t*>(base + planeBytes) + H;
        rows[i].u2 = reinterpret_cast<int32_t*>(base + planeBytes * 2) + H;
        rows[i].v2 = reinterpret_cast<int32_t*>(base + planeBytes * 3) + H;
        rows[i].pixel = reinterpret_cast<uint32_t*>(base + planeBytes * 4) + H;
    }
    float* sums = reinterpret_cast<float*>(ring.get() + rowBytes * (KS + 1));

    const uint8_t* const srcRow0 = p.source.data;
    const int32_t srcStride = p.source.stride;
    uint8_t* const dstRow0 = p.target.data;
    const int32_t dstStride = p.target.stride;

    auto fill = [&](RecordRow& row, int32_t n) {
        const uint8_t* s = GetRowAddress(srcRow0, n, srcStride);
        for (int32_t x = 0; x < W; ++x) {
            uint32_t px;
            std::memcpy(&px, s + size_t(x) * 4, 4);
            row.pixel[x] = px;
            float d = 0.0f;
            FillRecord<KeyType, Adaptive>(px, blocks, KeyColours, count, d, row.y2[x], row.u2[x],
                                          row.v2[x]);
            if constexpr (Adaptive)
                row.dist[x] = d;
        }
    };
    auto rotate = [&rows]() {
        const RecordRow oldest = rows[0];
        for (int i = 0; i < KS; ++i)
            rows[i] = rows[i + 1];
        rows[KS] = oldest;
    };
    // Output row y from the centre row (window row H) and the window rows 0 .. KS - 1.
    auto output = [&](int32_t y) {
        const RecordRow& c = rows[H];
        uint8_t* d = GetRowAddress(dstRow0, y, dstStride);
        if constexpr (Adaptive && KS > 1)
            ChromaWindowSum<KS>(rows, W, sums);
        for (int32_t x = 0; x < W; ++x) {
            const uint32_t px = c.pixel[x];
            uint8_t* t = d + size_t(x) * 4;
            std::memcpy(t, &px, 4);
            const int32_t y2 = c.y2[x], u2 = c.u2[x], v2 = c.v2[x];
            if constexpr (UseMinThresholds != 0) {
                if (y2 <= lowY && u2 <= lowU && v2 <= lowV) {
                    t[3] = 0;
                    continue;
                }
            }
            if constexpr (Adaptive) {
                if constexpr (MaxThresholdsAt255 == 0) {
                    if (y2 > upY || u2 > upU || v2 > upV)
                        continue;
                }
                float m;
                if constexpr (KS == 1)
                    m = c.dist[x];
                else
                    m = sums[x] / kDivisor;
                if constexpr (UseBlend == 0) {
                    if (SimilarityValue >= m)
                        t[3] = 0;
                } else {
                    if (bandOff)
                        continue;
                    t[3] = RampAlpha(m, rampStart, rampReciprocal, px >> 24);
                }
            }
        }
    };

    // Priming: input rows 0 .. H enter the ring (rows the image lacks enter as zero rows).
    for (int32_t s = 0; s <= H; ++s) {
        if (s < Ht)
            fill(rows[KS], s);
        rotate();
    }
    // Steady state: input row n fills the ring while output row n - H - 1 is written.
    for (int32_t n = H + 1; n < Ht; ++n) {
        fill(rows[KS], n);
        output(n - H - 1);
        rotate();
    }
    // Tail: the rows still in the ring, with zero rows entering below the image.
    for (int32_t y = std::max(0, Ht - H - 1); y < Ht; ++y) {
        output(y);
        RecordRow& f = rows[KS];
        std::memset(f.dist, 0, size_t(W) * 4);
        std::memset(f.y2, 0, size_t(W) * 4);
        std::memset(f.u2, 0, size_t(W) * 4);
        std::memset(f.v2, 0, size_t(W) * 4);
        std::memset(f.pixel, 0, size_t(W) * 4);
        rotate();
    }
    CEffectsDrawHelper::OpacityMix4(p);
}

} // namespace qc::pixel
