#include "ui/uihelpers/ReportHelpers.h"

#include <gtest/gtest.h>

#include "base/appparams/AppParameters.h"
#include "platform/window/core/ReportPaint.h"
#include "platform/window/core/Theme.h"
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
    // Kit theme numbers in the Office 2016 family and outside it, kind by kind.
    using Setter = int (*)(wk::Wnd*);
    struct Kind {
        Setter apply;
        int office2016, other;
    };
    const Kind kinds[] = {
        {ApplyDockingPaneStyle, 19, 10}, {ApplyPropertyGridStyle, 12, 8},
        {ApplyTreeCtrlStyle, 12, 0},     {ApplyTaskPanelStyle, 17, 13},
        {ApplyButtonStyle, 12, 4},       {ApplyDatePickerStyle, 3, 2},
        {ApplyProgressStyle, 12, 7},     {ApplyTabControlStyle, 14, 3},
    };
    std::int32_t style = 35618;
    base::AppParameterEntry table[2] = {};
    table[0].type = base::kAppParamInt;
    table[0].name = "RibbonStyle";
    table[0].variable = &style;
    base::SetAppParameterTable(table);
    const int themeBefore = wk::Theme::Get().GetStyle();
    for (std::int32_t s : {35618, 35619, 35620, 35617, 35610, 0}) {
        style = s;
        const bool office2016 = s >= 35618 && s <= 35620;
        EXPECT_EQ(ApplyReportControlStyle(&report), office2016 ? 4 : 1) << s;
        for (const Kind& k : kinds)
            EXPECT_EQ(k.apply(&report), office2016 ? k.office2016 : k.other) << s;
        // The drawn controls read the chosen style's palette.
        EXPECT_EQ(wk::Theme::Get().GetStyle(), s);
    }
    wk::Theme::Get().SetStyle(themeBefore);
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
