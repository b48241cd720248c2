// The formatters against Python's printf-style formatting of the same formats over random values.
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "base/valueformat/ValueFormat.h"

namespace {

// The Python side of the comparison. It reads records of exactly four fields from standard input
// and prints one line for each. Kind "d" drops the decimals when trimming is on and the value,
// rounded to dec places, is whole: 2.0004 with three places gives 2000.4, then 2000, then 2.0, so
// it prints as "2". Otherwise 0 to 9 places are honoured and other counts print as "%f". Kind "m"
// clamps negative times to zero, and the last branch prints days only when there are some.
const char kScript[] = R"PY(
import sys
for line in sys.stdin:
    kind, a, b, c = line.split()
    if kind == 'd':
        v, dec, trim = float(a), int(b), c == '1'
        def whole():
            p = 10.0 ** dec
            s = abs(v * p)
            s = float(int(s + 0.5)) * (1 if v * p >= 0 else -1)
            r = s / p
            return abs(r - int(r)) < 1e-10
        fmt = '%0.0f' if trim and 0 <= dec <= 18 and whole() else ('%%0.%df' % dec if 0 <= dec <= 9 else '%f')
        print(fmt % v)
    elif kind == 'm':
        ms = max(int(a), 0)
        h = ms // 3600000; m = (ms - h * 3600000) // 60000; s = (ms - h * 3600000 - m * 60000) // 1000
        print('%02d:%02d:%02d.%03d' % (h, m, s, ms - ((h * 60 + m) * 60 + s) * 1000))
    else:
        ms, withms, force = int(a), b == '1', c == '1'
        ts = ms // 1000; mil = ms - 1000 * ts; tm = ts // 60; th = tm // 60; d = th // 24
        h = th - 24 * d; mi = tm - 60 * th; s = ts - 60 * tm
        if d > 0:
            print(('%d:%02d:%02d:%02d.%03d' % (d, h, mi, s, mil)) if withms else ('%d:%02d:%02d:%02d' % (d, h, mi, s)))
        elif force or h > 0:
            print(('%02d:%02d:%02d.%03d' % (h, mi, s, mil)) if withms else ('%02d:%02d:%02d' % (h, mi, s)))
        else:
            print(('%02d:%02d.%03d' % (mi, s, mil)) if withms else ('%02d:%02d' % (mi, s)))
)PY";

TEST(ValueFormatOracle, AgreesWithPythonFormatting) {
    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937_64 rng(145);
    std::uniform_real_distribution<double> values(-1e5, 1e5);
    // The range goes past both ends of 0 to 9, so the "%f" fallback is covered too.
    std::uniform_int_distribution<int> decimals(-1, 11);
    std::uniform_int_distribution<std::int64_t> millis(0, 400000000000LL);
    std::ostringstream in;
    std::vector<std::string> ours;
    for (int i = 0; i < 400; ++i) {
        // Values near whole numbers exercise the trimming.
        const double v = i % 3 ? values(rng) : double(int(values(rng))) + (i % 2 ? 4e-4 : 6e-4);
        const int d = decimals(rng);
        // Trimming is on for odd rounds, so the near-whole values that get trimmed are those with
        // 4e-4 added. They round to a whole number at three places but not at four.
        const bool trim = i % 2;
        in << "d " << std::hexfloat << v << std::defaultfloat << ' ' << d << ' ' << trim << '\n';
        // Results are pushed in the order the records are written, because the comparison pairs
        // them by position alone.
        ours.push_back(FormatDouble(v, d, trim));
        const std::int64_t ms = millis(rng) - (i % 7 == 0 ? 1000000 : 0);
        in << "m " << ms << " 0 0\n";
        ours.push_back(FormatMilliseconds(ms));
        // The record and its expected text sit under the same condition, so the two sequences stay
        // aligned. The two flags run through all four combinations as i counts up.
        if (ms >= 0) {
            in << "t " << ms << ' ' << (i % 2) << ' ' << (i % 4 < 2) << '\n';
            ours.push_back(FormatDuration(ms, i % 2, i % 4 < 2));
        }
    }
    // Python's float() reads C's hexadecimal float text through float.fromhex only, so pass it.
    const std::string script =
        std::string("import builtins\n_f=float\nfloat=lambda s: _f.fromhex(s) if 'p' in str(s) "
                    "else _f(s)\n") +
        kScript;
    const auto r = qc::test::RunCommand({"/usr/bin/python3", "-c", script}, in.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream out(r.out);
    std::string line;
    size_t n = 0;
    while (std::getline(out, line)) {
        // Stops before indexing past the end if the script prints more lines than expected; the
        // count check after the loop catches missing lines.
        ASSERT_LT(n, ours.size());
        EXPECT_EQ(ours[n], line) << "line " << n;
        ++n;
    }
    EXPECT_EQ(n, ours.size());
}

} // namespace

// Under a comma-decimal locale the numbers print with commas and trimming looks for the comma.
TEST(FormatNumberOracle, CommaLocaleTrimsAtTheComma) {
    QC_REQUIRE_TOOL("localedef");
    const auto localeDir = qc::test::TestRoot() / "locales";
    std::filesystem::create_directories(localeDir);
    // localedef may warn (non-zero exit) and still write a usable locale; setlocale decides.
    qc::test::RunCommand(
        {"localedef", "-i", "de_DE", "-f", "UTF-8", (localeDir / "de_DE.UTF-8").string()});
    // The C library looks in this directory for compiled locales, so it must be set before
    // setlocale is called.
    setenv("LOCPATH", localeDir.c_str(), 1);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 not available";
    // All texts are made while the comma locale is active and compared only after "C" is restored,
    // so a failed comparison cannot leave the locale changed.
    const std::string results[] = {
        FormatNumber(2.5, -1, false), FormatNumber(2.5, 3, false),  FormatNumber(2.5, 3, true),
        FormatNumber(3.0, 2, true),   FormatNumber(1e20, 2, false), FormatNumber(1e20, 2, true),
        FormatNumber(30.0, 0, true),
    };
    std::setlocale(LC_NUMERIC, "C");
    // Trimming takes the comma along when no decimals remain ("3,00" to "3") and keeps the
    // exponent. "30" has no comma, so its zero stays.
    const std::string expected[] = {"2,5", "2,500", "2,5", "3", "1,00e+20", "1e+20", "30"};
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(results[i], expected[i]) << i;
    }
}
