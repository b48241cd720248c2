// The requests as logind receives them: python3-dbusmock's logind template on a private bus.
#include "platform/session/Logind.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/session/LogindMock.h"

namespace qc::session {
namespace {

// A macro and not a function, because GTEST_SKIP returns from the function it is expanded in: from
// a helper it would leave the helper and the test body would go on. The do/while (0) makes each
// use one statement that takes a semicolon.
#define QC_REQUIRE_LOGIND_MOCK()                                                                   \
    do {                                                                                           \
        if (!test::LogindMock::Available())                                                        \
            GTEST_SKIP() << "python3-dbusmock or dbus-daemon not installed";                       \
    } while (0)

TEST(LogindOracle, RequestsReachLogindWithTheirArguments) {
    QC_REQUIRE_LOGIND_MOCK();
    test::LogindMock mock;
    ASSERT_TRUE(mock.Ready());
    // The caller names the bare action; the "Can" prefix is added on the way, as the recorded
    // "CanPowerOff" below shows.
    const LogindReply can = CanDo("PowerOff");
    EXPECT_TRUE(can.reached && can.ok);
    EXPECT_EQ(can.answer, "yes");
    EXPECT_TRUE(PowerOff(false).ok);
    EXPECT_TRUE(Reboot(false).ok);
    EXPECT_TRUE(TerminateSession("c7").ok);
    EXPECT_TRUE(Suspend(false).ok);
    EXPECT_TRUE(Hibernate(true).ok);
    // The whole recorded list is compared, so a repeated, extra or reordered request fails as well
    // as a wrong argument. Booleans appear as Python writes them and strings in quotes.
    EXPECT_EQ(mock.Calls(), (std::vector<std::string>{"CanPowerOff", "PowerOff False",
                                                      "Reboot False", "TerminateSession \"c7\"",
                                                      "Suspend False", "Hibernate True"}));
}

TEST(LogindOracle, AnswersAndErrorsOfLogind) {
    QC_REQUIRE_LOGIND_MOCK();
    // The JSON sets the answer per method, so "PowerOff" and "Reboot" must come back with
    // different strings.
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

TEST(LogindOracle, InhibitorHeldUntilReleased) {
    QC_REQUIRE_LOGIND_MOCK();
    test::LogindMock mock;
    ASSERT_TRUE(mock.Ready());
    {
        InhibitLock lock = Inhibit("sleep:idle", "Quillcut", "Converting", "block");
        ASSERT_TRUE(lock.IsHeld());
        EXPECT_EQ(ListInhibitors(), (std::vector<std::string>{"sleep:idle"}));
        // Moving must hand the inhibitor over: the source no longer holds it, and the list still
        // has one entry, so it was neither released nor taken twice. The end of this block then
        // destroys both objects, and that is what releases it.
        InhibitLock moved = std::move(lock);
        EXPECT_FALSE(lock.IsHeld());
        EXPECT_EQ(ListInhibitors().size(), 1u);
    }
    // The mock drops an inhibitor once its pipe closes; ask until it has.
    std::vector<std::string> left = ListInhibitors();
    // The bound of 200 lets an inhibitor that is never released fail the check below instead of
    // looping forever.
    for (int i = 0; i < 200 && !left.empty(); ++i)
        left = ListInhibitors();
    EXPECT_TRUE(left.empty());
}

TEST(LogindOracle, InhibitWithoutLogindHoldsNothing) {
    const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    // Copied at once, because the setenv below may invalidate the pointer getenv returned.
    const std::string previous = old ? old : "";
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    LogindReply reply;
    EXPECT_FALSE(Inhibit("sleep:idle", "Quillcut", "Converting", "block", &reply).IsHeld());
    EXPECT_FALSE(reply.reached);
    // A variable that was unset is unset again and not set to an empty string, so later tests see
    // the same environment as before.
    if (old)
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", previous.c_str(), 1);
    else
        ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

} // namespace
} // namespace qc::session
