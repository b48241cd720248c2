#include "platform/ipp/IppColor.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ipp/HlsPixel.h"
#include "platform/ipp/IppCheck.h"

namespace qc::ipp {

using detail::CheckImage;
using detail::FirstError;
using detail::Row;

namespace {

using pixel::FromHLS;
using pixel::HueChannel;
using pixel::HueDegrees;
using pixel::Round8;
using pixel::ToHLS;

// Saturation and hue of ToHLS depend only on (max - min, max + min) and on which channel is the
// largest and the difference of the other two: tables filled by ToHLS's own arithmetic give the
// same bytes without a division per pixel.
struct HlsTables {
    static constexpr int kSpan = 511;
    uint8_t sat[256 * kSpan];    // [d][max + min]
    uint8_t hue[3][256 * kSpan]; // [largest R, G, B][d][difference + 255]
    HlsTables() {
        std::memset(sat, 0, sizeof sat);
        std::memset(hue, 0, sizeof hue);
        for (int d = 1; d < 256; ++d) {
            for (int sum = d; sum <= 510 - d; ++sum) {
                const double lightness = sum / 2.0;
                sat[d * kSpan + sum] =
                    Round8(lightness <= 127.5 ? 255.0 * d / sum : 255.0 * d / (510 - sum));
            }
            const double dd = d;
            for (int n = -d; n <= d; ++n) {
                const double base[3] = {0.0, 120.0, 240.0};
                for (int c = 0; c < 3; ++c) {
                    double h = c == 0 ? 60.0 * n / dd : base[c] + 60.0 * n / dd;
                    if (h < 0)
                        h += 360.0;
                    hue[c][d * kSpan + n + 255] = Round8(h * 255.0 / 360.0);
                }
            }
        }
    }
    static const HlsTables& Get() {
        static const auto* tables = new HlsTables;
        return *tables;
    }
};

// One row of ToHLS through the tables.
void ToHLSRow(const uint8_t* s, int32_t width, uint8_t* h, uint8_t* l, uint8_t* sat, uint8_t* a) {
    const HlsTables& t = HlsTables::Get();
    for (int32_t x = 0; x < width; ++x, s += 4) {
        const int b = s[0], g = s[1], r = s[2];
        const uint8_t alpha = s[3];
        const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
        const int d = mx - mn, sum = mx + mn;
        l[x] = uint8_t((sum + 1) >> 1);
        const int row = d * HlsTables::kSpan;
        sat[x] = t.sat[row + sum];
        // Selected without branches: random colours would mispredict them.
        const bool isR = mx == r, isG = !isR && mx == g;
        const int c = isR ? 0 : isG ? 1 : 2;
        const int n = isR ? g - b : isG ? b - r : r - g;
        h[x] = t.hue[c][row + n + 255];
        a[x] = alpha;
    }
}

// Four-byte pixels through a per-pixel function of B, G, R (alpha kept).
template <class F>
Status ForPixelsAC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi,
                    F&& f) {
    if (Status s = FirstError({CheckImage(src, srcStep, roi, 4), CheckImage(dst, dstStep, roi, 4)}))
        return s;
    for (int32_t y = 0; y < roi.height; ++y) {
        const uint8_t* s = Row(src, srcStep, y);
        uint8_t* d = Row(dst, dstStep, y);
        for (int32_t x = 0; x < roi.width; ++x) {
            uint8_t out[3];
            f(s + x * 4, out);
            std::memcpy(d + x * 4, out, 3);
        }
    }
    return kStsNoErr;
}

// The transfer tables round halves to even: the linear part lands exactly on a half at 1 (4.5,
// which gives 4) and at 3 (13.5, which gives 14).
inline uint8_t RoundHalfEven8(double v) {
    return uint8_t(std::clamp(std::nearbyint(v), 0.0, 255.0));
}

struct GammaTables {
    uint8_t forward[256], inverse[256];
    GammaTables() {
        for (int i = 0; i < 256; ++i) {
            const double x = i / 255.0;
            forward[i] =
                RoundHalfEven8(255 * (x < 0.018 ? 4.5 * x : 1.099 * std::pow(x, 0.45) - 0.099));
            inverse[i] = RoundHalfEven8(
                255 * (x < 0.0812 ? x / 4.5 : std::pow((x + 0.099) / 1.099, 1 / 0.45)));
        }
    }
};
const GammaTables& Gamma() {
    static const GammaTables tables;
    return tables;
}

Status ApplyGamma(uint8_t* srcDst, int32_t step, Size roi, const uint8_t* table) {
    return ForPixelsAC4(srcDst, step, srcDst, step, roi, [table](const uint8_t* s, uint8_t* o) {
        for (int c = 0; c < 3; ++c)
            o[c] = table[s[c]];
    });
}

} // namespace

Status BGRToHLS_AC4P4(const uint8_t* src, int32_t srcStep, uint8_t* const planes[4],
                      int32_t planeStep, Size roi) {
    if (!planes || !planes[0] || !planes[1] || !planes[2] || !planes[3])
        return kStsNullPtrErr;
    if (Status s = FirstError(
            {CheckImage(src, srcStep, roi, 4), CheckImage(planes[0], planeStep, roi, 1)}))
        return s;
    for (int32_t y = 0; y < roi.height; ++y) {
        const uint8_t* s = Row(src, srcStep, y);
        uint8_t* h = Row(planes[0], planeStep, y);
        uint8_t* l = Row(planes[1], planeStep, y);
        uint8_t* sat = Row(planes[2], planeStep, y);
        uint8_t* a = Row(planes[3], planeStep, y);
        ToHLSRow(s, roi.width, h, l, sat, a);
    }
    return kStsNoErr;
}

Status HLSToBGR_P4AC4(const uint8_t* const planes[4], int32_t planeStep, uint8_t* dst,
                      int32_t dstStep, Size roi) {
    if (!planes || !planes[0] || !planes[1] || !planes[2] || !planes[3])
        return kStsNullPtrErr;
    if (Status s = FirstError(
            {CheckImage(planes[0], planeStep, roi, 1), CheckImage(dst, dstStep, roi, 4)}))
        return s;
    for (int32_t y = 0; y < roi.height; ++y) {
        const uint8_t* h = Row(planes[0], planeStep, y);
        const uint8_t* l = Row(planes[1], planeStep, y);
        const uint8_t* sat = Row(planes[2], planeStep, y);
        const uint8_t* a = Row(planes[3], planeStep, y);
        uint8_t* d = Row(dst, dstStep, y);
        for (int32_t x = 0; x < roi.width; ++x, d += 4) {
            uint8_t r, g, b;
            FromHLS(h[x], l[x], sat[x], r, g, b);
            const uint8_t alpha = a[x];
            d[0] = b, d[1] = g, d[2] = r, d[3] = alpha;
        }
    }
    return kStsNoErr;
}

Status RGBToHLS_Pixel(const uint8_t rgb[3], uint8_t hls[3]) {
    if (!rgb || !hls)
        return kStsNullPtrErr;
    uint8_t h, l, s;
    ToHLS(rgb[0], rgb[1], rgb[2], h, l, s);
    hls[0] = h, hls[1] = l, hls[2] = s;
    return kStsNoErr;
}

Status RGBToHSV_AC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi) {
    return ForPixelsAC4(src, srcStep, dst, dstStep, roi, [](const uint8_t* p, uint8_t* o) {
        const int r = p[0], g = p[1], b = p[2];
        const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
        o[2] = static_cast<uint8_t>(mx);
        if (mx == mn) {
            o[0] = o[1] = 0;
            return;
        }
        o[1] = Round8(255.0 * (mx - mn) / mx);
        o[0] = Round8(HueDegrees(r, g, b, mx, mn) * 255.0 / 360.0);
    });
}

Status HSVToRGB_AC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi) {
    return ForPixelsAC4(src, srcStep, dst, dstStep, roi, [](const uint8_t* p, uint8_t* o) {
        const double H = p[0] * 360.0 / 255.0, S = p[1] / 255.0, V = p[2] / 255.0;
        if (p[1] == 0) {
            o[0] = o[1] = o[2] = p[2];
            return;
        }
        const double m1 = V * (1 - S);
        o[0] = Round8(255 * HueChannel(m1, V, H + 120));
        o[1] = Round8(255 * HueChannel(m1, V, H));
        o[2] = Round8(255 * HueChannel(m1, V, H - 120));
    });
}

Status RGBToYUV_AC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi) {
    return ForPixelsAC4(src, srcStep, dst, dstStep, roi, [](const uint8_t* p, uint8_t* o) {
        const double r = p[0], g = p[1], b = p[2];
        const double y = 0.299 * r + 0.587 * g + 0.114 * b;
        o[0] = Round8(y);
        o[1] = Round8(0.492 * (b - y) + 128);
        o[2] = Round8(0.877 * (r - y) + 128);
    });
}

Status YUVToRGB_AC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi) {
    return ForPixelsAC4(src, srcStep, dst, dstStep, roi, [](const uint8_t* p, uint8_t* o) {
        const double y = p[0], u = p[1] - 128.0, v = p[2] - 128.0;
        o[0] = Round8(y + 1.140 * v);
        o[1] = Round8(y - 0.394 * u - 0.581 * v);
        o[2] = Round8(y + 2.032 * u);
    });
}

Status ColorToGray_AC4C1(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                         Size roi, const float coefficients[3]) {
    if (!coefficients)
        return kStsNullPtrErr;
    for (int c = 0; c < 3; ++c)
        if (!std::isfinite(coefficients[c]))
            return kStsBadArgErr;
    if (Status s = FirstError({CheckImage(src, srcStep, roi, 4), CheckImage(dst, dstStep, roi, 1)}))
        return s;
    for (int32_t y = 0; y < roi.height; ++y) {
        const uint8_t* s = Row(src, srcStep, y);
        uint8_t* d = Row(dst, dstStep, y);
        for (int32_t x = 0; x < roi.width; ++x, s += 4)
            d[x] = Round8(double(coefficients[0]) * s[0] + double(coefficients[1]) * s[1] +
                          double(coefficients[2]) * s[2]);
    }
    return kStsNoErr;
}

Status GammaFwd_AC4(uint8_t* srcDst, int32_t step, Size roi) {
    return ApplyGamma(srcDst, step, roi, Gamma().forward);
}

Status GammaInv_AC4(uint8_t* srcDst, int32_t step, Size roi) {
    return ApplyGamma(srcDst, step, roi, Gamma().inverse);
}

Status MirrorC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Size roi,
                Axis axis) {
    if (axis != Axis::kHorizontal && axis != Axis::kVertical && axis != Axis::kBoth)
        return kStsBadArgErr;
    if (Status s = FirstError({CheckImage(src, srcStep, roi, 4), CheckImage(dst, dstStep, roi, 4)}))
        return s;
    detail::UseOpenCv();
    const cv::Mat in(roi.height, roi.width, CV_8UC4, const_cast<uint8_t*>(src), size_t(srcStep));
    cv::Mat out(roi.height, roi.width, CV_8UC4, dst, size_t(dstStep));
    const int code = axis == Axis::kHorizontal ? 0 : (axis == Axis::kVertical ? 1 : -1);
    if (src == dst) {
        // In place: flip from a copy made by the layer's allocator (-9 when that fails).
        AlignedBuffer copy{size_t(roi.width) * 4 * roi.height};
        if (!copy)
            return kStsMemAllocErr;
        cv::Mat saved(roi.height, roi.width, CV_8UC4, copy.get());
        in.copyTo(saved);
        cv::flip(saved, out, code);
    } else {
        cv::flip(in, out, code);
    }
    return kStsNoErr;
}

} // namespace qc::ipp
