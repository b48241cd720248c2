/*
 * Filters 8-bit pictures with minimum, maximum, box and median masks through OpenCV, and with
 * integer kernels and an adaptive noise filter through plain loops. The rank filters share one
 * routine, which checks its arguments, wraps the caller's memory as matrices and writes either
 * straight to the target or through the caller's buffer. Callers first ask the matching size
 * function for the buffer's bytes and then pass the same region and mask to the filter. Rows
 * beyond the region come from memory only where a border flag says so, but the Wiener filter takes
 * no border and always reads its whole mask from memory.
 */
#include "platform/ipp/IppFilter.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/ipp/IppCheck.h"

namespace qc::ipp {

using detail::CheckImage;
using detail::FirstError;
using detail::Row;

namespace {

// Rows the filter reads above and below a region from memory.
struct Extension {
    int32_t top = 0, bottom = 0;
};

// Splits the mask around row height / 2, the anchor OpenCV takes for {-1, -1}. A height of 5 gives
// 2 rows above and 2 below, a height of 4 gives 2 above and 1 below. A side without its flag
// counts 0 rows and gets the border instead.
Extension InMemoryRows(Size mask, int32_t border) {
    const int32_t above = mask.height / 2, below = mask.height - 1 - mask.height / 2;
    return {(border & kBorderInMemTop) ? above : 0, (border & kBorderInMemBottom) ? below : 0};
}

// Only the low four bits choose the border; the in-memory flags are handled separately. Rank turns
// the -1 into an argument error.
int OpenCvBorder(int32_t border) {
    switch (border & 0x0F) {
    case kBorderConst:
        return cv::BORDER_CONSTANT;
    case kBorderRepl:
        return cv::BORDER_REPLICATE;
    case kBorderMirror:
        return cv::BORDER_REFLECT_101;
    default:
        return -1;
    }
}

Status CheckMask(Size roi, Size mask, int32_t border) {
    if (mask.width <= 0 || mask.height <= 0)
        return kStsSizeErr;
    // A mask taller than the region is accepted once either in-memory flag is set, since rows
    // outside the region can then fill it. The width has no such exception because columns are
    // never read from outside.
    const bool inMemory = (border & (kBorderInMemTop | kBorderInMemBottom)) != 0;
    if (mask.width > roi.width || (mask.height > roi.height && !inMemory))
        return kStsSizeErr;
    return kStsNoErr;
}

// The in-memory rows number at most mask.height - 1, so this leaves one row to spare. The sum is
// taken in size_t after the width is widened, and the caller checks it against the 32-bit limit.
size_t RankBufferBytes(Size roi, Size mask, int32_t channels) {
    // The filtered rows of the region with the in-memory rows at most on both sides.
    return size_t(roi.width) * channels * size_t(roi.height + mask.height);
}

// Pads the input by (l, r, t, b) with the border, filters the padded picture and cuts the result
// back into `out`. The two scratch pictures come from the layer's allocator: -9 when it fails, with
// nothing written.
template <class Filter>
Status Padded(const cv::Mat& in, cv::Mat& out, int l, int r, int t, int b, int border,
              const cv::Scalar& value, Filter filter) {
    const int rows = in.rows + t + b, cols = in.cols + l + r;
    const size_t bytes = size_t(rows) * cols * in.elemSize();
    // Both blocks are obtained before anything is filtered, which is what keeps the target
    // untouched on failure. They are freed when the function returns, after the result has been
    // copied out.
    AlignedBuffer padBuffer{bytes}, fullBuffer{bytes};
    if (!padBuffer || !fullBuffer)
        return kStsMemAllocErr;
    cv::Mat padded(rows, cols, in.type(), padBuffer.get()),
        full(rows, cols, in.type(), fullBuffer.get());
    cv::copyMakeBorder(in, padded, t, b, l, r, border, value);
    filter(padded, full);
    // The filter's own border handling spoils only the outer margin, which this cut removes. The
    // rectangle has the size and type of `out`, so copyTo writes into the memory it already wraps
    // and does not allocate a new matrix.
    full(cv::Rect(l, t, in.cols, in.rows)).copyTo(out);
    return kStsNoErr;
}

// Whether two images of `rows` rows of `rowBytes` bytes (steps at least that) share a byte.
bool Overlap(const uint8_t* a, int32_t aStep, const uint8_t* b, int32_t bStep, int32_t rows,
             size_t rowBytes) {
    // Addresses are compared as integers, because ordering pointers into unrelated blocks is not
    // defined.
    const auto begin = [](const uint8_t* p) { return reinterpret_cast<uintptr_t>(p); };
    const auto end = [&](const uint8_t* p, int32_t step) {
        return begin(p) + size_t(step) * size_t(rows - 1) + rowBytes;
    };
    // Compares the whole spans from first to last byte, gaps between rows included. Two
    // side-by-side parts of one wide picture therefore count as overlapping, which costs only the
    // detour through the buffer.
    return begin(a) < end(b, bStep) && begin(b) < end(a, aStep);
}

Status Rank(RankKind kind, int32_t channels, const uint8_t* src, int32_t srcStep, uint8_t* dst,
            int32_t dstStep, Size roi, Size mask, int32_t border, const uint8_t* borderValue,
            uint8_t* buffer) {
    // The buffer is required even when the result later goes straight to the target, so a call
    // does not pass or fail depending on where its images lie.
    if (!buffer)
        return kStsNullPtrErr;
    if (Status s =
            FirstError({CheckImage(src, srcStep, roi, channels),
                        CheckImage(dst, dstStep, roi, channels), CheckMask(roi, mask, border)}))
        return s;
    const int cvBorder = OpenCvBorder(border);
    // Any bit outside the border code and the two in-memory flags is refused, not ignored.
    if (cvBorder < 0 || (border & ~(0x0F | kBorderInMemTop | kBorderInMemBottom)))
        return kStsBadArgErr;
    // OpenCV's median takes a single odd size, so only square masks with a true centre pixel are
    // possible.
    if (kind == RankKind::kMedian && (mask.width != mask.height || mask.width % 2 == 0))
        return kStsSizeErr;
    detail::UseOpenCv();
    const Extension ext = InMemoryRows(mask, border);
    const int type = CV_8UC(channels);
    const int rows = roi.height + ext.top + ext.bottom;
    // The matrix starts ext.top rows before src, so with the flags set the caller must own those
    // rows. OpenCV applies the border at the matrix's edges, thus beyond the in-memory rows. The
    // const_cast is only for the constructor; the filters just read `in`.
    const cv::Mat in(rows, roi.width, type, const_cast<uint8_t*>(Row(src, srcStep, -ext.top)),
                     size_t(srcStep));
    // Without rows read beyond the region, the result goes straight into the target when the two
    // do not share memory (the same bytes, without the copy through the buffer).
    const size_t rowBytes = size_t(roi.width) * channels;
    const bool direct = ext.top == 0 && ext.bottom == 0 &&
                        !Overlap(src, srcStep, dst, dstStep, roi.height, rowBytes);
    // Both forms already have the size and type the filter produces, so OpenCV keeps this memory.
    // In the buffer the rows are packed without gaps, whatever the target's step.
    cv::Mat out = direct ? cv::Mat(rows, roi.width, type, dst, size_t(dstStep))
                         : cv::Mat(rows, roi.width, type, buffer, rowBytes);
    // A null borderValue means a border of 0 in every channel. The value matters only for the
    // constant border.
    cv::Scalar value;
    for (int c = 0; c < channels; ++c)
        value[c] = borderValue ? borderValue[c] : 0;
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, {mask.width, mask.height});
    switch (kind) {
    case RankKind::kMin:
        cv::erode(in, out, kernel, {-1, -1}, 1, cvBorder, value);
        break;
    case RankKind::kMax:
        cv::dilate(in, out, kernel, {-1, -1}, 1, cvBorder, value);
        break;
    case RankKind::kBox:
        if (cvBorder == cv::BORDER_CONSTANT) {
            // OpenCV's box filter takes no border value: pad with it first.
            const int l = mask.width / 2, t = mask.height / 2;
            const Status s =
                Padded(in, out, l, mask.width - 1 - l, t, mask.height - 1 - t, cvBorder, value,
                       [&](const cv::Mat& a, cv::Mat& b) {
                           cv::blur(a, b, {mask.width, mask.height}, {-1, -1}, cv::BORDER_CONSTANT);
                       });
            if (s != kStsNoErr)
                return s;
        } else {
            cv::blur(in, out, {mask.width, mask.height}, {-1, -1}, cvBorder);
        }
        break;
    case RankKind::kMedian:
        if (cvBorder != cv::BORDER_REPLICATE) {
            // OpenCV's median knows only the replicated border: pad first.
            const int k = mask.width / 2;
            const Status s =
                Padded(in, out, k, k, k, k, cvBorder, value,
                       [&](const cv::Mat& a, cv::Mat& b) { cv::medianBlur(a, b, mask.width); });
            if (s != kStsNoErr)
                return s;
        } else {
            cv::medianBlur(in, out, mask.width);
        }
        break;
    }
    if (direct)
        return kStsNoErr;
    // Skips the ext.top filtered rows that belong to the memory above the region; those below it
    // are never reached.
    for (int32_t y = 0; y < roi.height; ++y)
        std::memcpy(Row(dst, dstStep, y), buffer + rowBytes * size_t(y + ext.top), rowBytes);
    return kStsNoErr;
}

// Written as !(v > 0) so that a NaN also gives 0. The upper bound is tested before the conversion,
// and halves round away from zero: 2.5 becomes 3.
inline uint8_t Sat8(double v) {
    if (!(v > 0))
        return 0;
    return v >= 255 ? 255 : static_cast<uint8_t>(std::lround(v));
}

} // namespace

// The kind does not affect the size. For 1920 x 1080 with four channels and a 5 x 5 mask the
// result is 1920 * 4 * 1085 = 8332800 bytes. A size that does not fit in int32_t is an error, and
// *bytes is then left as it was.
Status FilterGetBufferSize(RankKind, Size roi, Size mask, int32_t channels, int32_t* bytes) {
    if (!bytes)
        return kStsNullPtrErr;
    if (Status s = detail::CheckRoi(roi))
        return s;
    if (mask.width <= 0 || mask.height <= 0)
        return kStsSizeErr;
    if (channels != 1 && channels != 4)
        return kStsBadArgErr;
    const size_t n = RankBufferBytes(roi, mask, channels);
    if (n > size_t(INT32_MAX))
        return kStsSizeErr;
    *bytes = int32_t(n);
    return kStsNoErr;
}

Status FilterBorder_C4(RankKind kind, const uint8_t* src, int32_t srcStep, uint8_t* dst,
                       int32_t dstStep, Size roi, Size mask, int32_t border,
                       const uint8_t* borderValue, uint8_t* buffer) {
    return Rank(kind, 4, src, srcStep, dst, dstStep, roi, mask, border, borderValue, buffer);
}

Status FilterBorder_C1(RankKind kind, const uint8_t* src, int32_t srcStep, uint8_t* dst,
                       int32_t dstStep, Size roi, Size mask, int32_t border, uint8_t borderValue,
                       uint8_t* buffer) {
    // The single value is passed by address, which is valid because Rank reads it before
    // returning.
    return Rank(kind, 1, src, srcStep, dst, dstStep, roi, mask, border, &borderValue, buffer);
}

Status FilterGeneralGetBufferSize(Size roi, Size kernelSize, int32_t* bytes) {
    if (!bytes)
        return kStsNullPtrErr;
    if (Status s = detail::CheckRoi(roi))
        return s;
    if (kernelSize.width <= 0 || kernelSize.height <= 0)
        return kStsSizeErr;
    // Row pointers of the kernel's rows for one output row.
    *bytes = int32_t(sizeof(const uint8_t*) * size_t(kernelSize.height));
    return kStsNoErr;
}

Status FilterGeneral16s_C4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                           Size roi, const int16_t* kernel, Size kernelSize, int32_t divisor,
                           int32_t border, uint8_t* buffer) {
    if (!kernel || !buffer)
        return kStsNullPtrErr;
    if (Status s = FirstError({CheckImage(src, srcStep, roi, 4), CheckImage(dst, dstStep, roi, 4),
                               CheckMask(roi, kernelSize, border)}))
        return s;
    if (divisor == 0 || (border & 0x0F) != kBorderRepl ||
        (border & ~(0x0F | kBorderInMemTop | kBorderInMemBottom)))
        return kStsBadArgErr;
    if (src == dst)
        return kStsBadArgErr; // the filter reads rows it would already have written
    const int32_t ax = kernelSize.width / 2, ay = kernelSize.height / 2;
    const bool top = border & kBorderInMemTop, bottom = border & kBorderInMemBottom;
    // The buffer serves as an array of kernelSize.height row pointers, so it must be aligned for
    // pointers. It is refilled for each output row.
    auto** rows = reinterpret_cast<const uint8_t**>(buffer);
    for (int32_t y = 0; y < roi.height; ++y) {
        for (int32_t j = 0; j < kernelSize.height; ++j) {
            // With three kernel rows, y = 0 and j = 0 give sy = -1. Without the top flag that
            // becomes row 0 again; with it, the row above src is read. The bottom edge works the
            // same way.
            int32_t sy = y + j - ay;
            if (sy < 0 && !top)
                sy = 0;
            if (sy >= roi.height && !bottom)
                sy = roi.height - 1;
            rows[j] = Row(src, srcStep, sy);
        }
        uint8_t* d = Row(dst, dstStep, y);
        for (int32_t x = 0; x < roi.width; ++x)
            for (int c = 0; c < 4; ++c) {
                // 64 bits are needed: one product can reach 32768 * 255 = 8355840, and 258 of
                // those already exceed a 32-bit sum.
                int64_t sum = 0;
                for (int32_t j = 0; j < kernelSize.height; ++j)
                    for (int32_t i = 0; i < kernelSize.width; ++i) {
                        // Columns are clamped whatever the flags say, since these cover only rows.
                        // The kernel is applied as stored, without flipping: its first entry
                        // weighs the pixel up and to the left.
                        const int32_t sx = std::clamp(x + i - ax, 0, roi.width - 1);
                        sum += int64_t(kernel[j * kernelSize.width + i]) * rows[j][sx * 4 + c];
                    }
                // Dividing in double keeps the fraction for Sat8 to round, where an integer
                // division would cut it off. A sum of 5 with divisor 2 gives 3. All four channels
                // are filtered, the fourth like the others.
                d[x * 4 + c] = Sat8(double(sum) / divisor);
            }
    }
    return kStsNoErr;
}

// Needs 48 bytes per pixel: two doubles for each of three channels. The mask is only checked for
// being positive and does not change the size.
Status FilterWienerGetBufferSize(Size roi, Size mask, int32_t* bytes) {
    if (!bytes)
        return kStsNullPtrErr;
    if (Status s = detail::CheckRoi(roi))
        return s;
    if (mask.width <= 0 || mask.height <= 0)
        return kStsSizeErr;
    // Local mean and variance of every pixel and channel, in doubles.
    const size_t n = size_t(roi.width) * roi.height * 3 * 2 * sizeof(double);
    if (n > size_t(INT32_MAX))
        return kStsSizeErr;
    *bytes = int32_t(n);
    return kStsNoErr;
}

// Pulls each pixel towards its local mean, strongly in flat areas and little where the local
// variance is well above the noise. The first pass gathers all statistics before the second writes
// a pixel, so the target may be the source itself with the same step. The fourth byte is not
// written.
Status FilterWiener_AC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                        Size roi, Size mask, Point anchor, const float noise[3], uint8_t* buffer) {
    if (!noise || !buffer)
        return kStsNullPtrErr;
    if (Status s = FirstError({CheckImage(src, srcStep, roi, 4), CheckImage(dst, dstStep, roi, 4)}))
        return s;
    if (mask.width <= 0 || mask.height <= 0)
        return kStsSizeErr;
    if (anchor.x < 0 || anchor.y < 0 || anchor.x >= mask.width || anchor.y >= mask.height)
        return kStsBadArgErr;
    for (int c = 0; c < 3; ++c)
        if (!std::isfinite(noise[c]))
            return kStsBadArgErr;
    // The means fill the first half of the buffer and the variances the second, so it must be
    // aligned for doubles.
    auto* mean = reinterpret_cast<double*>(buffer);
    double* var = mean + size_t(roi.width) * roi.height * 3;
    const double count = double(mask.width) * mask.height;
    double meanVariance[3] = {};
    for (int32_t y = 0; y < roi.height; ++y)
        for (int32_t x = 0; x < roi.width; ++x)
            for (int c = 0; c < 3; ++c) {
                double s = 0, s2 = 0;
                for (int32_t j = 0; j < mask.height; ++j) {
                    // No clamping here: the caller must own anchor.y rows above the region and
                    // mask.height - 1 - anchor.y below it, and the matching columns at the sides.
                    const uint8_t* r = Row(src, srcStep, y + j - anchor.y);
                    for (int32_t i = 0; i < mask.width; ++i) {
                        const double v = r[(x + i - anchor.x) * 4 + c];
                        s += v, s2 += v * v;
                    }
                }
                const size_t k = (size_t(y) * roi.width + x) * 3 + c;
                mean[k] = s / count;
                // Mean of squares minus squared mean. Rounding can push it slightly below 0 in a
                // flat area, hence the floor at 0.
                var[k] = std::max(s2 / count - mean[k] * mean[k], 0.0);
                meanVariance[c] += var[k];
            }
    // A positive noise is a variance on a 0..1 scale and is brought to byte scale: 0.01 becomes
    // 650.25. Zero or a negative value means the channel's average local variance is used instead.
    double n[3];
    for (int c = 0; c < 3; ++c)
        n[c] = noise[c] > 0 ? double(noise[c]) * 255.0 * 255.0
                            : meanVariance[c] / (double(roi.width) * roi.height);
    for (int32_t y = 0; y < roi.height; ++y) {
        const uint8_t* s = Row(src, srcStep, y);
        uint8_t* d = Row(dst, dstStep, y);
        for (int32_t x = 0; x < roi.width; ++x)
            for (int c = 0; c < 3; ++c) {
                const size_t k = (size_t(y) * roi.width + x) * 3 + c;
                const double m = mean[k], v = var[k];
                // With mean 100, variance 400 and noise 100 the gain is 0.75, so a pixel of 120
                // becomes 115. A variance at or below the noise gives the plain mean, and the test
                // on v avoids dividing by 0.
                const double gain = v > 0 ? std::max(v - n[c], 0.0) / v : 0.0;
                d[x * 4 + c] = Sat8(m + gain * (s[x * 4 + c] - m));
            }
    }
    return kStsNoErr;
}

} // namespace qc::ipp
