// The hue and HSL conversions against Python's colorsys.

#include "base/colour/HueFunctions.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestEnvironment.h"

namespace qc::colour {
namespace {

// A script that fails yields empty text, which the callers' check for empty output turns into a
// test failure rather than a comparison of nothing.
std::string RunPython(const std::string& script) {
    auto r = test::RunCommand({"/usr/bin/python3", "-c", script});
    return r.exitCode == 0 ? r.out : std::string();
}

TEST(HueFunctionsOracle, RgbToHueMatchesColorsys) {
    QC_REQUIRE_TOOL("/usr/bin/python3");
    // A grid of colours, each "r g b hue" with hue = round(h × 360) (halves away from zero).
    const std::string out = RunPython("import colorsys,math\n"
                                      "for r in range(0,256,17):\n"
                                      " for g in range(0,256,51):\n"
                                      "  for b in range(0,256,85):\n"
                                      "   h=colorsys.rgb_to_hsv(r/255,g/255,b/255)[0]*360\n"
                                      "   print(r,g,b,int(math.floor(h+0.5)))\n");
    ASSERT_FALSE(out.empty());
    std::istringstream in(out);
    int r, g, b, hue, count = 0;
    // Reading stops at the first line that does not parse, so the count after the loop is needed
    // to show that the grid was really covered.
    while (in >> r >> g >> b >> hue) {
        // Shifts bind tighter than the bitwise or, so green lands in bits 8 to 15 and blue in bits
        // 16 to 23, as RgbToHue expects.
        const int ours = RgbToHue(std::uint32_t(r | g << 8 | b << 16));
        // colorsys folds 360 to 0; a hue that rounds to 360 stays 360 here.
        EXPECT_TRUE(ours == hue || (ours == 360 && hue == 0) || (hue == 360 && ours == 0))
            << r << ' ' << g << ' ' << b << ": " << ours << " vs " << hue;
        ++count;
    }
    // The grid has 16 * 6 * 4 = 384 colours.
    EXPECT_GT(count, 300);
}

TEST(HueFunctionsOracle, HslDegreesToRgbMatchesColorsys) {
    QC_REQUIRE_TOOL("/usr/bin/python3");
    // colorsys takes lightness before saturation, while the lines it prints have saturation first,
    // in the order read back below.
    const std::string out = RunPython("import colorsys\n"
                                      "for h in range(0,360,7):\n"
                                      " for s in (0.0,0.25,0.5,1.0):\n"
                                      "  for l in (0.1,0.5,0.8):\n"
                                      "   r,g,b=colorsys.hls_to_rgb(h/360,l,s)\n"
                                      "   print(h,s,l,r,g,b)\n");
    ASSERT_FALSE(out.empty());
    std::istringstream in(out);
    double h, s, l, r, g, b;
    int count = 0;
    while (in >> h >> s >> l >> r >> g >> b) {
        const RgbaD c = HslDegreesToRgb(h, s, l);
        // An exact match is not possible: the thirds in HslDegreesToRgb are rounded to single
        // precision, which moves a channel by roughly 1e-7 at most.
        EXPECT_NEAR(c.r, r, 1e-6) << h << ' ' << s << ' ' << l;
        EXPECT_NEAR(c.g, g, 1e-6);
        EXPECT_NEAR(c.b, b, 1e-6);
        ++count;
    }
    // 52 hues, 4 saturations and 3 lightnesses make 624 lines.
    EXPECT_GT(count, 500);
}

} // namespace
} // namespace qc::colour
