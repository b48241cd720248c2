#include "ui/mainwindow/MainRibbon.h"

#include <gtest/gtest.h>

#include "platform/window/headless/Harness.h"

namespace qc::ui {
namespace {

// A quiet tab change inside another keeps the reaction off until the outer one ends (the hand
// switches turned it back on at the inner end); a ribbon whose tabs or bar could not be made
// shows, captions and selects nothing and says so.
TEST(MainRibbon, QuietChangesNestAndMissingTabsAreLeftAlone) {
    wk::test::Harness h;
    CMainRibbon ribbon;
    EXPECT_TRUE(ribbon.ReactsToTabChange());
    {
        CMainRibbon::QuietTabChange outer(ribbon);
        {
            CMainRibbon::QuietTabChange inner(ribbon);
            EXPECT_FALSE(ribbon.ReactsToTabChange());
        }
        EXPECT_FALSE(ribbon.ReactsToTabChange());
    }
    EXPECT_TRUE(ribbon.ReactsToTabChange());

    for (MainTab tab : {MainTab::Export, MainTab::Conversion, MainTab::Tracking}) {
        EXPECT_FALSE(ribbon.HasTab(tab));
        ribbon.ShowTab(tab, true);
        ribbon.SetTabTexts(tab, "tip", "caption");
        EXPECT_FALSE(ribbon.SelectTabQuietly(tab));
        EXPECT_FALSE(ribbon.IsTabSelected(tab));
    }
    EXPECT_FALSE(ribbon.ShowExportTab());
    EXPECT_FALSE(ribbon.RestorePreviousTab());
    ribbon.EnableRecentFiles(false);

    // A tab without a bar to select it in.
    wk::RibbonTab exportTab(nullptr, 1, "Export");
    ribbon.m_pTabExport = &exportTab;
    ribbon.SetTabTexts(MainTab::Export, "tip", "caption");
    ribbon.ShowTab(MainTab::Export, false);
    EXPECT_EQ(exportTab.GetCaption(), "caption");
    EXPECT_FALSE(exportTab.IsVisible());
    ribbon.SetPreviousTab(&exportTab);
    EXPECT_FALSE(ribbon.RestorePreviousTab());
    EXPECT_TRUE(ribbon.ReactsToTabChange());
}

} // namespace
} // namespace qc::ui
