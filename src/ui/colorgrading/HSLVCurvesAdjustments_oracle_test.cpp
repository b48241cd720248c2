// The HSL page's hue wheel as the grading pane shows it, against Python's colorsys: the ring's
// pixels at eight hues (the rendered page, mid band) within one level of hls_to_rgb.
#include "ui/colorgrading/HSLVCurvesAdjustments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "TestEnvironment.h"
#include "base/lut/LutFiles.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "platform/window/headless/Harness.h"
#include "ui/colorgrading/ColorGradingPane.h"
#include "ui/colorgrading/RGBYUVCurvesAdjustments.h"

#include <filesystem>
#include <fstream>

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

// A host window and a drawable object with colour settings in a container.
struct PaneFixture {
    PaneFixture() {
        h.SetDpi(96);
        host.CreateEx(0, "Host", "", wk::WS_POPUP | wk::WS_VISIBLE, RECT{0, 0, 900, 500}, nullptr,
                      0);
        object = new objtest::CTestDrawable();
        object->SetObjectId(1);
        object->SetStartAndDuration(0, 100);
        hold = ObjectRef::Attach(object);
        added = container.Add(object, -1);
    }
    wk::test::Harness h;
    wk::Wnd host;
    objtest::CTestScene scene;
    CObjectsContainer container{&scene};
    CBaseObject* object = nullptr;
    ObjectRef hold;
    bool added = false;
};

TEST(HslPageOracle, TheRingAtEightHuesMatchesColorsys) {
    QC_REQUIRE_TOOL("/usr/bin/python3");
    PaneFixture f;
    ASSERT_TRUE(f.added);
    wk::test::Harness& h = f.h;
    wk::Wnd& host = f.host;
    CBaseObject* object = f.object;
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

// A preset saved from the pane's RGB page outside the presets folder: Python's struct reads the
// file as version 4 with five curves (the fifth the identity), the points the page shows; the
// copy in the presets folder does not replace a file of that name, and the file reads back through
// LoadAcvCurves with the same points.
TEST(CurvesPresetOracle, ASavedPresetReadsBackThroughStruct) {
    QC_REQUIRE_TOOL("/usr/bin/python3");
    PaneFixture f;
    ASSERT_TRUE(f.added);
    wk::test::Harness& h = f.h;
    wk::Wnd& host = f.host;
    CBaseObject* object = f.object;
    const auto root = test::TestRoot() / "presets";
    std::filesystem::create_directories(root / "Curves" / "RGB");
    std::filesystem::create_directories(root / "elsewhere");
    const std::string folder = (root / "Curves" / "RGB").string() + "/";
    { std::ofstream(folder + "P.acv") << "older"; }
    std::vector<settings::structCurvesTemplate> templates;
    CColorGradingPane pane;
    pane.GetServices().setupCurvesPage = [&](CRGBYUVCurvesAdjustments& page, int mode) {
        page.SetCurveMode(mode, &templates);
        page.SetTemplateFolder(folder);
    };
    ASSERT_TRUE(pane.CreatePane(&host));
    pane.SetObject(object);
    CRGBYUVCurvesAdjustments& rgb = *pane.RgbPage();
    rgb.InsertPointAt(64 / 255.0, 100);
    rgb.SelectChannel(2);
    rgb.InsertPointAt(128 / 255.0, 30);
    const std::string outside = (root / "elsewhere" / "P.acv").string();
    h.AnswerFile({outside});
    rgb.OnSavePreset();
    ASSERT_EQ(templates.size(), 1u);
    EXPECT_EQ(templates[0].name, "P");
    std::ifstream older(folder + "P.acv");
    std::string kept((std::istreambuf_iterator<char>(older)), {});
    EXPECT_EQ(kept, "older"); // never copied over an existing preset
    const auto read = test::RunCommand({"/usr/bin/python3", "-c", R"PY(
import struct, sys
b = open(sys.argv[1], 'rb').read()
v, n = struct.unpack('>HH', b[:4])
o, out = 4, [str(v), str(n)]
for c in range(n):
    (k,) = struct.unpack('>H', b[o:o + 2]); o += 2
    pts = [struct.unpack('>HH', b[o + 4 * i:o + 4 * i + 4]) for i in range(k)]; o += 4 * k
    out.append(';'.join('%d,%d' % (x, y) for y, x in pts))
print(' '.join(out), len(b) - o)
)PY",
                                        outside});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(read.out, "4 5 0,0;64,100;255,255 0,0;255,255 0,0;128,30;255,255 0,0;255,255 "
                        "0,0;255,255 0\n");
    CurvePointLists back;
    ASSERT_TRUE(LoadAcvCurves(back, outside));
    EXPECT_EQ(back[0].size(), 3u);
    EXPECT_EQ(back[0][1].output, 100);
    EXPECT_DOUBLE_EQ(back[2][1].input, 128 / 255.0);
    // Loading a preset from elsewhere overwrites the presets folder's copy.
    h.AnswerFile({outside});
    rgb.OnLoadPreset();
    std::ifstream copied(folder + "P.acv", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(copied)), {});
    EXPECT_EQ(bytes.size(), std::filesystem::file_size(outside));
}

} // namespace
} // namespace qc::ui
