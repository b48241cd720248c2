// Ending the session after a long job, against python3-dbusmock's logind on a private bus.
#include <cstdlib>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "platform/session/LogindMock.h"
#include "settings/appsettings/AppSettings.h"

namespace qc::settings {
namespace {

using session::test::LogindMock;

#define QC_REQUIRE_LOGIND_MOCK()                                                                   \
    do {                                                                                           \
        if (!LogindMock::Available())                                                              \
            GTEST_SKIP() << "python3-dbusmock or dbus-daemon not installed";                       \
    } while (0)

TEST(AppShutdownOracle, FlagsBecomeTheSessionManagersRequests) {
    QC_REQUIRE_LOGIND_MOCK();
    ::setenv("XDG_SESSION_ID", "c7", 1);
    struct Case {
        std::uint32_t flags;
        const char* call;
    };
    // clang-format off
    const Case cases[] = {
        {5, "PowerOff False"},        // shut down, forced
        {1, "PowerOff False"},
        {8, "PowerOff False"},        // power off
        {6, "Reboot False"},          // restart, forced
        {2, "Reboot False"},
        {0, "TerminateSession \"c7\""}, // log off
        {4, "TerminateSession \"c7\""}, // forcing alone
    };
    // clang-format on
    LogindMock mock;
    ASSERT_TRUE(mock.Ready());
    std::size_t calls = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        qc::test::LogCapture capture;
        EXPECT_EQ(CAppSettings::ExitWindowsEx(c.flags, 0x80020004), 1u);
        EXPECT_TRUE(capture.Contains("ExitWindowsEx succeded", "CAppSettings::ExitWindowsEx"));
        const std::vector<std::string> received = mock.Calls();
        ASSERT_EQ(received.size(), calls + 1); // exactly one request
        EXPECT_EQ(received.back(), c.call);
        calls = received.size();
    }
    ::unsetenv("XDG_SESSION_ID");
}

TEST(AppShutdownOracle, PrivilegesAreAskedForBothActions) {
    QC_REQUIRE_LOGIND_MOCK();
    struct Case {
        const char* parameters;
        const char* line;
    };
    // clang-format off
    const Case cases[] = {
        {R"({})",                                        "AdjustTokenPrivileges succeded"},
        {R"({"CanPowerOff": "challenge"})",              "AdjustTokenPrivileges succeded"},
        {R"({"CanPowerOff": "no"})",                     "AdjustTokenPrivileges failed: no"},
        {R"({"CanReboot": "na"})",                       "AdjustTokenPrivileges failed: na"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters);
        LogindMock mock(c.parameters);
        ASSERT_TRUE(mock.Ready());
        qc::test::LogCapture capture;
        CAppSettings::GetPrivilegesForShutdown();
        EXPECT_TRUE(capture.Contains(c.line, "CAppSettings::GetPrivilegesForShutdown"));
        // The second question is asked even when the first is refused.
        EXPECT_EQ(mock.Calls(), (std::vector<std::string>{"CanPowerOff", "CanReboot"}));
    }
}

TEST(AppShutdownOracle, ARefusedRequestIsReported) {
    QC_REQUIRE_LOGIND_MOCK();
    LogindMock mock("{}", false);
    ASSERT_TRUE(mock.Ready());
    qc::test::LogCapture capture;
    EXPECT_EQ(CAppSettings::ExitWindowsEx(5, 0x80020004), 0u);
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].level, log::Warning);
    EXPECT_NE(capture.Entries()[0].message.find("ExitWindowsEx failed: "), std::string::npos);
    EXPECT_NE(capture.Entries()[0].message.find("org.freedesktop.DBus.Error.UnknownMethod"),
              std::string::npos);
    capture.Clear();
    CAppSettings::GetPrivilegesForShutdown();
    EXPECT_TRUE(
        capture.Contains("AdjustTokenPrivileges failed: org.freedesktop.DBus.Error.UnknownMethod"));
}

TEST(AppShutdownOracle, ASessionIdThatIsNoTextNamesTheCallersSession) {
    QC_REQUIRE_LOGIND_MOCK();
    LogindMock mock;
    ASSERT_TRUE(mock.Ready());
    ::setenv("XDG_SESSION_ID", "\xFF", 1);
    EXPECT_EQ(CAppSettings::ExitWindowsEx(0, 0), 1u);
    EXPECT_EQ(mock.Calls().back(), "TerminateSession \"\"");
    ::unsetenv("XDG_SESSION_ID");
}

} // namespace
} // namespace qc::settings
