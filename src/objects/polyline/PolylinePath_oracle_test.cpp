// Arc lengths of the flattened Bezier segments against numerical integration of the curve's speed.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "objects/polyline/PolylinePath.h"

namespace {

using namespace qc::polyline;
using qc::test::RunCommand;

// Writes 20 random curves to a file, lets the Python script integrate them and compares its
// lengths with MeasureSegments at three approximation values. The fixed seed repeats the same
// curves on each run.
TEST(PolylinePathOracle, ArcLengthsAgainstIntegration) {
    QC_REQUIRE_TOOL("python3");
    std::mt19937 random(20261218);
    std::uniform_real_distribution<double> coordinate(-200, 200);
    std::vector<std::vector<MeasureNode>> segments;
    const std::string input = (qc::test::TestRoot() / "beziers.txt").string();
    {
        std::ofstream out(input);
        // 17 significant digits carry a double through text unchanged, so both sides measure the
        // same curve.
        out.precision(17);
        for (int i = 0; i < 20; ++i) {
            Point p[4];
            for (Point& q : p) {
                q = {coordinate(random), coordinate(random)};
            }
            // The first node's out-handle is p[1] and the second's in-handle p[2]; the unused
            // outer handles lie on their points. The path is one open segment, so total is its
            // length.
            segments.push_back({{p[0], p[0], p[1]}, {p[3], p[2], p[3]}});
            for (const Point& q : p) {
                out << q.x << ' ' << q.y << ' ';
            }
            out << '\n';
        }
    }
    const auto result = RunCommand(
        {"/usr/bin/python3",
         (qc::test::SourceDir() / "src/objects/polyline/oracle/arc_length.py").string(), input});
    if (result.exitCode != 0 && result.err.find("No module named") != std::string::npos) {
        GTEST_SKIP() << "python3-scipy is not installed";
    }
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::istringstream lines(result.out);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        double expected = 0;
        ASSERT_TRUE(lines >> expected);
        // Larger than any real error here, so the coarsest approximation passes the first
        // comparison.
        double previousError = 1e300;
        for (int approximation : {4, 40, 1000}) {
            MeasureOptions options;
            options.approximation = approximation;
            const double length = MeasureSegments(segments[i], options).total;
            const double error = std::fabs(expected - length);
            // A finer approximation may not be worse than the coarser one before it, apart from a
            // millionth of the length.
            EXPECT_LE(error, previousError + expected * 1e-6) << i << " at " << approximation;
            previousError = error;
            if (approximation == 1000) {
                // Half a percent: a curve 400 long may be off by 2.
                EXPECT_LE(error, expected * 0.005) << i;
            }
        }
    }
}

} // namespace
