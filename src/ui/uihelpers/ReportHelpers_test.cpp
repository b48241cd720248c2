#include "ui/uihelpers/ReportHelpers.h"

#include <gtest/gtest.h>

#include "base/appparams/AppParameters.h"
#include "platform/window/core/ReportPaint.h"
#include "platform/window/headless/Harness.h"

namespace qc::ui {
namespace {

struct ReportFixture : ::testing::Test {
    wk::test::Harness h;
    wk::Wnd frame;
    wk::ReportControl report;
    wk::ReportRecord* root = nullptr;
    wk::ReportRecord* child = nullptr;
    wk::ReportRecord* grandChild = nullptr;
    void SetUp() override {
        ASSERT_TRUE(frame.CreateEx(0, "Frame", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 300, 200}, nullptr, 0));
        ASSERT_TRUE(report.Create(wk::WS_CHILD | wk::WS_VISIBLE, RECT{0, 0, 300, 200}, &frame, 5));
        report.AddColumn(new wk::ReportColumn(0, "Name", 200));
        for (int i = 0; i < 40; ++i)
            report.AddRecord(new wk::ReportRecord())->AddItem(new wk::ReportItemText("row"));
        root = report.GetRecords()->GetAt(0);
        child = root->GetChilds()->Add(new wk::ReportRecord());
        child->AddItem(new wk::ReportItemText("child"));
        grandChild = child->GetChilds()->Add(new wk::ReportRecord());
        grandChild->AddItem(new wk::ReportItemText("grand child"));
        report.Populate();
    }
};

TEST_F(ReportFixture, ExpandingARowExpandsItsAncestorsFirst) {
    EXPECT_FALSE(ExpandRowAndParents(nullptr));
    root->SetExpanded(TRUE);
    child->SetExpanded(TRUE);
    report.Populate();
    wk::ReportRow* row = report.GetRows()->Find(grandChild);
    ASSERT_TRUE(row);
    EXPECT_TRUE(ExpandRowAndParents(row, &report)); // the row itself had to be expanded
    row = report.GetRows()->Find(grandChild);
    EXPECT_FALSE(ExpandRowAndParents(row, &report)); // all expanded: nothing changes
    // Collapsed ancestors: the row was expanded, an ancestor had to be.
    root->SetExpanded(FALSE);
    child->SetExpanded(FALSE);
    report.Populate();
    wk::ReportRow* rootRow = report.GetRows()->Find(root);
    EXPECT_TRUE(ExpandRowAndParents(rootRow, &report));
    ASSERT_TRUE(report.GetRows()->Find(child));
    EXPECT_TRUE(ExpandRowAndParents(report.GetRows()->Find(child), &report));
    EXPECT_TRUE(report.GetRows()->Find(grandChild));
}

TEST_F(ReportFixture, ScrollingARowToTheTopStaysWithinTheLastPage) {
    const int rows = report.GetRows()->GetCount();
    wk::SCROLLINFO info;
    ASSERT_TRUE(report.GetScrollInfo(wk::SB_VERT, &info, wk::SIF_PAGE));
    const int page = int(info.nPage);
    struct Case {
        int row, top;
    };
    const Case cases[] = {{-5, 0}, {0, 0}, {3, 3}, {rows - 1, rows - page}, {1000, rows - page}};
    for (const Case& c : cases) {
        ScrollReportToRow(&report, c.row);
        EXPECT_EQ(report.GetTopRowIndex(), std::min(c.top, report.GetMaxTopRow())) << c.row;
    }
}

TEST_F(ReportFixture, StyleSettersFollowTheChosenStyle) {
    struct Case {
        std::int32_t style;
        int report, docking, tabs;
    };
    const Case cases[] = {
        {35618, 4, 19, 14}, {35620, 4, 19, 14}, {35617, 1, 10, 3}, {35610, 1, 10, 3}};
    std::int32_t style = 35618;
    base::AppParameterEntry table[2] = {};
    table[0].type = base::kAppParamInt;
    table[0].name = "RibbonStyle";
    table[0].variable = &style;
    base::SetAppParameterTable(table);
    for (const Case& c : cases) {
        style = c.style;
        EXPECT_EQ(ApplyReportControlStyle(&report), c.report) << c.style;
        EXPECT_EQ(GetKitTheme(StyledKind::DockingPane), c.docking) << c.style;
        EXPECT_EQ(GetKitTheme(StyledKind::TabControl), c.tabs) << c.style;
    }
    EXPECT_FALSE(report.GetPaintManager()->m_bVerticalGrid);
    EXPECT_FALSE(report.GetPaintManager()->m_bHorizontalGrid);
    EXPECT_EQ(ApplyReportViewStyle(nullptr, 1), 0);
    ApplyReportViewStyle(&report, 1);
    EXPECT_TRUE(report.GetPaintManager()->m_bHorizontalGrid);
    ApplyReportViewStyle(&report, 0); // below 1: the grid stays
    EXPECT_TRUE(report.GetPaintManager()->m_bHorizontalGrid);
    ApplyReportViewStyle(&report, 2);
    EXPECT_FALSE(report.GetPaintManager()->m_bHorizontalGrid);
    base::SetAppParameterTable(nullptr);
}

} // namespace
} // namespace qc::ui
