// Linear, zoom and radial motion blurs: every target pixel is the mean of the source pixels along a
// path of samples (a line, a ray towards or away from the centre, an arc around it).

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "pixel/kernels/blur/BlurKernels.h"
#include "pixel/rowops/OpacityMix.h"
#include "pixel/rowops/RowKernels.h"
#include "platform/ipp/IppCore.h"
#include "platform/ipp/IppVector.h"

namespace qc::pixel {

namespace {

constexpr double kPi = 3.141592653589793;
// Centres and lengths beyond this many pixels are limited (so every conversion to int is defined).
constexpr double kCoordinateLimit = 1.0e7;

// NaN is the one value unequal to itself and becomes 0; infinities end at the limits.
double Finite(double v) {
    return v == v ? std::clamp(v, -kCoordinateLimit, kCoordinateLimit) : 0.0;
}

// Copies the bytes, so the address needs no alignment. Coordinates are not checked here; callers
// test them against the view first.
uint32_t PixelAt(const ImageView& v, int32_t x, int32_t y) {
    uint32_t p;
    std::memcpy(&p, GetRowAddress(static_cast<const uint8_t*>(v.data), y, v.stride) + 4 * x, 4);
    return p;
}

uint32_t* RowOf(const ImageView& v, int32_t y) {
    return reinterpret_cast<uint32_t*>(GetRowAddress(v.data, y, v.stride));
}

bool Empty(const ImageView& v) {
    return !v.data || v.width <= 0 || v.height <= 0;
}

// The bytes a view spans.
std::pair<const uint8_t*, const uint8_t*> Span(const ImageView& v) {
    // Widened before negation, because the lowest 32-bit value has no positive counterpart.
    const int64_t pitch = v.stride < 0 ? -int64_t(v.stride) : v.stride;
    // With a negative stride row 0 has the highest address. For 3 rows and stride -40 the span
    // starts 80 bytes before data. The end is exclusive and stops after the last row's pixels,
    // without its padding.
    const uint8_t* low = v.stride < 0 ? v.data + int64_t(v.height - 1) * v.stride : v.data;
    return {low, low + pitch * (v.height - 1) + int64_t(v.width) * 4};
}

// The source as the kernels read it: the view itself, or a packed copy of it when it shares memory
// with the target (the kernels write target pixels that later samples would read).
struct SourceReader {
    // May point into the copy below, so the reader has to live as long as the view is used, and a
    // duplicate of the reader would still refer to the first one's memory.
    ImageView view;
    std::vector<uint32_t> copy;
    SourceReader(const ImageView& source, const ImageView& target) : view(source) {
        const auto [sl, sh] = Span(source);
        const auto [tl, th] = Span(target);
        // The ends are exclusive, so images that merely touch do not count as shared.
        if (sl >= th || tl >= sh)
            return;
        // The copy keeps the rows' memory order (the opacity mix pairs rows from the lowest).
        copy.resize(size_t(source.width) * source.height);
        const bool upward = source.stride < 0;
        view.stride = upward ? -4 * source.width : 4 * source.width;
        // For an upward source of 5 x 3 pixels, row 0 is placed at pixel 10 and the stride is -20
        // bytes, leading down to pixel 0.
        view.data = reinterpret_cast<uint8_t*>(
            copy.data() + (upward ? size_t(source.height - 1) * source.width : 0));
        CopyPixelRows32(view.data, source.width, source.height, view.stride, source.data,
                        source.stride, false);
    }
};

// Alpha-weighted sums of the samples taken.
struct WeightedSums {
    // 64 bits are needed: a fully opaque sample adds up to 255 * 255 = 65025, which would exceed
    // 32 bits after about 33000 samples, and zoom paths can be longer.
    int64_t b = 0, g = 0, r = 0, a = 0;
    void add(uint32_t p) {
        const int64_t alpha = p >> 24;
        b += (p & 0xFF) * alpha;
        g += ((p >> 8) & 0xFF) * alpha;
        r += ((p >> 16) & 0xFF) * alpha;
        a += alpha;
    }
    // Colours the weighted means, alpha the mean over every sample counted; 0 without alpha.
    uint32_t pixel(int64_t steps) const {
        // Also protects the divisions: a positive alpha sum means a sample was added, and callers
        // count those in steps. One opaque sample of blue 200 among four steps gives blue 200 and
        // alpha 255 / 4 = 63, so missing samples fade the pixel without darkening it.
        if (a < 1)
            return 0;
        return uint32_t(b / a) | uint32_t(g / a) << 8 | uint32_t(r / a) << 16 |
               uint32_t(a / steps) << 24;
    }
};

int32_t RoundEven(double v) {
    // Under the default rounding mode halves go to the even neighbour, so 2.5 gives 2 and 3.5
    // gives 4.
    return int32_t(std::nearbyint(std::clamp(v, -kCoordinateLimit, kCoordinateLimit)));
}

// Linear blur of one target pixel: the walk from (j, i) along (sx, sy) in the source's frame.
template <bool Opaque>
uint32_t LinearPixel(const ImageView& s, int32_t j, int32_t i, int32_t n, float sx, float sy) {
    // Starting at one half makes the truncation below round to the nearest pixel for forward
    // steps: a step of 0.6 gives the offsets 0, 1, 1, 2.
    float ax = 0.5f, ay = 0.5f;
    // With at most 255 samples a sum reaches no more than 255 * 255 * 255 = 16581375, which fits
    // and is still exact as a float.
    int32_t sum[4] = {0, 0, 0, 0};
    int32_t steps = 0;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t x = int32_t(ax) + j, y = int32_t(ay) + i;
        ax += sx;
        ay += sy;
        if (y < 0) {
            // Outside the source, the walk ends once it cannot come back on that axis, and the
            // sample that ends it is not counted. While it is still approaching, the sample adds
            // nothing but is counted in steps.
            if (!(sy > 0))
                break;
        } else if (x < 0) {
            if (!(sx > 0))
                break;
        } else if (y >= s.height) {
            if (sy >= 0)
                break;
        } else if (x >= s.width) {
            if (sx >= 0)
                break;
        } else {
            const uint32_t p = PixelAt(s, x, y);
            const int32_t alpha = int32_t(p >> 24);
            const int32_t w = Opaque ? 1 : alpha;
            sum[0] += int32_t(p & 0xFF) * w;
            sum[1] += int32_t((p >> 8) & 0xFF) * w;
            sum[2] += int32_t((p >> 16) & 0xFF) * w;
            sum[3] += alpha;
        }
        ++steps;
    }
    // Covers a walk that ended at its first sample as well, where steps is 0 and must not be
    // divided by.
    if (sum[3] < 1)
        return 0;
    if (Opaque) {
        // Opaque colours are divided by the same count as alpha, so samples outside darken and
        // fade alike: three opaque samples out of four steps give alpha 191. The other form
        // divides colours by the alpha sum, which keeps them at full strength.
        const float inv = 1.0f / float(steps);
        return uint32_t(int32_t(float(sum[0]) * inv)) |
               uint32_t(int32_t(float(sum[1]) * inv)) << 8 |
               uint32_t(int32_t(float(sum[2]) * inv)) << 16 |
               uint32_t(int32_t(float(sum[3]) * inv)) << 24;
    }
    const float inv = 1.0f / float(sum[3]);
    return uint32_t(int32_t(float(sum[0]) * inv)) | uint32_t(int32_t(float(sum[1]) * inv)) << 8 |
           uint32_t(int32_t(float(sum[2]) * inv)) << 16 | uint32_t(sum[3] / steps) << 24;
}

} // namespace

void LinearMotionBlurKernel(const ImageView& target, const ImageView& source, double angle,
                            int32_t samples, bool opaque, int32_t opacity, bool sse2) {
    if (Empty(target) || Empty(source) || samples < 1)
        return;
    // Needed until the end of the function: the closing opacity mix reads the source again, after
    // the target has been overwritten.
    const SourceReader reader(source, target);
    const ImageView& s = reader.view;
    const double a = (angle == angle ? angle : 0.0) * kPi / 180;
    const double c = std::cos(a), sn = std::sin(a);
    // The limit keeps the 32-bit sums of LinearPixel within range.
    const int32_t n = std::min(samples, 255);
    // A step about one pixel long, so the sample count is also the length of the blur in pixels.
    const float sx = float(c * n) / float(n), sy = float(sn * n) / float(n);
    // In a larger target the source sits at the side the walk heads for. At angle 0 with widths
    // 110 and 100, ox is 10: target column 0 starts at source column -10 and walks right into the
    // picture. The opacity mix uses the same offsets.
    const int32_t ox = c >= 0 ? target.width - s.width : 0;
    const int32_t oy = sn >= 0 ? target.height - s.height : 0;
    for (int32_t i = 0; i < target.height; ++i) {
        uint32_t* row = RowOf(target, i);
        for (int32_t j = 0; j < target.width; ++j)
            row[j] = opaque ? LinearPixel<true>(s, j - ox, i - oy, n, sx, sy)
                            : LinearPixel<false>(s, j - ox, i - oy, n, sx, sy);
    }
    (sse2 ? &MixWithSourceByOpacity32Sse2 : &MixWithSourceByOpacity32)(
        target.data, target.width, target.height, target.stride, s.data, s.width, s.height,
        s.stride, uint32_t(std::clamp(opacity, 0, 0x10000)), ox, oy);
}

void ZoomMotionBlurKernel(const ImageView& target, const ImageView& source, double strength,
                          double centreX, double centreY, int32_t offsetX, int32_t offsetY) {
    if (Empty(target) || Empty(source))
        return;
    const SourceReader reader(source, target);
    const ImageView& s = reader.view;
    // Strengths below -255 would put the samples at infinity.
    int32_t st = int32_t(std::clamp(strength == strength ? strength : 0.0, -255.0, 1.0e6));
    // The conversion truncates, so strengths between -1 and 1, and NaN, end up as 1.
    if (st == 0)
        st = 1;
    // Half the diagonal of the source; it is above zero because empty views were turned away.
    const double h = 0.5 * std::sqrt(double(s.width) * s.width + double(s.height) * s.height);
    // Scale of the path's end point about the centre. With h = 100, strength 64 gives (100 - 25) /
    // 100 = 0.75, towards the centre, and -64 gives its reciprocal 1.333, away from it.
    const double r =
        st >= 1 ? (h - int64_t(st * h / 256)) / h : 1 / ((h - int64_t(-st * h / 256)) / h);
    const double cx = Finite(centreX), cy = Finite(centreY);
    for (int32_t i = 0; i < target.height; ++i) {
        uint32_t* row = RowOf(target, i);
        // Displacement from the pixel to its scaled position: 40 rows below the centre with r =
        // 0.75 gives -10, ten rows up.
        const double dy = (i - cy) * r + cy - i;
        for (int32_t j = 0; j < target.width; ++j) {
            const double dx = (j - cx) * r + cx - j;
            const double length = std::min(std::sqrt(dx * dx + dy * dy), kCoordinateLimit);
            // About one sample per pixel of path and at least three. A length of 10 gives 11
            // samples, the last one step short of the end point.
            const int32_t k = std::max(3, int32_t(length + 1));
            const double stepX = dx / k, stepY = dy / k;
            // The path starts at the pixel's place in the source, while its direction was computed
            // in target coordinates.
            double px = j - offsetX, py = i - offsetY;
            WeightedSums sums;
            int32_t steps = 0;
            for (int32_t q = 0; q < k; ++q, px += stepX, py += stepY) {
                const int32_t x = RoundEven(px), y = RoundEven(py);
                // The same rule as in the linear walk: leave when the path cannot return on the
                // axis it is outside of, otherwise count the sample without adding it. The order
                // of the tests matters, as the later branches rely on x and y not being negative.
                if (y < 0) {
                    if (dy <= 0)
                        break;
                } else if (x < 0) {
                    if (dx <= 0)
                        break;
                } else if (y < s.height && x < s.width) {
                    sums.add(PixelAt(s, x, y));
                } else if (y < s.height) {
                    if (dx > 0)
                        break;
                } else if (dy > 0) {
                    break;
                }
                ++steps;
            }
            row[j] = sums.pixel(steps);
        }
    }
}

void RadialMotionBlurKernel(const ImageView& target, const ImageView& source, double angle,
                            double centreX, double centreY, int32_t offsetX, int32_t offsetY) {
    if (Empty(target) || Empty(source))
        return;
    // Has to come before any writing: the branch for tiny angles clears the target first, which
    // would erase a source sharing its memory.
    const SourceReader reader(source, target);
    const ImageView& s = reader.view;
    const double degrees = Finite(angle);
    if (std::fabs(degrees) < 1e-6) {
        // The source copied at the offset into a cleared target, cut to both images.
        FillPixels32(target.data, target.width, target.height, target.stride, 0);
        // A negative offset skips source pixels and a positive one skips target pixels: -3 gives
        // sx = 3 and tx = 0, while 5 gives sx = 0 and tx = 5. A shift that leaves nothing in
        // common makes w or hgt zero or negative, and the target stays cleared.
        const int32_t sx = std::max(0, -offsetX), sy = std::max(0, -offsetY);
        const int32_t tx = std::max(0, offsetX), ty = std::max(0, offsetY);
        const int32_t w = std::min(s.width - sx, target.width - tx);
        const int32_t hgt = std::min(s.height - sy, target.height - ty);
        if (w > 0 && hgt > 0)
            CopyPixelRows32(
                GetRowAddress(target.data, ty, target.stride) + 4 * tx, w, hgt, target.stride,
                GetRowAddress(static_cast<const uint8_t*>(s.data), sy, s.stride) + 4 * sx, s.stride,
                false);
        return;
    }
    const double cx = Finite(centreX), cy = Finite(centreY);
    const double t = degrees * kPi / 180;
    const float u = std::fabs(float(t));
    // Distance from the centre to the farther source edge on each axis; with one pixel added they
    // give the radius from which the buffer size is derived.
    const double bx = std::round(std::max(cx, s.width - cx));
    const double by = std::round(std::max(cy, s.height - cy));
    const double bound = std::sqrt((bx + 1) * (bx + 1) + (by + 1) * (by + 1));
    // Beyond 100 samples the count grows only with the square root: an arc of 500 pixels takes
    // sqrt(400) + 100 = 120 samples.
    auto compress = [](int32_t c) { return c > 100 ? int32_t(std::sqrt(c - 100)) + 100 : c; };
    const int32_t w =
        compress(std::max(3, int32_t(std::min(std::round(bound * u), kCoordinateLimit))));
    // Angles, then cosines (x) and sines (y) in one half each, then their rounded positions.
    const int32_t half = w + 33;
    // One allocation holds four arrays of half entries, two of floats and two of integers. If it
    // fails, the function returns with the target unwritten.
    ipp::AlignedBuffer buffer(size_t(half) * 2 * (sizeof(float) + sizeof(int32_t)));
    if (!buffer)
        return;
    float* xs = reinterpret_cast<float*>(buffer.get());
    float* ys = xs + half;
    int32_t* ix = reinterpret_cast<int32_t*>(ys + half);
    int32_t* iy = ix + half;
    // Moves the centre into the source's coordinates, so the positions computed below index the
    // source directly.
    const float shiftX = float(cx - offsetX), shiftY = float(cy - offsetY);
    for (int32_t i = 0; i < target.height; ++i) {
        uint32_t* row = RowOf(target, i);
        for (int32_t j = 0; j < target.width; ++j) {
            const float dx = float(j - cx), dy = float(i - cy);
            const float rho = std::sqrt(dx * dx + dy * dy);
            const int32_t c =
                compress(std::max(3, int32_t(std::min(double(rho) * u, kCoordinateLimit))));
            float phi;
            // Handled apart to avoid dividing by zero. At the centre itself any angle serves,
            // since rho is 0. atan covers only the right half plane, so pi is added for pixels
            // left of the centre.
            if (dx == 0)
                phi = dy < 0 ? -1.5707964f : 1.5707964f;
            else
                phi = std::atan(dy / dx) + (dx < 0 ? 3.1415927f : 0.0f);
            // Target pixels may lie farther out than the radius used for the buffer, so their
            // count is cut to w + 1, which fits into half.
            const int32_t count = std::min(c, w + 1);
            // Keeps the sign of the angle, and with it the direction of the sweep; the last sample
            // lies one step before the full angle.
            const float step = float(t) / float(count);
            // The angles go into ys, their cosines into xs, then the sines over the angles.
            for (int32_t k = 0; k < count; ++k, phi += step)
                ys[k] = phi;
            // Cosines first, because the sine call overwrites the angles in ys.
            ipp::Cos_32f(ys, xs, count);
            ipp::Sin_32f(ys, ys, count);
            // Scaling by the radius and adding the centre turns the unit vectors into source
            // positions.
            ipp::MulC_32f(xs, rho, xs, count);
            ipp::MulC_32f(ys, rho, ys, count);
            ipp::AddC_32f(xs, shiftX, xs, count);
            ipp::AddC_32f(ys, shiftY, ys, count);
            ipp::Convert_32f32s(xs, ix, count);
            ipp::Convert_32f32s(ys, iy, count);
            WeightedSums sums;
            // Unlike the straight paths there is no early end, as an arc can leave the source and
            // enter it again. Samples outside still count in the division by count, so they lower
            // alpha only.
            for (int32_t k = 0; k < count; ++k)
                if (ix[k] >= 0 && ix[k] < s.width && iy[k] >= 0 && iy[k] < s.height)
                    sums.add(PixelAt(s, ix[k], iy[k]));
            row[j] = sums.pixel(count);
        }
    }
}

} // namespace qc::pixel
