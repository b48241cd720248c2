/*
 * Mixes several 16-bit sources into one saturated output block, with a choice of kernels by
 * weights, sum width and processor. A caller first has ChooseAudioMixMode pick a mode, then
 * prepares the pair table or scratch buffer that the mode uses and passes it to MixAudio, which
 * dispatches to one kernel. The vector kernels hand the samples after the last full group of 8 to
 * a scalar kernel. The mixing itself keeps no state between blocks.
 */
#include "base/audiomix/AudioMix.h"

#include <emmintrin.h>
#include <smmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

namespace qc {
namespace {

inline std::int16_t Saturate(std::int64_t value) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
}

// Arithmetic shift right by 5: rounds toward minus infinity, so -1 × 16 gives -1.
inline std::int64_t Shift5(std::int64_t sum) {
    return sum >> 5;
}

// The weighted formula with sums of Sum bits; the 32-bit sum wraps like the 32-bit kernels'
// registers.
template <class Sum>
void WeightedScalar(const AudioMixSource* sources, int count, std::int16_t* out, std::size_t from,
                    std::size_t to) {
    using Unsigned = std::make_unsigned_t<Sum>;
    for (std::size_t i = from; i < to; ++i) {
        // The sum is unsigned because unsigned overflow wraps by definition, while signed overflow
        // is undefined. The product is formed in 64 bits and then cut to the width of the sum.
        Unsigned sum = 0;
        for (int s = 0; s < count; ++s)
            sum += static_cast<Unsigned>(static_cast<std::int64_t>(sources[s].samples[i]) *
                                         sources[s].weight);
        out[i] = Saturate(Shift5(static_cast<Sum>(sum)));
    }
}

constexpr auto WeightedScalar32 = WeightedScalar<std::int32_t>;
constexpr auto WeightedScalar64 = WeightedScalar<std::int64_t>;

void UnityScalar(const AudioMixSource* sources, int count, std::int16_t* out, std::size_t from,
                 std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        std::int32_t sum = 0;
        for (int s = 0; s < count; ++s)
            sum += sources[s].samples[i];
        out[i] = Saturate(sum);
    }
}

// The samples of sources a and b at i, interleaved (a0 b0 a1 b1 ...), as two registers for samples
// 0-3, 4-7.
inline void Interleave(const AudioMixSource* sources, int a, int b, std::size_t i, __m128i& lo,
                       __m128i& hi) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sources[a].samples + i));
    const __m128i vb =
        b >= 0 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(sources[b].samples + i))
               : _mm_setzero_si128();
    lo = _mm_unpacklo_epi16(va, vb);
    hi = _mm_unpackhi_epi16(va, vb);
}

void WeightedSse2_32(const AudioMixSource* sources, int count, std::int16_t* out,
                     std::size_t samples, const AudioMixPairEntry* pairs) {
    const std::size_t groups = samples / 8 * 8;
    for (std::size_t i = 0; i < groups; i += 8) {
        __m128i sumLo = _mm_setzero_si128(), sumHi = _mm_setzero_si128();
        for (int s = 0, p = 0; s < count; s += 2, ++p) {
            __m128i lo, hi;
            Interleave(sources, s, s + 1 < count ? s + 1 : -1, i, lo, hi);
            // The aligned load relies on the 16-byte alignment of AudioMixPairEntry. The weights
            // here come from the table but those of the scalar tail from sources, so the table
            // must be built from the same sources and rebuilt when a weight changes.
            const __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(pairs[p].w));
            // Each 32-bit lane receives a × wa + b × wb for one sample. Samples 100 and 200 with
            // weights 32 and 16 give 3200 + 3200 = 6400, which the shift by 5 below turns into
            // 200.
            sumLo = _mm_add_epi32(sumLo, _mm_madd_epi16(lo, w));
            sumHi = _mm_add_epi32(sumHi, _mm_madd_epi16(hi, w));
        }
        sumLo = _mm_srai_epi32(sumLo, 5);
        sumHi = _mm_srai_epi32(sumHi, 5);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(sumLo, sumHi));
    }
    WeightedScalar32(sources, count, out, groups, samples);
}

// Adds the four 32-bit pair sums of v, sign-extended, to the 64-bit sums acc[0] (lanes 0-1) and
// acc[1] (2-3).
inline void Accumulate64Sse2(__m128i v, __m128i* acc) {
    // The shift by 31 gives all ones for a negative lane and zero otherwise, which is the upper
    // half of its 64-bit form. So -3 becomes 0xFFFFFFFD with 0xFFFFFFFF above it.
    const __m128i sign = _mm_srai_epi32(v, 31);
    acc[0] = _mm_add_epi64(acc[0], _mm_unpacklo_epi32(v, sign));
    acc[1] = _mm_add_epi64(acc[1], _mm_unpackhi_epi32(v, sign));
}

// Shift and clamp of eight 64-bit sums into 16-bit samples, by compare and select on the lanes.
inline void Finish64(const __m128i* acc, std::int16_t* out) {
    // SSE2 has no arithmetic right shift for 64-bit lanes, so the sums go through memory and the
    // scalar helpers finish them one by one.
    alignas(16) std::int64_t lanes[8];
    for (int k = 0; k < 4; ++k)
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 2 * k), acc[k]);
    for (int k = 0; k < 8; ++k)
        out[k] = Saturate(Shift5(lanes[k]));
}

void WeightedSse2_64(const AudioMixSource* sources, int count, std::int16_t* out,
                     std::size_t samples, const AudioMixPairEntry* pairs) {
    const std::size_t groups = samples / 8 * 8;
    for (std::size_t i = 0; i < groups; i += 8) {
        __m128i acc[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(),
                          _mm_setzero_si128()};
        for (int s = 0, p = 0; s < count; s += 2, ++p) {
            __m128i lo, hi;
            Interleave(sources, s, s + 1 < count ? s + 1 : -1, i, lo, hi);
            const __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(pairs[p].w));
            // Widening comes before adding, because the total over the sources may exceed 32 bits.
            // acc[0] and acc[1] take samples 0-3, acc[2] and acc[3] samples 4-7.
            Accumulate64Sse2(_mm_madd_epi16(lo, w), acc);
            Accumulate64Sse2(_mm_madd_epi16(hi, w), acc + 2);
        }
        Finish64(acc, out + i);
    }
    WeightedScalar64(sources, count, out, groups, samples);
}

// The target attribute lets this one function use SSE4.1 instructions whatever the rest of the
// file is built for. A processor without them cannot run it, so MixAudio checks CpuHasSse41 before
// the call.
__attribute__((target("sse4.1"))) void WeightedSse41_64(const AudioMixSource* sources, int count,
                                                        std::int16_t* out, std::size_t samples,
                                                        const AudioMixPairEntry* pairs) {
    const std::size_t groups = samples / 8 * 8;
    for (std::size_t i = 0; i < groups; i += 8) {
        __m128i acc[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(),
                          _mm_setzero_si128()};
        for (int s = 0, p = 0; s < count; s += 2, ++p) {
            __m128i lo, hi;
            Interleave(sources, s, s + 1 < count ? s + 1 : -1, i, lo, hi);
            const __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(pairs[p].w));
            const __m128i sumLo = _mm_madd_epi16(lo, w), sumHi = _mm_madd_epi16(hi, w);
            acc[0] = _mm_add_epi64(acc[0], _mm_cvtepi32_epi64(sumLo));
            // The widening reads only the two low lanes, so the byte shift brings lanes 2 and 3
            // down first.
            acc[1] = _mm_add_epi64(acc[1], _mm_cvtepi32_epi64(_mm_srli_si128(sumLo, 8)));
            acc[2] = _mm_add_epi64(acc[2], _mm_cvtepi32_epi64(sumHi));
            acc[3] = _mm_add_epi64(acc[3], _mm_cvtepi32_epi64(_mm_srli_si128(sumHi, 8)));
        }
        // A 64-bit sum clamped to the range that survives the shift fits 32 bits; the 32-bit signed
        // minimum and maximum and the pack then finish it.
        alignas(16) std::int64_t lanes[8];
        for (int k = 0; k < 4; ++k)
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 2 * k), acc[k]);
        alignas(16) std::int32_t narrowed[8];
        // The bound 2^21 becomes 65536 after the shift by 5, still beyond 32767, so a sum that is
        // cut here saturates just as it would have uncut. Smaller sums pass unchanged.
        for (int k = 0; k < 8; ++k)
            narrowed[k] =
                static_cast<std::int32_t>(std::clamp<std::int64_t>(lanes[k], -(1 << 21), 1 << 21));
        __m128i lo = _mm_load_si128(reinterpret_cast<const __m128i*>(narrowed));
        __m128i hi = _mm_load_si128(reinterpret_cast<const __m128i*>(narrowed + 4));
        lo = _mm_srai_epi32(lo, 5);
        hi = _mm_srai_epi32(hi, 5);
        const __m128i minimum = _mm_set1_epi32(-32768), maximum = _mm_set1_epi32(32767);
        lo = _mm_max_epi32(_mm_min_epi32(lo, maximum), minimum);
        hi = _mm_max_epi32(_mm_min_epi32(hi, maximum), minimum);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(lo, hi));
    }
    WeightedScalar64(sources, count, out, groups, samples);
}

inline __m128i SignExtendLo(__m128i v) {
    // Doubling each sample puts a copy in the upper half of a 32-bit lane, and the shift brings it
    // down with its sign: 0xFFFE becomes 0xFFFEFFFE, then -2.
    return _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
}
inline __m128i SignExtendHi(__m128i v) {
    return _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
}

void UnitySse2(const AudioMixSource* sources, int count, std::int16_t* out, std::size_t samples) {
    const std::size_t groups = samples / 8 * 8;
    for (std::size_t i = 0; i < groups; i += 8) {
        __m128i lo = _mm_setzero_si128(), hi = _mm_setzero_si128();
        for (int s = 0; s < count; ++s) {
            const __m128i v =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(sources[s].samples + i));
            lo = _mm_add_epi32(lo, SignExtendLo(v));
            hi = _mm_add_epi32(hi, SignExtendHi(v));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(lo, hi));
    }
    UnityScalar(sources, count, out, groups, samples);
}

// Gives the same sums as UnitySse2 with the loops swapped: a source is read through all groups
// before the next one starts, and the running sums stay in scratch. The buffer needs room for
// samples rounded down to a multiple of 8.
void UnityScratchSse2(const AudioMixSource* sources, int count, std::int16_t* out,
                      std::size_t samples, std::int32_t* scratch) {
    const std::size_t groups = samples / 8 * 8;
    // The buffer may hold the sums of an earlier block, and the loop below only adds.
    std::memset(scratch, 0, groups * sizeof(std::int32_t));
    for (int s = 0; s < count; ++s) {
        for (std::size_t i = 0; i < groups; i += 8) {
            const __m128i v =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(sources[s].samples + i));
            __m128i* acc = reinterpret_cast<__m128i*>(scratch + i);
            _mm_storeu_si128(acc, _mm_add_epi32(_mm_loadu_si128(acc), SignExtendLo(v)));
            _mm_storeu_si128(acc + 1, _mm_add_epi32(_mm_loadu_si128(acc + 1), SignExtendHi(v)));
        }
    }
    for (std::size_t i = 0; i < groups; i += 8) {
        const __m128i* acc = reinterpret_cast<const __m128i*>(scratch + i);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packs_epi32(_mm_loadu_si128(acc), _mm_loadu_si128(acc + 1)));
    }
    UnityScalar(sources, count, out, groups, samples);
}

std::int16_t ClampWeight(int weight) {
    return static_cast<std::int16_t>(std::clamp(weight, -32768, 32767));
}

} // namespace

// Weights 32, 16 and 8 give two entries: 32 and 16 repeated four times, then 8 and 0 repeated four
// times. The caller's table must have room for (count + 1) / 2 entries.
void BuildWeightPairTable(const AudioMixSource* sources, int count, AudioMixPairEntry* table) {
    for (int s = 0, p = 0; s < count; s += 2, ++p) {
        const std::int16_t a = ClampWeight(sources[s].weight);
        const std::int16_t b = s + 1 < count ? ClampWeight(sources[s + 1].weight) : 0;
        for (int k = 0; k < 4; ++k) {
            table[p].w[2 * k] = a;
            table[p].w[2 * k + 1] = b;
        }
    }
}

std::vector<AudioMixPairEntry> BuildWeightPairTable(const AudioMixSource* sources, int count) {
    std::vector<AudioMixPairEntry> table(static_cast<std::size_t>(std::max(0, (count + 1) / 2)));
    BuildWeightPairTable(sources, count, table.data());
    return table;
}

int ChooseAudioMixMode(const AudioMixSource* sources, int count, bool hasSse2, bool hasSse41,
                       bool tableAvailable) {
    // With no sources this stays true and a unity mode comes out; MixAudio then writes silence
    // because of its own check of count.
    bool allUnity = true;
    std::int64_t weightSum = 0;
    for (int s = 0; s < count; ++s) {
        allUnity = allUnity && sources[s].weight == 32;
        weightSum += sources[s].weight;
    }
    // Weight 32 cancels out, since sample × 32 >> 5 is the sample itself, so plain sums are
    // enough.
    if (allUnity) {
        if (count == 1)
            return kMixCopy;
        if (!hasSse2)
            return kMixUnity;
        return count > 19 ? kMixUnityScratchSse2 : kMixUnitySse2;
    }
    // With weights that are not negative, a total of 65535 and samples of -32768 give -2147450880,
    // which still fits 32 bits. From 65536 on, the 64-bit kernels are used.
    if (weightSum < 65536) {
        if (!hasSse2 || !tableAvailable)
            return kMixWeighted32;
        return kMixWeighted32Sse2;
    }
    if (!hasSse2 || !tableAvailable)
        return kMixWeighted64;
    return hasSse41 ? kMixWeighted64Sse41 : kMixWeighted64Sse2;
}

CAudioMixScratch::~CAudioMixScratch() {
    std::free(m_data);
}

bool CAudioMixScratch::Reserve(std::size_t count) {
    if (count <= m_capacity && m_data)
        return true;
    // The old contents are not copied, and a pointer taken from Data earlier is no longer valid.
    // Clearing both members leaves an empty object if a later step fails, and the destructor then
    // frees null.
    std::free(m_data);
    m_data = nullptr;
    m_capacity = 0;
    if (count > (std::numeric_limits<std::size_t>::max() - 64) / sizeof(std::int32_t))
        return false;
    std::size_t bytes = count * sizeof(std::int32_t) + 64;
    // aligned_alloc wants a size that is a multiple of the alignment. For 100 integers, 400 + 64 =
    // 464 bytes are rounded up to 480.
    bytes = (bytes + 31) / 32 * 32;
    m_data = static_cast<std::int32_t*>(std::aligned_alloc(32, bytes));
    if (!m_data)
        return false;
    m_capacity = count;
    return true;
}

bool CpuHasSse2() {
    return __builtin_cpu_supports("sse2");
}
bool CpuHasSse41() {
    return __builtin_cpu_supports("sse4.1");
}

void MixAudio(int mode, const AudioMixSource* sources, int count, std::int16_t* out,
              std::size_t samples, const AudioMixPairEntry* pairs, std::int32_t* scratch) {
    if (!out || samples == 0)
        return;
    if (count <= 0 || !sources) {
        std::memset(out, 0, samples * sizeof(std::int16_t));
        return;
    }
    switch (mode) {
    case kMixCopy:
        // The weight is not looked at and further sources are ignored. As memcpy does the work,
        // out must not overlap the source.
        std::memcpy(out, sources[0].samples, samples * sizeof(std::int16_t));
        return;
    case kMixWeighted64:
        WeightedScalar64(sources, count, out, 0, samples);
        return;
    case kMixUnity:
        UnityScalar(sources, count, out, 0, samples);
        return;
    case kMixWeighted32Sse2:
        if (pairs)
            return WeightedSse2_32(sources, count, out, samples, pairs);
        break;
    case kMixWeighted64Sse2:
        if (pairs)
            return WeightedSse2_64(sources, count, out, samples, pairs);
        return WeightedScalar64(sources, count, out, 0, samples);
    case kMixWeighted64Sse41:
        if (pairs && CpuHasSse41())
            return WeightedSse41_64(sources, count, out, samples, pairs);
        return WeightedScalar64(sources, count, out, 0, samples);
    case kMixUnitySse2:
        return UnitySse2(sources, count, out, samples);
    case kMixUnityScratchSse2:
        if (scratch)
            return UnityScratchSse2(sources, count, out, samples, scratch);
        return UnitySse2(sources, count, out, samples);
    default:
        break;
    }
    // Reached by kMixWeighted32, by an unknown mode and by kMixWeighted32Sse2 without its table.
    WeightedScalar32(sources, count, out, 0, samples);
}

} // namespace qc
