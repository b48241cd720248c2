/*
 * Checks the modeless progress window against a virtual clock: the tests advance time by hand and
 * then read either the dialog's own repaint and pump counters or the state of the real bar
 * control. Baselines are taken after the window is open, so the checks count differences and do
 * not depend on what opening it costs. The last test reaches progress through the objects' grid
 * services, which must be installed before it and taken down after it because they are global.
 */
#include "ui/dialogs/ProgressDialog.h"

#include <climits>

#include <gtest/gtest.h>

#include "platform/window/core/Controls.h"
#include "platform/window/headless/Harness.h"
#include "ui/dialogs/ObjectSettingsPorts.h"
#include "ui/propertygrid/PropertyGridEx.h"

namespace qc::ui {
namespace {

// Reads the range from the control itself, so the tests see what reached the bar and not what the
// dialog remembers. Null while there is no bar.
wk::RangeState* Bar(CProgressDialog& d) {
    return d.GetProgressBar() ? wk::GetControlState<wk::RangeState>(d.GetProgressBar()->m_hWnd)
                              : nullptr;
}

TEST(ProgressDialog, RepaintsOnceAPercentAndPumpsOnceATenth) {
    wk::test::Harness h;
    CProgressDialog d(nullptr, true);
    h.Advance(1000);
    d.BeginStep("Working");
    ASSERT_TRUE(d.IsWindow());
    ASSERT_NE(Bar(d), nullptr);
    EXPECT_EQ(Bar(d)->lo, 0);
    EXPECT_EQ(Bar(d)->hi, 100);
    // 100 ms is one tenth, so the next SetPos falls into a fresh tenth and is due a pump.
    h.Advance(100);
    const int repaints = d.GetRepaintCount(), pumps = d.GetPumpCount();
    d.SetPos(50);
    d.SetPos(50);
    EXPECT_EQ(d.GetRepaintCount(), repaints + 1);
    EXPECT_EQ(d.GetPumpCount(), pumps + 1);
    EXPECT_EQ(Bar(d)->pos, 50);
    // A new whole percentage repaints within the same tenth; the pump waits for the next tenth.
    d.SetPos(51);
    EXPECT_EQ(d.GetRepaintCount(), repaints + 2);
    EXPECT_EQ(d.GetPumpCount(), pumps + 1);
    // An empty range repaints every time.
    CProgressDialog::SetRange(&d, 7, 7, false);
    const int before = d.GetRepaintCount();
    for (int i = 0; i < 3; ++i)
        d.SetPos(7);
    EXPECT_EQ(d.GetRepaintCount(), before + 3);
}

TEST(ProgressDialog, FullRangeAndBadPositions) {
    wk::test::Harness h;
    CProgressDialog d(nullptr, true);
    d.BeginStep("Big");
    CProgressDialog::SetRange(&d, 0, 100000, false);
    // Cut to 16 bits, 100000 would arrive as 34464.
    EXPECT_EQ(Bar(d)->hi, 100000); // not cut to 16 bits
    h.Advance(100);
    d.SetPos(50000);
    EXPECT_EQ(Bar(d)->pos, 50000);
    // 30 million positions: (pos - lower) * 100 does not overflow.
    CProgressDialog::SetRange(&d, 1000, 30001000, false);
    h.Advance(100);
    // The bar stood at 50 % of the old range as well (50000 of 100000), yet the first call below
    // must repaint after the change of range.
    const int r = d.GetRepaintCount();
    d.SetPos(15001000); // 50 %
    // (15001999 - 1000) * 100 / 30000000 is 50.003, which is still 50 as a whole percentage.
    d.SetPos(15001999); // still 50 % in the same tenth: no repaint
    EXPECT_EQ(d.GetRepaintCount(), r + 1);
    d.SetPos(15301000); // 51 %
    EXPECT_EQ(d.GetRepaintCount(), r + 2);
    for (int pos : {-5, INT_MAX, INT_MIN})
        d.SetPos(pos);                            // nothing breaks
    CProgressDialog::SetRange(&d, 100, 0, false); // lower above upper: no percentage
    d.SetPos(50);
    // With no usable percentage the position is still counted: 50 becomes 51.
    CProgressDialog::StepIt(&d, true);
    EXPECT_EQ(d.GetPos(), 51);
}

TEST(ProgressDialog, DetailsTextIsThrottledAndNullIsSafe) {
    wk::test::Harness h;
    CProgressDialog d(nullptr, true);
    CProgressDialog::SetTextThrottled(&d, "before details");
    EXPECT_TRUE(d.m_strExpandedInformation.empty());
    d.EnableDetails(true);
    d.BeginStep("Files");
    h.Advance(100);
    // The first text uses up the tenth; the other two are dropped, not queued for later.
    for (const char* t : {"one", "two", "three"})
        CProgressDialog::SetTextThrottled(&d, t);
    EXPECT_EQ(d.m_strExpandedInformation, "one");
    h.Advance(100);
    CProgressDialog::SetTextThrottled(&d, "four");
    EXPECT_EQ(d.m_strExpandedInformation, "four");

    EXPECT_FALSE(CProgressDialog::IsCanceled(nullptr));
    CProgressDialog::StepIt(nullptr, true);
    CProgressDialog::SetRange(nullptr, 0, 1, true);
    CProgressDialog::SetPosRedraw(nullptr, 1, true);
    CProgressDialog::SetTextThrottled(nullptr, "x");
}

TEST(ProgressDialog, EscapeCloseBoxAndCancelEachSetTheFlag) {
    enum class Way { Escape, CloseBox, Cancel };
    for (Way way : {Way::Escape, Way::CloseBox, Way::Cancel}) {
        // A fresh dialog for each way, so a flag set by one cannot satisfy the check of the next.
        wk::test::Harness h;
        CProgressDialog d(nullptr, true);
        d.BeginStep("Long");
        const wk::HWND hw = d.GetSafeHwnd();
        switch (way) {
        case Way::Escape:
            wk::SendMessage(hw, wk::WM_KEYDOWN, wk::VK_ESCAPE, 0);
            break;
        case Way::CloseBox:
            wk::SendMessage(hw, wk::WM_CLOSE, 0, 0);
            break;
        case Way::Cancel:
            wk::user::Click(wk::GetDlgItem(hw, wk::IDCANCEL));
            break;
        }
        h.Pump();
        // The flag lives in the dialog object, so it can still be asked after the window is gone.
        EXPECT_TRUE(CProgressDialog::IsCanceled(&d));
        EXPECT_FALSE(d.IsWindow()); // the window closed at once
    }
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

// The progress window objects open through their grid services: the editor's progress dialog.
TEST(ObjectProgress, ObjectsOpenTheProgressDialogThroughTheirServices) {
    wk::test::Harness h;
    InstallObjectGridServices();
    InstallObjectSettingsDialogs();
    std::unique_ptr<IObjectProgress> progress = GetObjectGridServices().OpenProgress();
    ASSERT_TRUE(progress);
    progress->SetText("Downloading map tiles: 4 of 9");
    progress->SetRange(0, 9);
    h.Advance(200);
    progress->SetPos(4);
    EXPECT_FALSE(progress->IsCanceled());
    progress->Close();
    progress->Close(); // closing twice is harmless
    UninstallObjectSettingsDialogs();
    // Once the dialogs are uninstalled the services stay but have no progress window to give, so
    // callers must expect null.
    EXPECT_FALSE(GetObjectGridServices().OpenProgress());
    SetObjectGridServices(nullptr);
}

} // namespace
} // namespace qc::ui
