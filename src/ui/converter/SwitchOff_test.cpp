/*
 * Drives both dialogs through a window harness with simulated clicks and simulated time. OnModal
 * registers what to do with a dialog before DoModal opens it, because DoModal returns only when
 * the dialog has ended. The settings are shared by the whole process, so the fixture resets them
 * in memory before each test, and Stored reads them back from storage.
 */
#include "ui/converter/SwitchOff.h"

#include <gtest/gtest.h>

#include "base/appparams/AppParameters.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/controls/DialogKit.h"

namespace qc::ui {
namespace {

class SwitchOffTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& p = settings::GetAppParams();
        p.SwicthOff = 1;
        p.Suspend = 0;
        p.Hybernate = 0;
    }
    // The three settings as the registry holds them (the variables reloaded from the hive).
    static std::array<int, 3> Stored() {
        auto& p = settings::GetAppParams();
        // -7 is a value the dialog never writes, so a setting that the reload leaves untouched
        // shows up as -7 instead of passing for a 0 or 1.
        p.SwicthOff = p.Suspend = p.Hybernate = -7;
        base::ReadAppParameters(nullptr);
        return {p.SwicthOff, p.Suspend, p.Hybernate};
    }
    wk::test::Harness h;
};

TEST_F(SwitchOffTest, OkStoresTheChosenModeAndCancelKeepsTheSettings) {
    CSwitchOff ok;
    h.OnModal<CSwitchOff>([](CSwitchOff& d) {
        EXPECT_EQ(d.GetWindowText(), "Settings");
        EXPECT_TRUE(dlg::IsChecked(d, IDC_SWITCH_OFF_SHUTDOWN));
        EXPECT_FALSE(dlg::IsChecked(d, IDC_SWITCH_OFF_HIBERNATE));
        // This one click must also clear the shut-down button, which is why 0, 0, 1 is expected
        // below.
        wk::user::Click(d.GetDlgItemHwnd(IDC_SWITCH_OFF_HIBERNATE));
        wk::user::Click(d.GetDlgItemHwnd(wk::IDOK));
    });
    EXPECT_EQ(ok.DoModal(), wk::IDOK);
    EXPECT_EQ(Stored(), (std::array<int, 3>{0, 0, 1}));

    CSwitchOff cancel;
    h.OnModal<CSwitchOff>([](CSwitchOff& d) {
        EXPECT_TRUE(dlg::IsChecked(d, IDC_SWITCH_OFF_HIBERNATE)); // what OK stored
        wk::user::Click(d.GetDlgItemHwnd(IDC_SWITCH_OFF_SUSPEND));
        wk::user::Click(d.GetDlgItemHwnd(wk::IDCANCEL));
    });
    EXPECT_EQ(cancel.DoModal(), wk::IDCANCEL);
    // The variables are compared first, because Stored overwrites them before it reloads.
    const auto& p = settings::GetAppParams();
    EXPECT_EQ((std::array<int, 3>{p.SwicthOff, p.Suspend, p.Hybernate}),
              (std::array<int, 3>{0, 0, 1}));
    EXPECT_EQ(Stored(), (std::array<int, 3>{0, 0, 1}));
}

TEST_F(SwitchOffTest, ConfirmationAnswersYesOnTheThirtyFirstTick) {
    CShutdownConfirmation d;
    int progressAt30 = -1;
    bool openAt30 = false;
    h.OnModal<CShutdownConfirmation>([&](CShutdownConfirmation& c) {
        EXPECT_EQ(c.GetWindowText(), "Switch off");
        h.Advance(30 * 1000);
        // Taken at tick 30 while the window still exists; the next second closes it.
        openAt30 = wk::IsWindow(c.m_hWnd) && c.GetElapsed() == 30;
        progressAt30 =
            int(wk::SendMessage(c.GetDlgItemHwnd(IDC_SHUTDOWN_PROGRESS), wk::PBM_GETPOS, 0, 0));
        h.Advance(1000);
    });
    EXPECT_EQ(d.DoModal(), wk::IDOK);
    EXPECT_TRUE(openAt30);
    EXPECT_EQ(progressAt30, 30);
    EXPECT_EQ(d.GetElapsed(), 31);
}

TEST_F(SwitchOffTest, ConfirmationNoEndsWithTwoAndStopsCounting) {
    CShutdownConfirmation d;
    h.OnModal<CShutdownConfirmation>([&](CShutdownConfirmation& c) {
        h.Advance(5 * 1000);
        wk::user::Click(c.GetDlgItemHwnd(wk::IDCANCEL));
    });
    EXPECT_EQ(d.DoModal(), wk::IDCANCEL);
    // Another 60 seconds would take the count past 30 if the timer still ran; it has to stay at 5.
    h.Advance(60 * 1000);
    EXPECT_EQ(d.GetElapsed(), 5);
}

} // namespace
} // namespace qc::ui
