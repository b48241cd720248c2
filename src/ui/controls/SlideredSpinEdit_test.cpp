/*
 * Checks that the field drags without any setup, shows the cursor set's own cursor, and still
 * types and steps like an ordinary spin edit once focused. The fixture creates the cursor set
 * before the field is used and destroys it after each test.
 */
#include "ui/controls/SlideredSpinEdit.h"

#include <memory>

#include <gtest/gtest.h>

#include "ui/controls/ControlsTestSupport.h"
#include "ui/cursors/CursorSet.h"

namespace qc::ui {
namespace {

using wk::test::Harness;

class SlideredSpinEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateCursorSet();
        ASSERT_TRUE(page.Create());
        ASSERT_TRUE(other.Create(wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 100, 110, 124}, &page, 9));
        wk::Edit placeholder;
        ASSERT_TRUE(
            placeholder.Create(wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 10, 110, 34}, &page, 2246));
        ASSERT_TRUE(field.SubclassWithSpin(placeholder.m_hWnd, wk::UDS_ALIGNRIGHT));
        // Dragging applies only to an unfocused field, so the focus is parked on another edit.
        other.SetFocus();
    }
    void TearDown() override { DestroyCursorSet(); }

    Harness h;
    test::TestPage page;
    wk::Edit other;
    CSlideredSpinEdit field;
};

TEST_F(SlideredSpinEditTest, DragsFromConstructionWithTheProgramsDragCursor) {
    EXPECT_TRUE(CSlideredSpinEdit().m_bDragEnabled);
    ASSERT_NE(GetCursorSet(), nullptr);
    field.SetRange(0, 100);
    field.SetPos(80);
    const POINT press{40, 10};
    h.Move(field.m_hWnd, press);
    EXPECT_EQ(wk::GetCursor(), GetCursorSet()->m_hCursor558);
    // 10 px: half a step a pixel once past the 2 px threshold, as the spin edit drags.
    h.Press(field.m_hWnd, press);
    // Ten pixels at half a step each, with a step of 1, add 5 to the 80 set above.
    h.Move(field.m_hWnd, POINT{press.x + 10, press.y});
    EXPECT_EQ(field.GetPos(), 85);
    h.Release(field.m_hWnd, POINT{press.x + 10, press.y});
    EXPECT_EQ(wk::GetCapture(), 0u);

    // Focused, it types and steps as a spin edit.
    field.SetFocus();
    field.SetWindowText("42");
    // Leaving the field makes it reread and reformat the typed text.
    other.SetFocus();
    EXPECT_EQ(field.GetPos(), 42);
    wk::user::Spin(field.GetSpin().m_hWnd, +1);
    EXPECT_EQ(field.GetWindowText(), "43");
}

} // namespace
} // namespace qc::ui
