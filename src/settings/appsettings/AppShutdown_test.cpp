#include <cstdlib>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "settings/appsettings/AppSettings.h"

namespace qc::settings {
namespace {

TEST(AppShutdown, WithoutTheSessionManagerNothingHappensAndThatIsLogged) {
    const std::string nowhere = "unix:path=" + (qc::test::TestRoot() / "no-bus").string();
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", nowhere.c_str(), 1);
    for (std::uint32_t flags : {0u, 5u, 6u}) {
        qc::test::LogCapture capture;
        EXPECT_EQ(CAppSettings::ExitWindowsEx(flags, 0x80020004), 0u);
        ASSERT_EQ(capture.Entries().size(), 1u);
        EXPECT_EQ(capture.Entries()[0].level, log::Warning);
        EXPECT_EQ(capture.Entries()[0].function, "CAppSettings::ExitWindowsEx");
        EXPECT_EQ(capture.Entries()[0].message.rfind("logind not reachable: ", 0), 0u);
    }
    qc::test::LogCapture capture;
    CAppSettings::GetPrivilegesForShutdown();
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].function, "CAppSettings::GetPrivilegesForShutdown");
    EXPECT_EQ(capture.Entries()[0].message.rfind("logind not reachable: ", 0), 0u);
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

} // namespace
} // namespace qc::settings
