// The histogram-driven adjustments of CEffectsDrawHelper: auto contrast, auto levels and
// histogram equalisation measure the source in stripes and build their curve from it; auto gamma
// and its recovery apply the BT.709 transfer.

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/StripeRows.h"
#include "platform/ipp/IppColor.h"
#include "platform/ipp/IppImage.h"
#include "platform/win/MulDiv.h"

namespace qc::pixel {

using kernels::FoldOpacity;
using kernels::OrZero;
using kernels::RunStripes;

namespace {

// Per-stripe histograms of `Bins` counts, appended under one lock and summed after the run.
template <size_t Bins> class StripeHistograms {
public:
    using Histogram = std::array<int64_t, Bins>;
    // Reserves one place per worker so that appending under the lock seldom has to reallocate. It
    // is only a hint: without an executor, or with more stripes than threads, the list simply
    // grows.
    StripeHistograms() {
        if (CStripeExecutor* executor = CStripeExecutor::GetInstance())
            m_list.reserve(size_t(executor->GetThreadCount()));
    }
    // Called once per stripe with finished counts, so the lock is not taken while pixels are
    // counted.
    void Add(const Histogram& h) {
        std::lock_guard lock(m_lock);
        m_list.push_back(h);
    }
    // Reads the list without the lock, so it may be called only after every stripe has added its
    // counts.
    Histogram Sum() const {
        Histogram sum{};
        for (const Histogram& h : m_list)
            for (size_t i = 0; i < Bins; ++i)
                sum[i] += h[i];
        return sum;
    }

private:
    std::mutex m_lock;
    std::vector<Histogram> m_list;
};

// Runs count(row, width, histogram) for every source row in stripes and returns the summed
// histogram.
template <size_t Bins, class Count>
std::array<int64_t, Bins> MeasureSource(const int* threadsSwitch, const EffectKernelParams& p,
                                        Count count) {
    StripeHistograms<Bins> histograms;
    const KernelView& s = p.source;
    // Nothing is written to a picture here, so the source stands in for the target view too and
    // the callback ignores that argument.
    RunStripes(CEffectsDrawHelper::DefaultStripeOptions(threadsSwitch), s.width, s.height, s.data,
               s.stride, s.data, s.stride,
               [&](const ImageView& v, const ImageView&, int32_t first, int32_t rows) {
                   // Local to the stripe and zeroed, which lets `count` increment it without
                   // synchronisation.
                   typename StripeHistograms<Bins>::Histogram h{};
                   // r is the row within the whole picture, not within the stripe.
                   // AdjustEqualizeHistogram relies on this to find its plane row.
                   for (int32_t r = first; r < first + rows; ++r)
                       count(GetRowAddress(static_cast<const uint8_t*>(v.data), r, v.stride),
                             v.width, r, h);
                   histograms.Add(h);
                   return 0;
               });
    return histograms.Sum();
}

int64_t PixelCount(const EffectKernelParams& p) {
    // Negative sizes count as 0, and the product is formed in 64 bits because width times height
    // can exceed 32.
    return std::max(0, p.source.width) * int64_t(std::max(0, p.source.height));
}

// clamp((i - low) * 255 / range) folded with the opacity.
void StretchTable(int32_t low, int32_t range, int32_t a16, uint8_t* table) {
    // The range must be at least 1; callers ensure it by putting the upper end above the lower
    // one. With low 102 and range 95, level 150 gives 48 * 255 / 95 = 128. At opacity 0 the fold
    // returns i itself.
    for (int32_t i = 0; i < 256; ++i)
        table[i] = FoldOpacity(std::clamp((i - low) * 255 / range, 0, 255), i, a16);
}

int32_t Opacity16(const EffectKernelParams& p) {
    return std::clamp(p.opacity16, 0, 65536);
}

template <class Correct>
void CopyAndCorrect(const int* threadsSwitch, EffectKernelParams& p, Correct correct) {
    kernels::RunKernelRows(CEffectsDrawHelper::DefaultStripeOptions(threadsSwitch), p,
                           [correct](const uint8_t* s, uint8_t* t, int32_t w) {
                               // The correction works in place, so the row is copied first; this
                               // also brings the source's alpha along.
                               ipp::CopyC4(s, w * 4, t, w * 4, {w, 1});
                               correct(t, w * 4, ipp::Size{w, 1});
                           });
    // The gamma step knows nothing of the opacity, so the mix must follow it.
    CEffectsDrawHelper::OpacityMix(p);
}

} // namespace

void CEffectsDrawHelper::AdjustAutoContrast(const int* threadsSwitch, EffectKernelParams& params,
                                            float* curve) {
    // All three colours share one histogram, so they get the same curve and each pixel adds three
    // samples.
    const auto hist = MeasureSource<256>(threadsSwitch, params,
                                         [](const uint8_t* row, int32_t w, int32_t, auto& h) {
                                             for (int32_t x = 0; x < w; ++x, row += 4) {
                                                 ++h[row[0]];
                                                 ++h[row[1]];
                                                 ++h[row[2]];
                                             }
                                         });
    const int64_t pixels = PixelCount(params);
    // The count is capped to fit MulDiv's int argument. MulDiv rounds to nearest, so 10 pixels
    // give 0.5 and so 1, while 9 give 0.45 and so 0.
    const int32_t clip = win::MulDiv(int32_t(std::min<int64_t>(pixels, INT32_MAX)), 5, 100);
    int32_t lo = 0, hi = 255;
    // With a clip of 0 the defaults 0 and 255 stay, which makes the stretch an identity.
    if (clip > 0) {
        lo = 256;
        int64_t sum = 0;
        for (int32_t k = 0; k < 256; ++k)
            if ((sum += hist[k]) >= clip) {
                // The end lies one level inside the bin where the running sum reaches the clip, so
                // that bin itself is cut off. The search from the top mirrors this with k - 1.
                lo = k + 1;
                break;
            }
        hi = -1;
        sum = 0;
        for (int32_t k = 255; k >= 0; --k)
            if ((sum += hist[k]) >= clip) {
                hi = k - 1;
                break;
            }
    }
    // The cap at 254 leaves room for an upper end of 255. For a picture of 254 only, lo is 255 and
    // hi 253, so d = 254 and e = 1, and the division below never meets 0.
    const int32_t d = std::min(lo, 254);
    const int32_t e = std::max(d + 1, hi) - d;
    // With a curve requested, the caller's 256 floats are filled and nothing is drawn. The values
    // are not clamped, so they can be below 0 or above 1, and the opacity plays no part.
    if (curve) {
        for (int32_t i = 0; i < 256; ++i)
            curve[i] = float(i - d) / float(e);
        return;
    }
    uint8_t table[256];
    // The opacity is folded into the table, so no OpacityMix follows.
    StretchTable(d, e, Opacity16(params), table);
    ApplyChannelTable(threadsSwitch, params.source.width, params.source.height, params.target.data,
                      params.target.stride, params.source.data, params.source.stride, table);
}

void CEffectsDrawHelper::AdjustAutoLevels(const int* threadsSwitch, EffectKernelParams& params,
                                          float (*curves)[3]) {
    // Bins 0..255 red, 256..511 green, 512..767 blue.
    const auto hist = MeasureSource<768>(threadsSwitch, params,
                                         [](const uint8_t* row, int32_t w, int32_t, auto& h) {
                                             for (int32_t x = 0; x < w; ++x, row += 4) {
                                                 // Pixel bytes are stored blue, green, red, so the
                                                 // red bins are counted from byte 2.
                                                 ++h[row[2]];
                                                 ++h[256 + row[1]];
                                                 ++h[512 + row[0]];
                                             }
                                         });
    // Based on a third of the pixels: 300 pixels give MulDiv(100, 5, 100) = 5, and fewer than 30
    // give 0.
    const int32_t clip =
        win::MulDiv(int32_t(std::min<int64_t>(PixelCount(params) / 3, INT32_MAX)), 5, 100);
    // 0 stands for "not found yet".
    int32_t low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
    int64_t below[3] = {0, 0, 0}, above[3] = {0, 0, 0};
    for (int32_t i = 0; i < 256 && !(low[0] && low[1] && low[2]); ++i)
        for (int c = 0; c < 3; ++c) {
            // The test comes before the bin is added, so the low end is the first level with at
            // least `clip` samples below it. With three samples each in bins 100 and 101 and a
            // clip of 5, level 102 is chosen. With a clip of 0 the match at level 0 still reads as
            // not found, so the result is 1.
            if (low[c] == 0 && below[c] >= clip)
                low[c] = i;
            below[c] += hist[size_t(256 * c + i)];
        }
    for (int32_t n = 255; n >= 0 && !(high[0] && high[1] && high[2]); --n)
        for (int c = 0; c < 3; ++c) {
            // The same from the top, counting the samples above the level; a clip of 0 gives 255
            // at once.
            if (high[c] == 0 && above[c] >= clip)
                high[c] = n;
            above[c] += hist[size_t(256 * c + n)];
        }
    int32_t lo[3], range[3];
    for (int c = 0; c < 3; ++c) {
        // Ends that cross still give a usable range: a channel that is 40 throughout has low 41
        // and high 39, so its range is 1.
        lo[c] = std::min(low[c], 254);
        range[c] = std::max(lo[c] + 1, high[c]) - lo[c];
    }
    // Indexed by level first, then by red, green, blue; the caller must provide 256 rows.
    if (curves) {
        for (int32_t j = 0; j < 256; ++j)
            for (int c = 0; c < 3; ++c)
                curves[j][c] = float(j - lo[c]) / float(range[c]);
        return;
    }
    uint8_t tables[3][256];
    for (int c = 0; c < 3; ++c)
        StretchTable(lo[c], range[c], Opacity16(params), tables[c]);
    ApplyChannelTables(threadsSwitch, params.source.width, params.source.height, params.target.data,
                       params.target.stride, params.source.data, params.source.stride, tables[0],
                       tables[1], tables[2]);
}

void CEffectsDrawHelper::AdjustEqualizeHistogram(const int* threadsSwitch,
                                                 EffectKernelParams& params, double level,
                                                 float* curve) {
    static constexpr const char* kName = "CEffectsDrawHelper::AdjustEqualizeHistogram";
    const KernelView& s = params.source;
    const KernelView& t = params.target;
    // Also keeps PixelCount above 0, by which the scale m is divided later.
    if (s.width <= 0 || s.height <= 0 || !s.data)
        return;
    const double lv = std::clamp(OrZero(level), 0.0, 255.0);
    // Four planes (hue, lightness, saturation, alpha) of rows padded to 128 bytes.
    const size_t planeStep = (size_t(s.width) + 127) / 128 * 128;
    // The row step is handed to ipp as an int32_t, so it has to fit that as well as the total
    // fitting size_t.
    const bool fits = planeStep <= INT32_MAX && planeStep <= (SIZE_MAX - 192) / size_t(s.height);
    const size_t bytes = fits ? planeStep * size_t(s.height) + 192 : 0;
    // The planes hold the whole picture, not one stripe, because the second pass reuses what the
    // first one converted.
    ipp::AlignedBuffer planes[4] = {ipp::AlignedBuffer(bytes), ipp::AlignedBuffer(bytes),
                                    ipp::AlignedBuffer(bytes), ipp::AlignedBuffer(bytes)};
    if (!fits || !std::all_of(std::begin(planes), std::end(planes),
                              [](const ipp::AlignedBuffer& b) { return bool(b); })) {
        LogBufferAllocationFail(kName);
        return;
    }
    // Plane row r holds memory row r of the source (and of the target).
    auto planeRows = [&](int32_t r, uint8_t* rows[4]) {
        for (int c = 0; c < 4; ++c)
            rows[c] = planes[c].get() + size_t(r) * planeStep;
    };
    const int32_t step = int32_t(planeStep);
    // Besides counting, this pass fills the planes, so it must finish before the pass that draws.
    // Each call writes only plane row r, so the stripes need no lock.
    const auto hist = MeasureSource<
        256>(threadsSwitch, params, [&](const uint8_t*, int32_t w, int32_t r, auto& h) {
        int32_t stride = s.stride;
        uint8_t* rows[4];
        planeRows(r, rows);
        // The row handed over by MeasureSource is ignored in favour of the memory row. The drawing
        // pass numbers its rows the same way; if only one of them changed, rows could end up in
        // the wrong place.
        ipp::BGRToHLS_AC4P4(GetMemoryRow(s.data, s.height, stride, r), w * 4, rows, step, {w, 1});
        for (int32_t x = 0; x < w; ++x)
            ++h[rows[1][x]];
    });
    // Turns a cumulative count into a level: with 100 pixels and a level of 200, m is 2, and a
    // count of 50 maps to 100. The last bin reaches the level itself.
    const float m = float(lv) / float(PixelCount(params));
    if (curve) {
        float sum = 0;
        for (int32_t k = 0; k < 256; ++k) {
            // The curve is scaled to 1.0 for 255, so it ends at level / 255 where the byte table
            // ends at level.
            sum += float(hist[k]) / 255.0f;
            curve[k] = sum * m;
        }
        return;
    }
    uint8_t table[256];
    int64_t cum = 0;
    for (int32_t k = 0; k < 256; ++k) {
        cum += hist[k];
        table[k] = uint8_t(int64_t(float(cum) * m) & 0xFF);
    }
    // Checked only now, so that a curve can be had without a target.
    if (!t.data)
        return;
    // The target is passed for both views, since the pixels come from the planes and not from the
    // source. The size is the source's, so the target must have at least as many rows and columns.
    RunStripes(DefaultStripeOptions(threadsSwitch), s.width, s.height, t.data, t.stride, t.data,
               t.stride, [&](const ImageView& v, const ImageView&, int32_t first, int32_t rows) {
                   for (int32_t r = first; r < first + rows; ++r) {
                       uint8_t* p[4];
                       planeRows(r, p);
                       // Only lightness is remapped; hue, saturation and alpha return from the
                       // planes unchanged.
                       for (int32_t x = 0; x < v.width; ++x)
                           p[1][x] = table[p[1][x]];
                       int32_t stride = v.stride;
                       ipp::HLSToBGR_P4AC4(p, step, GetMemoryRow(v.data, v.height, stride, r),
                                           v.width * 4, {v.width, 1});
                   }
                   return 0;
               });
    OpacityMix(params);
}

void CEffectsDrawHelper::AdjustAutoGamma(const int* threadsSwitch, EffectKernelParams& params) {
    // The forward transfer brightens the middle tones, for example 128 to 180, and keeps 0 and
    // 255.
    CopyAndCorrect(threadsSwitch, params, &ipp::GammaFwd_AC4);
}

void CEffectsDrawHelper::AdjustAutoGammaInv(const int* threadsSwitch, EffectKernelParams& params) {
    // The opposite direction, taking 128 to 67.
    CopyAndCorrect(threadsSwitch, params, &ipp::GammaInv_AC4);
}

} // namespace qc::pixel
