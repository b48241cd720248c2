/*
 * Drives the time edit through the headless harness and checks its masks, silent text, remembered
 * selection and stepping. The fixture supplies a parent page that counts the notifications let
 * through, the edit under test and a second edit that takes the focus away.
 */
#include "ui/controls/TimeEdit.h"

#include <gtest/gtest.h>

#include "platform/window/core/MaskEngine.h"
#include "ui/controls/ControlsTestSupport.h"

namespace qc::ui {
namespace {

class TimeEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(page.Create());
        ASSERT_TRUE(edit.Create(wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 10, 150, 34}, &page, 5));
        ASSERT_TRUE(other.Create(wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 50, 150, 74}, &page, 6));
    }
    // Declared first, so the harness is built before the windows and destroyed after them.
    wk::test::Harness h;
    test::TestPage page;
    CTimeEdit edit;
    wk::Edit other;
};

TEST_F(TimeEditTest, FormatsGiveTheirMasks) {
    struct Case {
        TimeCodeFormat format;
        unsigned flags;
        const char* mask;
        const char* text;
    };
    // The rate matters as well as the mode: mode 2 has two decimals at 25 but three at 120. Mode 0
    // has no mask, with or without the sign flag.
    const Case cases[] = {
        {{2, 25.0}, 0, "00:00:00.00", "00:00:00.00"},
        {{2, 25.0}, kTimeEditSigned, "s00:00:00.00", "+00:00:00.00"},
        {{1, 30.0}, 0, "00:00:00.000", "00:00:00.000"},
        {{1, 30.0}, kTimeEditSigned, "s00:00:00.000", "+00:00:00.000"},
        {{2, 120.0}, 0, "00:00:00.000", "00:00:00.000"},
        {{0, 30.0}, 0, "", ""},
        {{0, 30.0}, kTimeEditSigned, "", ""},
    };
    for (const Case& c : cases) {
        CTimeEdit e;
        ASSERT_TRUE(e.Create(wk::WS_CHILD, RECT{0, 0, 100, 20}, &page, 7));
        e.SetFormat(c.format, 0, 100, c.flags);
        // An edit may have no engine at all, which counts as an empty mask here.
        const wk::MaskEngine* engine = e.GetMaskEngine();
        EXPECT_EQ(engine ? engine->GetMask() : std::string(), c.mask);
        EXPECT_EQ(e.GetWindowText(), c.text);
        e.DestroyWindow();
    }
}

TEST_F(TimeEditTest, SilentTextTellsNobody) {
    edit.SetFormat({2, 25.0}, 0, 2147483647, 0);
    // Read after SetFormat, so a change notification caused by the new mask cannot disturb the
    // comparison.
    const int before = page.Passed(wk::EN_CHANGE);
    edit.SetTextSilently("00:00:01.05");
    EXPECT_EQ(edit.GetWindowText(), "00:00:01.05");
    EXPECT_EQ(page.Passed(wk::EN_CHANGE), before);
    edit.SetWindowText("00:00:02.00");
    EXPECT_EQ(page.Passed(wk::EN_CHANGE), before + 1);
}

TEST_F(TimeEditTest, SelectionSurvivesTheFocusLeaving) {
    edit.SetFormat({2, 25.0}, 0, 2147483647, 0);
    edit.SetFocus();
    edit.SetSel(3, 5);
    other.SetFocus();
    // The edit must bring back what it saved on losing the focus, 3 to 5, and not the selection it
    // has at this moment.
    edit.SetSel(0, 0); // something else moves it meanwhile
    edit.SetFocus();
    int a = 0, b = 0;
    edit.GetSel(a, b);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 5);
    // The caret-at-end flag puts it at the end on the next focus.
    other.SetFocus();
    // The format is set while the focus is elsewhere, because losing the focus later would
    // overwrite the position that the flag stores.
    edit.SetFormat({2, 25.0}, 0, 2147483647, kTimeEditCaretAtEnd);
    edit.SetFocus();
    edit.GetSel(a, b);
    EXPECT_EQ(a, 11);
}

TEST_F(TimeEditTest, ArrowsAndWheelStepTheFieldUnderTheCaret) {
    edit.SetFormat({2, 25.0}, 0, 2147483647, 0);
    edit.SetWindowText("00:00:01.05");
    edit.SetFocus();
    // Position 11 is behind the last digit, so plain steps change the last field by one, while
    // Ctrl moves the time a whole second, from 01.06 to 02.06.
    edit.SetSel(11, 11);
    h.Key(wk::VK_UP);
    EXPECT_EQ(edit.GetWindowText(), "00:00:01.06");
    h.Key(wk::VK_UP, {wk::VK_CONTROL});
    EXPECT_EQ(edit.GetWindowText(), "00:00:02.06");
    h.Key(wk::VK_DOWN);
    EXPECT_EQ(edit.GetWindowText(), "00:00:02.05");
    int a = 0, b = 0;
    edit.GetSel(a, b);
    EXPECT_EQ(a, 11); // the selection stays
    // Position 7 lies between the two digits of the seconds, so one notch up turns 02.05 into
    // 03.05.
    edit.SetSel(7, 7);
    h.Wheel(edit, POINT{20, 10}, 120);
    EXPECT_EQ(edit.GetWindowText(), "00:00:03.05");
    // Signed with the plus sign.
    edit.SetFormat({2, 25.0}, -2147483647 - 1, 2147483647, kTimeEditSigned | kTimeEditPlus);
    // The sign place makes the text 12 long, which moves the end from 11 to 12.
    edit.SetSel(12, 12);
    h.Key(wk::VK_UP);
    EXPECT_EQ(edit.GetWindowText(), "+00:00:00.01");
    // The first press goes back to zero and the second passes below it, where the minus sign has
    // to replace the plus.
    h.Key(wk::VK_DOWN);
    h.Key(wk::VK_DOWN);
    EXPECT_EQ(edit.GetWindowText(), "-00:00:00.01");
}

} // namespace
} // namespace qc::ui
