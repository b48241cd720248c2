/*
 * Re-expresses limited-range 4:2:0 pictures in another YCbCr matrix, and draws them as BGRA. Both
 * conversions derive their coefficients from the red and blue luma weights of a matrix code. The
 * matrix change works one chroma row at a time in 14-bit fixed point: it writes the new chroma and
 * leaves a luma correction per column in a row buffer, then adds that buffer to the one or two
 * luma rows the chroma row covers. SSE2 loops take whole blocks and scalar loops with the same
 * rounding finish each row. The BGRA path works pixel by pixel in doubles, and no state outlives a
 * call.
 */
#include "platform/media/writer/PlanarMatrix.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace media {

namespace {

// Shares of red and blue in luma; green is not stored because the three sum to 1.
struct Weights {
    double kr, kb;
};

// Codes without a case of their own, such as 0, 2, 5 and 6, fall to the BT.601 weights, so no
// input is refused.
Weights WeightsOf(std::int32_t matrix) {
    switch (matrix) {
    case 1: // BT.709
        return {0.2126, 0.0722};
    case 4: // FCC
        return {0.30, 0.11};
    case 7: // SMPTE 240M
        return {0.212, 0.087};
    case 9: // BT.2020
    case 10:
        return {0.2627, 0.0593};
    default: // BT.601
        return {0.299, 0.114};
    }
}

// (y, pb, pr) of R'G'B' and back.
void ToYPbPr(const Weights& w, const double rgb[3], double out[3]) {
    const double kg = 1 - w.kr - w.kb;
    out[0] = w.kr * rgb[0] + kg * rgb[1] + w.kb * rgb[2];
    // The divisor scales the blue difference to -0.5 .. 0.5: pure blue in BT.709 has luma 0.0722,
    // and 0.9278 / 1.8556 = 0.5.
    out[1] = (rgb[2] - out[0]) / (2 * (1 - w.kb));
    out[2] = (rgb[0] - out[0]) / (2 * (1 - w.kr));
}
void ToRgb(const Weights& w, const double ypbpr[3], double out[3]) {
    const double kg = 1 - w.kr - w.kb;
    out[0] = ypbpr[0] + 2 * (1 - w.kr) * ypbpr[2];
    out[2] = ypbpr[0] + 2 * (1 - w.kb) * ypbpr[1];
    // Green comes last because it is solved from the luma equation with the red and blue just
    // found.
    out[1] = (ypbpr[0] - w.kr * out[0] - w.kb * out[2]) / kg;
}

// 1.0 is held as 16384, so coefficients below 2.0 in size fit the signed 16-bit lanes of the
// multiply.
constexpr int kShift = 14;

std::uint8_t Clamp8(int v) {
    return std::uint8_t(std::clamp(v, 0, 255));
}

} // namespace

// Exact comparison of doubles works here because equal weights come from the same literals.
bool SameMatrixCoefficients(std::int32_t a, std::int32_t b) {
    const Weights x = WeightsOf(a), y = WeightsOf(b);
    return x.kr == y.kr && x.kb == y.kb;
}

void ConvertPlanarMatrix(const PlanarView& source, const PlanarTarget& target, int width,
                         int height, std::int32_t from, std::int32_t to) {
    // The columns of the linear map from (y, pb, pr) in `from` to (y, pb, pr) in `to`: luma maps to
    // itself (grey stays grey), so only the chroma columns are needed.
    const Weights wf = WeightsOf(from), wt = WeightsOf(to);
    double column[2][3];
    for (int c = 0; c < 2; ++c) {
        // Feeding a unit pb, then a unit pr, with zero luma through RGB yields one column of the
        // map each.
        const double unit[3] = {0, c == 0 ? 1.0 : 0.0, c == 1 ? 1.0 : 0.0};
        double rgb[3];
        ToRgb(wf, unit, rgb);
        ToYPbPr(wt, rgb, column[c]);
    }
    // Limited range: luma steps are 219 to the unit, chroma steps 224.
    const auto fixed = [](double v) { return int(std::lround(v * (1 << kShift))); };
    // Chroma codes drive a luma code here, hence the ratio of the two step sizes. From BT.601 to
    // BT.709 the pb column's luma part is about -0.1182, so yb is -1893; a db of 10 gives (-18930
    // + 8192) >> 14 = -1.
    const int yb = fixed(column[0][0] * 219 / 224), yr = fixed(column[1][0] * 219 / 224);
    const int bb = fixed(column[0][1]), br = fixed(column[1][1]);
    const int rb = fixed(column[0][2]), rr = fixed(column[1][2]);
    constexpr int kHalf = 1 << (kShift - 1);
    // A coefficient outside 16 bits would be cut by the packed multiply, so the scalar loop then
    // takes the whole row.
    const bool vector = std::max({std::abs(yb), std::abs(yr), std::abs(bb), std::abs(br),
                                  std::abs(rb), std::abs(rr)}) < 32768;
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    std::vector<std::int16_t> lumaOffset(std::size_t(cw) * 2 + 16);
    for (int cy = 0; cy < ch; ++cy) {
        const std::uint8_t* u = source.planes[1] + std::ptrdiff_t(cy) * source.pitches[1];
        const std::uint8_t* v = source.planes[2] + std::ptrdiff_t(cy) * source.pitches[2];
        std::uint8_t* uo = target.planes[1] + std::ptrdiff_t(cy) * target.pitches[1];
        std::uint8_t* vo = target.planes[2] + std::ptrdiff_t(cy) * target.pitches[2];
        std::int16_t* offset = lumaOffset.data();
        int x = 0;
        if (vector) {
            // Eight chroma samples at a time: each output a pair product (db, dr) . (c1, c2) in
            // 32 bits, rounded and shifted as below.
            const __m128i zero = _mm_setzero_si128(), centre = _mm_set1_epi16(128);
            const __m128i half = _mm_set1_epi32(kHalf);
            // The first factor sits in the low half, matching the db, dr interleaving below. Going
            // through uint16 keeps a negative first factor's sign bits out of the second.
            const auto pair = [](int first, int second) {
                return _mm_set1_epi32(int(std::uint32_t(std::uint16_t(first)) |
                                          std::uint32_t(std::uint16_t(second)) << 16));
            };
            const __m128i cb = pair(bb, br), cr = pair(rb, rr), cl = pair(yb, yr);
            const auto apply = [&](__m128i lo, __m128i hi, __m128i c) {
                const __m128i a =
                    _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(lo, c), half), kShift);
                const __m128i b =
                    _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(hi, c), half), kShift);
                return _mm_packs_epi32(a, b);
            };
            for (; x + 8 <= cw; x += 8) {
                const __m128i db = _mm_sub_epi16(
                    _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + x)),
                                      zero),
                    centre);
                const __m128i dr = _mm_sub_epi16(
                    _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + x)),
                                      zero),
                    centre);
                const __m128i lo = _mm_unpacklo_epi16(db, dr), hi = _mm_unpackhi_epi16(db, dr);
                // The centre is added back after the shift, and the unsigned pack then clamps as
                // Clamp8 does.
                const __m128i nu = _mm_add_epi16(apply(lo, hi, cb), centre);
                const __m128i nv = _mm_add_epi16(apply(lo, hi, cr), centre);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(uo + x), _mm_packus_epi16(nu, nu));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(vo + x), _mm_packus_epi16(nv, nv));
                const __m128i dy = apply(lo, hi, cl);
                // Each correction is stored twice, once for each luma column that shares the
                // chroma sample.
                _mm_storeu_si128(reinterpret_cast<__m128i*>(offset + 2 * x),
                                 _mm_unpacklo_epi16(dy, dy));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(offset + 2 * x + 8),
                                 _mm_unpackhi_epi16(dy, dy));
            }
        }
        // Finishes what the blocks of eight left: a width of 71 has 36 chroma samples, so the last
        // 4 come here.
        for (; x < cw; ++x) {
            const int db = u[x] - 128, dr = v[x] - 128;
            uo[x] = Clamp8(128 + ((bb * db + br * dr + kHalf) >> kShift));
            vo[x] = Clamp8(128 + ((rb * db + rr * dr + kHalf) >> kShift));
            const auto dy = std::int16_t((yb * db + yr * dr + kHalf) >> kShift);
            offset[2 * x] = dy;
            offset[2 * x + 1] = dy;
        }
        // With an odd height the last chroma row has a single luma row: for height 21, cy = 10
        // covers only y = 20.
        for (int y = 2 * cy; y < std::min(height, 2 * cy + 2); ++y) {
            const std::uint8_t* in = source.planes[0] + std::ptrdiff_t(y) * source.pitches[0];
            std::uint8_t* out = target.planes[0] + std::ptrdiff_t(y) * target.pitches[0];
            int i = 0;
            // Sixteen at a time, held to 0 .. 255 by the saturating pack.
            for (const __m128i zero = _mm_setzero_si128(); i + 16 <= width; i += 16) {
                const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
                const __m128i lo =
                    _mm_add_epi16(_mm_unpacklo_epi8(p, zero),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(offset + i)));
                const __m128i hi = _mm_add_epi16(
                    _mm_unpackhi_epi8(p, zero),
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(offset + i + 8)));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
            }
            // Takes the last width % 16 pixels, or the whole row when it is narrower than 16.
            for (; i < width; ++i)
                out[i] = Clamp8(in[i] + offset[i]);
        }
    }
}

void PlanarToBgra(const PlanarView& source, int width, int height, std::int32_t matrix,
                  std::uint8_t* bgra, int pitch) {
    const Weights w = WeightsOf(matrix);
    const double kg = 1 - w.kr - w.kb;
    // Stretches limited range to full: luma 235 gives (235 - 16) * 255 / 219 = 255.
    const double luma = 255.0 / 219, chroma = 255.0 / 224;
    const double rv = 2 * (1 - w.kr) * chroma, bu = 2 * (1 - w.kb) * chroma;
    // Green's chroma factors follow from the luma equation: what blue and red add, weighted, green
    // must cancel. For BT.601 gu is about -0.392.
    const double gu = -bu * w.kb / kg, gv = -rv * w.kr / kg;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* yr = source.planes[0] + std::ptrdiff_t(y) * source.pitches[0];
        const std::uint8_t* ur = source.planes[1] + std::ptrdiff_t(y / 2) * source.pitches[1];
        const std::uint8_t* vr = source.planes[2] + std::ptrdiff_t(y / 2) * source.pitches[2];
        std::uint8_t* out = bgra + std::ptrdiff_t(y) * pitch;
        for (int x = 0; x < width; ++x) {
            // Luma codes outside 16 .. 235 land outside 0 .. 255 (code 0 gives about -18.6) and
            // are held by Clamp8 after rounding.
            const double l = (yr[x] - 16) * luma, u = ur[x / 2] - 128.0, v = vr[x / 2] - 128.0;
            out[4 * x] = Clamp8(int(std::lround(l + bu * u)));
            out[4 * x + 1] = Clamp8(int(std::lround(l + gu * u + gv * v)));
            out[4 * x + 2] = Clamp8(int(std::lround(l + rv * v)));
            out[4 * x + 3] = 255;
        }
    }
}

} // namespace media
