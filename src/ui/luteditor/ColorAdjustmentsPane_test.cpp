// The six coefficient bars on the headless backend with a recording host bus.
#include "ui/luteditor/ColorAdjustmentsPane.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/window/headless/Harness.h"

namespace qc::ui {
namespace {

struct Sent {
    int code;
    std::vector<double> values;
};

class AdjustmentsPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.SetDpi(96);
        ASSERT_TRUE(host.CreateEx(0, "Host", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                  RECT{0, 0, 900, 600}, nullptr, 0));
        bus.connect([this](double* p, int code) {
            sent.push_back({code, p ? std::vector<double>(p, p + (code == 1003 ? 6 : 1))
                                    : std::vector<double>{}});
            if (code == 1001 && p)
                *p = 1; // the host took a snapshot
        });
        pane.SetPageBus(&bus);
        ASSERT_TRUE(pane.Create(IDD_COLOR_ADJUSTMENTS, &host));
        pane.ShowWindow(wk::SW_SHOW);
        h.Pump();
    }
    void Scroll(int bar, UINT code, int pos = 0) {
        pane.SendMessage(wk::WM_HSCROLL, wk::MAKEWPARAM(code, std::uint16_t(pos)),
                         LPARAM(pane.GetBar(bar).m_hWnd));
    }
    std::vector<int> Codes() const {
        std::vector<int> out;
        for (const Sent& s : sent)
            out.push_back(s.code);
        return out;
    }

    wk::test::Harness h;
    wk::Wnd host;
    ColorPageSignal bus;
    std::vector<Sent> sent;
    CColorAdjustmentsPane pane;
};

TEST_F(AdjustmentsPaneTest, ResetsAndSetCoefficients) {
    Scroll(0, wk::SB_THUMBPOSITION, 250); // saturation 2.5
    Scroll(0, wk::SB_ENDSCROLL);
    sent.clear();
    pane.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(2504, wk::BN_CLICKED),
                     LPARAM(pane.GetDlgItemHwnd(2504)));
    ASSERT_EQ(Codes(), (std::vector<int>{1001, 1003}));
    EXPECT_EQ(sent[0].values[0], -1); // an undo request the host always answers
    EXPECT_EQ(sent[1].values, (std::vector<double>{1.0, 0, 0, 0, 0, 0}));
    // A reset of a neutral bar does nothing.
    sent.clear();
    pane.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(2492, wk::BN_CLICKED),
                     LPARAM(pane.GetDlgItemHwnd(2492)));
    EXPECT_TRUE(sent.empty());
    // From the data: -0.125 rounds to even (-12), nothing is sent.
    pane.SetCoefficients({1.5, -0.125, 0.3, 0, 0, -1});
    EXPECT_EQ(pane.GetBar(1).GetScrollPos(), -12);
    EXPECT_EQ(pane.GetLabel(1)->GetWindowText(), "-12");
    EXPECT_EQ(pane.GetBar(0).GetScrollPos(), 150);
    EXPECT_TRUE(sent.empty());
}

TEST_F(AdjustmentsPaneTest, ADragSendsOneUndoRequestAndValuesAtEachPause) {
    for (int step = 0; step < 8; ++step) { // two seconds: a movement every 250 ms... and a pause
        Scroll(4, wk::SB_THUMBTRACK, 10 * (step + 1));
        h.Advance(step % 2 ? 300 : 100);
    }
    Scroll(4, wk::SB_ENDSCROLL);
    int undo = 0, values = 0;
    for (const Sent& s : sent)
        (s.code == 1001 ? undo : values) += 1;
    EXPECT_EQ(undo, 1);
    EXPECT_EQ(values, 4 + 1); // a 1003 per pause of 250 ms and one at the release
    EXPECT_DOUBLE_EQ(sent.back().values[4], 0.8);
    EXPECT_EQ(pane.GetLabel(4)->GetWindowText(), "80");
    // A click on the track moves by the page (one), clamped.
    Scroll(2, wk::SB_PAGERIGHT);
    EXPECT_EQ(pane.GetBar(2).GetScrollPos(), 1);
    for (int i = 0; i < 150; ++i)
        Scroll(2, wk::SB_PAGERIGHT);
    EXPECT_EQ(pane.GetBar(2).GetScrollPos(), 100);
}

} // namespace
} // namespace qc::ui
