/*
 * Saves the layout of a real list control and loads it into a second one with the same columns,
 * once through the registry and once through XML. It then offers that state to a list with an
 * extra column, and junk bytes to a fresh list, and expects both to stay as they were. Columns
 * must be added before loading, because the saved layout is matched against those the control has.
 */
#include "ui/commandbars/ReportControlState.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "platform/registry/Profile.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"

namespace qc::ui {
namespace {

void MakeColumns(wk::ReportControl& list) {
    for (int i = 0; i < 4; ++i)
        list.AddColumn(new wk::ReportColumn(i, "Column " + std::to_string(i), 60, FALSE));
}

TEST(ReportControlState, LayoutComesBackInANewControlAndForeignBytesLeaveTheDefault) {
    // The XML pass writes its file into this folder, so it must be set before the first save.
    settings::GetAppParams().AppDataPath = test::TestRoot().string() + "/";
    wk::test::Harness h;
    wk::Wnd owner;
    ASSERT_TRUE(owner.CreateEx(0, "Panel", "", wk::WS_POPUP, RECT{0, 0, 400, 300}, nullptr, 0));
    for (BOOL asXml : {FALSE, TRUE}) {
        wk::ReportControl saved;
        ASSERT_TRUE(saved.Create(wk::WS_CHILD | wk::WS_VISIBLE, RECT{0, 0, 400, 300}, &owner, 1));
        MakeColumns(saved);
        wk::ReportColumns* cols = saved.GetColumns();
        // Width, visibility, order and sorting are each changed, so a loaded list left at its
        // defaults would differ from the saved one.
        cols->GetAt(1)->SetWidth(140);
        cols->GetAt(3)->SetVisible(FALSE);
        cols->ChangeColumnOrder(0, cols->GetAt(2));
        cols->SetSortColumn(cols->GetAt(1), FALSE);
        SaveReportControlState(&saved, "TimelineLayers", asXml);

        wk::ReportControl loaded;
        ASSERT_TRUE(loaded.Create(wk::WS_CHILD | wk::WS_VISIBLE, RECT{0, 0, 400, 300}, &owner, 2));
        MakeColumns(loaded);
        LoadReportControlState(&loaded, "TimelineLayers", asXml);
        EXPECT_EQ(loaded.SaveLayoutState(), saved.SaveLayoutState()) << asXml;
        EXPECT_EQ(loaded.GetColumnRect(loaded.GetColumns()->GetAt(1)).Width(), 140);
        // GetAt goes on counting in the order of adding after a move; the shown order is separate,
        // and column 2 was moved to its front.
        EXPECT_EQ(loaded.GetColumns()->GetDisplayOrder()[0], loaded.GetColumns()->GetAt(2));

        // A control of another shape keeps its default layout.
        wk::ReportControl other;
        ASSERT_TRUE(other.Create(wk::WS_CHILD, RECT{0, 0, 400, 300}, &owner, 3));
        MakeColumns(other);
        // Five columns now face a saved state of four.
        other.AddColumn(new wk::ReportColumn(4, "More", 60, FALSE));
        const std::string before = other.SaveLayoutState();
        LoadReportControlState(&other, "TimelineLayers", asXml);
        EXPECT_EQ(other.SaveLayoutState(), before);
    }
    // Bytes that are no layout state at all.
    const BYTE junk[] = {'Q', 'C', 'P', 'X', 1, 1, 3, 'A'};
    // Written straight to the value that the loader reads, so the bytes reach the control itself.
    regstore::WriteProfileBinary("Junk", "State", junk, sizeof junk);
    wk::ReportControl fresh;
    ASSERT_TRUE(fresh.Create(wk::WS_CHILD, RECT{0, 0, 400, 300}, &owner, 4));
    MakeColumns(fresh);
    const std::string before = fresh.SaveLayoutState();
    LoadReportControlState(&fresh, "Junk");
    EXPECT_EQ(fresh.SaveLayoutState(), before);
    // The cast selects the overload; a bare nullptr would fit both the control and the holder
    // version.
    LoadReportControlState(static_cast<wk::ReportControl*>(nullptr), "Junk");
    SaveReportControlState(static_cast<wk::ReportControl*>(nullptr), "Nothing");
}

} // namespace
} // namespace qc::ui
