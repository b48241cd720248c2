/*
 * Checks, with no logind running, that requests over an absent or malformed bus address report an
 * error, and that the address and the session id follow the environment at the time of each call.
 */
#include "platform/session/Logind.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace qc::session {
namespace {

TEST(Logind, BusThatIsNotThereIsReportedNotReached) {
    // The address is well formed, so the failure comes from connecting and not from parsing.
    const std::string nowhere = "unix:path=" + (qc::test::TestRoot() / "no-bus").string();
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", nowhere.c_str(), 1);
    EXPECT_EQ(SystemBusAddress(), nowhere);
    for (const LogindReply& reply : {CanDo("PowerOff"), PowerOff(false), TerminateSession("c1")}) {
        EXPECT_FALSE(reply.reached);
        EXPECT_FALSE(reply.ok);
        EXPECT_FALSE(reply.error.empty());
    }
    // Not an address at all.
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "nonsense", 1);
    EXPECT_FALSE(Reboot(false).reached);
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    // With the variable gone the default socket is named, so the earlier address was not
    // remembered.
    EXPECT_EQ(SystemBusAddress(), "unix:path=/var/run/dbus/system_bus_socket");
}

TEST(Logind, OwnSessionComesFromTheEnvironment) {
    ::setenv("XDG_SESSION_ID", "c7", 1);
    EXPECT_EQ(OwnSessionId(), "c7");
    ::unsetenv("XDG_SESSION_ID");
    EXPECT_EQ(OwnSessionId(), "");
}

} // namespace
} // namespace qc::session
