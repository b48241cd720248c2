/*
 * Holds the signal routines to values worked out in the tests themselves: a directly summed
 * Fourier transform, closed window formulas and short rows with known answers. The FFT tests take
 * a spec through init, transform and free, and the 16-bit tests concentrate on rounding,
 * saturation and row ends. Status codes for null, empty and out-of-range arguments are checked
 * beside the results. The tests share no state, so they can run in any order.
 */
#include "platform/ipp/IppSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace qc::ipp {
namespace {

TEST(IppSignal, ForwardFftEqualsTheDividedDft) {
    for (int order : {1, 3, 10}) {
        const int n = 1 << order;
        std::mt19937 rng(order);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        // The output holds n / 2 + 1 complex bins as pairs of real and imaginary part, hence n + 2
        // floats: 10 floats for the 8 samples of order 3.
        std::vector<float> x(n), ccs(n + 2);
        for (float& v : x)
            v = d(rng);
        FftSpecR_32f* spec = nullptr;
        ASSERT_EQ(FftInitR_32f(&spec, order, kFftDivFwdByN), kStsNoErr);
        EXPECT_EQ(FftLength(spec), n);
        ASSERT_EQ(FftFwdRToCCS_32f(x.data(), ccs.data(), spec), kStsNoErr);
        for (int k = 0; k <= n / 2; ++k) {
            // Sums the transform directly in double with a negative exponent, which is why the
            // sine terms are subtracted. The division by n below matches the kFftDivFwdByN flag.
            double re = 0, im = 0;
            for (int t = 0; t < n; ++t) {
                re += x[t] * std::cos(2 * std::numbers::pi * k * t / n);
                im -= x[t] * std::sin(2 * std::numbers::pi * k * t / n);
            }
            EXPECT_NEAR(ccs[2 * k], re / n, 1e-5) << order << " bin " << k;
            EXPECT_NEAR(ccs[2 * k + 1], im / n, 1e-5) << order << " bin " << k;
        }
        // In place.
        std::vector<float> inPlace(x);
        // The transform writes two floats more than it reads, so a buffer used in place must be
        // extended first.
        inPlace.resize(n + 2);
        ASSERT_EQ(FftFwdRToCCS_32f(inPlace.data(), inPlace.data(), spec), kStsNoErr);
        // Exact comparison: working in place must not change a single value.
        EXPECT_EQ(inPlace, ccs);
        FftFreeR_32f(spec);
    }
}

TEST(IppSignal, FftRejectsOrdersOutsideTheRange) {
    // A non-null dummy pointer lets the loop show that a refused init sets the spec to null. It is
    // never dereferenced.
    FftSpecR_32f* spec = reinterpret_cast<FftSpecR_32f*>(1);
    for (int order : {0, -1, kMaxFftOrder + 1, 40}) {
        EXPECT_EQ(FftInitR_32f(&spec, order, kFftDivFwdByN), kStsBadArgErr) << order;
        EXPECT_EQ(spec, nullptr);
    }
    EXPECT_EQ(FftInitR_32f(&spec, 4, 0), kStsBadArgErr);
    EXPECT_EQ(FftInitR_32f(nullptr, 4, kFftDivFwdByN), kStsNullPtrErr);
    EXPECT_EQ(FftFwdRToCCS_32f(nullptr, nullptr, nullptr), kStsNullPtrErr);
    // The largest order itself must still be accepted; kMaxFftOrder + 1 was refused above.
    ASSERT_EQ(FftInitR_32f(&spec, kMaxFftOrder, kFftDivFwdByN), kStsNoErr);
    FftFreeR_32f(spec);
}

TEST(IppSignal, WindowsAreTheSymmetricForms) {
    const double pi = std::numbers::pi;
    // Both members are plain function pointers, so the lambdas in the table cannot capture
    // anything. That is why the formulas name std::numbers::pi again and the Blackman entry fixes
    // its extra argument inside a wrapper.
    struct Case {
        const char* name;
        Status (*apply)(float*, int32_t);
        double (*w)(double n, double m);
    } cases[] = {
        {"hann", WinHann_32f_I,
         [](double n, double m) { return 0.5 - 0.5 * std::cos(2 * std::numbers::pi * n / m); }},
        {"hamming", WinHamming_32f_I,
         [](double n, double m) { return 0.54 - 0.46 * std::cos(2 * std::numbers::pi * n / m); }},
        {"bartlett", WinBartlett_32f_I,
         [](double n, double m) { return n <= m / 2 ? 2 * n / m : 2 - 2 * n / m; }},
        {"blackman", [](float* p, int32_t l) { return WinBlackman_32f_I(p, l, -0.16f); },
         [](double n, double m) {
             // The constants follow from the -0.16 passed above: (1 - 0.16) / 2 = 0.42 and 0.16 /
             // 2 = 0.08.
             return 0.42 - 0.5 * std::cos(2 * std::numbers::pi * n / m) +
                    0.08 * std::cos(4 * std::numbers::pi * n / m);
         }},
    };
    (void)pi;
    for (const auto& c : cases) {
        for (int l : {1, 2, 3, 4, 7, 64}) {
            // The windows multiply in place, so a row of ones turns into the window itself.
            std::vector<float> v(l, 1.0f);
            ASSERT_EQ(c.apply(v.data(), l), kStsNoErr);
            for (int n = 0; n < l; ++n) {
                // Lengths 1 and 2 must leave the data as it is. The formula would divide by zero
                // for length 1, and a Hann window of length 2 would be 0 at both ends.
                const double want = l < 3 ? 1.0 : c.w(n, l - 1);
                EXPECT_NEAR(v[n], want, 1e-6) << c.name << " L " << l << " n " << n;
            }
        }
        EXPECT_EQ(c.apply(nullptr, 4), kStsNullPtrErr);
    }
    // Kaiser with beta 1: ends at 1 / I0(1), 1 in the middle.
    std::vector<float> k(5, 1.0f);
    ASSERT_EQ(WinKaiser_32f_I(k.data(), 5, 1.0f), kStsNoErr);
    EXPECT_NEAR(k[0], 1.0 / 1.2660658777520082, 1e-6);
    EXPECT_NEAR(k[2], 1.0, 1e-7);
    // A tolerance of 0 demands that mirrored samples be exactly equal.
    EXPECT_NEAR(k[1], k[3], 0);
}

TEST(IppSignal, SpectraAndStatistics) {
    // Three interleaved complex values, (3, 4), (0, -2) and (1, 1), with powers 25, 4 and 2.
    const std::vector<float> ccs{3, 4, 0, -2, 1, 1};
    std::vector<float> p(3), m(3);
    ASSERT_EQ(PowerSpectr_32fc(ccs.data(), p.data(), 3), kStsNoErr);
    ASSERT_EQ(Magnitude_32fc(ccs.data(), m.data(), 3), kStsNoErr);
    EXPECT_EQ(p, (std::vector<float>{25, 4, 2}));
    EXPECT_FLOAT_EQ(m[0], 5);
    EXPECT_FLOAT_EQ(m[2], std::sqrt(2.0f));
    std::vector<float> l{1, 10, 1000};
    ASSERT_EQ(Log10_32f_I(l.data(), 3), kStsNoErr);
    EXPECT_EQ(l, (std::vector<float>{0, 1, 3}));
    float mx = 0, mean = 0;
    ASSERT_EQ(Max_32f(p.data(), 3, &mx), kStsNoErr);
    ASSERT_EQ(Mean_32f(p.data(), 3, &mean), kStsNoErr);
    EXPECT_EQ(mx, 25);
    EXPECT_FLOAT_EQ(mean, 31.0f / 3);
    // An empty row has no maximum, so the call must report a size error.
    EXPECT_EQ(Max_32f(p.data(), 0, &mx), kStsSizeErr);
    const std::vector<int16_t> s{-32768, 0, 32767};
    std::vector<float> f(3);
    ASSERT_EQ(Convert_16s32f(s.data(), f.data(), 3), kStsNoErr);
    EXPECT_EQ(f, (std::vector<float>{-32768, 0, 32767}));
    // Doubling and adding one takes -32768 to -65535 and 32767 to 65535. Floats hold these
    // integers exactly, so plain equality is enough.
    ASSERT_EQ(MulC_32f_I(2, f.data(), 3), kStsNoErr);
    ASSERT_EQ(AddC_32f_I(1, f.data(), 3), kStsNoErr);
    EXPECT_EQ(f, (std::vector<float>{-65535, 1, 65535}));
    float* a = Malloc_32f(5);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % kMallocAlignment, 0u);
    Free(a);
    EXPECT_EQ(Malloc_32f(0), nullptr);
}

} // namespace
} // namespace qc::ipp

namespace qc::ipp {
namespace {

TEST(IppSignal16, AbsMedianAndMaxHandleTheEdges) {
    std::vector<int16_t> a{-32768, -5, 7, 0, 32767};
    // The magnitude of -32768 does not fit 16 bits and must saturate to 32767.
    ASSERT_EQ(Abs_16s_I(a.data(), 5), kStsNoErr);
    EXPECT_EQ(a, (std::vector<int16_t>{32767, 5, 7, 0, 32767}));
    // Median of 3, first and last copied; a lone spike is removed, a step kept.
    std::vector<int16_t> m{9, 0, 100, 0, 0, 5, 5, 5, 1};
    // Each median must use the unfiltered left neighbour, although the row is overwritten. Index 1
    // becomes median(9, 0, 100) = 9; index 2 must then be median(0, 100, 0) = 0, whereas the new 9
    // on its left would give 9.
    ASSERT_EQ(FilterMedian3_16s_I(m.data(), int32_t(m.size())), kStsNoErr);
    EXPECT_EQ(m, (std::vector<int16_t>{9, 9, 0, 0, 0, 5, 5, 5, 1}));
    std::vector<int16_t> two{4, -4};
    // Two samples are both ends of the row, so nothing is filtered.
    ASSERT_EQ(FilterMedian3_16s_I(two.data(), 2), kStsNoErr);
    EXPECT_EQ(two, (std::vector<int16_t>{4, -4}));
    int16_t max = 0;
    ASSERT_EQ(Max_16s(a.data(), 5, &max), kStsNoErr);
    EXPECT_EQ(max, 32767);
    EXPECT_EQ(Max_16s(a.data(), 0, &max), kStsSizeErr);
}

TEST(IppSignal16, DivisionByZeroAndConversionSaturate) {
    std::vector<int16_t> row{5, -5};
    EXPECT_EQ(DivC_16s_I(0, row.data(), 2), kStsDivByZeroErr);
    EXPECT_EQ(row, (std::vector<int16_t>{5, -5}));
    // The row is refilled inside the argument, before its pointer is taken. The quotient 32768
    // does not fit and saturates to 32767.
    EXPECT_EQ(DivC_16s_I(-1, (row = {-32768, 1}).data(), 2), kStsNoErr);
    EXPECT_EQ(row, (std::vector<int16_t>{32767, -1}));
    // Halves go to the even neighbour (0.5 to 0, 1.5 to 2, -2.5 to -2), values beyond 16 bits stop
    // at the limits, and NaN becomes 0.
    std::vector<float> f{0.5f, 1.5f, -2.5f, 40000.f, -40000.f, NAN};
    std::vector<int16_t> out(6);
    ASSERT_EQ(Convert_32f16s(f.data(), out.data(), 6), kStsNoErr);
    EXPECT_EQ(out, (std::vector<int16_t>{0, 2, -2, 32767, -32768, 0}));
}

TEST(IppSignal16, DesignRejectsBadBands) {
    std::vector<double> taps(499);
    // The refused bands have a lower edge of 0, equal edges, swapped edges, and an upper edge at
    // or above half the sampling rate.
    for (auto [lo, hi] : {std::pair{0.0, 0.1}, std::pair{0.2, 0.2}, std::pair{0.3, 0.1},
                          std::pair{0.1, 0.5}, std::pair{0.1, 0.6}})
        EXPECT_EQ(FIRGenBandpass_64f(lo, hi, taps.data(), 499), kStsBadArgErr) << lo << " " << hi;
    EXPECT_EQ(FIRGenBandpass_64f(0.01, 0.1, taps.data(), 4), kStsSizeErr);
    EXPECT_EQ(FIRGenBandpass_64f(0.01, 0.1, nullptr, 499), kStsNullPtrErr);
}

} // namespace
} // namespace qc::ipp
