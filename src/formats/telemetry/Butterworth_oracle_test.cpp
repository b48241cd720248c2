// The series filter against scipy: butter(4, 2·cutoff/200) coefficients, and lfilter over three
// components with the state carried from one to the next.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "TestEnvironment.h"
#include "formats/telemetry/GoProSeries.h"

namespace {

using namespace qc::formats;

// The test reads this output by position: for each argument b, then a, then three filtered
// components. zi is handed from one component to the next.
const char* kScipy = R"PY(
import sys, math
from scipy import signal
for arg in sys.argv[1:]:
    b, a = signal.butter(4, float(arg))
    print(" ".join(repr(v) for v in b))
    print(" ".join(repr(v) for v in a))
    zi = [0.0] * 4
    for c in range(3):
        x = [math.sin(0.05 * k * (c + 1)) + 0.3 * math.cos(0.7 * k) for k in range(300)]
        y, zi = signal.lfilter(b, a, x, zi=zi)
        print(" ".join(repr(v) for v in y))
)PY";

TEST(ButterworthOracle, MatchesScipy) {
    QC_REQUIRE_TOOL("/usr/bin/python3");
    const double cutoffs[] = {0.4, 2.0, 20.0};
    std::vector<std::string> argv{"/usr/bin/python3", "-c", kScipy};
    // The cutoff is given relative to half of 200, so 20 becomes 0.2. to_string rounds to six
    // decimals, and Design later parses the same string, so both sides start from the same number.
    for (double cutoff : cutoffs)
        argv.push_back(std::to_string(2 * cutoff / 200));
    const auto run = qc::test::RunCommand(argv);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::istringstream in(run.out);
    for (std::size_t i = 0; i < 3; ++i) {
        const double cutoff = cutoffs[i];
        const ButterworthFilter ours = ButterworthFilter::Design(std::stod(argv[3 + i]));
        for (double v : ours.b) {
            double theirs = 0;
            in >> theirs;
            EXPECT_NEAR(v, theirs, 1e-9 * std::fabs(theirs)) << cutoff;
        }
        for (double v : ours.a) {
            double theirs = 0;
            in >> theirs;
            EXPECT_NEAR(v, theirs, 1e-9 * std::fabs(theirs) + 1e-15) << cutoff;
        }
        // Cleared once per cutoff and shared by the three components, as zi is in the script;
        // clearing it per component would break the match from the second one on.
        std::array<double, 4> state{};
        for (int c = 0; c < 3; ++c) {
            std::vector<double> x(300);
            // Must stay the same formula as x in the script.
            for (int k = 0; k < 300; ++k)
                x[std::size_t(k)] = std::sin(0.05 * k * (c + 1)) + 0.3 * std::cos(0.7 * k);
            FilterInPlace(ours, state, x);
            double worst = 0;
            // Every value is read even after a large difference, which keeps the stream aligned
            // for the next component.
            for (double v : x) {
                double theirs = 0;
                in >> theirs;
                worst = std::max(worst, std::fabs(v - theirs));
            }
            EXPECT_LT(worst, 1e-9) << cutoff << " component " << c;
        }
    }
}

} // namespace
