// The power action after a confirmed shut-down, against python3-dbusmock's logind on a private bus,
// and the stored choice as jq reads it from the user hive.
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "platform/registry/Registry.h"
#include "platform/session/LogindMock.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/converter/SwitchOff.h"

namespace qc::ui {
namespace {

using session::test::LogindMock;

// Sets the three stored flags, runs the action and compares the complete list of calls the mock
// saw, so an extra request fails the test as much as a lacking one.
TEST(PowerActionOracle, EachStoredChoiceBecomesOneNonInteractiveRequest) {
    if (!LogindMock::Available())
        GTEST_SKIP() << "python3-dbusmock or dbus-daemon not installed";
    struct Case {
        int off, suspend, hibernate;
        std::vector<std::string> requests; // after the two permission questions
    };
    const Case cases[] = {
        {1, 0, 0, {"PowerOff False"}},
        {0, 1, 0, {"Suspend False"}},
        {0, 0, 1, {"Hibernate False"}},
        {0, 1, 1, {"Suspend False"}}, // suspend wins over hibernate
        {0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        // Names the failing row by its flags, such as 011 for suspend with hibernate.
        SCOPED_TRACE(testing::Message() << c.off << c.suspend << c.hibernate);
        auto& p = settings::GetAppParams();
        p.SwicthOff = c.off;
        p.Suspend = c.suspend;
        p.Hybernate = c.hibernate;
        // A new mock for each case starts with an empty call list.
        LogindMock mock;
        ASSERT_TRUE(mock.Ready());
        PerformPowerAction();
        // Both permission questions are expected even when no action is chosen. The False in a
        // request is logind's interactive argument, meaning that the user is not to be asked for
        // authorisation.
        std::vector<std::string> expected = {"CanPowerOff", "CanReboot"};
        expected.insert(expected.end(), c.requests.begin(), c.requests.end());
        EXPECT_EQ(mock.Calls(), expected);
    }
}

TEST(PowerActionOracle, WithoutTheSessionManagerTheRequestIsLogged) {
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    auto& p = settings::GetAppParams();
    // Shut-down is cleared so that suspend is the choice that gets tried.
    p.SwicthOff = 0;
    p.Suspend = 1;
    // Capturing starts before the action, or the message would be missed.
    qc::test::LogCapture capture;
    PerformPowerAction();
    EXPECT_TRUE(capture.ContainsPrefix("logind not reachable: "));
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

// Stores the choice through the real dialog, then reads the hive file with a separate program, so
// the check does not lean on the registry code that wrote it.
TEST(PowerActionOracle, JqReadsTheChoiceTheDialogStored) {
    QC_REQUIRE_TOOL("jq");
    wk::test::Harness h;
    CSwitchOff d;
    h.OnModal<CSwitchOff>([](CSwitchOff& s) {
        wk::user::Click(s.GetDlgItemHwnd(IDC_SWITCH_OFF_SUSPEND));
        wk::user::Click(s.GetDlgItemHwnd(wk::IDOK));
    });
    ASSERT_EQ(d.DoModal(), wk::IDOK);
    auto r = test::RunCommand(
        {test::FindTool("jq"), "-c",
         ".keys[\"Software\\\\Tolvane\\\\Quillcut\"] | [.SwicthOff.data, .Suspend.data, "
         ".Hybernate.data]",
         regstore::HivePath(HKEY_CURRENT_USER)});
    // Compact output puts the three values on one line in the order shut-down, suspend, hibernate.
    EXPECT_EQ(r.out, "[0,1,0]\n") << r.err;
}

} // namespace
} // namespace qc::ui
