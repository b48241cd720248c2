#include "pixel/resize/ImageResize.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "pixel/resize/ResizeExactParts.h"
#include "platform/ipp/IppWeights.h"
#include "platform/ipp/SimdPath.h"

#define QC_RESIZE_EXACT_NS resize_exact_base
#include "pixel/resize/ResizeExactRows.h"

namespace qc::pixel {

namespace {

constexpr int32_t kMaxResizeDimension = 65536;

// Contributions of source samples to one output sample.
struct Taps {
    std::vector<int32_t> first; // first source index per output index
    std::vector<int32_t> count;
    std::vector<int32_t> offset; // into weights
    std::vector<float> weights;
    // The weights times 2^shift when each is an integer then (empty otherwise), and the largest
    // sum of their magnitudes over one output index.
    std::vector<int32_t> intWeights;
    int32_t shift = 0;
    int64_t maxAbsSum = 0;
    // The integer weights in pairs (see resize_exact::IntTaps).
    int32_t pairs = 0;
    std::vector<int32_t> pairOffsets, pairWeights4;
};

} // namespace

struct ResizePlan {
    ResizeMethod method;
    ResizeSize src, dst;
    Taps x, y;
    // Every product and partial sum of the float path is exact (see ResizeExactRows.h).
    bool exact = false;
};

void ResizePlanDeleter::operator()(ResizePlan* plan) const noexcept {
    delete plan;
}

namespace {

double FilterValue(const ResizeMethod& m, double x) {
    switch (m.interpolation) {
    case kInterLinear:
        x = std::fabs(x);
        return x < 1 ? 1 - x : 0;
    case kInterCubic:
        return ipp::CubicWeight(x, m.b, m.c);
    case kInterLanczos:
        return ipp::LanczosWeight(x);
    default:
        return 0;
    }
}

double FilterSupport(const ResizeMethod& m) {
    switch (m.interpolation) {
    case kInterLinear:
        return 1;
    case kInterCubic:
        return 2;
    case kInterLanczos:
        return 3;
    default:
        return 0.5;
    }
}

void AddTap(Taps& taps, std::vector<std::pair<int32_t, double>>& list, int32_t inSize) {
    // Replicated edges: indices outside the image fold onto the edge pixel.
    int32_t lo = inSize, hi = -1;
    for (auto& [i, w] : list) {
        i = std::clamp(i, 0, inSize - 1);
        lo = std::min(lo, i);
        hi = std::max(hi, i);
    }
    double total = 0;
    for (auto& e : list)
        total += e.second;
    taps.first.push_back(lo);
    taps.count.push_back(hi - lo + 1);
    taps.offset.push_back(static_cast<int32_t>(taps.weights.size()));
    std::vector<double> w(hi - lo + 1, 0.0);
    for (auto& [i, wt] : list)
        w[i - lo] += total != 0 ? wt / total : 0;
    for (double v : w)
        taps.weights.push_back(static_cast<float>(v));
}

Taps BuildTaps(const ResizeMethod& m, int32_t inSize, int32_t outSize) {
    Taps taps;
    const double scale = double(inSize) / outSize;
    std::vector<std::pair<int32_t, double>> list;
    for (int32_t o = 0; o < outSize; ++o) {
        list.clear();
        const double center = (o + 0.5) * scale;
        if (m.interpolation == kInterNearest) {
            list.emplace_back(static_cast<int32_t>(std::floor(center)), 1.0);
        } else if (m.interpolation == kInterSuper) {
            // Area average of the source interval the output pixel covers.
            const double a = o * scale, b = (o + 1) * scale;
            for (int32_t i = static_cast<int32_t>(std::floor(a)); i < b; ++i) {
                const double cover = std::min<double>(b, i + 1) - std::max<double>(a, i);
                if (cover > 0)
                    list.emplace_back(i, cover);
            }
        } else {
            const double fscale = (m.antialiasing && scale > 1) ? scale : 1.0;
            const double support = FilterSupport(m) * fscale;
            const int32_t i0 = static_cast<int32_t>(std::floor(center - support));
            const int32_t i1 = static_cast<int32_t>(std::ceil(center + support));
            for (int32_t i = i0; i <= i1; ++i) {
                const double w = FilterValue(m, (i + 0.5 - center) / fscale);
                if (w != 0)
                    list.emplace_back(i, w);
            }
            if (list.empty())
                list.emplace_back(static_cast<int32_t>(std::floor(center)), 1.0);
        }
        AddTap(taps, list, inSize);
    }
    return taps;
}

// Fills the integer weights when every weight is k / 2^s with s <= 16 and |k| < 2^24.
void FindIntWeights(Taps& taps) {
    constexpr int32_t kMaxShift = 16;
    int32_t shift = 0;
    for (float w : taps.weights) {
        int32_t s = 0;
        while (s <= kMaxShift && std::ldexp(double(w), s) != std::floor(std::ldexp(double(w), s)))
            ++s;
        if (s > kMaxShift)
            return;
        shift = std::max(shift, s);
    }
    std::vector<int32_t> ints;
    ints.reserve(taps.weights.size());
    for (float w : taps.weights) {
        const double k = std::ldexp(double(w), shift);
        if (std::fabs(k) >= 16777216.0)
            return;
        ints.push_back(static_cast<int32_t>(k));
    }
    int64_t maxAbs = 0;
    for (size_t o = 0; o < taps.first.size(); ++o) {
        int64_t sum = 0;
        for (int32_t k = 0; k < taps.count[o]; ++k)
            sum += std::abs(int64_t(ints[size_t(taps.offset[o] + k)]));
        maxAbs = std::max(maxAbs, sum);
    }
    taps.intWeights = std::move(ints);
    taps.shift = shift;
    taps.maxAbsSum = maxAbs;
    if (maxAbs > 32767)
        return;
    int32_t pairs = 0;
    for (int32_t c : taps.count)
        pairs = std::max(pairs, (c + 1) / 2);
    const size_t outputs = taps.first.size();
    taps.pairs = pairs;
    taps.pairOffsets.assign(outputs * pairs, 0);
    taps.pairWeights4.assign(outputs * pairs * 4, 0);
    for (size_t o = 0; o < outputs; ++o) {
        const int32_t* w = &taps.intWeights[size_t(taps.offset[o])];
        const int32_t count = taps.count[o];
        for (int32_t j = 0; 2 * j < count; ++j) {
            const int32_t w1 = 2 * j + 1 < count ? w[2 * j + 1] : 0;
            const int32_t packed = int32_t(uint32_t(w1) << 16 | uint16_t(w[2 * j]));
            taps.pairOffsets[o * pairs + j] = 2 * j;
            std::fill_n(&taps.pairWeights4[(o * pairs + j) * 4], 4, packed);
        }
    }
}

// Whether the float path computes the plan exactly: samples of at most 255 times the horizontal
// weights (k / 2^sx) stay below 2^24 units of 2^-sx, and those sums times the vertical weights
// below 2^24 units of 2^-(sx + sy); every product and partial sum is then a float.
bool PlanIsExact(const ResizePlan& plan) {
    constexpr int64_t kFloatInts = int64_t(1) << 24;
    if (plan.x.intWeights.empty() || plan.y.intWeights.empty() || plan.x.shift + plan.y.shift > 30)
        return false;
    const int64_t rowBound = 255 * plan.x.maxAbsSum;
    return rowBound < kFloatInts && rowBound * plan.y.maxAbsSum < kFloatInts;
}

bool SizesValid(ResizeSize a) {
    return a.width > 0 && a.height > 0 && a.width <= kMaxResizeDimension &&
           a.height <= kMaxResizeDimension;
}

ResizePlanHolder BuildPlan(ResizeSize srcSize, ResizeSize dstSize, int32_t modeWord) {
    if (!SizesValid(srcSize) || !SizesValid(dstSize))
        return nullptr;
    try {
        ResizePlanHolder plan(new ResizePlan);
        plan->method = SelectResizeMethod(srcSize, dstSize, modeWord);
        plan->src = srcSize;
        plan->dst = dstSize;
        plan->x = BuildTaps(plan->method, srcSize.width, dstSize.width);
        plan->y = BuildTaps(plan->method, srcSize.height, dstSize.height);
        if (plan->method.interpolation != kInterNearest) {
            FindIntWeights(plan->x);
            FindIntWeights(plan->y);
            plan->exact = PlanIsExact(*plan);
        }
        return plan;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

inline uint8_t ToByte(float v) {
    const float r = std::nearbyint(v);
    return static_cast<uint8_t>(r < 0 ? 0 : (r > 255 ? 255 : r));
}

// Four floats or 32-bit integers worked on at once. Each lane does the same single-precision
// operations in the same order as the scalar code, so the results are the same to the bit.
typedef float Floats4 __attribute__((vector_size(16)));
typedef int32_t Ints4 __attribute__((vector_size(16)));
typedef uint8_t Bytes4 __attribute__((vector_size(4)));

inline Floats4 LoadFloats4(const float* p) {
    Floats4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline Floats4 LoadBytes4(const uint8_t* p) {
    Bytes4 v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_convertvector(v, Floats4);
}

// ToByte of each lane: clamping to [0, 255] before rounding gives what rounding then clamping
// does, and below 2^23 adding and taking away 2^23 rounds to the nearest integer in the current
// rounding mode, as std::nearbyint does.
inline void StoreBytes4(uint8_t* p, Floats4 v) {
    const Floats4 zero = {0, 0, 0, 0}, top = {255, 255, 255, 255};
    v = v < zero ? zero : v;
    v = v > top ? top : v;
    const float shift = 8388608.0f;
    v = (v + shift) - shift;
    const Ints4 n = __builtin_convertvector(v, Ints4);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(n[i]);
}

// Values kept by each thread between calls, so a resize of every frame reuses them instead of
// allocating and zero-filling a band; grown only when a call needs more. The contents are left as
// the last call wrote them.
template <class T> T* Scratch(size_t count) {
    thread_local std::unique_ptr<T[]> buffer;
    thread_local size_t capacity = 0;
    if (count > capacity) {
        buffer.reset();
        capacity = 0;
        buffer.reset(new (std::nothrow) T[count]);
        if (!buffer)
            return nullptr;
        capacity = count;
    }
    return buffer.get();
}

// The source columns [*lo, *hi) the taps of target columns [x0, x0 + cols) read.
void TapColumns(const Taps& taps, int32_t x0, int32_t cols, int32_t* lo, int32_t* hi) {
    *lo = INT32_MAX;
    *hi = 0;
    for (int32_t x = x0; x < x0 + cols; ++x) {
        *lo = std::min(*lo, taps.first[x]);
        *hi = std::max(*hi, taps.first[x] + taps.count[x]);
    }
}

// Every source row of the band filtered horizontally into mid (cols * channels floats a row);
// each sample sums its taps in order, starting from 0. Four channels go through line, the row's
// pixels [sx0, sx1) as floats, so that each is converted once rather than once a tap.
void FilterRows(const ResizePlan& plan, int channels, const uint8_t* src, int32_t srcStep,
                int32_t x0, int32_t cols, int32_t sy0, int32_t sy1, float* mid, int32_t sx0,
                int32_t sx1, float* line) {
    const size_t rowFloats = size_t(cols) * channels;
    for (int32_t sy = sy0; sy <= sy1; ++sy) {
        const uint8_t* in = src + int64_t(sy) * srcStep;
        float* out = mid + size_t(sy - sy0) * rowFloats;
        if (channels == 4) {
            for (int32_t sx = sx0; sx < sx1; ++sx) {
                const Floats4 v = LoadBytes4(in + size_t(sx) * 4);
                std::memcpy(line + size_t(sx - sx0) * 4, &v, sizeof v);
            }
            for (int32_t x = 0; x < cols; ++x) {
                const int32_t ox = x0 + x, count = plan.x.count[ox];
                const float* p = line + size_t(plan.x.first[ox] - sx0) * 4;
                const float* w = &plan.x.weights[plan.x.offset[ox]];
                Floats4 acc = {0, 0, 0, 0};
                for (int32_t k = 0; k < count; ++k)
                    acc += w[k] * LoadFloats4(p + size_t(k) * 4);
                std::memcpy(out + size_t(x) * 4, &acc, sizeof acc);
            }
            continue;
        }
        for (int32_t x = 0; x < cols; ++x) {
            const int32_t ox = x0 + x;
            const int32_t first = plan.x.first[ox], count = plan.x.count[ox];
            const float* w = &plan.x.weights[plan.x.offset[ox]];
            for (int ch = 0; ch < channels; ++ch) {
                float acc = 0;
                for (int32_t k = 0; k < count; ++k)
                    acc += w[k] * in[(first + k) * channels + ch];
                out[size_t(x) * channels + ch] = acc;
            }
        }
    }
}

// One output row: each sample the weighted sum, in tap order from 0, of the same sample in the
// count rows of mid from rows on; then rounded to bytes.
void FilterColumn(const float* w, int32_t count, const float* rows, size_t rowFloats,
                  uint8_t* out) {
    size_t i = 0;
    for (; i + 8 <= rowFloats; i += 8) {
        Floats4 lo = {0, 0, 0, 0}, hi = {0, 0, 0, 0};
        for (int32_t k = 0; k < count; ++k) {
            const float* row = rows + size_t(k) * rowFloats + i;
            lo += w[k] * LoadFloats4(row);
            hi += w[k] * LoadFloats4(row + 4);
        }
        StoreBytes4(out + i, lo);
        StoreBytes4(out + i + 4, hi);
    }
    for (; i < rowFloats; ++i) {
        float acc = 0;
        for (int32_t k = 0; k < count; ++k)
            acc += w[k] * rows[size_t(k) * rowFloats + i];
        out[i] = ToByte(acc);
    }
}

std::atomic<bool> g_baseRowsOnly{false};

resize_exact::ExactRowsFn ExactRowsForThisProcessor() {
    const bool avx2 = ipp::KernelSimdPath(ipp::SimdKernel::kResize) >= ipp::SimdPath::kAvx2 &&
                      __builtin_cpu_supports("avx2");
    return avx2 && !g_baseRowsOnly.load(std::memory_order_relaxed) ? &resize_exact::ExactRows4Avx2
                                                                   : &resize_exact::ExactRows4Base;
}

resize_exact::IntTaps IntTapsOf(const Taps& t) {
    return {t.first.data(), t.count.data(), t.offset.data(),      t.intWeights.data(),
            t.maxAbsSum,    t.pairs,        t.pairOffsets.data(), t.pairWeights4.data()};
}

// Target rows [y0, y0 + rows) and columns [x0, x0 + cols) of the plan.
bool RunPlan(const ResizePlan& plan, int channels, const uint8_t* src, int32_t srcStep,
             uint8_t* dst, int32_t dstStep, int32_t x0, int32_t cols, int32_t y0, int32_t rows) {
    if (cols <= 0 || rows <= 0)
        return true;
    if (x0 < 0 || y0 < 0 || x0 + cols > plan.dst.width || y0 + rows > plan.dst.height)
        return false;
    if (plan.method.interpolation == kInterNearest) {
        // One tap of weight 1: a plain pixel copy gives the same bytes as the filter path.
        for (int32_t y = y0; y < y0 + rows; ++y) {
            const uint8_t* in = src + int64_t(plan.y.first[y]) * srcStep;
            uint8_t* out = dst + int64_t(y) * dstStep + int64_t(x0) * channels;
            for (int32_t x = 0; x < cols; ++x)
                std::memcpy(out + size_t(x) * channels,
                            in + size_t(plan.x.first[x0 + x]) * channels, size_t(channels));
        }
        return true;
    }
    if (plan.exact && channels == 4) {
        int32_t sx0 = 0, sx1 = 0;
        TapColumns(plan.x, x0, cols, &sx0, &sx1);
        int32_t* sums = Scratch<int32_t>(size_t(sx1 - sx0) * 4 + 16);
        if (!sums)
            return false;
        ExactRowsForThisProcessor()(IntTapsOf(plan.x), IntTapsOf(plan.y),
                                    plan.x.shift + plan.y.shift, src, srcStep, dst, dstStep, x0,
                                    cols, y0, rows, sx0, sx1, sums);
        return true;
    }
    // Source rows the band needs, filtered horizontally once each.
    int32_t sy0 = plan.src.height, sy1 = -1;
    for (int32_t y = y0; y < y0 + rows; ++y) {
        sy0 = std::min(sy0, plan.y.first[y]);
        sy1 = std::max(sy1, plan.y.first[y] + plan.y.count[y] - 1);
    }
    const size_t rowFloats = size_t(cols) * channels;
    int32_t sx0 = 0, sx1 = 0;
    TapColumns(plan.x, x0, cols, &sx0, &sx1);
    // The band's rows, then one source row as floats: every float is written before it is read.
    const size_t midFloats = size_t(sy1 - sy0 + 1) * rowFloats;
    float* mid = Scratch<float>(midFloats + size_t(sx1 - sx0) * channels);
    if (!mid)
        return false;
    FilterRows(plan, channels, src, srcStep, x0, cols, sy0, sy1, mid, sx0, sx1, mid + midFloats);
    for (int32_t y = y0; y < y0 + rows; ++y)
        FilterColumn(&plan.y.weights[plan.y.offset[y]], plan.y.count[y],
                     mid + size_t(plan.y.first[y] - sy0) * rowFloats, rowFloats,
                     dst + int64_t(y) * dstStep + int64_t(x0) * channels);
    return true;
}

bool ResizeWhole(ResizeSpecRecord* record, int channels, const uint8_t* src, int32_t srcStep,
                 ResizeSize srcSize, uint8_t* dst, int32_t dstStep, ResizeSize dstSize,
                 int32_t modeWord) {
    if (!src || !dst)
        return false;
    const ResizeMethod method = SelectResizeMethod(srcSize, dstSize, modeWord);
    ResizeSpecRecord key;
    std::memset(static_cast<void*>(&key), 0, sizeof key);
    key.srcSize = srcSize;
    key.dstSize = dstSize;
    key.channels = channels;
    key.mode = method.code;
    key.interpolation = method.interpolation;
    key.antialiasing = method.antialiasing ? 1 : 0;
    key.valid = 1;
    ResizeSpecRecord local;
    std::memset(static_cast<void*>(&local), 0, sizeof local);
    ResizeSpecRecord* r = record ? record : &local;
    const size_t keyBytes = offsetof(ResizeSpecRecord, spec);
    if (!(r->spec && std::memcmp(r, &key, keyBytes) == 0)) {
        FreeResizeSpec(r);
        std::memcpy(static_cast<void*>(r), &key, keyBytes);
        r->spec = BuildPlan(srcSize, dstSize, modeWord);
    }
    bool ok = r->spec && RunPlan(*r->spec, channels, src, srcStep, dst, dstStep, 0, dstSize.width,
                                 0, dstSize.height);
    if (!ok)
        r->valid = 0;
    if (r == &local)
        FreeResizeSpec(&local);
    return ok;
}

} // namespace

ResizeMethod SelectResizeMethod(ResizeSize srcSize, ResizeSize dstSize, int32_t modeWord) {
    ResizeMethod m;
    m.code = modeWord & 0xFFFF;
    const bool aa = (modeWord & RESIZE_ANTIALIASING) != 0;
    if (m.code == 8 && srcSize.width > 0 && srcSize.height > 0 &&
        (double(dstSize.width) / srcSize.width >= 1 ||
         double(dstSize.height) / srcSize.height >= 1))
        m.code = 4;
    switch (m.code) {
    case 2:
        m.interpolation = kInterLinear;
        break;
    case 4:
    case 6:
        m.interpolation = kInterCubic, m.b = 0, m.c = 0.5;
        break;
    case 5:
        m.interpolation = kInterCubic, m.b = 1, m.c = 0;
        break;
    case 7:
        m.interpolation = kInterCubic, m.b = 0.5, m.c = 0.3;
        break;
    case 8:
        m.interpolation = kInterSuper;
        break;
    case 16:
        m.interpolation = kInterLanczos;
        break;
    default:
        m.interpolation = kInterNearest;
        break;
    }
    m.antialiasing = aa && (m.interpolation == kInterLinear || m.interpolation == kInterCubic ||
                            m.interpolation == kInterLanczos);
    return m;
}

namespace resize_exact {

void ExactRows4Base(const IntTaps& tx, const IntTaps& ty, int32_t shift, const uint8_t* src,
                    int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t x0, int32_t cols,
                    int32_t y0, int32_t rows, int32_t sx0, int32_t sx1, int32_t* sums) {
    resize_exact_base::ExactRows4(tx, ty, shift, src, srcStep, dst, dstStep, x0, cols, y0, rows,
                                  sx0, sx1, sums);
}

void UseBaseRows(bool on) {
    g_baseRowsOnly.store(on, std::memory_order_relaxed);
}

} // namespace resize_exact

bool ResizeImage(ResizeSpecRecord* record, const uint8_t* src, int32_t srcStep, ResizeSize srcSize,
                 uint8_t* dst, int32_t dstStep, ResizeSize dstSize, int32_t modeWord) {
    return ResizeWhole(record, 4, src, srcStep, srcSize, dst, dstStep, dstSize, modeWord);
}

void ResizeImageEx(ResizeSpecRecord* record, const uint8_t* src, int32_t srcStep,
                   ResizeSize srcSize, uint8_t* dst, int32_t dstStep, ResizeSize dstSize,
                   int32_t modeWord) {
    ResizeWhole(record, 3, src, srcStep, srcSize, dst, dstStep, dstSize, modeWord);
}

bool InitResizeSpec(ResizeSpecRecord* record, ResizeSize srcSize, ResizeSize dstSize,
                    int32_t modeWord) {
    if (!record)
        return false;
    FreeResizeSpec(record);
    record->spec = BuildPlan(srcSize, dstSize, modeWord);
    return record->spec != nullptr;
}

bool ResizeStripe(const ResizeSpecRecord* record, const uint8_t* src, int32_t srcStep,
                  ResizeSize srcSize, uint8_t* dst, int32_t dstStep, ResizeSize dstSize, int32_t,
                  int32_t, ResizePoint tileOffset, ResizeSize tileSize) {
    if (!record || !record->spec || !src || !dst)
        return false;
    const ResizePlan& plan = *record->spec;
    if (plan.src.width != srcSize.width || plan.src.height != srcSize.height ||
        plan.dst.width != dstSize.width || plan.dst.height != dstSize.height)
        return false;
    return RunPlan(plan, 4, src, srcStep, dst, dstStep, tileOffset.x, tileSize.width, tileOffset.y,
                   tileSize.height);
}

void FreeResizeSpec(ResizeSpecRecord* record) {
    if (!record)
        return;
    record->spec.reset();
    record->valid = 0;
}

} // namespace qc::pixel
