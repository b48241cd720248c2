#pragma once
// The session manager of the desktop (systemd-logind) over the system bus: whether the user may
// power the machine off, restart, suspend or hibernate it, and the requests that do it or end the
// user's session. Each
// call opens its own connection to the bus named by DBUS_SYSTEM_BUS_ADDRESS (the standard socket
// when unset), so a changed address is followed at once; nothing throws.

#include <string>
#include <vector>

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
// A held inhibitor lock: logind delays or blocks what it names while the lock lives. Moving
// hands it on; destruction releases it.
class InhibitLock {
public:
    InhibitLock() = default;
    explicit InhibitLock(int fd) : m_fd(fd) {}
    InhibitLock(InhibitLock&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    InhibitLock& operator=(InhibitLock&& other) noexcept;
    InhibitLock(const InhibitLock&) = delete;
    InhibitLock& operator=(const InhibitLock&) = delete;
    ~InhibitLock() { Release(); }
    bool IsHeld() const { return m_fd >= 0; }
    void Release();

private:
    int m_fd = -1;
};
// Takes an inhibitor lock ("sleep:idle", who, why, "block" or "delay"); an empty lock when logind
// cannot be reached or refuses (reply says which).
InhibitLock Inhibit(const std::string& what, const std::string& who, const std::string& why,
                    const std::string& mode, LogindReply* reply = nullptr);
// The "what" of every inhibitor logind holds now (empty when it cannot be asked).
std::vector<std::string> ListInhibitors();
// Ends a session by its id (empty: the caller's own session).
LogindReply TerminateSession(const std::string& sessionId);
// The caller's session id: XDG_SESSION_ID, or empty (logind then takes the caller's session).
std::string OwnSessionId();

} // namespace qc::session
