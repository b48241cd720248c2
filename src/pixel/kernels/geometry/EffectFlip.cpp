// Flip, mirror, shift and resample of CEffectsDrawHelper: small transforms of the whole picture on
// the calling thread. Flip works in memory order, the others in the images' own row order.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pixel/kernels/EffectsDrawHelper.h"
#include "platform/ipp/IppColor.h"
#include "platform/ipp/IppCore.h"

namespace qc::pixel {

namespace {

// NaN fails both comparisons, so a coordinate that is not a number counts as outside.
bool InRange(double v, int32_t size) {
    return v >= 0 && v < size;
}

// Folds about 0 and size - 1 (period 2 (size - 1)).
double Reflect(double v, int32_t size) {
    // With size 5, p is 4: 6 comes back as 2 * 4 - 6 = 2, and 8 is a whole period and comes back
    // as 0. The sign is dropped first, since the fold is symmetric about 0.
    const double p = size - 1;
    // A one-pixel axis has no period, and fmod by 0 would give NaN, so everything folds to pixel
    // 0.
    if (p <= 0)
        return 0;
    v = std::fmod(std::fabs(v), 2 * p);
    return v > p ? 2 * p - v : v;
}

// Moves by whole periods of size - 1 into [0, size - 1]: values above end in (0, size - 1], values
// below in [0, size - 1).
double Wrap(double v, int32_t size) {
    const double p = size - 1;
    if (p <= 0)
        return 0;
    // With size 5, 6 becomes 2 and 8 becomes 4. A whole number of periods ends on the last pixel
    // here, so size - 1 itself and its multiples agree.
    if (v > p) {
        const double r = std::fmod(v, p);
        return r == 0 ? p : r;
    }
    // With size 5, -1 becomes 3. An exact multiple such as -4 leaves no negative remainder and
    // becomes 0.
    if (v < 0) {
        const double r = std::fmod(v, p);
        return r < 0 ? r + p : 0;
    }
    return v;
}

// The size comes from the first view, so the second must hold at least as many rows and pixels.
// Rows are copied one at a time because each view has its own stride.
void CopyRows(const KernelView& from, const KernelView& to) {
    for (int32_t y = 0; y < from.height; ++y)
        std::memcpy(GetRowAddress(to.data, y, to.stride), GetRowAddress(from.data, y, from.stride),
                    size_t(from.width) * 4);
}

} // namespace

// Blends one channel of the four pixels around (x, y), for images of four bytes per pixel.
// Positions outside the image give 0, so callers need no bounds check of their own.
uint8_t BilinearSampleChannel8(void*, double x, double y, const uint8_t* row0, int32_t width,
                               int32_t height, int32_t stride, int32_t channel) {
    // The negated test also catches NaN, and the limit keeps the casts to int64_t below within
    // range.
    if (!(std::fabs(x) < 1e9 && std::fabs(y) < 1e9) || !row0 || channel < 0 || channel > 3)
        return 0;
    int64_t ix = int64_t(std::floor(x)), iy = int64_t(std::floor(y));
    // The blend needs a pixel to the right, so a position in the last column moves back one whole
    // pixel and keeps its fraction. With width 3, x = 2 reads column 1. Rows below work the same
    // way.
    if (ix == width - 1)
        --ix, x -= 1;
    if (iy == height - 1)
        --iy, y -= 1;
    if (ix < 0 || iy < 0 || ix + 1 >= width || iy + 1 >= height)
        return 0;
    const double a = x - double(ix), b = y - double(iy);
    const uint8_t* p00 = GetRowAddress(row0, iy, stride) + ix * 4 + channel;
    const uint8_t* p01 = GetRowAddress(row0, iy + 1, stride) + ix * 4 + channel;
    // The four weights sum to 1, so the result stays within a byte; the cast drops the fraction.
    return uint8_t((1 - a) * (1 - b) * p00[0] + a * (1 - b) * p00[4] + (1 - a) * b * p01[0] +
                   a * b * p01[4]);
}

// The mirror is written straight to the target and then mixed there. Any direction outside 0 to 2
// skips the mirror but still runs the mix.
void CEffectsDrawHelper::TransformFlip(const int*, EffectKernelParams& params, int32_t direction) {
    const KernelView& s = params.source;
    const KernelView& t = params.target;
    if (direction >= 0 && direction <= 2)
        ipp::MirrorC4(s.lowestRow, s.pitch, t.lowestRow, t.pitch, {s.width, s.height},
                      ipp::Axis(direction));
    OpacityMix4(params);
}

// Copies the picture, then rewrites a zone at one edge, line by line. Each line is sampled from
// the source into a buffer, blurred along its length and stored in the target. Types 8102 and 8103
// work on columns, 8100 and 8101 on rows; level is the zone's depth in percent.
void CEffectsDrawHelper::TransformMirror(const int*, EffectKernelParams& params, double level,
                                         int32_t type) {
    const KernelView& src = params.source;
    const KernelView& dst = params.target;
    if (type < 8100 || type > 8103 || src.width <= 0 || src.height <= 0)
        return;
    // NaN is replaced first because the comparisons in clamp would not stop it, and it must not
    // reach the integer cast of d.
    level = std::isnan(level) ? 0 : std::clamp(level, 0.0, 100.0);
    const bool columns = type >= 8102;
    CopyRows(src, dst);
    const int32_t size = columns ? src.width : src.height;
    const int32_t n = columns ? src.height : src.width; // pixels on one mirrored line
    // Counting from size - 2 leaves at least one line outside the zone of d + 1 lines: size 10 at
    // level 100 gives d = 8, so nine lines.
    const int32_t d = int32_t((size - 2) * level * 0.01);
    // The divisions by d below need it positive. At a low level or on a very short axis the plain
    // copy is the result.
    if (d <= 0 || d >= size - 1)
        return;
    ipp::AlignedBuffer line(size_t(n) * 4);
    if (!line)
        return;
    uint8_t* buf = line.get();
    const int32_t L = size - d - 1;
    const bool fromFar = type == 8102 || type == 8101;
    for (int32_t e = 0; e <= d; ++e) {
        const double s = fromFar ? d + double(e) * L / d : L - double(e) * L / d;
        // The whole line is buffered before any of it is stored, because the blur needs unblurred
        // neighbours on both sides.
        for (int32_t i = 0; i < n; ++i)
            for (int32_t c = 0; c < 4; ++c)
                buf[i * 4 + c] =
                    BilinearSampleChannel8(nullptr, columns ? s : i, columns ? i : s, src.data,
                                           src.width, src.height, src.stride, c);
        const int32_t at = fromFar ? d - e : L + e;
        // The blur radius grows from 0 at the inner end of the zone to 10 at the picture's edge; d
        // = 4 gives 0, 2, 5, 7, 10.
        const int32_t r = 10 * e / d;
        for (int32_t i = 0; i < n; ++i) {
            // The window is cut at the ends of the line and the sum divided by the pixels really
            // in it, so the ends do not darken.
            const int32_t lo = std::max(0, i - r), hi = std::min(n - 1, i + r);
            uint8_t* out = columns ? GetRowAddress(dst.data, i, dst.stride) + int64_t(at) * 4
                                   : GetRowAddress(dst.data, at, dst.stride) + int64_t(i) * 4;
            for (int32_t c = 0; c < 4; ++c) {
                int32_t sum = 0;
                for (int32_t k = lo; k <= hi; ++k)
                    sum += buf[k * 4 + c];
                out[c] = uint8_t(sum / (hi - lo + 1));
            }
        }
    }
}

// Positive dx moves the picture to higher columns, positive dy to lower rows, since target row y
// reads source row y + dy.
void CEffectsDrawHelper::TransformShift(const int*, EffectKernelParams& params, int32_t dx,
                                        int32_t dy) {
    const KernelView& s = params.source;
    const KernelView& t = params.target;
    if (s.width <= 0 || s.height <= 0)
        return;
    if (dx == 0 && dy == 0) {
        CopyRows(s, t);
        return;
    }
    // The copy loop skips everything the shifted picture does not cover, so the target has to be
    // cleared beforehand.
    FillPixels32(t.data, s.width, s.height, t.stride, 0);
    // 64-bit sums keep extreme shifts from overflowing. With width 6, dx = 2 fills columns 2 to 5
    // from 0 to 3, and dx = -2 fills 0 to 3 from 2 to 5. A shift of a full width or more leaves x0
    // >= x1.
    const int64_t x0 = std::max<int64_t>(0, dx),
                  x1 = std::min<int64_t>(s.width, int64_t(s.width) + dx);
    for (int32_t y = 0; y < s.height; ++y) {
        const int64_t sy = int64_t(y) + dy;
        if (sy < 0 || sy >= s.height || x0 >= x1)
            continue;
        std::memcpy(GetRowAddress(t.data, y, t.stride) + x0 * 4,
                    GetRowAddress(s.data, sy, s.stride) + (x0 - dx) * 4, size_t(x1 - x0) * 4);
    }
}

// Walks the target and looks up one source pixel for each, without blending. The scales multiply
// the distance from the centre in source coordinates, so 2 steps over every other pixel. The
// centre is given as a fraction of the picture's size.
void CEffectsDrawHelper::TransformResample(const int*, EffectKernelParams& params, double scaleX,
                                           double scaleY, int32_t edgeMode, double centreX,
                                           double centreY) {
    const KernelView& s = params.source;
    const KernelView& t = params.target;
    if (s.width <= 0 || s.height <= 0 || !std::isfinite(scaleX) || !std::isfinite(scaleY) ||
        !std::isfinite(centreX) || !std::isfinite(centreY))
        return;
    // Mode 0 reflects only vertically, 1 only horizontally and 2 both ways; any other value wraps
    // on both axes.
    const bool reflectX = edgeMode == 1 || edgeMode == 2;
    const bool reflectY = edgeMode == 0 || edgeMode == 2;
    const double cx = s.width * centreX, cy = s.height * centreY;
    for (int32_t i = 0; i < s.height; ++i) {
        double y = cy + (i - cy) * scaleY;
        y = reflectY ? Reflect(y, s.height) : Wrap(y, s.height);
        auto* out = reinterpret_cast<uint32_t*>(GetRowAddress(t.data, i, t.stride));
        // Finite inputs can still multiply to infinity, and where the fold turns that into NaN,
        // row is null and the line is written as 0.
        const auto* row = InRange(std::floor(y), s.height)
                              ? reinterpret_cast<const uint32_t*>(
                                    GetRowAddress(s.data, int64_t(std::floor(y)), s.stride))
                              : nullptr;
        for (int32_t j = 0; j < s.width; ++j) {
            double x = cx + (j - cx) * scaleX;
            x = reflectX ? Reflect(x, s.width) : Wrap(x, s.width);
            const double fx = std::floor(x);
            out[j] = row && InRange(fx, s.width) ? row[int64_t(fx)] : 0;
        }
    }
    OpacityMix4(params);
}

} // namespace qc::pixel
