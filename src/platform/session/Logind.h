#pragma once
// The session manager of the desktop (systemd-logind) over the system bus: whether the user may
// power the machine off, restart, suspend or hibernate it, and the requests that do it or end the
// user's session. Each
// call opens its own connection to the bus named by DBUS_SYSTEM_BUS_ADDRESS (the standard socket
// when unset), so a changed address is followed at once; nothing throws.

#include <string>

namespace qc::session {

// The result of one call. reached is false when the bus could not be opened (error then says
// why); ok is false when logind answered with an error (errorName is the D-Bus error name).
struct LogindReply {
    bool reached = false;
    bool ok = false;
    std::string answer; // the text answer of the Can... questions
    int errorCode = 0;
    std::string errorName;
    std::string error; // a readable message
};

// The system bus address in use.
std::string SystemBusAddress();

// "yes", "no", "challenge" or "na" for the action ("PowerOff", "Reboot", "Suspend", "Hibernate").
LogindReply CanDo(const std::string& action);
// Powers off or restarts; interactive false: no authentication is asked for, and inhibitors that
// block the action stand.
LogindReply PowerOff(bool interactive);
LogindReply Reboot(bool interactive);
// Puts the machine to sleep (memory kept powered) or to hibernation (memory written to disk), on
// the same terms.
LogindReply Suspend(bool interactive);
LogindReply Hibernate(bool interactive);
// Ends a session by its id (empty: the caller's own session).
LogindReply TerminateSession(const std::string& sessionId);
// The caller's session id: XDG_SESSION_ID, or empty (logind then takes the caller's session).
std::string OwnSessionId();

} // namespace qc::session
