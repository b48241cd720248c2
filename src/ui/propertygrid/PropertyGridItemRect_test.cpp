/*
 * Checks how rectangle and size rows turn text into components and how an edit travels between the
 * row, its component children, the "All" row and the bound variable. The parsing test calls the
 * free functions alone, while the row tests put a row into the fixture's grid and pump before they
 * look at its children. Each row test is one running scenario, so a step starts from the values
 * the step before it left behind, and moving steps changes the expected numbers.
 */
#include "ui/propertygrid/PropertyGridItemRect.h"

#include <gtest/gtest.h>

#include "ui/propertygrid/InplaceButtons.h"
#include "ui/propertygrid/PropertyGridTestSupport.h"

namespace qc::ui {
namespace {

using RectRows = test::GridFixture;

// Joins the fields with bare commas, unlike the rows' own "; ", so a failed comparison prints all
// four fields at once.
std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

TEST(RectText, FieldsParseAndSaturate) {
    struct Case {
        const char* text;
        const char* rect;
    };
    // In the fourth case "x" gives 0 without ending the parse, so -3 and 4 still land in the third
    // and fourth fields, and the fifth field, 99, is dropped.
    const Case cases[] = {
        {"10; 20; 30; 40", "10,20,30,40"},
        {"5", "5,0,0,0"},
        {"1;2;3", "1,2,3,0"},
        {"  7 ;x; -3;4;99", "7,0,-3,4"},
        {"99999999999; -99999999999", "2147483647,-2147483648,0,0"},
        {"", "0,0,0,0"},
        {"\xd9\xa3;2", "0,2,0,0"}, // only ASCII digits count
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(ParseRectText(c.text)), c.rect) << c.text;
    const SIZE s = ParseSizeText("3; 4; 5");
    EXPECT_EQ(s.cx, 3);
    EXPECT_EQ(s.cy, 4);
}

TEST_F(RectRows, ChildrenEditComponentsAndAll) {
    RECT bound{9, 9, 9, 9};
    auto* cat = grid.AddCategory("Layout");
    auto rect = qc::TRef<CPropertyGridItemRect>::Adopt(
        new CPropertyGridItemRect("Margins", RECT{1, 2, 3, 4}, &bound));
    EXPECT_EQ(Text(bound), "1,2,3,4"); // binding copies at once
    cat->AddChildItem(rect.Get());
    h.Pump();
    ASSERT_EQ(rect->GetChildCount(), 5);
    EXPECT_EQ(rect->GetChild(0)->GetCaption(), "All");
    EXPECT_EQ(rect->GetChild(4)->GetCaption(), "Bottom");
    EXPECT_EQ(rect->GetValue(), "1; 2; 3; 4");

    struct Case {
        const char* text;
        const char* rect;
        long all;
    };
    // Each text replaces the whole rectangle, so a missing field becomes 0 instead of keeping its
    // earlier value. "All" shows a number only when the four components agree: 3;3;3;3 gives 3,
    // while 3;3;4;3 gives 0.
    const Case typed[] = {
        {"5", "5,0,0,0", 0},
        {"1;2;3", "1,2,3,0", 0},
        {"3;3;3;3", "3,3,3,3", 3},
        {"3;3;4;3", "3,3,4,3", 0},
    };
    for (const Case& c : typed) {
        rect->OnValueChanged(c.text);
        EXPECT_EQ(Text(rect->GetRect()), c.rect) << c.text;
        EXPECT_EQ(Text(bound), c.rect) << c.text;
        EXPECT_EQ(rect->GetItemAll()->GetNumber(), c.all) << c.text;
    }
    // "All" clamps each component to its row's range.
    auto spin = qc::TRef<CKitInplaceSpin>::Adopt(new CKitInplaceSpin());
    spin->SetRange(0, 50);
    // Only the third component gets a spin, so an "All" edit of 100 stops at 50 there and reaches
    // 100 in the other three.
    rect->GetComponentItem(2)->AddInplaceControl(spin.Get());
    // Earlier edits may have been counted already, so the check uses the difference: setting four
    // components through "All" must notify the owner once, not four times.
    const int before = owner.Count(wk::XTP_PGN_ITEMVALUE_CHANGED);
    rect->GetItemAll()->OnValueChanged("100");
    EXPECT_EQ(Text(rect->GetRect()), "100,100,50,100");
    EXPECT_EQ(rect->GetItemAll()->GetNumber(), 0);
    EXPECT_EQ(owner.Count(wk::XTP_PGN_ITEMVALUE_CHANGED), before + 1);
    // A component row edits its part as typed, and "All" follows.
    rect->GetComponentItem(2)->OnValueChanged("100");
    EXPECT_EQ(Text(rect->GetRect()), "100,100,100,100");
    EXPECT_EQ(rect->GetItemAll()->GetNumber(), 100);
    // The bound variable changed elsewhere comes back with a refresh.
    bound = RECT{4, 4, 4, 4};
    grid.Refresh();
    EXPECT_EQ(rect->GetValue(), "4; 4; 4; 4");
    // Children are read only with their parent.
    EXPECT_FALSE(rect->GetComponentItem(0)->GetReadOnly());
    rect->SetReadOnly(true);
    EXPECT_TRUE(rect->GetComponentItem(0)->GetReadOnly());
    // Rows that were never added have no parent to ask, and must refuse edits.
    CPropertyGridItemValue orphan("Left", true, 0);
    EXPECT_TRUE(orphan.GetReadOnly());
    CPropertyGridItemAll orphanAll(true);
    EXPECT_TRUE(orphanAll.GetReadOnly());
}

TEST_F(RectRows, SizeRowsHaveWidthAndHeight) {
    SIZE bound{};
    auto* cat = grid.AddCategory("Layout");
    auto size =
        qc::TRef<CPropertyGridItemSize>::Adopt(new CPropertyGridItemSize("Size", SIZE{6, 6}));
    // Binding after construction must write the row's current value into the variable at once,
    // just as binding through the constructor does.
    size->BindToSize(&bound);
    EXPECT_EQ(bound.cx, 6);
    cat->AddChildItem(size.Get());
    h.Pump();
    ASSERT_EQ(size->GetChildCount(), 3);
    EXPECT_EQ(size->GetChild(2)->GetCaption(), "Height");
    EXPECT_EQ(size->GetItemAll()->GetNumber(), 6);
    size->OnValueChanged("7; 8");
    EXPECT_EQ(size->GetValue(), "7; 8");
    EXPECT_EQ(bound.cy, 8);
    EXPECT_EQ(size->GetItemAll()->GetNumber(), 0);
    size->GetItemAll()->OnValueChanged("2");
    EXPECT_EQ(size->GetValue(), "2; 2");
}

} // namespace
} // namespace qc::ui
