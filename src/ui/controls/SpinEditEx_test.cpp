#include "ui/controls/SpinEditEx.h"

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/window/core/App.h"
#include "ui/controls/ControlsTestSupport.h"

namespace qc::ui {
namespace {

using wk::test::Harness;

// Records the values a drag reports.
class Field : public CSpinEditEx {
public:
    std::vector<double> dragged;

protected:
    void OnDragValue(double value) override { dragged.push_back(value); }
};

class SpinEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(page.Create());
        ASSERT_TRUE(other.Create(wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 100, 110, 124}, &page, 9));
        Make(0);
    }
    // A fresh field over a new edit (spin style as given).
    void Make(DWORD spinStyle) {
        field = std::make_unique<Field>();
        wk::Edit placeholder;
        ASSERT_TRUE(
            placeholder.Create(wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 10, 110, 34}, &page, 100));
        ASSERT_TRUE(field->SubclassWithSpin(placeholder.m_hWnd, wk::UDS_ALIGNRIGHT | spinStyle));
        page.commandCodes.clear();
    }
    std::string Text() const { return field->GetWindowText(); }
    void LeaveField() {
        field->SetFocus();
        other.SetFocus();
    }
    POINT Screen(POINT client) const {
        field->ClientToScreen(&client);
        return client;
    }

    Harness h;
    test::TestPage page;
    wk::Edit other;
    std::unique_ptr<Field> field;
};

TEST_F(SpinEditTest, SubclassingPutsTheSpinBesideTheEditAtZero) {
    EXPECT_EQ(Text(), "0");
    int lo = -1, hi = -1;
    field->GetRange(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
    CNumSpinCtrl& spin = field->GetSpin();
    EXPECT_EQ(spin.GetBuddy(), field->m_hWnd);
    EXPECT_TRUE(spin.IsWindowVisible());
    RECT spinRect = spin.GetRectInParent(), editRect = field->GetRectInParent();
    EXPECT_EQ(spinRect.left, editRect.right); // aligned at the edit's right edge
    EXPECT_EQ(spin.GetParent(), &page);

    // A spin that is not shown stays hidden whatever the field does.
    field.reset();
    auto hidden = std::make_unique<Field>();
    hidden->m_bSpinShown = false;
    wk::Edit placeholder;
    ASSERT_TRUE(
        placeholder.Create(wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 40, 110, 64}, &page, 101));
    ASSERT_TRUE(hidden->SubclassWithSpin(placeholder.m_hWnd, wk::UDS_ALIGNRIGHT));
    EXPECT_FALSE(hidden->GetSpin().IsWindowVisible());
    hidden->ShowWindow(wk::SW_SHOW);
    EXPECT_FALSE(hidden->GetSpin().IsWindowVisible());
    hidden->EnableWindow(FALSE);
    EXPECT_FALSE(hidden->GetSpin().IsWindowEnabled());
    EXPECT_FALSE(hidden->IsWindowEnabled());
}

TEST_F(SpinEditTest, PositionsAreShownScaledWithTheirDecimalsSuffixAndTrimming) {
    struct Case {
        double scale;
        int trim;
        const char* suffix;
        const char* format;
        int pos;
        const char* text;
        int readBack; // the position the text reads back as
    };
    // clang-format off
    const Case cases[] = {
        {1000, 0, "",    nullptr,     1500,       "1.500",     1500},
        {1000, 1, "",    nullptr,     1500,       "1.5",       1500},
        {1000, 1, "",    nullptr,     2000,       "2",         2000},
        {1,    0, " %",  nullptr,     40,         "40 %",      40},
        {10,   0, " dB", nullptr,     -15,        "-1.5 dB",   -15},
        {1000, 0, "",    nullptr,     2000000000, "2.000e+06", 2000000000}, // "%g" is exponential
        {1000, 1, "",    nullptr,     2000000000, "2e+06",     2000000000}, // the exponent stays
        {1000, 1, "",    nullptr,     1234567890, "1.235e+06", 1235000000},
        {1e7,  1, "",    nullptr,     1,          "1e-07",     1},
        {1e7,  0, "",    nullptr,     1,          "1.0000000e-07", 1},
        {10,   0, " s",  "%.2f sec",  15,         "1.50 sec",  15},  // a format drops the suffix
        {0.5,  0, "",    nullptr,     3,          "6",         3},   // no digits after the point
        {0.01, 0, "",    nullptr,     3,          "300",       3},   // below 1: the automatic text
    };
    // clang-format on
    for (const Case& c : cases) {
        Make(0);
        field->SetRange(INT_MIN, INT_MAX);
        field->SetScale(c.scale, 1);
        field->GetSpin().m_bTrimZeros = c.trim;
        field->SetSuffix(c.suffix);
        field->SetFormat(c.format);
        field->SetPos(c.pos);
        EXPECT_EQ(Text(), c.text) << c.scale << " " << c.pos;
        EXPECT_EQ(field->GetPos(), c.readBack) << c.text;
    }
}

TEST_F(SpinEditTest, TheValueShownStaysWhenTheScaleChanges) {
    field->SetRange(0, 1000);
    field->SetPos(3);
    field->SetScale(100, 1);
    EXPECT_EQ(Text(), "3.00");
    EXPECT_EQ(field->GetPos(), 300);
    EXPECT_DOUBLE_EQ(field->GetValue(), 3.0);
    field->SetScale(10, 1);
    EXPECT_EQ(Text(), "3.0");
    // The range stays in positions: 0..1000 now ends at 100.
    field->SetValue(250);
    EXPECT_EQ(Text(), "100.0");

    // Without a scale a value is rounded to the whole positions.
    Make(0);
    field->SetValue(2.5);
    EXPECT_EQ(Text(), "3");
    EXPECT_DOUBLE_EQ(field->SetValue(7), 3.0); // the previous value
}

TEST_F(SpinEditTest, TextIsTheAuthorityAndEveryChangeButTheReformatReachesTheParent) {
    field->SetPos(5);
    EXPECT_EQ(page.Passed(wk::EN_CHANGE), 1);
    field->SetPos(5); // same text: not written again
    EXPECT_EQ(page.Passed(wk::EN_CHANGE), 1);

    wk::user::TypeText(field->m_hWnd, "42.7 apples");
    EXPECT_EQ(page.Passed(wk::EN_CHANGE), 2);
    EXPECT_EQ(field->GetPos(), 43);
    EXPECT_DOUBLE_EQ(field->GetValue(), 42.7); // not snapped to the grid

    // Typing 500 into 0..100 and leaving: 100, with EN_KILLFOCUS and no EN_CHANGE for the rewrite.
    wk::user::TypeText(field->m_hWnd, "500");
    EXPECT_EQ(field->GetPos(), 100);
    EXPECT_EQ(Text(), "500");
    const int changes = page.Passed(wk::EN_CHANGE);
    LeaveField();
    EXPECT_EQ(Text(), "100");
    EXPECT_EQ(page.Passed(wk::EN_CHANGE), changes);
    EXPECT_EQ(page.Passed(wk::EN_KILLFOCUS), 1);

    // No number reads as 0, clamped into the range.
    field->SetRange(10, 20);
    wk::user::TypeText(field->m_hWnd, "abc");
    EXPECT_EQ(field->GetPos(), 10);
    LeaveField();
    EXPECT_EQ(Text(), "10");
}

TEST_F(SpinEditTest, ArrowsStepTheTextAndWrapOnlyWithTheStyle) {
    struct Case {
        DWORD style;
        int from;
        int delta;
        const char* text;
    };
    // clang-format off
    const Case cases[] = {
        {0,            5,  +1, "6"},
        {0,            10, +1, "10"},
        {wk::UDS_WRAP, 10, +1, "0"},
        {0,            0,  -1, "0"},
        {wk::UDS_WRAP, 0,  -1, "10"},
        {wk::UDS_WRAP, 3,  -2, "1"},
    };
    // clang-format on
    for (const Case& c : cases) {
        Make(c.style);
        field->SetRange(0, 10);
        field->SetPos(c.from);
        page.notifyCodes.clear();
        wk::user::Spin(field->GetSpin().m_hWnd, c.delta);
        EXPECT_EQ(Text(), c.text) << c.style << " " << c.from << " " << c.delta;
        EXPECT_EQ(page.PassedNotify(wk::UDN_DELTAPOS), 1); // the dialog sees the arrow too
    }

    // The step is in positions: 0.1 per click at scale 1000, from what the text says.
    Make(0);
    field->SetRange(-255000, 255000);
    field->SetScale(1000, 100);
    field->SetValue(1.0);
    EXPECT_EQ(Text(), "1.000");
    wk::user::TypeText(field->m_hWnd, "0.25");
    wk::user::Spin(field->GetSpin().m_hWnd, +1);
    EXPECT_EQ(Text(), "0.350");
}

TEST_F(SpinEditTest, BadInputsLeaveTheFieldSound) {
    field->SetRange(0, 50);
    field->SetRange(40, 30); // hi < lo: ignored
    int lo = 0, hi = 0;
    field->GetRange(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 50);
    field->SetValueRange(2.0, 1.0);
    field->GetRange(lo, hi);
    EXPECT_EQ(hi, 50);

    field->SetPos(7);
    field->SetScale(0, 1); // no scale of 0 or below: nothing changes, nothing is divided by it
    field->SetScale(-10, 1);
    field->SetScale(std::numeric_limits<double>::quiet_NaN(), 1);
    EXPECT_EQ(Text(), "7");
    EXPECT_DOUBLE_EQ(field->GetValue(), 7.0);

    field->SetValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(Text(), "0");
    field->SetValue(std::numeric_limits<double>::infinity());
    EXPECT_EQ(Text(), "50");
    wk::user::TypeText(field->m_hWnd, "nan");
    EXPECT_EQ(field->GetPos(), 0);
    wk::user::TypeText(field->m_hWnd, "-inf");
    EXPECT_EQ(field->GetPos(), 0);
    EXPECT_DOUBLE_EQ(field->GetValue(), 0.0);

    // A format that does not take exactly one number is not used.
    field->SetPos(12);
    field->SetFormat("%s and %d");
    EXPECT_EQ(Text(), "12");
    field->SetFormat("%.1f%%");
    EXPECT_EQ(Text(), "12.0%");

    // Near the top of the 32-bit range a step cannot overflow.
    field->SetFormat("%.0f");
    field->SetRange(INT_MAX - 5, INT_MAX);
    field->GetSpin().SetRangeAndStep(INT_MAX - 5, INT_MAX, 1e12);
    field->SetPos(INT_MAX - 1);
    wk::user::Spin(field->GetSpin().m_hWnd, +1);
    EXPECT_EQ(field->GetPos(), INT_MAX);
    EXPECT_EQ(Text(), std::to_string(INT_MAX));
    wk::user::Spin(field->GetSpin().m_hWnd, -3);
    EXPECT_EQ(field->GetPos(), INT_MAX - 5);

    // A spin without a buddy reads 0 and writes nothing.
    CNumSpinCtrl lone;
    ASSERT_TRUE(lone.Create(wk::WS_CHILD, RECT{0, 0, 10, 10}, &page, 0));
    EXPECT_EQ(lone.GetPos(), 0);
    EXPECT_EQ(lone.SetPos(50), 0);
    EXPECT_EQ(lone.GetPos32(), 50);
}

TEST_F(SpinEditTest, DraggingTheUnfocusedFieldStepsByHalfAPixelScaledToTheDpi) {
    struct Case {
        int dpi;
        bool ctrl;
        int lo, hi;
        std::vector<int> moves; // x offsets from the press point, in turn
        std::vector<int> texts; // the position after each move
    };
    // clang-format off
    const Case cases[] = {
        {96,  false, 0, 100,  {1, 2, 3, 3, -1}, {0, 0, 2, 4, 4}},   // 3 px start it: +lround(1.5)
        {96,  true,  0, 1000, {4},              {20}},              // Ctrl: a hundredth of the range
        {96,  true,  5, 5,    {3, 4},           {5, 5}},            // one value: nowhere to go
        {192, false, 0, 100,  {4, 5, 6},        {0, 1, 3}},         // both figures scale by the DPI
        {96,  false, 0, 3,    {9, 9},           {3, 3}},            // clamped into the range
    };
    // clang-format on
    for (const Case& c : cases) {
        Make(0);
        h.SetDpi(c.dpi);
        field->m_bDragEnabled = true;
        field->SetRange(c.lo, c.hi);
        h.SetKeyState(wk::VK_CONTROL, c.ctrl);
        const POINT press{40, 10};
        h.Move(field->m_hWnd, press);
        EXPECT_EQ(wk::GetCursor(), wk::IDC_SIZEWE);
        h.Press(field->m_hWnd, press);
        EXPECT_EQ(wk::GetFocus(), 0u); // no focus and no caret for a press that may drag
        for (size_t i = 0; i < c.moves.size(); ++i) {
            const int before = field->GetPos();
            h.Move(field->m_hWnd, POINT{press.x + c.moves[i], press.y + 5});
            EXPECT_EQ(field->GetPos(), c.texts[i]) << c.dpi << " move " << i;
            POINT at{};
            wk::GetCursorPos(&at);
            if (field->GetPos() != before) {
                EXPECT_EQ(at.x, Screen(press).x); // back on the press point after a change
            }
        }
        EXPECT_LT(h.GetApp().m_ShowCursorCount, 0); // hidden while dragging
        h.Release(field->m_hWnd, POINT{press.x + 50, press.y});
        EXPECT_GE(h.GetApp().m_ShowCursorCount, 0);
        EXPECT_EQ(wk::GetCapture(), 0u);
        h.SetKeyState(wk::VK_CONTROL, false);
    }
}

TEST_F(SpinEditTest, DragNotificationsComeAtEveryChangeOrDeferredAndOnceAtTheEnd) {
    field->m_bDragEnabled = true;
    h.Press(field->m_hWnd, POINT{40, 10});
    h.Move(field->m_hWnd, POINT{44, 10});
    h.Move(field->m_hWnd, POINT{44, 10});
    EXPECT_EQ(field->dragged, (std::vector<double>{2, 4}));
    h.Release(field->m_hWnd, POINT{44, 10});
    EXPECT_EQ(field->dragged, (std::vector<double>{2, 4, 4}));

    Make(0);
    field->m_bDragEnabled = true;
    field->m_bDeferredDragNotify = true;
    h.Press(field->m_hWnd, POINT{40, 10});
    h.Move(field->m_hWnd, POINT{44, 10});
    h.Advance(200);
    h.Move(field->m_hWnd, POINT{44, 10}); // a change restarts the wait
    h.Advance(249);
    EXPECT_TRUE(field->dragged.empty());
    h.Advance(1);
    EXPECT_EQ(field->dragged, (std::vector<double>{4}));
    h.Advance(1000);
    EXPECT_EQ(field->dragged.size(), 1u);
    h.Move(field->m_hWnd, POINT{44, 10});
    h.Release(field->m_hWnd, POINT{44, 10}); // before the 250 ms are over
    EXPECT_EQ(field->dragged, (std::vector<double>{4, 6}));
    h.Advance(1000);
    EXPECT_EQ(field->dragged.size(), 2u);
}

TEST_F(SpinEditTest, APlainClickFocusesTheFieldWithTheCaretWhereReleased) {
    field->m_bDragEnabled = true;
    field->SetRange(0, 100000);
    field->SetPos(12345);
    h.Press(field->m_hWnd, POINT{30, 10});
    h.Move(field->m_hWnd, POINT{31, 12}); // within the threshold
    h.Release(field->m_hWnd, POINT{31, 12});
    EXPECT_EQ(wk::GetFocus(), field->m_hWnd);
    int a = -1, b = -1;
    field->GetSel(a, b);
    EXPECT_EQ(a, field->CharFromPos(POINT{31, 12}));
    EXPECT_EQ(a, b);
    EXPECT_TRUE(field->m_bDragEnabled);
    EXPECT_TRUE(field->dragged.empty());

    // Focused, the field is a plain edit: a press and move change nothing.
    h.Press(field->m_hWnd, POINT{30, 10});
    h.Move(field->m_hWnd, POINT{60, 10});
    h.Release(field->m_hWnd, POINT{60, 10});
    EXPECT_EQ(field->GetPos(), 12345);
}

TEST_F(SpinEditTest, ADragEndedElsewhereReformatsForTheFocusedWindowAndCaptureLossEndsIt) {
    other.SetFocus();
    field->m_bDragEnabled = true;
    wk::user::TypeText(field->m_hWnd, "7.4");
    h.Press(field->m_hWnd, POINT{40, 10});
    h.Move(field->m_hWnd, POINT{44, 10});
    EXPECT_EQ(Text(), "9");
    wk::user::TypeText(field->m_hWnd, "300"); // typed meanwhile, outside the range
    h.Release(field->m_hWnd, POINT{44, 10});
    EXPECT_EQ(Text(), "100"); // re-formatted as on losing the focus
    EXPECT_EQ(page.Passed(wk::EN_KILLFOCUS), 1);
    EXPECT_EQ(wk::GetFocus(), other.m_hWnd);

    // Another window taking the capture ends the drag like a release.
    h.Press(field->m_hWnd, POINT{40, 10});
    h.Move(field->m_hWnd, POINT{46, 10});
    ASSERT_LT(h.GetApp().m_ShowCursorCount, 0);
    const size_t before = field->dragged.size();
    other.SetCapture();
    EXPECT_GE(h.GetApp().m_ShowCursorCount, 0);
    EXPECT_EQ(field->dragged.size(), before + 1);
    wk::ReleaseCapture();
}

} // namespace
} // namespace qc::ui
