// The lift/gamma/gain page on the headless backend, its reports counted on the harness clock.
#include "ui/colorpages/LGGWheelsAdjustments.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/appparams/AppParameters.h"
#include "platform/gfx/Font.h"
#include "platform/registry/Registry.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/colorpages/ColorPagesTestSupport.h"
#include "ui/colorpages/ColorTwistEffectDialog.h"
#include "ui/controls/ControlsTestSupport.h"

namespace qc::ui {
namespace {

// One event as the handler received it. The signal passes a pointer that may be null, so
// hasArgument tells a null argument from a pointer to 0, both of which leave argument at 0. The
// defaulted equality lets whole vectors of reports be compared, order included.
struct Report {
    int code;
    bool hasArgument;
    double argument;
    bool operator==(const Report&) const = default;
};

// Fixture with a live page inside a panel and a separate one-colour window to pick from.
// Declaration order matters: the harness is built before any window and destroyed after them all,
// and the signal outlives the page, which keeps a plain pointer to it.
class Wheels : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings object outlives a single test, so the mode is put back to 0 before the page
        // is created; a test that leaves the top bit set does not affect the next one in this
        // fixture.
        settings::GetAppParams().LGGTabAndWheel = 0;
        ASSERT_TRUE(panel.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 900, 500}, nullptr, 0));
        page.SetEventHub(&signal);
        ASSERT_TRUE(page.Create(IDD_LGG_WHEELS, &panel));
        page.ShowWindow(wk::SW_SHOW);
        // Connected only after the page exists and is shown, so anything sent during creation is
        // not counted. The argument's value is copied here, while the pointer is valid.
        signal.connect([this](double* a, int code) {
            if (code == kLggWheelValuesChanged || code == kLggBasicCorrectionsChanged)
                reports.push_back(Report{code, a != nullptr, a ? *a : 0.0});
        });
        // Placed clear of the panel, which ends at 900 by 500, so a pick has to read a colour from
        // outside the page's own area.
        ASSERT_TRUE(source.CreateEx(0, "Pane", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                    RECT{1200, 600, 1300, 700}, nullptr, 0));
    }
    void Type(UINT id, const char* text) { page.GetEdit(id)->SetWindowText(text); }
    double Value(UINT id) { return page.GetEdit(id)->GetValue(); }
    // Runs a whole pick: paints the source, clicks the eyedropper button, then moves, presses and
    // releases over the source's centre. The mouse input goes to the page's window, although the
    // point lies outside it. The ASSERT leaves only this helper, so a calling test carries on
    // after it fails.
    void Pick(UINT button, COLORREF colour) {
        source.color = colour;
        source.Invalidate();
        page.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(button, wk::BN_CLICKED),
                         LPARAM(page.GetDlgItemHwnd(button)));
        ASSERT_NE(page.GetPickMode(), -1);
        // The centre of the source window in screen coordinates, converted because the harness
        // calls take the page's client coordinates.
        POINT at{1250, 650};
        page.ScreenToClient(&at);
        h.Move(page.m_hWnd, at);
        h.Press(page.m_hWnd, at);
        h.Release(page.m_hWnd, at);
        EXPECT_EQ(page.GetPickMode(), -1);
    }

    wk::test::Harness h;
    ColorPageSignal signal;
    pagetest::Panel panel;
    CLGGWheelsAdjustments page;
    test::Pane source{RGB(255, 255, 255)};
    std::vector<Report> reports;
};

// The gain map has two slopes that meet at edit value 1, the neutral gain 0. Below it the gain is
// e - 1, so 0.5 gives -0.5; above it the gain is (e - 1) / 16, so 5 gives 4 / 16 = 0.25. Each pair
// is checked in both directions, so the two functions must stay exact inverses.
TEST(WheelMaps, GainAndOffsetEditValues) {
    struct Case {
        double edit, gain;
    } gains[] = {{1.0, 0}, {0.5, -0.5}, {5.0, 0.25}, {16.0, 0.9375}, {0.001, -0.999}};
    for (const Case& c : gains) {
        EXPECT_DOUBLE_EQ(CLGGWheelsAdjustments::GainFromEdit(c.edit), c.gain) << c.edit;
        EXPECT_DOUBLE_EQ(CLGGWheelsAdjustments::GainToEdit(c.gain), c.edit) << c.gain;
    }
    // Offsets are linear around 25: (225 - 25) / 200 = 1 and (-175 - 25) / 200 = -1.
    struct Offset {
        double edit, offset;
    } offsets[] = {{25.0, 0}, {225.0, 1}, {-175.0, -1}};
    for (const Offset& c : offsets) {
        EXPECT_DOUBLE_EQ(CLGGWheelsAdjustments::OffsetFromEdit(c.edit), c.offset);
        EXPECT_DOUBLE_EQ(CLGGWheelsAdjustments::OffsetToEdit(c.offset), c.edit);
    }
}

// Three gain fields change at 0, 100 and 200 ms. Each change restarts the wait, so nothing has
// been sent at 449 ms and one report arrives at 450 ms.
TEST_F(Wheels, ABurstOfTypingIsReportedOnce250msAfterTheLastChange) {
    Type(2519, "2");
    h.Advance(100);
    Type(2520, "3");
    h.Advance(100);
    Type(2521, "0.5");
    h.Advance(249);
    EXPECT_TRUE(reports.empty());
    h.Advance(1);
    EXPECT_EQ(reports, (std::vector<Report>{{kLggWheelValuesChanged, false, 0}}));
    const Rgb gain = page.GetGainColor();
    EXPECT_DOUBLE_EQ(gain.r, 1.0 / 16);
    EXPECT_DOUBLE_EQ(gain.g, 2.0 / 16);
    EXPECT_DOUBLE_EQ(gain.b, -0.5);
    // The timer must not repeat: another second brings no second report.
    h.Advance(1000);
    EXPECT_EQ(reports.size(), 1u);
}

// When both kinds of change are pending, one timer tick sends the basic corrections first and the
// wheel values second, each with argument 1. Basic corrections alone carry -1 instead, so the
// argument tells the receiver whether wheel values follow.
TEST_F(Wheels, BasicCorrectionsAndWheelValuesInOneBurst) {
    struct Case {
        bool wheel;
        std::vector<Report> expected;
    } cases[] = {
        {true, {{kLggBasicCorrectionsChanged, true, 1}, {kLggWheelValuesChanged, true, 1}}},
        {false, {{kLggBasicCorrectionsChanged, true, -1}}},
    };
    // Counts up so that the second case types 11 instead of 10 and is a real change to the field.
    int n = 10;
    for (const Case& c : cases) {
        reports.clear();
        Type(2490, std::to_string(n++).c_str()); // brightness
        if (c.wheel)
            Type(2513, "0.25");
        h.Advance(250);
        EXPECT_EQ(reports, c.expected) << c.wheel;
    }
    // Values the pane writes with updates off are not reported.
    reports.clear();
    page.EnableUpdates(false);
    page.SetLiftColor(Rgb{0.1, 0.2, 0.3});
    page.EnableUpdates(true);
    h.Advance(500);
    EXPECT_TRUE(reports.empty());
    // Switching updates off suppresses only the report; the value itself is still taken.
    EXPECT_NEAR(page.GetLiftColor().b, 0.3, 1e-9);
}

// With white at 0.3, typing 0.6 for black is cut back to 0.3 and leaves white alone. Both arcs of
// the offset wheel then stand at 2 * 0.3 - 1 = -0.4.
TEST_F(Wheels, TheBlackThresholdStopsAtTheWhiteOne) {
    settings::GetAppParams().LGGTabAndWheel = std::int32_t(0x80000000u);
    Type(2529, "0.3");
    Type(2528, "0.6");
    EXPECT_DOUBLE_EQ(Value(2528), 0.3);
    EXPECT_DOUBLE_EQ(Value(2529), 0.3);
    double left = 0, right = 0;
    page.GetWheel(CLGGWheelsAdjustments::kOffset).GetArcValues(left, right);
    EXPECT_NEAR(left, -0.4, 1e-9);
    EXPECT_NEAR(right, -0.4, 1e-9);
}

// Picking white as the black point drives lift to -1 in each channel. White as the white point
// leaves gain neutral, and black drives it to its upper end, 1.
TEST_F(Wheels, PickingBlackAndWhitePoints) {
    Pick(2537, RGB(255, 255, 255));
    const Rgb lift = page.GetLiftColor();
    EXPECT_EQ(lift, (Rgb{-1, -1, -1}));
    // The clock has not been advanced by the test since the pick, so this report does not depend
    // on the 250 ms wait.
    EXPECT_EQ(reports.back(), (Report{kLggWheelValuesChanged, false, 0}));
    Pick(2538, RGB(255, 255, 255));
    EXPECT_EQ(page.GetGainColor(), (Rgb{0, 0, 0}));
    EXPECT_DOUBLE_EQ(Value(2519), 1.0);
    Pick(2538, RGB(0, 0, 0));
    EXPECT_EQ(page.GetGainColor(), (Rgb{1, 1, 1}));
    // The stored gain is 1, but the field reads 16, which alone would convert back to 15 / 16. The
    // colour therefore has to come from the stored gain and not from the field.
    EXPECT_DOUBLE_EQ(Value(2521), 16.0);
    // With keep luma the gain master follows the pick, and the stored master with it.
    page.SetKeepLuma(true, false);
    Pick(2538, RGB(0, 0, 0));
    // 2 to the power 2.2 is about 4.595; through the upper slope the stored master becomes about
    // 3.595 / 16 = 0.225.
    EXPECT_NEAR(Value(2524), std::pow(2.0, 2.2), 1e-3);
    EXPECT_DOUBLE_EQ(page.GetMasters().b, CLGGWheelsAdjustments::GainFromEdit(Value(2524)));
}

TEST_F(Wheels, EscapeWhilePickingLeavesEveryValueAndEnterMovesTheFocus) {
    Type(2513, "0.2");
    // Lets the report for the typed value go out first, so that any report seen later would come
    // from the cancelled pick.
    h.Advance(300);
    reports.clear();
    page.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(2537, wk::BN_CLICKED),
                     LPARAM(page.GetDlgItemHwnd(2537)));
    ASSERT_EQ(page.GetPickMode(), 1);
    h.Key(wk::VK_ESCAPE, {}, page.m_hWnd);
    EXPECT_EQ(page.GetPickMode(), -1);
    EXPECT_DOUBLE_EQ(page.GetLiftColor().r, 0.2);
    EXPECT_TRUE(reports.empty());
    page.GetEdit(2516)->SetFocus();
    h.Key(wk::VK_RETURN, {}, page.GetEdit(2516)->m_hWnd);
    EXPECT_EQ(wk::Wnd::GetFocus(), page.GetDlgItem(2537));
}

TEST_F(Wheels, LabelDoubleClicksResetTheirField) {
    Type(2492, "250"); // saturation
    Type(2499, "40");  // temperature
    h.Advance(300);
    reports.clear();
    // Notification code 1 is STN_DBLCLK, sent as a label would send it to its parent. The neutral
    // value differs by field: saturation returns to 100, temperature to 0. The two resets share
    // one delayed report.
    for (UINT label : {2567u, 2559u})
        page.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(label, 1),
                         LPARAM(page.GetDlgItemHwnd(label)));
    EXPECT_EQ(page.GetEdit(2492)->GetPos(), 100);
    EXPECT_EQ(page.GetEdit(2499)->GetPos(), 0);
    h.Advance(250);
    EXPECT_EQ(reports, (std::vector<Report>{{kLggBasicCorrectionsChanged, true, -1}}));
}

TEST_F(Wheels, TheModeBitSwapsJogWheelsAndPivotFields) {
    // The program's parameter table (other tests of this binary install their own).
    base::SetAppParameterTable(settings::GetAppParameterEntries());
    auto visible = [&](UINT id) { return page.GetDlgItem(id)->IsWindowVisible() != FALSE; };
    EXPECT_TRUE(visible(2534));
    EXPECT_FALSE(visible(2530));
    // The click flips the top bit of the setting. The setting is a signed 32-bit value, so it is
    // compared as unsigned here and after the registry read.
    page.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(2554, wk::BN_CLICKED),
                     LPARAM(page.GetDlgItemHwnd(2554)));
    EXPECT_EQ(std::uint32_t(settings::GetAppParams().LGGTabAndWheel), 0x80000000u);
    EXPECT_FALSE(visible(2534));
    for (UINT id : {2530u, 2531u, 2528u, 2529u, 2555u, 2556u, 2560u})
        EXPECT_TRUE(visible(id)) << id;
    // Saved at once in the user's settings.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, base::kAppRegistryKey, 0, KEY_READ, &key),
              ERROR_SUCCESS);
    std::int32_t stored = 0;
    EXPECT_TRUE(base::ReadRegistryDword(key, "LGGTabAndWheel", 0, &stored));
    RegCloseKey(key);
    EXPECT_EQ(std::uint32_t(stored), 0x80000000u);
    // Put back for tests that do not use this fixture and so do not run its SetUp.
    settings::GetAppParams().LGGTabAndWheel = 0;
}

// Unlike typing, each reset button reports without waiting, giving two reports before the clock
// moves. The later 500 ms show that no delayed report is left behind to repeat them.
TEST_F(Wheels, ResetsPutNeutralValuesAndReportAtOnce) {
    Type(2519, "4");
    Type(2525, "100");
    h.Advance(300);
    reports.clear();
    page.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(2535, wk::BN_CLICKED),
                     LPARAM(page.GetDlgItemHwnd(2535)));
    page.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(2536, wk::BN_CLICKED),
                     LPARAM(page.GetDlgItemHwnd(2536)));
    EXPECT_EQ(page.GetGainColor(), (Rgb{0, 0, 0}));
    EXPECT_DOUBLE_EQ(Value(2519), 1.0);
    EXPECT_EQ(page.GetOffsetColor(), (Rgb{0, 0, 0}));
    EXPECT_EQ(reports.size(), 2u);
    h.Advance(500);
    EXPECT_EQ(reports.size(), 2u);
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

// Both grading pages laid out at 96 and 192 DPI: every control inside the page, none empty.
// The basic corrections row at the pane's width: every caption has room for its whole text beside
// its field, the fields keep room for their widest values, nothing overlaps and nothing runs past
// the page's right edge.
TEST_F(Wheels, TheBasicRowShowsEveryCaptionWholeAndKeepsItsFieldsOnThePage) {
    for (const int width : {720, 900}) {
        page.MoveWindow(RECT{0, 0, width, 300});
        RECT client{};
        page.GetClientRect(&client);
        // Starts at -1 so that the first caption may begin at 0 but not left of the page. The
        // labels are listed from left to right, and each must start beyond the previous field's
        // right edge.
        LONG previousRight = -1;
        for (UINT label : {2559u, 2563u, 2564u, 2565u, 2566u, 2568u, 2567u}) {
            const UINT edit = label == 2559   ? 2499u
                              : label == 2563 ? 2505u
                              : label == 2564 ? 2493u
                              : label == 2565 ? 2490u
                              : label == 2566 ? 2491u
                              : label == 2568 ? 2494u
                                              : 2492u;
            wk::Wnd* l = page.GetDlgItem(label);
            wk::Wnd* e = page.GetDlgItem(edit);
            ASSERT_TRUE(l && e);
            RECT lr{}, er{};
            l->GetWindowRect(&lr);
            e->GetWindowRect(&er);
            page.ScreenToClient(&lr);
            page.ScreenToClient(&er);
            const std::string text = l->GetWindowText();
            EXPECT_GE(lr.right - lr.left, gfx::MeasureText(gfx::Font{}, text).cx)
                << text << " at " << width;
            EXPECT_GE(er.right - er.left, gfx::MeasureText(gfx::Font{}, "1000").cx + 20)
                << text << " at " << width;
            EXPECT_LE(lr.right, er.left) << text;
            EXPECT_GT(lr.left, previousRight) << text;
            EXPECT_LE(er.right, client.right) << text << " at " << width;
            previousRight = er.right;
        }
    }
}

TEST(GradingPagesDpi, TemplatesScaleWithTheScreen) {
    // Builds one page at the given DPI, checks its children and returns its width. The harness is
    // local, so each measurement starts from a fresh one, and the DPI is set before any window is
    // created because the template is scaled on creation.
    auto measure = [](int dpi, bool wheels) {
        wk::test::Harness h;
        h.SetDpi(dpi);
        pagetest::Panel panel;
        EXPECT_TRUE(panel.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 1800, 1000}, nullptr, 0));
        std::unique_ptr<wk::Page> page;
        if (wheels)
            page = std::make_unique<CLGGWheelsAdjustments>();
        else
            page = std::make_unique<CColorTwistEffectDialog>();
        EXPECT_TRUE(page->Create(wheels ? IDD_LGG_WHEELS : IDD_COLOR_TWIST, &panel));
        RECT own{};
        page->GetWindowRect(&own);
        for (wk::HWND child : page->GetChildren()) {
            RECT r{};
            wk::GetWindowRect(child, &r);
            EXPECT_GE(r.left, own.left) << dpi;
            EXPECT_LE(r.right, own.right) << dpi;
            EXPECT_LE(r.bottom, own.bottom) << dpi;
            EXPECT_GT(r.right - r.left, 0) << dpi;
        }
        const int width = own.right - own.left;
        page->DestroyWindow();
        // Returns to 96 DPI before the harness goes, so that the setting does not carry over into
        // later tests.
        h.SetDpi(96);
        return width;
    };
    for (bool wheels : {true, false}) {
        EXPECT_GT(measure(96, wheels), 0);
        EXPECT_GE(measure(192, wheels), measure(96, wheels)) << wheels;
    }
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

TEST_F(Wheels, MarkersUnderTheFieldsShowTheirChannelColours) {
    // The panel's top left corner is at the screen origin, so the screen rectangles below serve
    // directly as pixel positions in the image.
    const gfx::Image shot = h.Render(panel.m_hWnd);
    struct Case {
        UINT id;
        COLORREF colour;
    } cases[] = {{2539, RGB(200, 40, 40)},
                 {2544, RGB(20, 150, 100)},
                 {2549, RGB(20, 100, 200)},
                 {2542, RGB(200, 200, 200)},
                 {2553, RGB(20, 100, 200)}};
    for (const Case& c : cases) {
        RECT r{};
        page.GetDlgItem(c.id)->GetWindowRect(&r);
        const std::uint32_t argb = shot.GetPixel((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        // The image holds red in bits 16 to 23, whereas a COLORREF holds it in the lowest byte, so
        // the channels are taken apart and repacked before comparing.
        EXPECT_EQ(RGB(BYTE(argb >> 16), BYTE(argb >> 8), BYTE(argb)), c.colour) << c.id;
    }
}

} // namespace
} // namespace qc::ui
