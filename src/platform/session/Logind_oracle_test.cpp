// The requests as logind receives them: python3-dbusmock's logind template on a private bus.
#include "platform/session/Logind.h"

#include <gtest/gtest.h>

#include "platform/session/LogindMock.h"

namespace qc::session {
namespace {

#define QC_REQUIRE_LOGIND_MOCK()                                                                   \
    do {                                                                                           \
        if (!test::LogindMock::Available())                                                        \
            GTEST_SKIP() << "python3-dbusmock or dbus-daemon not installed";                       \
    } while (0)

TEST(LogindOracle, RequestsReachLogindWithTheirArguments) {
    QC_REQUIRE_LOGIND_MOCK();
    test::LogindMock mock;
    ASSERT_TRUE(mock.Ready());
    const LogindReply can = CanDo("PowerOff");
    EXPECT_TRUE(can.reached && can.ok);
    EXPECT_EQ(can.answer, "yes");
    EXPECT_TRUE(PowerOff(false).ok);
    EXPECT_TRUE(Reboot(false).ok);
    EXPECT_TRUE(TerminateSession("c7").ok);
    EXPECT_TRUE(Suspend(false).ok);
    EXPECT_TRUE(Hibernate(true).ok);
    EXPECT_EQ(mock.Calls(),
              (std::vector<std::string>{"CanPowerOff", "PowerOff False", "Reboot False",
                                        "TerminateSession \"c7\"", "Suspend False",
                                        "Hibernate True"}));
}

TEST(LogindOracle, AnswersAndErrorsOfLogind) {
    QC_REQUIRE_LOGIND_MOCK();
    test::LogindMock mock(R"({"CanPowerOff": "no", "CanReboot": "challenge"})");
    ASSERT_TRUE(mock.Ready());
    EXPECT_EQ(CanDo("PowerOff").answer, "no");
    EXPECT_EQ(CanDo("Reboot").answer, "challenge");
    // A method logind does not have: reached, refused with the bus's error name.
    const LogindReply unknown = CanDo("Teleport");
    EXPECT_TRUE(unknown.reached);
    EXPECT_FALSE(unknown.ok);
    EXPECT_EQ(unknown.errorName, "org.freedesktop.DBus.Error.UnknownMethod");
}

} // namespace
} // namespace qc::session
