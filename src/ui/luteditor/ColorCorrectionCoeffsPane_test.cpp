// The colour ranges page on the headless backend with a recording host bus: wrapping and
// correcting typed bounds, fades cut to their room, screen picks, the undo requests of edits and
// strip drags, the keys and the fade edits' enabled states.
#include "ui/luteditor/ColorCorrectionCoeffsPane.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/headless/Harness.h"

namespace qc::ui {
namespace {

struct Report {
    int code;
    std::vector<double> values;
};

class CoeffsPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.SetDpi(96);
        ASSERT_TRUE(host.CreateEx(0, "Host", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                  RECT{0, 0, 900, 500}, nullptr, 0));
        bus.connect([this](double* p, int code) {
            Report r{code, {}};
            const int n = code >= 1 && code <= 6 ? 2 : 1;
            if (p)
                r.values.assign(p, p + n);
            reports.push_back(r);
        });
        pane.SetPageBus(&bus);
        ASSERT_TRUE(pane.Create(IDD_COLOR_COEFFS, &host));
        pane.ShowWindow(wk::SW_SHOW);
        h.Pump();
    }
    void Type(UINT id, const char* text) { pane.GetEdit(id)->SetWindowText(text); }
    double Value(UINT id) { return pane.GetEdit(id)->GetValue(); }
    std::vector<int> Codes() const {
        std::vector<int> out;
        for (const Report& r : reports)
            out.push_back(r.code);
        return out;
    }
    const Report* Last(int code) const {
        for (auto it = reports.rbegin(); it != reports.rend(); ++it)
            if (it->code == code)
                return &*it;
        return nullptr;
    }
    void Click(UINT id) {
        pane.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(id, wk::BN_CLICKED),
                         LPARAM(pane.GetDlgItemHwnd(id)));
    }

    wk::test::Harness h;
    wk::Wnd host;
    ColorPageSignal bus;
    std::vector<Report> reports;
    CColorCorrectionCoeffsPane pane;
};

TEST_F(CoeffsPaneTest, TypedBoundsWrapAndFadesKeepToTheirRoom) {
    // Untouched: every range whole, so every fade edit is off.
    for (UINT id : {2448u, 2479u, 2452u, 2480u, 2455u, 2492u})
        EXPECT_FALSE(pane.GetEdit(id)->IsWindowEnabled()) << id;
    struct Case {
        const char* what;
        std::vector<std::pair<UINT, const char*>> typed;
        UINT checked;
        double shown;
    } cases[] = {
        {"360.1 wraps to 0.1", {{2449, "360.1"}}, 2449, 0.1},
        {"-0.1 wraps to 360.0", {{2449, "-0.1"}}, 2449, 360.0},
        // A fade width of 30 %: the high bound leaves at least 30 % of the circle outside.
        {"the fade width pushes the high bound",
         {{2449, "0"}, {2450, "180"}, {2448, "30"}, {2450, "288"}},
         2450,
         252.0},
        {"a fade below is cut to the low bound", {{2453, "25"}, {2452, "40"}}, 2452, 25.0},
        {"a fade above is cut to the room above the high bound",
         {{2454, "90"}, {2492, "20"}},
         2492,
         10.0},
        {"a low above the high becomes the high", {{2451, "50"}, {2453, "70"}}, 2453, 50.0},
    };
    for (const Case& c : cases) {
        for (auto [id, text] : c.typed)
            Type(id, text);
        EXPECT_NEAR(Value(c.checked), c.shown, 1e-6) << c.what;
    }
    // The bus carried the corrected values (turns and fractions).
    const Report* hue = Last(1);
    ASSERT_TRUE(hue);
    EXPECT_NEAR(hue->values[1], 0.7, 1e-6);
    EXPECT_NEAR(Last(4)->values[0], 0.25, 1e-6);
    // Fade edits follow their bounds: the saturation low is off the end now, the high not.
    EXPECT_TRUE(pane.GetEdit(2452)->IsWindowEnabled());
    EXPECT_TRUE(pane.GetEdit(2448)->IsWindowEnabled());
    const ColorCoefficients got = pane.GetCoefficients();
    EXPECT_NEAR(got.ranges[2], 0.5, 1e-6);
    EXPECT_NEAR(got.fades[0], 0.3, 1e-6);
}

TEST_F(CoeffsPaneTest, EditsAskForUndoStepsByBurstAndReportTheirRow) {
    Type(2453, "10"); // first change: a snapshot
    Type(2453, "11"); // second in the burst: only when the web changed
    Type(2453, "12"); // later ones replace the latest snapshot
    h.Advance(600);
    Type(2456, "5");
    std::vector<std::vector<double>> undo;
    for (const Report& r : reports)
        if (r.code == kCoeffsUndo || r.code == kCoeffsDropUndo)
            undo.push_back({double(r.code), r.values.at(0)});
    EXPECT_EQ(undo, (std::vector<std::vector<double>>{
                        {1001, -1}, {1001, 1}, {1002, -2}, {1001, -2}, {1001, -1}}));
    EXPECT_EQ(Last(kCoeffsRowChanged)->values[0], 1000); // the lightness row
    // The 250 ms timer asks the host to apply.
    reports.clear();
    h.Advance(250);
    EXPECT_EQ(Codes(), (std::vector<int>{kCoeffsApplyNow}));
}

TEST_F(CoeffsPaneTest, OneUndoRequestPerStripDrag) {
    CSliderBackgroundCtrlVert& strip = pane.GetStrip(1);
    auto drag = [&](int lo, int hi) {
        strip.SetValues(lo, hi);
        pane.SendMessage(WM_SLIDER_CHANGED, WPARAM(strip.m_hWnd), 0);
    };
    drag(100, 900);
    drag(150, 900);
    drag(200, 800);
    pane.SendMessage(WM_SLIDER_DRAGEND, WPARAM(strip.m_hWnd), 0);
    drag(250, 800);
    int undo = 0;
    for (const Report& r : reports)
        undo += r.code == kCoeffsUndo;
    EXPECT_EQ(undo, 2);
    EXPECT_NEAR(Last(3)->values[0], 0.25, 1e-9); // the strip's range each step
    EXPECT_NEAR(Value(2453), 25.0, 1e-9);        // and the edits follow
}

TEST_F(CoeffsPaneTest, PickingAColourSetsTheRanges) {
    struct Case {
        const char* what;
        UINT button;
        COLORREF colour;
        bool ctrl;
        ColorCoefficients expected;
    } cases[] = {
        {"grey",
         2462,
         RGB(128, 128, 128),
         false,
         {{0.9, 0.1, 0, 0.1, 113 / 255.0, 143 / 255.0}, {0.6, 0.5, 0, 0, 0.05, 0.05}}},
        {"grey with Ctrl",
         2462,
         RGB(128, 128, 128),
         true,
         {{0.9, 0.1, 0, 0.1, 126 / 255.0 - 0.03, 126 / 255.0 + 0.03},
          {0, 0.5, 0, 0, 0.025, 0.025}}},
    };
    for (const Case& c : cases) {
        reports.clear();
        Click(c.button);
        ASSERT_EQ(pane.GetPickMode(), CColorCorrectionCoeffsPane::kPick) << c.what;
        pane.ApplyPick(c.colour, c.ctrl);
        EXPECT_EQ(pane.GetPickMode(), CColorCorrectionCoeffsPane::kNotPicking) << c.what;
        const ColorCoefficients got = pane.GetCoefficients();
        for (int i = 0; i < 6; ++i) {
            // The edits hold one decimal: a tenth of a degree or of a percent.
            EXPECT_NEAR(got.ranges[std::size_t(i)], c.expected.ranges[std::size_t(i)], 0.001)
                << c.what << " range " << i;
            EXPECT_NEAR(got.fades[std::size_t(i)], c.expected.fades[std::size_t(i)], 0.001)
                << c.what << " fade " << i;
        }
        EXPECT_EQ(Codes(), (std::vector<int>{kCoeffsUndo, kCoeffsRowChanged})) << c.what;
        EXPECT_EQ(Last(kCoeffsRowChanged)->values[0], -101);
    }
    // Contract with a red far outside a green range and its margins: nothing changes, but the
    // host still hears of it.
    Type(2449, "100");
    Type(2450, "140");
    Type(2448, "10");
    const ColorCoefficients before = pane.GetCoefficients();
    reports.clear();
    Click(2464);
    pane.ApplyPick(RGB(255, 0, 0), false);
    const ColorCoefficients after = pane.GetCoefficients();
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(after.ranges[std::size_t(i)], before.ranges[std::size_t(i)], 1e-9) << i;
        EXPECT_NEAR(after.fades[std::size_t(i)], before.fades[std::size_t(i)], 1e-9) << i;
    }
    EXPECT_EQ(Codes(), (std::vector<int>{kCoeffsUndo, kCoeffsRowChanged}));
}

TEST_F(CoeffsPaneTest, KeysWhilePickingAndInEdits) {
    Click(2462);
    ASSERT_EQ(pane.GetPickMode(), CColorCorrectionCoeffsPane::kPick);
    wk::MSG esc{pane.m_hWnd, wk::WM_KEYDOWN, WPARAM(wk::VK_ESCAPE), 0};
    EXPECT_TRUE(pane.PreTranslateMessage(&esc)); // ends picking and is not passed on
    EXPECT_EQ(pane.GetPickMode(), CColorCorrectionCoeffsPane::kNotPicking);
    // Enter in an edit moves the focus to "Pick color" and is consumed (the host stays open).
    pane.GetEdit(2453)->SetFocus();
    wk::MSG enter{wk::Wnd::GetFocus()->m_hWnd, wk::WM_KEYDOWN, WPARAM(wk::VK_RETURN), 0};
    EXPECT_TRUE(pane.PreTranslateMessage(&enter));
    EXPECT_EQ(wk::Wnd::GetFocus()->GetDlgCtrlID(), 2462);
    // Other keys go on.
    wk::MSG a{pane.m_hWnd, wk::WM_KEYDOWN, WPARAM('A'), 0};
    EXPECT_FALSE(pane.PreTranslateMessage(&a));
}

TEST_F(CoeffsPaneTest, ResetsAndCheckBoxesReport) {
    Type(2456, "40");
    reports.clear();
    Click(2461); // lightness reset
    EXPECT_NEAR(Value(2456), 0, 1e-9);
    EXPECT_EQ(Codes().front(), kCoeffsUndo);
    EXPECT_EQ(Last(kCoeffsRowChanged)->values[0], 1000);
    EXPECT_NEAR(Last(5)->values[0], 0, 1e-9);
    EXPECT_NEAR(Last(5)->values[1], 1, 1e-9);
    reports.clear();
    Click(2535); // "Display color values" toggled off by the click
    EXPECT_EQ(Last(kCoeffsShowValues)->values[0], pane.ShowsColorValues() ? 1 : -1);
    // Docked, "Show corrected area" stays hidden.
    EXPECT_FALSE(pane.GetDlgItem(2534)->GetStyle() & wk::WS_VISIBLE);
}

TEST_F(CoeffsPaneTest, StripRampsFollowTheHueRange) {
    // A hue range wrapping through 0 (330° to 90°): the saturation strip shows its middle, 30°.
    Type(2449, "330");
    Type(2450, "90");
    gfx::Image& saturation = pane.GetStrip(1).GetBackgroundImage();
    ASSERT_FALSE(saturation.IsNull());
    const std::uint8_t* full = saturation.Row(0) + 4 * (saturation.Width() - 1);
    EXPECT_GE(full[2], 254);      // red
    EXPECT_NEAR(full[1], 128, 2); // green: hue 30° at full saturation and lightness 0.5
    EXPECT_EQ(full[0], 0);        // blue
    const std::uint8_t* grey = saturation.Row(0);
    EXPECT_NEAR(grey[0], grey[2], 2); // no saturation at the left end
    // The horizontal lightness ramp: black on the left, white on the right.
    gfx::Image& lightness = pane.GetStrip(2).GetBackgroundImage();
    ASSERT_FALSE(lightness.IsNull());
    EXPECT_EQ(lightness.Row(0)[0] + lightness.Row(0)[1] + lightness.Row(0)[2], 0);
    const std::uint8_t* right = lightness.Row(0) + 4 * (lightness.Width() - 1);
    EXPECT_GE(right[0] + right[1] + right[2], 3 * 254);
}

} // namespace
} // namespace qc::ui
