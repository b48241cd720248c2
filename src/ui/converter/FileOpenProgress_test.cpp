#include "ui/converter/FileOpenProgress.h"

#include <gtest/gtest.h>

#include "platform/window/headless/Harness.h"
#include "ui/converter/ConverterTexts.h"

namespace qc::ui {
namespace {

TEST(FileOpenProgress, ShowsOnlyWhileBelowFullAndCancelAnswersTheNextReportOnly) {
    wk::test::Harness h;
    wk::Wnd owner;
    ASSERT_TRUE(owner.Create("QcTestOwner", "", wk::WS_POPUP, RECT{0, 0, 400, 300}, nullptr, 0));
    COnFileOpen d(&owner);
    std::int16_t answer = 5;
    // 100 % at once: never shown.
    d.SetFileName("/videos/a.mkv");
    d.OnProgress(100, &answer);
    EXPECT_EQ(answer, 0);
    EXPECT_FALSE(d.IsShown());
    EXPECT_FALSE(d.IsWindowVisible());
    // A step below 100 % shows the window with the mode's caption.
    d.SetMode(COnFileOpen::Creating);
    d.OnProgress(40, &answer);
    EXPECT_TRUE(d.IsShown());
    EXPECT_TRUE(d.IsWindowVisible());
    EXPECT_EQ(d.GetWindowText(), Text(21026));
    EXPECT_EQ(d.GetPos(), 40);
    // Cancel: the next report answers -1 and hides; the one after goes on.
    d.SendMessage(wk::WM_COMMAND, wk::IDCANCEL, 0);
    EXPECT_TRUE(d.IsCancelRequested());
    d.OnProgress(50, &answer);
    EXPECT_EQ(answer, -1);
    EXPECT_FALSE(d.IsShown());
    EXPECT_FALSE(d.IsWindowVisible());
    d.OnProgress(10, &answer);
    EXPECT_EQ(answer, 0);
    d.Finish();
    EXPECT_EQ(d.GetPos(), 0);
    d.DestroyWindow();
    owner.DestroyWindow();
}

} // namespace
} // namespace qc::ui
