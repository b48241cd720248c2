/*
 * Turns a BGRA picture into a full-size luma plane and two chroma planes halved in both
 * directions. Prepare inverts the colour table into nine factors and sizes the ring of chroma
 * rows; Convert depends on both. For each chroma row, Convert first reads the source rows it still
 * lacks, writing their luma straight to the target and keeping their chroma in the ring, then
 * filters down the ring. The row work runs from the widest kernel to the narrowest, each starting
 * where the last stopped, so all of them must round alike or a pixel's value would depend on its
 * column.
 */
#include "platform/media/writer/BgraToPlanar.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <cstring>

namespace media {

namespace {

// Division rounded half away from zero, truncating as C does.
std::int64_t RoundedDiv(std::int64_t a, std::int64_t b) {
    // Holds for positive b only. With b = 2, 7 gives (7 + 1) / 2 = 4 and -7 gives (-7 - 1) / 2 =
    // -4.
    return a >= 0 ? (a + (b >> 1)) / b : (a - (b >> 1)) / b;
}

// The filter down the rows (12-bit taps): chroma row j from source rows 2j - 3 ... 2j + 4, each
// row's product rounded down to 16 bits before the sum, and the sum's start.
constexpr std::int16_t kTaps[8] = {-58, -172, 492, 1786, 1786, 492, -172, -58};
// Makes up for the products being rounded down. The taps add up to 4096, so a neutral sample of
// 16384 should come out as 128: its eight products sum to 1022, and (1022 + 7) >> 3 is 128, while
// 1022 >> 3 would be 127.
constexpr std::int16_t kSumStart = 7;
// Must be at least the eight rows one filter step reads, because row r and row r + 16 share a
// slot.
constexpr int kRingRows = 16;

// Does for single samples what the saturating packs do in the vector loops.
std::uint8_t Clip8(int v) {
    return std::uint8_t(std::clamp(v, 0, 255));
}

// Sums of the two pairs of 32-bit lanes of a and b: (a0 + a1, a2 + a3, b0 + b1, b2 + b3).
// The channel sums of four pixel pairs, two in each.
struct Sums {
    __m128i first, second;
};

// Completes the dot product: the multiply-add leaves a pixel as two lanes, blue plus green and red
// plus nothing, and this joins them. The float casts only relabel the bits, to reach a shuffle
// that picks lanes from two registers.
__m128i PairSums(__m128i a, __m128i b) {
    const __m128 fa = _mm_castsi128_ps(a), fb = _mm_castsi128_ps(b);
    const __m128i even = _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm_add_epi32(even, odd);
}

// The same kernels on AVX2, 32 pixels (16 chroma samples) a step; what is left of a row is
// done by the caller's narrow kernels from `done` on.
struct Factors {
    // The order matters: callers fill this by position, and each group of three follows the byte
    // order of a pixel.
    std::int16_t by, gy, ry, bu, gu, ru, bv, gv, rv;
};

// Works within each 128-bit half, so the low half of the result holds the low halves of a and b.
// Callers must allow for that.
__attribute__((target("avx2"))) __m256i PairSums256(__m256i a, __m256i b) {
    const __m256 fa = _mm256_castsi256_ps(a), fb = _mm256_castsi256_ps(b);
    const __m256i even = _mm256_castps_si256(_mm256_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256i odd = _mm256_castps_si256(_mm256_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm256_add_epi32(even, odd);
}

// Luma of eight pixels, in order: the unpacks split each half into pixels 0 1 and 2 3 (4 5 and 6 7
// above), and PairSums256 joins them again in the same halves.
__attribute__((target("avx2"))) inline __m256i LumaEight(const std::uint8_t* p, __m256i factors,
                                                         __m256i bias, __m256i half) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i lo = _mm256_madd_epi16(_mm256_unpacklo_epi8(px, zero), factors);
    const __m256i hi = _mm256_madd_epi16(_mm256_unpackhi_epi8(px, zero), factors);
    const __m256i t = _mm256_srai_epi32(_mm256_add_epi32(PairSums256(lo, hi), bias), 9);
    // Keep the two shifts apart, as one shift by 15 rounds differently. A remainder of 16383
    // becomes (16383 + 256) >> 9 = 32 and then (32 + 32) >> 6 = 1, whereas (16383 + 16384) >> 15
    // is 0.
    return _mm256_srai_epi32(_mm256_add_epi32(t, half), 6);
}

// Four pixel pairs (32 bytes at p): their channel sums, pairs in order.
__attribute__((target("avx2"))) inline __m256i PairSums8(const std::uint8_t* p) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i lo = _mm256_unpacklo_epi8(px, zero), hi = _mm256_unpackhi_epi8(px, zero);
    // The byte shift brings the second pixel of each pair down onto the first. Only the low 64
    // bits of each half then hold a full sum, and the unpack keeps just those.
    return _mm256_unpacklo_epi64(_mm256_add_epi16(lo, _mm256_srli_si256(lo, 8)),
                                 _mm256_add_epi16(hi, _mm256_srli_si256(hi, 8)));
}

// Eight 15-bit chroma samples of the sums a (pairs 0-3) and b (pairs 4-7), in order.
__attribute__((target("avx2"))) inline __m256i ChromaEight(__m256i a, __m256i b, __m256i factors,
                                                           __m256i bias) {
    // The sums arrive as pairs 0 1 4 5 and 2 3 6 7, so the middle two quarters are swapped to
    // restore the order.
    const __m256i sum = _mm256_permute4x64_epi64(
        PairSums256(_mm256_madd_epi16(a, factors), _mm256_madd_epi16(b, factors)),
        _MM_SHUFFLE(3, 1, 2, 0));
    const __m256i c = _mm256_srai_epi32(_mm256_add_epi32(sum, bias), 10);
    // Doubled after the shift, so the lowest bit is zero. Shifting by 9 instead would keep one
    // more bit and change the output bytes.
    return _mm256_add_epi32(c, c);
}

__attribute__((target("avx2"))) int LumaRowAvx2(const std::uint8_t* bgra, std::uint8_t* y,
                                                int width, const Factors& f) {
    const __m256i factors = _mm256_setr_epi16(f.by, f.gy, f.ry, 0, f.by, f.gy, f.ry, 0, f.by, f.gy,
                                              f.ry, 0, f.by, f.gy, f.ry, 0);
    const __m256i bias = _mm256_set1_epi32((32 << 14) + (1 << 8));
    const __m256i half = _mm256_set1_epi32(32);
    // Both packs work per half and leave groups of four pixels as 0 2 4 6 1 3 5 7; this order puts
    // them back in sequence.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const std::uint8_t* p = bgra + 4 * x;
        const __m256i a = _mm256_packs_epi32(LumaEight(p, factors, bias, half),
                                             LumaEight(p + 32, factors, bias, half));
        const __m256i b = _mm256_packs_epi32(LumaEight(p + 64, factors, bias, half),
                                             LumaEight(p + 96, factors, bias, half));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(y + x),
                            _mm256_permutevar8x32_epi32(_mm256_packus_epi16(a, b), order));
    }
    // Pixels done, a multiple of 32: a width of 100 returns 96 and leaves four to the caller.
    return x;
}

__attribute__((target("avx2"))) int ChromaRowAvx2(const std::uint8_t* bgra, std::int16_t* u,
                                                  std::int16_t* v, int samples, const Factors& f) {
    const __m256i uf = _mm256_setr_epi16(f.bu, f.gu, f.ru, 0, f.bu, f.gu, f.ru, 0, f.bu, f.gu, f.ru,
                                         0, f.bu, f.gu, f.ru, 0);
    const __m256i vf = _mm256_setr_epi16(f.bv, f.gv, f.rv, 0, f.bv, f.gv, f.rv, 0, f.bv, f.gv, f.rv,
                                         0, f.bv, f.gv, f.rv, 0);
    // The first term is the neutral level and the second rounds the shift by 10. For grey, where
    // the factors cancel, (8388608 + 512) >> 10 is 8192, which ChromaEight doubles to 16384.
    const __m256i bias = _mm256_set1_epi32((256 << 15) + (1 << 9));
    int i = 0;
    for (; i + 16 <= samples; i += 16) {
        const std::uint8_t* p = bgra + 8 * i;
        const __m256i s0 = PairSums8(p), s1 = PairSums8(p + 32), s2 = PairSums8(p + 64),
                      s3 = PairSums8(p + 96);
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(u + i),
            _mm256_permute4x64_epi64(
                _mm256_packs_epi32(ChromaEight(s0, s1, uf, bias), ChromaEight(s2, s3, uf, bias)),
                _MM_SHUFFLE(3, 1, 2, 0)));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(v + i),
            _mm256_permute4x64_epi64(
                _mm256_packs_epi32(ChromaEight(s0, s1, vf, bias), ChromaEight(s2, s3, vf, bias)),
                _MM_SHUFFLE(3, 1, 2, 0)));
    }
    return i;
}

// Runs down the columns, 16 samples at a time. count is below eight where taps were folded at an
// edge. The high half of each product is its value rounded down, as the narrower loops also take
// it.
__attribute__((target("avx2"))) int FilterRowAvx2(const std::int16_t* const* rows,
                                                  const std::int16_t* taps, int count,
                                                  std::uint8_t* out, int samples) {
    int i = 0;
    for (; i + 16 <= samples; i += 16) {
        __m256i acc = _mm256_set1_epi16(kSumStart);
        for (int k = 0; k < count; ++k)
            acc = _mm256_add_epi16(
                acc, _mm256_mulhi_epi16(
                         _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + i)),
                         _mm256_set1_epi16(taps[k])));
        acc = _mm256_srai_epi16(acc, 3);
        // Packing acc with itself leaves samples 0-7 and 8-15 in separate halves; the permute
        // brings both into the low 128 bits, which are all that is stored.
        const __m256i packed =
            _mm256_permute4x64_epi64(_mm256_packus_epi16(acc, acc), _MM_SHUFFLE(3, 1, 2, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(packed));
    }
    return i;
}

} // namespace

// Refuses sizes that do not halve evenly and pictures too short for the bottom strip. The red and
// blue factors must be positive because they serve as divisors below.
bool BgraToPlanar::Prepare(int width, int height, const int* table, bool wide) {
    if (width <= 0 || height < 2 * kBottomRows || (width & 1) || (height & 1) || !table)
        return false;
    const std::int64_t one = 65536;
    const std::int64_t vr = table[0], ub = table[1], ug = -std::int64_t(table[2]),
                       vg = -std::int64_t(table[3]);
    if (vr <= 0 || ub <= 0)
        return false;
    const std::int64_t cy = one * 255 / 219; // to the limited range
    // Solves the table's equations backwards. With R = Y + vr V, B = Y + ub U and G = Y + ug U +
    // vg V, putting U and V into the third gives Y = (G - w B - v R) / z, where w = ug / ub, v =
    // vg / vr and z = 1 - w - v. U and V follow from B - Y and R - Y. Here 1 is held as one * one,
    // so the products need 64 bits: s * one * one alone is 2 to the 47th.
    const std::int64_t w = RoundedDiv(one * one * ug, ub);
    const std::int64_t v = RoundedDiv(one * one * vg, vr);
    const std::int64_t z = one * one - w - v;
    const std::int64_t yScale = RoundedDiv(cy * z, one);
    const std::int64_t uScale = RoundedDiv(ub * z, one);
    const std::int64_t vScale = RoundedDiv(vr * z, one);
    const std::int64_t s = 1 << 15;
    // The three luma factors add up to about 32768 * 219 / 255 = 28142, so white lands on 235.
    m_ry = int(-RoundedDiv(s * v, yScale));
    m_gy = int(RoundedDiv(s * one * one, yScale));
    m_by = int(-RoundedDiv(s * w, yScale));
    m_ru = int(RoundedDiv(s * v, uScale));
    m_gu = int(-RoundedDiv(s * one * one, uScale));
    m_bu = int(RoundedDiv(s * (z + w), uScale));
    m_rv = int(RoundedDiv(s * (v + z), vScale));
    m_gv = int(-RoundedDiv(s * one * one, vScale));
    m_bv = int(RoundedDiv(s * w, vScale));
    // The products are taken in 16 bits.
    for (int f : {m_ry, m_gy, m_by, m_ru, m_gu, m_bu, m_rv, m_gv, m_bv})
        if (f < -32768 || f > 32767)
            return false;
    m_width = width;
    m_height = height;
    // The kernels built for AVX2 must run only behind this flag; on a processor without it they
    // would be illegal instructions.
    m_wide = wide && __builtin_cpu_supports("avx2");
    // Each slot holds a row of U followed by a row of V, width / 2 samples each: 1024 samples in
    // all for a width of 64.
    m_ring.assign(std::size_t(kRingRows) * 2 * std::size_t(width / 2), 0);
    return true;
}

void BgraToPlanar::LumaRow(const std::uint8_t* bgra, std::uint8_t* y) const {
    const __m128i zero = _mm_setzero_si128();
    const __m128i factors =
        _mm_setr_epi16(std::int16_t(m_by), std::int16_t(m_gy), std::int16_t(m_ry), 0,
                       std::int16_t(m_by), std::int16_t(m_gy), std::int16_t(m_ry), 0);
    // The first term is the luma offset, 16 once both shifts are done; the second rounds the first
    // shift. Black gives 524544 >> 9 = 1024, then (1024 + 32) >> 6 = 16.
    const __m128i bias = _mm_set1_epi32((32 << 14) + (1 << 8));
    const __m128i half = _mm_set1_epi32(32);
    int x = m_wide
                ? LumaRowAvx2(bgra, y, m_width,
                              Factors{std::int16_t(m_by), std::int16_t(m_gy), std::int16_t(m_ry),
                                      std::int16_t(m_bu), std::int16_t(m_gu), std::int16_t(m_ru),
                                      std::int16_t(m_bv), std::int16_t(m_gv), std::int16_t(m_rv)})
                : 0;
    // (f . rgb + bias) >> 9 is the 14-bit luma; the 8-bit value rounds it: (t + 32) >> 6.
    auto four = [&](const std::uint8_t* p) {
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi8(px, zero), factors);
        const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi8(px, zero), factors);
        const __m128i t = _mm_srai_epi32(_mm_add_epi32(PairSums(lo, hi), bias), 9);
        return _mm_srai_epi32(_mm_add_epi32(t, half), 6);
    };
    // The bound keeps each 64-byte read inside the row. At a width of 114 the wide kernel does 96
    // pixels, this loop 16 and the scalar loop the last two.
    for (; x + 16 <= m_width; x += 16) {
        const __m128i a = _mm_packs_epi32(four(bgra + 4 * x), four(bgra + 4 * x + 16));
        const __m128i b = _mm_packs_epi32(four(bgra + 4 * x + 32), four(bgra + 4 * x + 48));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(y + x), _mm_packus_epi16(a, b));
    }
    for (; x < m_width; ++x) {
        const std::uint8_t* p = bgra + 4 * x;
        const int t = (m_ry * p[2] + m_gy * p[1] + m_by * p[0] + (32 << 14) + (1 << 8)) >> 9;
        y[x] = Clip8((t + 32) >> 6);
    }
}

// Writes width / 2 samples to each of u and v. Halving across the row happens here by adding
// neighbours; halving down the picture is left to the filter in Convert.
void BgraToPlanar::ChromaRow(const std::uint8_t* bgra, std::int16_t* u, std::int16_t* v) const {
    const int samples = m_width / 2;
    const __m128i zero = _mm_setzero_si128();
    const __m128i uf =
        _mm_setr_epi16(std::int16_t(m_bu), std::int16_t(m_gu), std::int16_t(m_ru), 0,
                       std::int16_t(m_bu), std::int16_t(m_gu), std::int16_t(m_ru), 0);
    const __m128i vf =
        _mm_setr_epi16(std::int16_t(m_bv), std::int16_t(m_gv), std::int16_t(m_rv), 0,
                       std::int16_t(m_bv), std::int16_t(m_gv), std::int16_t(m_rv), 0);
    const __m128i bias = _mm_set1_epi32((256 << 15) + (1 << 9));
    int i = m_wide
                ? ChromaRowAvx2(bgra, u, v, samples,
                                Factors{std::int16_t(m_by), std::int16_t(m_gy), std::int16_t(m_ry),
                                        std::int16_t(m_bu), std::int16_t(m_gu), std::int16_t(m_ru),
                                        std::int16_t(m_bv), std::int16_t(m_gv), std::int16_t(m_rv)})
                : 0;
    // Two pairs of pixels (16 bytes at p and p + 16): their channel sums, sample by sample.
    auto sums = [&](const std::uint8_t* p) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i aLo = _mm_unpacklo_epi8(a, zero), aHi = _mm_unpackhi_epi8(a, zero);
        const __m128i bLo = _mm_unpacklo_epi8(b, zero), bHi = _mm_unpackhi_epi8(b, zero);
        // Pixel pairs: aLo = p0 p1, aHi = p2 p3, bLo = p4 p5, bHi = p6 p7 (four words each).
        const __m128i s0 = _mm_add_epi16(aLo, _mm_srli_si128(aLo, 8)); // p0 + p1 low
        const __m128i s1 = _mm_add_epi16(aHi, _mm_srli_si128(aHi, 8)); // p2 + p3 low
        const __m128i s2 = _mm_add_epi16(bLo, _mm_srli_si128(bLo, 8));
        const __m128i s3 = _mm_add_epi16(bHi, _mm_srli_si128(bHi, 8));
        return Sums{_mm_unpacklo_epi64(s0, s1), _mm_unpacklo_epi64(s2, s3)};
    };
    auto toChroma = [&](Sums s, __m128i f) {
        // A sum of two bytes is at most 510, so it still fits the signed 16-bit inputs of the
        // multiply-add.
        const __m128i sum = PairSums(_mm_madd_epi16(s.first, f), _mm_madd_epi16(s.second, f));
        const __m128i c = _mm_srai_epi32(_mm_add_epi32(sum, bias), 10);
        return _mm_add_epi32(c, c);
    };
    for (; i + 8 <= samples; i += 8) {
        const auto s = sums(bgra + 8 * i);
        const auto t = sums(bgra + 8 * i + 32);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(u + i),
                         _mm_packs_epi32(toChroma(s, uf), toChroma(t, uf)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(v + i),
                         _mm_packs_epi32(toChroma(s, vf), toChroma(t, vf)));
    }
    for (; i < samples; ++i) {
        const std::uint8_t* p = bgra + 8 * i;
        const int b = p[0] + p[4], g = p[1] + p[5], r = p[2] + p[6];
        // The sum of two pixels is never halved on its own: the shift by 10 rather than 9 takes
        // the average, with a single rounding.
        u[i] = std::int16_t(2 * ((m_ru * r + m_gu * g + m_bu * b + (256 << 15) + (1 << 9)) >> 10));
        v[i] = std::int16_t(2 * ((m_rv * r + m_gv * g + m_bv * b + (256 << 15) + (1 << 9)) >> 10));
    }
}

// Writes to the ring, so one object cannot convert two pictures at the same time. Row offsets are
// signed, which lets a negative pitch walk upwards from bgra.
void BgraToPlanar::Convert(const std::uint8_t* bgra, int pitch, const PlanarTarget& target) {
    const int samples = m_width / 2;
    const std::size_t stride = std::size_t(samples);
    auto ringU = [&](int row) { return m_ring.data() + std::size_t(row % kRingRows) * 2 * stride; };
    int made = 0; // source rows whose chroma is in the ring
    const int chromaRows = m_height / 2;
    std::int16_t const* rows[2][8];
    std::int16_t taps[8];
    for (int j = 0; j < chromaRows; ++j) {
        // Row 0 needs source rows 0 to 4 and each later row two more, until the last source row is
        // reached. The window ends beyond the picture for the final chroma row, so every luma row
        // gets written.
        const int last = std::min(2 * j + 4, m_height - 1);
        for (; made <= last; ++made) {
            // Each source row is read once, for its luma and its chroma.
            const std::uint8_t* row = bgra + std::ptrdiff_t(made) * pitch;
            LumaRow(row, target.planes[0] + std::ptrdiff_t(made) * target.pitches[0]);
            std::int16_t* u = ringU(made);
            ChromaRow(row, u, u + stride);
        }
        // Taps past the edges fold onto the edge rows (their factors added).
        int count = 0, previous = -1;
        // Clamping makes repeated rows neighbours, so comparing with the previous one is enough.
        // For j = 0 the first four taps merge into 2048 on row 0, leaving five entries. Merging
        // before the multiplication matters: 16384 * 2048 >> 16 is 512, while the four separate
        // products, each rounded down, add up to 511.
        for (int k = 0; k < 8; ++k) {
            const int row = std::clamp(2 * j - 3 + k, 0, m_height - 1);
            if (row == previous) {
                taps[count - 1] = std::int16_t(taps[count - 1] + kTaps[k]);
                continue;
            }
            previous = row;
            rows[0][count] = ringU(row);
            rows[1][count] = ringU(row) + stride;
            taps[count++] = kTaps[k];
        }
        for (int plane = 0; plane < 2; ++plane) {
            std::uint8_t* out =
                target.planes[1 + plane] + std::ptrdiff_t(j) * target.pitches[1 + plane];
            int i = m_wide ? FilterRowAvx2(rows[plane], taps, count, out, samples) : 0;
            for (; i + 8 <= samples; i += 8) {
                __m128i acc = _mm_set1_epi16(kSumStart);
                for (int k = 0; k < count; ++k)
                    acc = _mm_add_epi16(
                        acc, _mm_mulhi_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(
                                                 rows[plane][k] + i)),
                                             _mm_set1_epi16(taps[k])));
                acc = _mm_srai_epi16(acc, 3);
                // Stores only the low eight bytes, so nothing past the eight samples of this step
                // is touched.
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(acc, acc));
            }
            for (; i < samples; ++i) {
                std::int16_t acc = kSumStart;
                for (int k = 0; k < count; ++k)
                    acc = std::int16_t(acc + ((int(rows[plane][k][i]) * taps[k]) >> 16));
                out[i] = Clip8(acc >> 3);
            }
        }
    }
}

} // namespace media
