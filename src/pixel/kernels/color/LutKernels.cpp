/*
 * Recolours 4-byte pixels through three 1D curves or one 3D table. ApplyLUT1D and ApplyLUT3D pick
 * a variant by number and give it to ApplyLut, which calls it once for the whole image or, with
 * options, once per row range through RunStripedKernel. A variant is a small formula handed to
 * Apply1D or Apply3D: Positions first places the 256 byte values on the table, then ForPixels
 * walks the rows. The 1D path turns the formula into byte tables before touching a pixel, while
 * the 3D path evaluates it per pixel. The table is only read, so stripes share it, and it must
 * stay unchanged until the run ends.
 */
#include "pixel/kernels/color/LutKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/lut/LutReaders.h"

namespace qc::pixel {

namespace {

// Where a byte falls on a table of `size` points: p = byte * (size - 1) * float(1/255), in single
// precision; lower index, upper index, fraction and the nearest index (halves up).
struct Position {
    int32_t lower, upper, nearest;
    float fraction;
};

// Needs size >= 2. With 33 points the scale is 32/255, so byte 4 gives p = 0.502: lower 0, upper
// 1, fraction 0.502, nearest 1. Byte 3 gives 0.376 and nearest 0.
void Positions(int32_t size, Position (&out)[256]) {
    const float scale = float(size - 1) * (1.0f / 255.0f);
    for (int32_t b = 0; b < 256; ++b) {
        const float p = float(b) * scale;
        const int32_t i = static_cast<int32_t>(p);
        // The upper index is held at the last point, because byte 255 can land exactly on it and i
        // + 1 would read past the table. The half is added in double: in single precision a p just
        // below 0.5 could round up to 1 and pick the wrong point.
        out[b] = {i, std::min(i + 1, size - 1), static_cast<int32_t>(double(p) + 0.5),
                  p - float(i)};
    }
}

// An output value as a byte: v * 255 clamped in single precision first (NaN gives 0), then
// truncated.
inline uint8_t OutputByte(float v) {
    const float x = v * 255.0f;
    // Written as a negated test so that NaN, which fails each comparison, takes this branch
    // together with zero and the negatives.
    if (!(x > 0.0f))
        return 0;
    // The upper limit is tested before the cast, since converting a float outside the integer's
    // range is undefined. Below it the fraction is dropped, not rounded: 1/32 gives 7.97 and so 7.
    return x >= 255.0f ? 255 : static_cast<uint8_t>(static_cast<int32_t>(x));
}

// Each pixel's new B, G, R from its source pixel; alpha copied (each pixel read before it is
// written, so source and target may be one image).
template <class PixelFn>
void ForPixels(uint8_t* target, int32_t targetStride, const uint8_t* source, int32_t sourceStride,
               int32_t width, int32_t rows, PixelFn fn) {
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* s = GetRowAddress(source, y, sourceStride);
        uint8_t* t = GetRowAddress(target, y, targetStride);
        for (int32_t x = 0; x < width; ++x, s += 4, t += 4) {
            // fn fills only the first three bytes; the fourth comes from the source before the
            // pixel is written as a whole.
            uint8_t out[4];
            fn(s, out);
            out[3] = s[3];
            std::memcpy(t, out, 4);
        }
    }
}

bool Usable1D(const LUT1DContext* c) {
    // Two points are the least that span an interval, and the upper limit keeps each index inside
    // the curves.
    return c && c->size >= 2 && c->size <= LUT1DContext::kMaxPoints;
}
bool Usable3D(const LUT3DContext* t) {
    // The entry pointer is checked as well, because a context can exist without a table.
    return t && t->table && t->size >= 2;
}

// Every byte of a 1D curve depends only on the byte, so each variant fills three 256-byte tables
// with its formula and then looks them up.
template <class Formula>
int32_t Apply1D(const LUT1DContext* curves, uint8_t* target, int32_t targetStride,
                const uint8_t* source, int32_t sourceStride, int32_t width, int32_t rows,
                Formula formula) {
    if (!Usable1D(curves) || !target || !source || width <= 0 || rows <= 0)
        return 0;
    Position pos[256];
    // All three curves have the same number of points, so one set of positions serves them all.
    Positions(curves->size, pos);
    // Blue, green, red is the byte order of a pixel, so index c picks both the curve and the pixel
    // byte.
    const float* channels[3] = {curves->blue, curves->green, curves->red};
    uint8_t tables[3][256];
    // These 768 evaluations are the whole cost of the formula, whatever the image size. They are
    // repeated on every call, so a striped run builds the tables once per stripe.
    for (int c = 0; c < 3; ++c)
        for (int32_t b = 0; b < 256; ++b)
            tables[c][b] = OutputByte(formula(channels[c], pos[b], curves->size));
    ForPixels(target, targetStride, source, sourceStride, width, rows,
              [&tables](const uint8_t* s, uint8_t* bgr) {
                  bgr[0] = tables[0][s[0]];
                  bgr[1] = tables[1][s[1]];
                  bgr[2] = tables[2][s[2]];
              });
    return 0;
}

// The four points around a position.
struct Four {
    float y0, y1, y2, y3;
};
// At the ends the missing outer point repeats the nearest one: with lower = 0, y0 equals y1, and
// with upper at the last point, y3 equals y2. The cubic formulas can thus run over the whole curve
// without a special case.
inline Four Neighbours(const float* c, const Position& p, int32_t size) {
    return {c[std::max(p.lower - 1, 0)], c[p.lower], c[p.upper],
            c[std::min(p.upper + 1, size - 1)]};
}

struct Vec {
    float r, g, b;
};
inline Vec Entry(const LUT3DContext* t, int32_t r, int32_t g, int32_t b) {
    // Blue varies fastest, then green, then red. With size 33, entry (1, 2, 3) is (1 * 33 + 2) *
    // 33 + 3 = 1158. Widening r first carries the whole product out in size_t.
    const LUT3DEntry& e = t->table[(size_t(r) * t->size + g) * t->size + b];
    return {e.x, e.y, e.z};
}
// Fraction 0 gives lo exactly, so a byte that falls on a table point returns that point unaltered.
inline Vec Lerp(const Vec& lo, const Vec& hi, float f) {
    return {(hi.r - lo.r) * f + lo.r, (hi.g - lo.g) * f + lo.g, (hi.b - lo.b) * f + lo.b};
}

// The result depends on three bytes together, so it cannot be reduced to byte tables as in
// Apply1D. Only the 256 positions are worked out beforehand, and interp runs for each pixel.
template <class Interp>
int32_t Apply3D(const LUT3DContext* table, uint8_t* target, int32_t targetStride,
                const uint8_t* source, int32_t sourceStride, int32_t width, int32_t rows,
                Interp interp) {
    if (!Usable3D(table) || !target || !source || width <= 0 || rows <= 0)
        return 0;
    Position pos[256];
    Positions(table->size, pos);
    ForPixels(target, targetStride, source, sourceStride, width, rows,
              [&](const uint8_t* s, uint8_t* bgr) {
                  // The pixel holds blue first but interp takes red, green, blue, hence the
                  // indices 2, 1, 0. The three writes below turn the order back.
                  const Vec v = interp(table, pos[s[2]], pos[s[1]], pos[s[0]]);
                  bgr[0] = OutputByte(v.b);
                  bgr[1] = OutputByte(v.g);
                  bgr[2] = OutputByte(v.r);
              });
    return 0;
}

} // namespace

int32_t ApplyLUT1DNearest(const LUT1DContext* curves, uint8_t* target, int32_t targetStride,
                          const uint8_t* source, int32_t sourceStride, int32_t width,
                          int32_t rows) {
    return Apply1D(curves, target, targetStride, source, sourceStride, width, rows,
                   [](const float* c, const Position& p, int32_t) { return c[p.nearest]; });
}

// Straight line between the two surrounding points. On the last point lower and upper coincide,
// the difference is 0 and the point itself comes out.
int32_t ApplyLUT1DLinear(const LUT1DContext* curves, uint8_t* target, int32_t targetStride,
                         const uint8_t* source, int32_t sourceStride, int32_t width, int32_t rows) {
    return Apply1D(curves, target, targetStride, source, sourceStride, width, rows,
                   [](const float* c, const Position& p, int32_t) {
                       return (c[p.upper] - c[p.lower]) * p.fraction + c[p.lower];
                   });
}

int32_t ApplyLUT1DCosine(const LUT1DContext* curves, uint8_t* target, int32_t targetStride,
                         const uint8_t* source, int32_t sourceStride, int32_t width, int32_t rows) {
    return Apply1D(curves, target, targetStride, source, sourceStride, width, rows,
                   [](const float* c, const Position& p, int32_t) {
                       const float angle = static_cast<float>(double(p.fraction) * M_PI);
                       // The weight runs from 0 to 1 like the fraction but flattens at both
                       // points: fraction 0.25 gives about 0.146, 0.5 gives 0.5. The curve
                       // therefore has zero slope at each table point.
                       const float w = (1.0f - std::cos(angle)) * 0.5f;
                       return (c[p.upper] - c[p.lower]) * w + c[p.lower];
                   });
}

int32_t ApplyLUT1DCubic(const LUT1DContext* curves, uint8_t* target, int32_t targetStride,
                        const uint8_t* source, int32_t sourceStride, int32_t width, int32_t rows) {
    return Apply1D(curves, target, targetStride, source, sourceStride, width, rows,
                   [](const float* c, const Position& p, int32_t size) {
                       const Four q = Neighbours(c, p, size);
                       const float f = p.fraction, f2 = f * f;
                       // The polynomial is a0 f^3 + a1 f^2 + a2 f + a3, which gives y1 at f = 0
                       // and y2 at f = 1. It does not keep straight lines: for points 0, 1, 2, 3
                       // the coefficients are 2, -3, 2, 1, and f = 0.25 gives 1.344 instead of
                       // 1.25.
                       const float a0 = ((q.y3 - q.y2) - q.y0) + q.y1;
                       const float a1 = (q.y0 - q.y1) - a0;
                       const float a2 = q.y2 - q.y0;
                       const float a3 = q.y1;
                       // The grouping is part of the result: another order of the same sum can
                       // round differently, and OutputByte's truncation can turn that into a
                       // different byte.
                       return ((a1 * f2 + (a0 * f) * f2) + a2 * f) + a3;
                   });
}

int32_t ApplyLUT1DCatmullRom(const LUT1DContext* curves, uint8_t* target, int32_t targetStride,
                             const uint8_t* source, int32_t sourceStride, int32_t width,
                             int32_t rows) {
    return Apply1D(curves, target, targetStride, source, sourceStride, width, rows,
                   [](const float* c, const Position& p, int32_t size) {
                       const Four q = Neighbours(c, p, size);
                       const float f = p.fraction;
                       // Unlike the cubic above, this one keeps evenly spaced points on their
                       // line: 0, 1, 2, 3 give c3 = 0, c2 = 0, c1 = 1, so the value is 1 + f.
                       // Elsewhere it can overshoot the points, which OutputByte clamps.
                       const float c3 = 1.5f * (q.y1 - q.y2) + 0.5f * (q.y3 - q.y0);
                       const float c2 = ((q.y0 - 2.5f * q.y1) + 2.0f * q.y2) - 0.5f * q.y3;
                       const float c1 = 0.5f * (q.y2 - q.y0);
                       return ((c3 * f + c2) * f + c1) * f + q.y1;
                   });
}

// Reads one entry per pixel, rounding each channel's index on its own.
int32_t ApplyLUT3DNearest(const LUT3DContext* table, uint8_t* target, int32_t targetStride,
                          const uint8_t* source, int32_t sourceStride, int32_t width,
                          int32_t rows) {
    return Apply3D(table, target, targetStride, source, sourceStride, width, rows,
                   [](const LUT3DContext* t, const Position& r, const Position& g,
                      const Position& b) { return Entry(t, r.nearest, g.nearest, b.nearest); });
}

int32_t ApplyLUT3DTrilinear(const LUT3DContext* table, uint8_t* target, int32_t targetStride,
                            const uint8_t* source, int32_t sourceStride, int32_t width,
                            int32_t rows) {
    return Apply3D(
        table, target, targetStride, source, sourceStride, width, rows,
        [](const LUT3DContext* t, const Position& r, const Position& g, const Position& b) {
            const int32_t r0 = r.lower, r1 = r.upper, g0 = g.lower, g1 = g.upper;
            const int32_t b0 = b.lower, b1 = b.upper;
            // Eight corners are reduced along red, then green, then blue. The digits in c00 to c11
            // are the green and blue index, so c10 has the upper green and lower blue.
            const Vec c00 = Lerp(Entry(t, r0, g0, b0), Entry(t, r1, g0, b0), r.fraction);
            const Vec c10 = Lerp(Entry(t, r0, g1, b0), Entry(t, r1, g1, b0), r.fraction);
            const Vec c01 = Lerp(Entry(t, r0, g0, b1), Entry(t, r1, g0, b1), r.fraction);
            const Vec c11 = Lerp(Entry(t, r0, g1, b1), Entry(t, r1, g1, b1), r.fraction);
            const Vec c0 = Lerp(c00, c10, g.fraction);
            const Vec c1 = Lerp(c01, c11, g.fraction);
            return Lerp(c0, c1, b.fraction);
        });
}

int32_t ApplyLUT3DTetrahedral(const LUT3DContext* table, uint8_t* target, int32_t targetStride,
                              const uint8_t* source, int32_t sourceStride, int32_t width,
                              int32_t rows) {
    return Apply3D(
        table, target, targetStride, source, sourceStride, width, rows,
        [](const LUT3DContext* t, const Position& r, const Position& g, const Position& b) {
            const float fr = r.fraction, fg = g.fraction, fb = b.fraction;
            // The cell is split into six tetrahedra that share the diagonal from c000 to c111. The
            // pixel's result walks from the first to the second, stepping to the upper index along
            // the axis with the largest fraction first, so four entries are enough.
            const Vec c000 = Entry(t, r.lower, g.lower, b.lower);
            const Vec c111 = Entry(t, r.upper, g.upper, b.upper);
            // Corner with red, green, blue taken from the upper index where the digit is 1.
            auto corner = [&](int dr, int dg, int db) {
                return Entry(t, dr ? r.upper : r.lower, dg ? g.upper : g.lower,
                             db ? b.upper : b.lower);
            };
            // w0 c000 + w1 a + w2 q + w3 c111, summed left to right.
            auto mix = [&](float w0, const Vec& a, float w1, const Vec& q, float w2, float w3) {
                return Vec{w0 * c000.r + w1 * a.r + w2 * q.r + w3 * c111.r,
                           w0 * c000.g + w1 * a.g + w2 * q.g + w3 * c111.g,
                           w0 * c000.b + w1 * a.b + w2 * q.b + w3 * c111.b};
            };
            // The branches sort the fractions. The weights are 1 - largest, largest - middle,
            // middle - smallest and smallest, which add up to 1. For fractions 0.7, 0.5, 0.2 in
            // red, green, blue they are 0.3, 0.2, 0.3, 0.2 on c000, corner(1,0,0), corner(1,1,0)
            // and c111.
            if (fr > fg) {
                if (fg > fb)
                    return mix(1 - fr, corner(1, 0, 0), fr - fg, corner(1, 1, 0), fg - fb, fb);
                if (fr > fb)
                    return mix(1 - fr, corner(1, 0, 0), fr - fb, corner(1, 0, 1), fb - fg, fg);
                return mix(1 - fb, corner(0, 0, 1), fb - fr, corner(1, 0, 1), fr - fg, fg);
            }
            if (fb > fg)
                return mix(1 - fb, corner(0, 0, 1), fb - fg, corner(0, 1, 1), fg - fr, fr);
            // Equal fractions may go to either neighbouring branch, as the corner they disagree on
            // gets weight 0. A grey pixel has three equal fractions, ends here and mixes only c000
            // and c111.
            if (fr >= fb)
                return mix(1 - fg, corner(0, 1, 0), fg - fr, corner(1, 1, 0), fr - fb, fb);
            return mix(1 - fg, corner(0, 1, 0), fg - fb, corner(0, 1, 1), fb - fr, fr);
        });
}

int32_t RunStripedKernel(CStripeExecutor* executor, const uint8_t* source, int32_t sourceWidth,
                         int32_t sourceHeight, int32_t sourceStride, uint8_t* target,
                         int32_t targetWidth, int32_t targetHeight, int32_t targetStride,
                         StripeKernel stripeKernel, const StripeOptions* stripeOptions) {
    // ImageView takes a writable pointer, so const is cast away for the source; the kernel built
    // in ApplyLut puts it back before reading.
    const ImageView s{const_cast<uint8_t*>(source), sourceWidth, sourceHeight, sourceStride};
    const ImageView t{target, targetWidth, targetHeight, targetStride};
    // Without options the executor argument is not used at all.
    if (!stripeOptions)
        return RunStriped(s, t, stripeKernel, nullptr);
    if (!executor)
        executor = CStripeExecutor::GetInstance();
    return executor->Run(s, t, std::move(stripeKernel), *stripeOptions);
}

namespace {

template <class Table, class Variant>
int32_t ApplyLut(uint8_t* target, int32_t targetStride, const uint8_t* source, int32_t sourceStride,
                 int32_t width, int32_t height, const Table* table, Variant variant,
                 const StripeOptions* options) {
    // Only images and size are checked here. A null or too small table is caught by the Usable
    // test inside the variant, on either path.
    if (!target || !source || width <= 0 || height <= 0)
        return 0;
    if (!options)
        return variant(table, target, targetStride, source, sourceStride, width, height);
    // The variant knows nothing of stripes: it gets pointers already moved to row `first` and
    // `count` as its number of rows. The lambda holds the table's address, not a copy, so the
    // table has to outlive the run.
    StripeKernel kernel = [table, variant](const ImageView& s, const ImageView& t, uint64_t,
                                           int32_t first, int32_t count) {
        return variant(table, GetRowAddress(t.data, first, t.stride), t.stride,
                       GetRowAddress(static_cast<const uint8_t*>(s.data), first, s.stride),
                       s.stride, t.width, count);
    };
    RunStripedKernel(nullptr, source, width, height, sourceStride, target, width, height,
                     targetStride, std::move(kernel), options);
    return 0;
}

} // namespace

int32_t ApplyLUT1D(uint8_t* target, int32_t targetStride, const uint8_t* source,
                   int32_t sourceStride, int32_t width, int32_t height, const LUT1DContext* curves,
                   int32_t interpolation, const StripeOptions* stripeOptions) {
    // Nearest is set beforehand, so its own number and unknown ones both end in the default
    // branch. The variants share one signature, which lets the choice be made once per image.
    LUT1DVariant variant = &ApplyLUT1DNearest;
    switch (interpolation) {
    case kLut1DLinear:
        variant = &ApplyLUT1DLinear;
        break;
    case kLut1DCosine:
        variant = &ApplyLUT1DCosine;
        break;
    case kLut1DCubic:
        variant = &ApplyLUT1DCubic;
        break;
    case kLut1DCatmullRom:
        variant = &ApplyLUT1DCatmullRom;
        break;
    default:
        break;
    }
    return ApplyLut(target, targetStride, source, sourceStride, width, height, curves, variant,
                    stripeOptions);
}

int32_t ApplyLUT3D(uint8_t* target, int32_t targetStride, const uint8_t* source,
                   int32_t sourceStride, int32_t width, int32_t height, const LUT3DContext* table,
                   int32_t interpolation, const StripeOptions* stripeOptions) {
    // Same rule as for the curves: a number that matches neither test leaves nearest in place.
    LUT3DVariant variant = &ApplyLUT3DNearest;
    if (interpolation == kLut3DTrilinear)
        variant = &ApplyLUT3DTrilinear;
    else if (interpolation == kLut3DTetrahedral)
        variant = &ApplyLUT3DTetrahedral;
    return ApplyLut(target, targetStride, source, sourceStride, width, height, table, variant,
                    stripeOptions);
}

} // namespace qc::pixel
