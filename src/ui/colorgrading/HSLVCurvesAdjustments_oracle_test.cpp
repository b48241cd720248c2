// The HSL page's hue wheel as the grading pane shows it, against Python's colorsys: the ring's
// pixels at eight hues (the rendered page, mid band) within one level of hls_to_rgb.
#include "ui/colorgrading/HSLVCurvesAdjustments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "TestEnvironment.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "platform/window/headless/Harness.h"
#include "ui/colorgrading/ColorGradingPane.h"

namespace qc::ui {
namespace {

const char* kCheck = R"PY(
import colorsys, sys
worst, n, at = 0, 0, ''
for line in sys.stdin:
    a, v, r, g, b = map(float, line.split())
    s = min(max(v * 0.01 + 0.5, 0.0), 1.0)
    exp = [int(x * 255 + 0.5) for x in colorsys.hls_to_rgb((a % 360) / 360.0, 0.5, s)]
    d = max(abs(e - o) for e, o in zip(exp, (r, g, b)))
    if d > worst:
        worst, at = d, line.strip() + ' expected ' + str(exp)
    n += 1
print(n, worst, at)
)PY";

TEST(HslPageOracle, TheRingAtEightHuesMatchesColorsys) {
    QC_REQUIRE_TOOL("/usr/bin/python3");
    wk::test::Harness h;
    h.SetDpi(96);
    wk::Wnd host;
    ASSERT_TRUE(host.CreateEx(0, "Host", "", wk::WS_POPUP | wk::WS_VISIBLE, RECT{0, 0, 900, 500},
                              nullptr, 0));
    objtest::CTestScene scene;
    CObjectsContainer container(&scene);
    auto* object = new objtest::CTestDrawable();
    object->SetObjectId(1);
    object->SetStartAndDuration(0, 100);
    ObjectRef hold = ObjectRef::Attach(object);
    ASSERT_TRUE(container.Add(object, -1));
    CColorGradingPane pane;
    ASSERT_TRUE(pane.CreatePane(&host));
    pane.MoveWindow(RECT{0, 0, 900, 420});
    pane.ShowWindow(wk::SW_SHOW);
    pane.SelectPage(5);
    pane.UpdatePages();
    pane.SetObject(object);
    h.Pump();
    CHSLVCurvesAdjustments& page = *pane.HslPage();
    auto& wheel = page.Wheel();
    ASSERT_TRUE(wheel.IsWindowEnabled());
    // The page as rendered, the wheel's pixels read at its place in the page.
    const gfx::Image shot = h.Render(page.m_hWnd);
    RECT r{};
    wheel.GetWindowRect(&r);
    page.ScreenToClient(&r);
    std::ostringstream samples;
    samples.precision(17);
    const auto& m = wheel.Mapping();
    for (int hue = 0; hue < 360; hue += 45)
        for (double v : {-25.0, -15.0, 15.0, 25.0}) { // clear of the curve at 0
            // A point of the band beside the hue (clear of the 5-degree ticks).
            const double a = hue + 2.5;
            double x = a, y = v;
            auto copy = m;
            copy.PolarToScreen(x, y);
            const int px = int(std::lround(x)), py = int(std::lround(y));
            double pa = 0, pv = 0;
            m.ScreenToPolar(px, py, pa, pv);
            const std::uint32_t c = shot.GetPixel(r.left + px, r.top + py);
            samples << pa << ' ' << pv << ' ' << ((c >> 16) & 0xFF) << ' ' << ((c >> 8) & 0xFF)
                    << ' ' << (c & 0xFF) << '\n';
        }
    const auto result = test::RunCommand({"/usr/bin/python3", "-c", kCheck}, samples.str());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::istringstream in(result.out);
    int n = 0, worst = 99;
    in >> n >> worst;
    EXPECT_EQ(n, 32);
    EXPECT_LE(worst, 1) << result.out << samples.str();
}

} // namespace
} // namespace qc::ui
