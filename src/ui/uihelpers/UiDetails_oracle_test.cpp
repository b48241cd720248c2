// RgbToHsl against Python's colorsys.

#include <array>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {
namespace {

// Ten thousand colours go through one Python process instead of one process per colour. The script
// answers line by line, so the n-th result belongs to the n-th colour of the vector.
TEST(UiDetailsOracle, RgbToHslAgreesWithColorsys) {
    QC_REQUIRE_TOOL("python3");
    // The seed is fixed so that a failing colour comes up again on the next run with the same
    // standard library.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::array<int, 3>> colours(10000);
    std::ostringstream input;
    for (auto& c : colours) {
        c = {byte(random), byte(random), byte(random)};
        input << c[0] << ' ' << c[1] << ' ' << c[2] << '\n';
    }
    const auto file = test::TestRoot() / "colours.txt";
    test::WriteFileBytes(file, input.str());
    // colorsys returns lightness before saturation, so the script swaps them into the order read
    // back below. repr prints enough digits to restore the exact double, which the 1e-12 tolerance
    // needs.
    const auto r = test::RunCommand({"python3", "-c",
                                     "import sys, colorsys\n"
                                     "for line in open(sys.argv[1]):\n"
                                     "    r, g, b = (int(v) / 255.0 for v in line.split())\n"
                                     "    h, l, s = colorsys.rgb_to_hls(r, g, b)\n"
                                     "    print(repr(h), repr(s), repr(l))\n",
                                     file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream out(r.out);
    for (const auto& c : colours) {
        double h = 0, s = 0, l = 0, eh = -1, es = -1, el = -1;
        // Output that ends early stops the test here.
        ASSERT_TRUE(out >> eh >> es >> el);
        RgbToHsl(std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2]), h, s, l);
        EXPECT_NEAR(h, eh, 1e-12) << c[0] << "," << c[1] << "," << c[2];
        EXPECT_NEAR(s, es, 1e-12) << c[0] << "," << c[1] << "," << c[2];
        EXPECT_NEAR(l, el, 1e-12) << c[0] << "," << c[1] << "," << c[2];
    }
}

} // namespace
} // namespace qc::ui
