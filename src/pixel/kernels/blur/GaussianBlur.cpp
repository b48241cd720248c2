// The recursive Gaussian blur kernel: the centred copy, the row and column passes of the variant
// the CPU feature word picks (here the plain and SSE2 passes), and the opacity mix.

#include "pixel/kernels/blur/GaussianBlur.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/StripeRows.h"
#include "pixel/kernels/blur/ImageBorders.h"
#include "pixel/kernels/blur/RecursiveGaussian.h"
#include "pixel/kernels/color/LutKernels.h"
#include "pixel/rowops/OpacityMix.h"
#include "platform/ipp/SimdPath.h"
#include "platform/win/Log.h"

namespace qc::pixel {

namespace {

constexpr uint32_t kSse2 = 0x8, kAvx = 0x1000, kFma = 0x8000;

// Four doubles; the sums in the order of the recurrence, stored as (int64)(v + 0.5) & 0xFF.
struct PlainOps {
    static constexpr int kGroup = 2;
    static constexpr bool kReload = false;
    struct V {
        double c[4];
    };
    static V Splat(double v) { return {{v, v, v, v}}; }
    static V Load(const uint8_t* p) {
        return {{double(p[0]), double(p[1]), double(p[2]), double(p[3])}};
    }
    static void Store(uint8_t* p, const V& v) {
        for (int i = 0; i < 4; ++i)
            p[i] = uint8_t(kernels::TruncToInt64(v.c[i] + 0.5) & 0xFF);
    }
    static void Put(double* d, const V& v) { std::copy(v.c, v.c + 4, d); }
    static V Get(const double* d) { return {{d[0], d[1], d[2], d[3]}}; }
    static V Step(const V& b, const V& x, const V& b1, const V& w1, const V& b2, const V& w2,
                  const V& b3, const V& w3) {
        V r;
        for (int i = 0; i < 4; ++i)
            r.c[i] = b.c[i] * x.c[i] + b1.c[i] * w1.c[i] + b2.c[i] * w2.c[i] + b3.c[i] * w3.c[i];
        return r;
    }
};

// Two doubles a register, separate multiplies and adds.
struct Sse2Sum {
    static __m128d Of(__m128d b, __m128d x, __m128d b1, __m128d w1, __m128d b2, __m128d w2,
                      __m128d b3, __m128d w3) {
        return _mm_add_pd(
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(b, x), _mm_mul_pd(b1, w1)), _mm_mul_pd(b2, w2)),
            _mm_mul_pd(b3, w3));
    }
};
using Sse2Ops = gaussian::TwoRegisterOps<Sse2Sum, 3, true>;

GaussianPasses SelectPasses(uint32_t features) {
    if (features & kAvx) {
        GaussianPasses p = features & kFma ? GaussianPassesAvxFma() : GaussianPassesAvx();
        // The AVX-512 passes give the AVX passes' bytes: taken where they measure faster.
        if (ipp::KernelSimdPath(ipp::SimdKernel::kGaussianBlur) >= ipp::SimdPath::kAvx512)
            GaussianPassesAvx512((features & kFma) != 0, p);
        return p;
    }
    if (features & kFma)
        return GaussianPassesFma();
    if (features & kSse2)
        return GaussianPassesSse2();
    return GaussianPassesPlain();
}

constexpr const char* kKernelName = "GaussianBlurKernel";

double ClampRadius(double r) {
    return r == r ? std::clamp(r, 0.0, 1000.0) : 0.0;
}

// Runs one pass over the target: rows striped as rows, columns as ranges of columns. The rows read
// `from` (the source's lowest row and positive stride) when it is not null. False when a work
// buffer failed.
bool RunPass(GaussianPassFn pass, bool columns, const ImageView& target, const ImageView& source,
             double radius, const StripeOptions* options, const uint8_t* from = nullptr,
             int32_t fromPitch = 0) {
    int32_t pitch = target.stride;
    uint8_t* lowest = GetLowestRow(target.data, target.height, pitch);
    if (!options)
        return pass(lowest, target.width, target.height, pitch, radius, from, fromPitch);
    const int32_t width = target.width, height = target.height;
    StripeKernel kernel = [=](const ImageView&, const ImageView&, uint64_t, int32_t first,
                              int32_t count) -> int32_t {
        const bool ok =
            columns ? pass(lowest + 4 * int64_t(first), count, height, pitch, radius, nullptr, 0)
                    : pass(lowest + int64_t(first) * pitch, width, count, pitch, radius,
                           from ? from + int64_t(first) * fromPitch : nullptr, fromPitch);
        return ok ? 0 : -1;
    };
    // Columns: the executor splits the exchanged target's "rows", which are the columns.
    const int32_t tw = columns ? height : width, th = columns ? width : height;
    const int32_t sw = columns ? source.height : source.width;
    const int32_t sh = columns ? source.width : source.height;
    return RunStripedKernel(nullptr, source.data, sw, sh, source.stride, target.data, tw, th,
                            target.stride, kernel, options) == 0;
}

// Whether the row pass can read the source itself in place of a centred copy made first: the same
// size, rows running the same way, and no byte shared.
bool RowsReadSource(const ImageView& target, const ImageView& source) {
    if (target.data == source.data || target.width != source.width ||
        target.height != source.height || (target.stride < 0) != (source.stride < 0))
        return false;
    int32_t tp = target.stride, sp = source.stride;
    const uint8_t* t = GetLowestRow(target.data, target.height, tp);
    const uint8_t* s = GetLowestRow(source.data, source.height, sp);
    const uint8_t* tEnd = t + int64_t(target.height - 1) * tp + int64_t(target.width) * 4;
    const uint8_t* sEnd = s + int64_t(source.height - 1) * sp + int64_t(source.width) * 4;
    return tEnd <= s || sEnd <= t;
}

} // namespace

GaussianPasses GaussianPassesPlain() {
    return {&gaussian::FilterRows<PlainOps>, &gaussian::FilterColumns<PlainOps>};
}
GaussianPasses GaussianPassesSse2() {
    return {&gaussian::FilterRows<Sse2Ops>, &gaussian::FilterColumns<Sse2Ops>};
}

void GaussianBlurKernel(const ImageView& target, const ImageView& source, double radiusX,
                        double radiusY, int32_t opacity, const StripeOptions* options,
                        uint32_t cpuFeatures) {
    if (!target.data || !source.data || target.width <= 0 || target.height <= 0 ||
        source.width <= 0 || source.height <= 0)
        return;
    if ((target.width > source.width && target.height < source.height) ||
        (target.width < source.width && target.height > source.height)) {
        log::Write(log::Error, __FILE__, __LINE__, kKernelName,
                   "Target larger than the source one way and smaller the other");
        return;
    }
    const double rx = ClampRadius(radiusX), ry = ClampRadius(radiusY);
    const int32_t ox = (target.width - source.width) >> 1;
    const int32_t oy = (target.height - source.height) >> 1;
    const bool sse2 = (cpuFeatures & (kSse2 | kAvx | kFma)) != 0;
    // A target of the source's size takes the source as it stands: the row pass then reads it
    // straight and writes the target, saving the copy's pass over memory.
    const bool rowsReadSource = rx > 0 && RowsReadSource(target, source);
    if (target.data != source.data && !rowsReadSource)
        (sse2 ? &PadImageWithClearBorder32Sse2 : &PadImageWithClearBorder32)(
            target.data, target.width, target.height, target.stride, source.data, source.width,
            source.height, source.stride, ox, oy);
    if (!(rx > 0) && !(ry > 0))
        return;
    const GaussianPasses passes = SelectPasses(cpuFeatures);
    int32_t fromPitch = source.stride;
    const uint8_t* from =
        rowsReadSource ? GetLowestRow(source.data, source.height, fromPitch) : nullptr;
    if ((rx > 0 && !RunPass(passes.rows, false, target, source, rx, options, from, fromPitch)) ||
        (ry > 0 && !RunPass(passes.columns, true, target, source, ry, options))) {
        CEffectsDrawHelper::LogBufferAllocationFail(kKernelName);
        return;
    }
    (sse2 ? &MixWithSourceByOpacity32Sse2 : &MixWithSourceByOpacity32)(
        target.data, target.width, target.height, target.stride, source.data, source.width,
        source.height, source.stride, uint32_t(std::clamp(opacity, 0, 0x10000)), ox, oy);
}

} // namespace qc::pixel
