// The 16-bit and FIR operations beside NumPy/SciPy references of the same formulas.
#include "platform/ipp/IppSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace qc::ipp {
namespace {

// Runs a Python program with the input file; returns its standard output as numbers.
std::vector<double> RunPython(const std::string& program, const std::vector<double>& input) {
    // The directory name carries the process id, so test processes running at once do not share
    // files. Calls within one process reuse the same path, which works because each call removes
    // the directory before it returns.
    const auto dir =
        std::filesystem::temp_directory_path() / ("qc_signal_oracle_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream in(dir / "in.txt");
        // Seventeen significant digits bring a double back exactly from decimal text, so Python
        // computes on the same values as the C++ side.
        in.precision(17);
        for (double v : input)
            in << v << "\n";
        // This temporary stream closes at the end of the statement, and the stream for in.txt
        // closes with the block. Both files are therefore written out before the shell starts
        // Python.
        std::ofstream(dir / "p.py") << program;
    }
    const std::string cmd =
        "cd '" + dir.string() + "' && /usr/bin/python3 p.py < in.txt > out.txt 2>err.txt";
    const int rc = std::system(cmd.c_str());
    std::vector<double> out;
    // A failed run leaves the result empty, so callers must compare the size of the reference
    // before they index into it.
    if (rc == 0) {
        std::ifstream res(dir / "out.txt");
        for (double v; res >> v;)
            out.push_back(v);
    }
    std::filesystem::remove_all(dir);
    return out;
}

// Imports both modules in a child interpreter. A missing interpreter or module gives a non-zero
// exit, and the tests then skip instead of failing.
bool HaveScipy() {
    return std::system("/usr/bin/python3 -c 'import numpy, scipy.signal' >/dev/null 2>&1") == 0;
}

TEST(IppSignalOracle, BandpassDesignEqualsFirwinWithBartlett) {
    if (!HaveScipy())
        GTEST_SKIP() << "python3-scipy missing";
    // Band edges are in Hz at a sampling rate of 44100. FIRGenBandpass_64f takes them as fractions
    // of that rate, while firwin wants fractions of half of it: 300 Hz is about 0.0068 here and
    // 0.0136 in the script.
    for (auto [lo, hi] :
         {std::pair{300.0, 3000.0}, std::pair{20.0, 500.0}, std::pair{5000.0, 22000.0}}) {
        std::vector<double> taps(499);
        ASSERT_EQ(FIRGenBandpass_64f(lo / 44100, hi / 44100, taps.data(), 499), kStsNoErr);
        // With scale=False firwin returns the plain windowed ideal response. Its default would
        // rescale the taps to unit gain at the centre of the band, and the comparison would then
        // be of different formulas.
        const auto ref = RunPython("import sys, numpy, scipy.signal as s\n"
                                   "lo, hi = [float(x) for x in sys.stdin.read().split()]\n"
                                   "h = s.firwin(499, [lo / 22050, hi / 22050], window='bartlett',"
                                   " pass_zero=False, scale=False)\n"
                                   "print('\\n'.join(repr(float(v)) for v in h))\n",
                                   {lo, hi});
        ASSERT_EQ(ref.size(), taps.size()) << lo;
        for (size_t i = 0; i < taps.size(); ++i)
            ASSERT_NEAR(taps[i], ref[i], 1e-6) << lo << " tap " << i;
    }
}

TEST(IppSignalOracle, FilteringEqualsTheConvolutionHead) {
    if (!HaveScipy())
        GTEST_SKIP() << "python3-numpy missing";
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.0f, 3000.0f);
    const int n = 4000, tapCount = 499;
    std::vector<double> taps64(tapCount);
    ASSERT_EQ(FIRGenBandpass_64f(300.0 / 44100, 3000.0 / 44100, taps64.data(), tapCount),
              kStsNoErr);
    std::vector<float> taps(taps64.begin(), taps64.end()), x(n);
    for (float& v : x)
        v = noise(rng);
    // The reference gets the taps after their narrowing to float, so both sides filter with the
    // same coefficients. The 499 taps come first and the script splits the input at that index.
    std::vector<double> input(taps.begin(), taps.end());
    input.insert(input.end(), x.begin(), x.end());
    int32_t bytes = 0;
    ASSERT_EQ(FIRSRGetBufferSize(n, &bytes), kStsNoErr);
    std::vector<uint8_t> buffer(static_cast<size_t>(bytes));
    std::vector<float> y(x); // in place
    ASSERT_EQ(FIRSR_32f(y.data(), y.data(), n, taps.data(), tapCount, buffer.data()), kStsNoErr);
    // The full convolution has 4000 + 499 - 1 = 4498 values. The first 4000 are the filter's
    // outputs with silence assumed before x[0], so the first one is t[0] * x[0].
    const auto ref =
        RunPython("import sys, numpy as np\n"
                  "v = np.array([float(x) for x in sys.stdin.read().split()])\n"
                  "t, x = v[:499], v[499:]\n"
                  "print('\\n'.join(repr(float(a)) for a in np.convolve(x, t)[:len(x)]))\n",
                  input);
    ASSERT_EQ(ref.size(), size_t(n));
    double peak = 0;
    for (double v : ref)
        peak = std::max(peak, std::abs(v));
    // The tolerance grows with the largest output, since float rounding errors scale with the
    // sums: a peak of 10000 allows a difference of 1.
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR(y[i], ref[i], 1e-4 * peak) << i;
}

TEST(IppSignalOracle, HaarLevelsRoundHalvesToEvenAndSaturate) {
    if (!HaveScipy())
        GTEST_SKIP() << "python3-numpy missing";
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> d(-32768, 32767);
    std::vector<int16_t> data(1001); // odd: the last sample is dropped
    for (auto& v : data)
        v = int16_t(d(rng));
    // The first pair gives (32767 + 32768) / 2 = 32767.5 for the high band, and its low value of
    // -0.5 rounds to 0. The second pair puts the low band at its lower limit, -32768, with a high
    // value of 0.
    data[0] = -32768, data[1] = 32767; // high = 32767.5 saturates
    data[2] = -32768, data[3] = -32768;
    std::vector<double> ours;
    std::vector<int16_t> band(data);
    // Each level splits the low band of the level before, so the counts run 500, 250, 125 and 62.
    // The fourth level again meets an odd length and drops a sample.
    for (int level = 1; level <= 4; ++level) {
        const int32_t count = int32_t(band.size()) / 2;
        std::vector<int16_t> low(static_cast<size_t>(count)), high(static_cast<size_t>(count));
        ASSERT_EQ(WTHaarFwd_16s(band.data(), int32_t(band.size()), low.data(), high.data()),
                  kStsNoErr);
        // Low before high is the order the script prints too. The first high value of level 1
        // therefore sits at index 500.
        ours.insert(ours.end(), low.begin(), low.end());
        ours.insert(ours.end(), high.begin(), high.end());
        band = low;
    }
    const auto ref = RunPython(
        "import sys, numpy as np\n"
        "x = np.array([int(float(v)) for v in sys.stdin.read().split()], dtype=np.int64)\n"
        "out = []\n"
        "for level in range(4):\n"
        "    n = len(x) // 2\n"
        "    a, b = x[0:2*n:2].astype(float), x[1:2*n:2].astype(float)\n"
        "    lo = np.clip(np.rint((a + b) / 2), -32768, 32767)\n"
        "    hi = np.clip(np.rint((b - a) / 2), -32768, 32767)\n"
        "    out += list(lo) + list(hi)\n"
        "    x = lo.astype(np.int64)\n"
        "print('\\n'.join(str(int(v)) for v in out))\n",
        std::vector<double>(data.begin(), data.end()));
    ASSERT_EQ(ref.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i)
        ASSERT_EQ(ours[i], ref[i]) << i;
    EXPECT_EQ(ours[500], 32767); // level-1 high of (−32768, 32767)
}

TEST(IppSignalOracle, DivisionTiesEqualRint) {
    if (!HaveScipy())
        GTEST_SKIP() << "python3-numpy missing";
    std::vector<int16_t> row;
    // Small dividends give many exact halves: 5 / 2 = 2.5 becomes 2, while 7 / 2 = 3.5 becomes 4.
    // Divisor 3 never ties and checks plain rounding.
    for (int v = -40; v <= 40; ++v)
        row.push_back(int16_t(v));
    row.push_back(-32768), row.push_back(32767);
    for (int16_t divisor : {2, 4, -2, 3, 10}) {
        std::vector<int16_t> ours(row);
        ASSERT_EQ(DivC_16s_I(divisor, ours.data(), int32_t(ours.size())), kStsNoErr);
        // The divisor travels as the first number, ahead of the row, and the script takes it from
        // v[0].
        std::vector<double> input{double(divisor)};
        input.insert(input.end(), row.begin(), row.end());
        const auto ref =
            RunPython("import sys, numpy as np\n"
                      "v = [int(float(x)) for x in sys.stdin.read().split()]\n"
                      "r = np.clip(np.rint(np.array(v[1:], dtype=float) / v[0]), -32768, 32767)\n"
                      "print('\\n'.join(str(int(a)) for a in r))\n",
                      input);
        ASSERT_EQ(ref.size(), ours.size());
        for (size_t i = 0; i < ours.size(); ++i)
            EXPECT_EQ(ours[i], ref[i]) << row[i] << " / " << divisor;
    }
}

} // namespace
} // namespace qc::ipp
