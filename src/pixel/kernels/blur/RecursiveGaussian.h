#pragma once
// The recursive Gaussian filter over one set of lines, generic over how four channel values are
// held (a vector unit's registers) and combined (with or without fused multiply-add). Included by
// the units that instantiate it for one instruction set.

#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "platform/ipp/IppCore.h"

// Everything here has internal linkage: the units that include it are built for different
// instruction sets, and no copy of one may stand in for another's.
namespace qc::pixel::gaussian {
namespace {

// Forward gain and feedback coefficients of the filter for a radius (sigma = radius / 2).
struct Coefficients {
    double b, b1, b2, b3;
};
inline Coefficients CoefficientsFor(double radius) {
    const double s = radius * 0.5;
    const double q =
        s < 2.5 ? 3.97156 - 4.14554 * std::sqrt(1 - 0.26891 * s) : 0.98711 * s - 0.96330;
    const double q2 = q * q, q3 = q2 * q;
    const double b0 = 1.0 / (1.578250 + 2.444130 * q + 1.428100 * q2 + 0.422205 * q3);
    const double n1 = 2.44413 * q + 2.85619 * q2 + 1.26661 * q3;
    const double n2 = -1.42810 * q2 + -1.26661 * q3;
    const double n3 = 0.422205 * q3;
    return {1 - (n1 + n2 + n3) * b0, n1 * b0, n2 * b0, n3 * b0};
}

// How many neighbouring pixels one V of Ops holds (Ops::kPixels, 1 where it says nothing): each
// is the sample of its own line, the lines side by side in memory.
template <class Ops> constexpr int PixelsOf() {
    if constexpr (requires { Ops::kPixels; })
        return Ops::kPixels;
    else
        return 1;
}

// Whether neighbouring columns read their forward sums back from w (Ops::kReloadAdjacent, false
// where it says nothing).
template <class Ops> constexpr bool ReloadsAdjacent() {
    if constexpr (requires { Ops::kReloadAdjacent; })
        return Ops::kReloadAdjacent;
    else
        return false;
}

// Calls f(std::integral_constant<int, j>) for j = 0 .. N - 1, unrolled.
template <int N, class F> inline void ForEach(F&& f) {
    [&]<int... J>(std::integer_sequence<int, J...>) {
        (f(std::integral_constant<int, J>{}), ...);
    }
    (std::make_integer_sequence<int, N>{});
}

// The pointer, hidden from the optimiser so that a read through it stays a read from memory (it
// would otherwise carry the value stored there in a register instead, and spill it).
inline const double* Opaque(const double* p) {
    asm("" : "+r"(p));
    return p;
}

// Filters N lines side by side (line j starts at base + j * lineStep; sample k of it lies
// sampleStep bytes after sample k - 1; its input is the line at from + j * fromLineStep), each with
// its own recursion: the lines are independent, so the N chains of dependent sums overlap in the
// processor while every sample gets the same operations in the same order as when its line is
// filtered alone. The forward sums go to w, sample k of line j at w + 4 (k N + j); the backward
// sums are written straight back over the lines, the N pixels of one step together where the
// variant can: by Ops::StoreAdjacent when the lines are neighbouring columns (Adjacent), else by
// Ops::StoreSpread (Spread). Where Ops holds the samples of two lines that are not neighbours in
// memory (Ops::LoadPair, Ops::StorePair), the second line of each lies pairStep bytes after the
// first (fromPairStep in the input).
// Everything it calls is inlined (flatten): with eight lines the compiler would otherwise leave
// calls in its loops, which cost more than the steps.
template <class Ops, int N, bool Adjacent = false, bool Spread = false>
[[gnu::flatten]] void FilterGroup(uint8_t* base, const uint8_t* from, int32_t length,
                                  int64_t lineStep, int64_t fromLineStep, int64_t sampleStep,
                                  double* w, const typename Ops::V& b, const typename Ops::V& b1,
                                  const typename Ops::V& b2, const typename Ops::V& b3,
                                  int64_t pairStep = 0, int64_t fromPairStep = 0) {
    using V = typename Ops::V;
    constexpr bool kPairs = requires(const uint8_t* p) {
        Ops::LoadPair(p, int64_t(0));
    };
    struct Io {
        int64_t pair, fromPair;
        V Load(const uint8_t* p) const {
            if constexpr (kPairs)
                return Ops::LoadPair(p, fromPair);
            else
                return Ops::Load(p);
        }
        void Store(uint8_t* p, const V& v) const {
            if constexpr (kPairs)
                Ops::StorePair(p, pair, v);
            else
                Ops::Store(p, v);
        }
    };
    const Io io{pairStep, fromPairStep};
    const int32_t m = length - 1;
    auto px = [&](int j, int32_t k) { return base + j * lineStep + k * sampleStep; };
    auto in = [&](int j, int32_t k) { return from + j * fromLineStep + k * sampleStep; };
    constexpr int64_t kDoubles = 4 * PixelsOf<Ops>();
    auto at = [&](int j, int32_t k) { return w + kDoubles * (int64_t(k) * N + j); };
    V s0[N], s1[N], s2[N];
    ForEach<N>([&](auto j) {
        const V x = io.Load(in(j, 0));
        s0[j] = Ops::Step(b, x, b1, x, b2, x, b3, x);
        Ops::Put(at(j, 0), s0[j]);
    });
    ForEach<N>([&](auto j) {
        const V x = io.Load(in(j, 1));
        s1[j] = Ops::Step(b, x, b1, s0[j], b2, s0[j], b3, s0[j]);
        Ops::Put(at(j, 1), s1[j]);
    });
    ForEach<N>([&](auto j) {
        const V x = io.Load(in(j, 2));
        s2[j] = Ops::Step(b, x, b1, s1[j], b2, s0[j], b3, s0[j]);
        Ops::Put(at(j, 2), s2[j]);
    });
    // With kReload (and not for neighbouring columns, where the extra stores cost more than they
    // save) the two older sums come back from memory: the forward ones from w, the backward ones
    // from w too once written over the forward ones they came from. Only the latest sum of each
    // line stays in a register, leaving the registers to the lines in flight.
    constexpr bool reload = Ops::kReload && !Adjacent;
    // Neighbouring columns may still read the forward sums back from w (Ops::kReloadAdjacent):
    // those stores are made anyway, and the registers then hold the lines' latest sums and the
    // coefficients in place of the compiler's spills.
    constexpr bool reloadForward = reload || (Adjacent && ReloadsAdjacent<Ops>());
    // Without reload the three sums of each line stay in registers (or where the compiler keeps
    // them), the newest taking the place of the oldest: three steps at a time, the arrays' roles
    // turning with each, so that no sum moves from one array to another.
    auto forward = [&](int32_t k, V* newest, V* middle, V* oldest) {
        ForEach<N>([&](auto j) {
            const V x = io.Load(in(j, k));
            oldest[j] = Ops::Step(b, x, b1, newest[j], b2, middle[j], b3, oldest[j]);
            Ops::Put(at(j, k), oldest[j]);
        });
    };
    // Lines a row apart (Spread) stream through several rows at once, more than the hardware's
    // prefetchers keep up with: each step asks for one line's pixels kAhead samples on, the
    // lines in turn.
    constexpr int32_t kAhead = 64;
    if constexpr (reloadForward) {
        for (int32_t k = 3; k <= m; ++k) {
            if constexpr (Spread)
                __builtin_prefetch(in(k % N, k + kAhead <= m ? k + kAhead : m));
            ForEach<N>([&](auto j) {
                const V x = io.Load(in(j, k));
                s2[j] = Ops::Step(b, x, b1, s2[j], b2, Ops::Get(Opaque(at(j, k - 2))), b3,
                                  Ops::Get(Opaque(at(j, k - 3))));
                Ops::Put(at(j, k), s2[j]);
            });
        }
    } else {
        int32_t k = 3;
        for (; k + 2 <= m; k += 3) {
            forward(k, s2, s1, s0);
            forward(k + 1, s0, s2, s1);
            forward(k + 2, s1, s0, s2);
        }
        if (k <= m)
            forward(k, s2, s1, s0);
        if (k + 1 <= m)
            forward(k + 1, s0, s2, s1);
    }
    // Backward from the forward value of the last sample.
    ForEach<N>([&](auto j) {
        const V f = Ops::Get(at(j, m));
        s0[j] = Ops::Step(b, f, b1, f, b2, f, b3, f);
        io.Store(px(j, m), s0[j]);
        if constexpr (reload)
            Ops::Put(at(j, m), s0[j]);
    });
    ForEach<N>([&](auto j) {
        const V f = Ops::Get(at(j, m - 1));
        s1[j] = Ops::Step(b, f, b1, s0[j], b2, s0[j], b3, s0[j]);
        io.Store(px(j, m - 1), s1[j]);
        if constexpr (reload)
            Ops::Put(at(j, m - 1), s1[j]);
    });
    ForEach<N>([&](auto j) {
        const V f = Ops::Get(at(j, m - 2));
        s2[j] = Ops::Step(b, f, b1, s1[j], b2, s0[j], b3, s0[j]);
        io.Store(px(j, m - 2), s2[j]);
        if constexpr (reload)
            Ops::Put(at(j, m - 2), s2[j]);
    });
    auto backward = [&](int32_t k, V* newest, V* middle, V* oldest) {
        ForEach<N>([&](auto j) {
            const V f = Ops::Get(at(j, k));
            oldest[j] = Ops::Step(b, f, b1, newest[j], b2, middle[j], b3, oldest[j]);
            if constexpr (!Adjacent && !Spread)
                io.Store(px(j, k), oldest[j]);
        });
        if constexpr (Adjacent)
            Ops::StoreAdjacent(px(0, k), oldest);
        if constexpr (Spread)
            Ops::StoreSpread(px(0, k), lineStep, oldest);
    };
    if constexpr (reload) {
        for (int32_t k = m - 3; k >= 0; --k) {
            if constexpr (Spread)
                __builtin_prefetch(px(k % N, k >= kAhead ? k - kAhead : 0), 1);
            ForEach<N>([&](auto j) {
                const V f = Ops::Get(at(j, k));
                s2[j] = Ops::Step(b, f, b1, s2[j], b2, Ops::Get(Opaque(at(j, k + 2))), b3,
                                  Ops::Get(Opaque(at(j, k + 3))));
                if constexpr (!Adjacent && !Spread)
                    io.Store(px(j, k), s2[j]);
                Ops::Put(at(j, k), s2[j]);
            });
            if constexpr (Adjacent)
                Ops::StoreAdjacent(px(0, k), s2);
            if constexpr (Spread)
                Ops::StoreSpread(px(0, k), lineStep, s2);
        }
    } else {
        int32_t k = m - 3;
        for (; k - 2 >= 0; k -= 3) {
            backward(k, s2, s1, s0);
            backward(k - 1, s0, s2, s1);
            backward(k - 2, s1, s0, s2);
        }
        if (k >= 0)
            backward(k, s2, s1, s0);
        if (k - 1 >= 0)
            backward(k - 1, s0, s2, s1);
    }
}

// Filters `lines` lines of `length` pixels: line l starts at base + l * lineStep, sample k of it
// lies sampleStep bytes after sample k - 1, and its input is the line at from + l * fromLineStep
// (from = base: in place; otherwise the two must not overlap). Ops provides V (four channels),
// Splat, Load (pixel to V), Store (V to pixel), Put and Get (V to and from four doubles), Step(b,
// x, b1, w1, b2, w2, b3, w3) = b x + b1 w1 + b2 w2 + b3 w3 and kGroup, how many lines to filter
// side by side.
template <class Ops>
bool FilterLines(uint8_t* base, int32_t lines, int32_t length, int64_t lineStep, int64_t sampleStep,
                 double radius, const uint8_t* from, int64_t fromLineStep) {
    using V = typename Ops::V;
    constexpr int N = Ops::kGroup;
    if (lines <= 0)
        return true;
    // Lines left unfiltered still take their input.
    auto copyInput = [&] {
        if (from != base)
            for (int32_t l = 0; l < lines; ++l)
                for (int32_t k = 0; k < length; ++k)
                    std::memcpy(base + l * lineStep + k * sampleStep,
                                from + l * fromLineStep + k * sampleStep, 4);
    };
    if (!(radius >= 0.62) || length < 3) {
        copyInput();
        return true;
    }
    const int32_t group = lines >= N ? N : 1;
    double* w = static_cast<double*>(
        ipp::Malloc(size_t(length) * 4 * PixelsOf<Ops>() * group * sizeof(double)));
    if (!w) {
        copyInput();
        return false;
    }
    const Coefficients c = CoefficientsFor(radius);
    const V b = Ops::Splat(c.b), b1 = Ops::Splat(c.b1), b2 = Ops::Splat(c.b2),
            b3 = Ops::Splat(c.b3);
    int32_t l = 0;
    // Groups store their pixels together where the variant can (StoreAdjacent and StoreSpread
    // come together, for whole groups).
    constexpr bool canAdjacent = N > 1 && requires(uint8_t * p, const V* v) {
        Ops::StoreAdjacent(p, v);
    };
    if constexpr (canAdjacent) {
        if (lineStep == 4 * PixelsOf<Ops>())
            for (; l + N <= lines; l += N)
                FilterGroup<Ops, N, true>(base + l * lineStep, from + l * fromLineStep, length,
                                          lineStep, fromLineStep, sampleStep, w, b, b1, b2, b3);
    }
    if constexpr (canAdjacent)
        for (; l + N <= lines; l += N)
            FilterGroup<Ops, N, false, true>(base + l * lineStep, from + l * fromLineStep, length,
                                             lineStep, fromLineStep, sampleStep, w, b, b1, b2, b3);
    for (; l + N <= lines; l += N)
        FilterGroup<Ops, N>(base + l * lineStep, from + l * fromLineStep, length, lineStep,
                            fromLineStep, sampleStep, w, b, b1, b2, b3);
    for (; l < lines; ++l)
        FilterGroup<Ops, 1>(base + l * lineStep, from + l * fromLineStep, length, lineStep,
                            fromLineStep, sampleStep, w, b, b1, b2, b3);
    ipp::Free(w);
    return true;
}

// Four channels in two registers of two doubles; Sum::Of(b, x, b1, w1, b2, w2, b3, w3) combines
// one register's worth. Stored rounded to nearest, saturated to 16 bits and then to 0..255.
template <class Sum, int Group, bool Reload> struct TwoRegisterOps {
    static constexpr int kGroup = Group;
    static constexpr bool kReload = Reload;
    struct V {
        __m128d lo, hi;
    };
    static V Splat(double v) { return {_mm_set1_pd(v), _mm_set1_pd(v)}; }
    static V Load(const uint8_t* p) {
        int32_t bits;
        std::memcpy(&bits, p, 4);
        const __m128i zero = _mm_setzero_si128();
        const __m128i i32 =
            _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bits), zero), zero);
        return {_mm_cvtepi32_pd(i32), _mm_cvtepi32_pd(_mm_srli_si128(i32, 8))};
    }
    static void Store(uint8_t* p, const V& v) {
        const __m128i i32 = _mm_unpacklo_epi64(_mm_cvtpd_epi32(v.lo), _mm_cvtpd_epi32(v.hi));
        const __m128i i16 = _mm_packs_epi32(i32, i32);
        const int32_t bits = _mm_cvtsi128_si32(_mm_packus_epi16(i16, i16));
        std::memcpy(p, &bits, 4);
    }
    static void Put(double* d, const V& v) {
        _mm_store_pd(d, v.lo);
        _mm_store_pd(d + 2, v.hi);
    }
    static V Get(const double* d) { return {_mm_load_pd(d), _mm_load_pd(d + 2)}; }
    static V Step(const V& b, const V& x, const V& b1, const V& w1, const V& b2, const V& w2,
                  const V& b3, const V& w3) {
        return {Sum::Of(b.lo, x.lo, b1.lo, w1.lo, b2.lo, w2.lo, b3.lo, w3.lo),
                Sum::Of(b.hi, x.hi, b1.hi, w1.hi, b2.hi, w2.hi, b3.hi, w3.hi)};
    }
};

// The two passes of one instruction set.
template <class Ops>
bool FilterRows(uint8_t* lowestRow, int32_t width, int32_t height, int32_t pitch, double radius,
                const uint8_t* from, int32_t fromPitch) {
    if (!from)
        return FilterLines<Ops>(lowestRow, height, width, pitch, 4, radius, lowestRow, pitch);
    return FilterLines<Ops>(lowestRow, height, width, pitch, 4, radius, from, fromPitch);
}
template <class Ops>
bool FilterColumns(uint8_t* lowestRow, int32_t width, int32_t height, int32_t pitch, double radius,
                   const uint8_t* from, int32_t fromPitch) {
    // Columns are filtered in place.
    (void)from;
    (void)fromPitch;
    return FilterLines<Ops>(lowestRow, width, height, 4, pitch, radius, lowestRow, 4);
}

} // namespace
} // namespace qc::pixel::gaussian
