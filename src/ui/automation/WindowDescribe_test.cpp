/*
 * Checks the JSON of a property grid against one exact string: a category holding a single
 * read-only row with one in-place button, built in a headless window harness. The whole text is
 * compared, so renaming, adding or reordering a member in the grid's description fails the test.
 */
#include "ui/automation/WindowDescribe.h"

#include <gtest/gtest.h>

#include "platform/window/core/PropertyGrid.h"
#include "platform/window/headless/Harness.h"

namespace qc::ui {
namespace {

// Rows, their states and buttons in the order the grid lists them; a marked value adds
// "differs", a button's check state "checked".
TEST(WindowDescribe, PropertyGridListsRowsWithTheirButtons) {
    wk::test::Harness h;
    h.SetDpi(96);
    wk::Wnd owner;
    ASSERT_TRUE(owner.CreateEx(0, "Owner", "", wk::WS_POPUP | wk::WS_VISIBLE, RECT{0, 0, 400, 300},
                               nullptr, 0));
    wk::PropertyGrid grid;
    ASSERT_TRUE(grid.Create(RECT{0, 0, 400, 300}, &owner, 5));
    wk::PGItem* cat = grid.AddCategory("C0");
    // Adopt takes over the reference that comes with new, so the local ref holds the row while the
    // grid uses it.
    wk::PGItemRef row = wk::PGItemRef::Adopt(new wk::PGItem("R0", "0"));
    cat->AddChildItem(row.Get());
    cat->Expand();
    wk::PGButtonRef b = wk::PGButtonRef::Adopt(new wk::PGInplaceButton(7));
    // The icon, alignment and read-only state are set after the button is attached, so the
    // expected text also proves that later changes are reported.
    row->AddInplaceButton(b.Get());
    b->SetIconIndex(240);
    b->SetAlignment(wk::PG_ALIGN_LEFT);
    row->SetReadOnly(true);
    h.Pump();
    EXPECT_EQ(
        JsonOf([&](CJsonWriter& w) { DescribePropertyGrid(w, grid); }),
        "{\"topIndex\":0,\"selected\":\"\",\"rows\":[{\"caption\":\"C0\",\"value\":\"\","
        "\"category\":true,\"readOnly\":false,\"hidden\":false,\"expanded\":true,"
        "\"buttons\":[],\"children\":[{\"caption\":\"R0\",\"value\":\"0\",\"category\":false,"
        "\"readOnly\":true,\"hidden\":false,\"expanded\":false,\"buttons\":[{\"id\":7,"
        "\"icon\":240,\"caption\":\"\",\"enabled\":true,\"visible\":true,\"showAlways\":false,"
        "\"align\":\"left\"}],\"children\":[]}]}]}");
    // The grid goes before the window that owns it.
    grid.DestroyWindow();
    owner.DestroyWindow();
}

} // namespace
} // namespace qc::ui
