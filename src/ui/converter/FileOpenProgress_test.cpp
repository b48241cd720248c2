/*
 * Drives the window in a headless harness, first with direct reports to COnFileOpen, then through
 * the callbacks that AttachFinishingWindow installs. Both tests send Cancel as a command message
 * and check that it takes effect with the following report, not at the click.
 */
#include "ui/converter/FileOpenProgress.h"

#include <gtest/gtest.h>

#include "media/export/ExportJob.h"
#include "platform/window/headless/Harness.h"
#include "ui/converter/ConverterTexts.h"

namespace qc::ui {
namespace {

TEST(FileOpenProgress, ShowsOnlyWhileBelowFullAndCancelAnswersTheNextReportOnly) {
    wk::test::Harness h;
    wk::Wnd owner;
    ASSERT_TRUE(owner.Create("QcTestOwner", "", wk::WS_POPUP, RECT{0, 0, 400, 300}, nullptr, 0));
    COnFileOpen d(&owner);
    // Starts at neither 0 nor -1, so the check after the first report proves that an answer was
    // written.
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
    // Creating is 1, so the caption is text 21025 + 1.
    EXPECT_EQ(d.GetWindowText(), Text(21026));
    EXPECT_EQ(d.GetPos(), 40);
    // Cancel: the next report answers -1 and hides; the one after goes on.
    d.SendMessage(wk::WM_COMMAND, wk::IDCANCEL, 0);
    EXPECT_TRUE(d.IsCancelRequested());
    d.OnProgress(50, &answer);
    EXPECT_EQ(answer, -1);
    EXPECT_FALSE(d.IsShown());
    EXPECT_FALSE(d.IsWindowVisible());
    // The refused report dropped the cancel request, so 10 % is accepted and shows the window
    // again; Finish then has a bar position to put back to 0.
    d.OnProgress(10, &answer);
    EXPECT_EQ(answer, 0);
    d.Finish();
    EXPECT_EQ(d.GetPos(), 0);
    d.DestroyWindow();
    owner.DestroyWindow();
}

TEST(FileOpenProgress, TheFinishingWindowsBarFollowsTheFinishingOfEachOutput) {
    wk::test::Harness h;
    wk::Wnd owner;
    ASSERT_TRUE(owner.Create("QcTestOwner", "", wk::WS_POPUP, RECT{0, 0, 400, 300}, nullptr, 0));
    exporting::ExportJobEvents events;
    std::unique_ptr<COnFileOpen> window;
    int shown = 0, cancelled = 0;
    AttachFinishingWindow(
        events, &owner, window, [&] { ++shown; }, [&] { ++cancelled; });
    ASSERT_TRUE(events.finishingBegins && events.finishingProgress && events.finishingEnds);
    // A report before any output finishes makes no window.
    events.finishingProgress(50);
    EXPECT_FALSE(window);
    // The second path reuses the window made for the first, so a bar position or hidden state left
    // over from the first output would fail here.
    for (const char* path : {"/videos/a.mp4", "/videos/b.mp4"}) {
        events.finishingBegins(path);
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->IsWindowVisible()) << path;
        EXPECT_EQ(window->GetWindowText(), Text(21027));
        EXPECT_EQ(window->GetPos(), 0);
        for (int percent : {3, 41, 99}) {
            events.finishingProgress(percent);
            EXPECT_EQ(window->GetPos(), percent) << path;
            EXPECT_TRUE(window->IsWindowVisible()) << percent;
        }
        events.finishingProgress(100);
        EXPECT_FALSE(window->IsWindowVisible()) << path;
        // The 100 % report has already finished the window, so this also checks that finishing
        // twice in a row does no harm.
        events.finishingEnds();
        EXPECT_EQ(window->GetPos(), 0);
    }
    // One for each of the two paths: `shown` is called as finishing begins, not by the percent
    // reports.
    EXPECT_EQ(shown, 2);
    // Cancel while finishing: the next report stops the run and hides the window.
    events.finishingBegins("/videos/c.mp4");
    window->SendMessage(wk::WM_COMMAND, wk::IDCANCEL, 0);
    events.finishingProgress(60);
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(window->IsWindowVisible());
    events.finishingEnds();
    window->DestroyWindow();
    owner.DestroyWindow();
}

} // namespace
} // namespace qc::ui
