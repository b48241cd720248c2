#include "platform/media/writer/BgraToPlanar.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace media {

namespace {

// Division rounded half away from zero, truncating as C does.
std::int64_t RoundedDiv(std::int64_t a, std::int64_t b) {
    return a >= 0 ? (a + (b >> 1)) / b : (a - (b >> 1)) / b;
}

// The filter down the rows (12-bit taps): chroma row j from source rows 2j - 3 ... 2j + 4, each
// row's product rounded down to 16 bits before the sum, and the sum's start.
constexpr std::int16_t kTaps[8] = {-58, -172, 492, 1786, 1786, 492, -172, -58};
constexpr std::int16_t kSumStart = 7;
constexpr int kRingRows = 16;

std::uint8_t Clip8(int v) {
    return std::uint8_t(std::clamp(v, 0, 255));
}

// Sums of the two pairs of 32-bit lanes of a and b: (a0 + a1, a2 + a3, b0 + b1, b2 + b3).
__m128i PairSums(__m128i a, __m128i b) {
    const __m128 fa = _mm_castsi128_ps(a), fb = _mm_castsi128_ps(b);
    const __m128i even = _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm_add_epi32(even, odd);
}

} // namespace

bool BgraToPlanar::Prepare(int width, int height, const int* table) {
    if (width <= 0 || height < 2 * kBottomRows || (width & 1) || (height & 1) || !table)
        return false;
    const std::int64_t one = 65536;
    const std::int64_t vr = table[0], ub = table[1], ug = -std::int64_t(table[2]),
                       vg = -std::int64_t(table[3]);
    if (vr <= 0 || ub <= 0)
        return false;
    const std::int64_t cy = one * 255 / 219; // to the limited range
    const std::int64_t w = RoundedDiv(one * one * ug, ub);
    const std::int64_t v = RoundedDiv(one * one * vg, vr);
    const std::int64_t z = one * one - w - v;
    const std::int64_t yScale = RoundedDiv(cy * z, one);
    const std::int64_t uScale = RoundedDiv(ub * z, one);
    const std::int64_t vScale = RoundedDiv(vr * z, one);
    const std::int64_t s = 1 << 15;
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
    m_ring.assign(std::size_t(kRingRows) * 2 * std::size_t(width / 2), 0);
    return true;
}

void BgraToPlanar::LumaRow(const std::uint8_t* bgra, std::uint8_t* y) const {
    const __m128i zero = _mm_setzero_si128();
    const __m128i factors =
        _mm_setr_epi16(std::int16_t(m_by), std::int16_t(m_gy), std::int16_t(m_ry), 0,
                       std::int16_t(m_by), std::int16_t(m_gy), std::int16_t(m_ry), 0);
    const __m128i bias = _mm_set1_epi32((32 << 14) + (1 << 8));
    const __m128i half = _mm_set1_epi32(32);
    int x = 0;
    // (f . rgb + bias) >> 9 is the 14-bit luma; the 8-bit value rounds it: (t + 32) >> 6.
    auto four = [&](const std::uint8_t* p) {
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi8(px, zero), factors);
        const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi8(px, zero), factors);
        const __m128i t = _mm_srai_epi32(_mm_add_epi32(PairSums(lo, hi), bias), 9);
        return _mm_srai_epi32(_mm_add_epi32(t, half), 6);
    };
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
    int i = 0;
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
        return std::pair{_mm_unpacklo_epi64(s0, s1), _mm_unpacklo_epi64(s2, s3)};
    };
    auto toChroma = [&](std::pair<__m128i, __m128i> s, __m128i f) {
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
        u[i] = std::int16_t(2 * ((m_ru * r + m_gu * g + m_bu * b + (256 << 15) + (1 << 9)) >> 10));
        v[i] = std::int16_t(2 * ((m_rv * r + m_gv * g + m_bv * b + (256 << 15) + (1 << 9)) >> 10));
    }
}

void BgraToPlanar::Convert(const std::uint8_t* bgra, int pitch, const PlanarTarget& target) {
    const int samples = m_width / 2;
    const std::size_t stride = std::size_t(samples);
    auto ringU = [&](int row) { return m_ring.data() + std::size_t(row % kRingRows) * 2 * stride; };
    for (int y = 0; y < m_height; ++y)
        LumaRow(bgra + std::ptrdiff_t(y) * pitch,
                target.planes[0] + std::ptrdiff_t(y) * target.pitches[0]);
    int made = 0; // source rows whose chroma is in the ring
    const int chromaRows = m_height / 2;
    std::int16_t const* rows[2][8];
    std::int16_t taps[8];
    for (int j = 0; j < chromaRows; ++j) {
        const int last = std::min(2 * j + 4, m_height - 1);
        for (; made <= last; ++made) {
            std::int16_t* u = ringU(made);
            ChromaRow(bgra + std::ptrdiff_t(made) * pitch, u, u + stride);
        }
        // Taps past the edges fold onto the edge rows (their factors added).
        int count = 0, previous = -1;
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
            int i = 0;
            for (; i + 8 <= samples; i += 8) {
                __m128i acc = _mm_set1_epi16(kSumStart);
                for (int k = 0; k < count; ++k)
                    acc = _mm_add_epi16(
                        acc, _mm_mulhi_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(
                                                 rows[plane][k] + i)),
                                             _mm_set1_epi16(taps[k])));
                acc = _mm_srai_epi16(acc, 3);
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
