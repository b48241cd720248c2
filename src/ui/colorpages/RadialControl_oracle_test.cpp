// The hue wheel's ring as drawn, against Python's colorsys: every sampled pixel of the band (away
// from the ticks, the curve and the band's edges) within one level of hls_to_rgb / hsv_to_rgb.
#include "ui/colorpages/RadialControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "TestEnvironment.h"
#include "platform/window/headless/Harness.h"

namespace qc::ui::nsRadialControl {
namespace {

// Writes one line per kept pixel: angle, value, red, green, blue. Seventeen digits carry each
// double unchanged, so the script computes from the same angle the mapping gave.
std::string Samples(CRadialControl& wheel) {
    std::ostringstream out;
    out.precision(17);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            double a = 0, v = 0;
            wheel.Mapping().ScreenToPolar(x, y, a, v);
            // Pixels clear of the tick lines (2.5 px), the curve and the band's edges.
            const double tick = std::fmod(a, 5.0);
            // Distance to the nearest multiple of 5 degrees, in radians: 33 leaves 3, and the
            // smaller of 3 and 2 gives 2 degrees, about 0.035.
            const double off = std::min(tick, 5.0 - tick) * 3.14159265358979 / 180;
            const double radius = v / wheel.Mapping().valueScale + wheel.Mapping().middleRadius;
            // With no points the curve stays at value 0, so the lower bound skips it. At 33
            // degrees, radius 74 lies 2.58 px off the tick and is kept.
            if (std::abs(v) > 40 || std::abs(v) < 12 || radius * std::sin(off) < 2.5)
                continue;
            const std::uint32_t px = wheel.Bitmap().GetPixel(x, y);
            out << a << ' ' << v << ' ' << ((px >> 16) & 0xFF) << ' ' << ((px >> 8) & 0xFF) << ' '
                << (px & 0xFF) << '\n';
        }
    return out.str();
}

// Prints the sample count, the largest channel difference and where it occurred. Value 40 gives
// saturation 0.9; hls_to_rgb takes lightness before saturation.
const char* kCheck = R"PY(
import colorsys, sys
mode, level = sys.argv[1], float(sys.argv[2])
worst, n, at = 0, 0, ''
for line in sys.stdin:
    a, v, r, g, b = map(float, line.split())
    s = min(max(v * 0.01 + 0.5, 0.0), 1.0)
    h = (0.0 if a >= 360 else a) / 360.0
    c = colorsys.hsv_to_rgb(h, s, level) if mode == 'hsv' else colorsys.hls_to_rgb(h, level, s)
    exp = [int(x * 255 + 0.5) for x in c]
    d = max(abs(e - o) for e, o in zip(exp, (r, g, b)))
    if d > worst:
        worst, at = d, line.strip() + ' expected ' + str(exp)
    n += 1
print(n, worst, at)
)PY";

TEST(RadialOracle, RingPixelsMatchColorsys) {
    QC_REQUIRE_TOOL("/usr/bin/python3");
    wk::test::Harness h;
    for (bool hsv : {false, true}) {
        CRadialControl wheel;
        ASSERT_TRUE(wheel.CreateEx(0, "CRadialControl", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 200, 200}, nullptr, 0));
        // Only stores the flag, so it must precede the Resize whose bitmap is sampled.
        wheel.SetGradientMode(hsv);
        wheel.SetRingDimmed(false, !hsv);
        wheel.Resize(200, 200);
        const auto r = test::RunCommand(
            {"/usr/bin/python3", "-c", kCheck, hsv ? "hsv" : "hsl", hsv ? "1.0" : "0.5"},
            Samples(wheel));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::istringstream in(r.out);
        int n = 0, worst = 99;
        in >> n >> worst;
        // Without samples the script reports a worst difference of 0, which would pass the next
        // check alone.
        EXPECT_GT(n, 300) << hsv;
        EXPECT_LE(worst, 1) << (hsv ? "hsv" : "hsl") << ": " << r.out;
    }
}

} // namespace
} // namespace qc::ui::nsRadialControl
