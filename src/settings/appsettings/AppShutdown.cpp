// Ending the user's session after a long job: the converter asks for the right to shut down and
// then powers the machine off, restarts it or logs the user off. The desktop's session manager
// (systemd-logind) does all three; it is reached on the system bus, and every outcome is logged.

#include "settings/appsettings/AppSettings.h"

#include "platform/session/Logind.h"
#include "platform/win/Log.h"

namespace qc::settings {
namespace {

// The flags of the request.
constexpr std::uint32_t kShutdown = 0x1;
constexpr std::uint32_t kReboot = 0x2;
constexpr std::uint32_t kPowerOff = 0x8;

// Whether an answer of the Can... questions lets the user go on ("challenge": after asking for
// authentication).
bool Permits(const session::LogindReply& reply) {
    return reply.ok && (reply.answer == "yes" || reply.answer == "challenge");
}

std::string AnswerText(const session::LogindReply& reply) {
    return reply.ok ? reply.answer : reply.errorName.empty() ? reply.error : reply.errorName;
}

} // namespace

void CAppSettings::GetPrivilegesForShutdown() {
    const session::LogindReply powerOff = session::CanDo("PowerOff");
    if (!powerOff.reached) {
        QC_LOG_WARNING("logind not reachable: %s", powerOff.error.c_str());
        return;
    }
    // Both are asked, even when the first is refused.
    const session::LogindReply reboot = session::CanDo("Reboot");
    if (Permits(powerOff) && Permits(reboot)) {
        QC_LOG_INFO("AdjustTokenPrivileges succeded");
        return;
    }
    const session::LogindReply& refused = Permits(powerOff) ? reboot : powerOff;
    QC_LOG_WARNING("AdjustTokenPrivileges failed: %s", AnswerText(refused).c_str());
}

std::uint32_t CAppSettings::ExitWindowsEx(std::uint32_t flags, std::uint32_t reason) {
    (void)reason; // the session manager keeps no reason
    session::LogindReply reply;
    if (flags & kReboot)
        reply = session::Reboot(false);
    else if (flags & (kShutdown | kPowerOff))
        reply = session::PowerOff(false);
    else // none of them: log off
        reply = session::TerminateSession(session::OwnSessionId());
    if (!reply.reached) {
        QC_LOG_WARNING("logind not reachable: %s", reply.error.c_str());
        return 0;
    }
    if (reply.ok) {
        QC_LOG_INFO("ExitWindowsEx succeded");
        return 1;
    }
    QC_LOG_WARNING("ExitWindowsEx failed: %d %s", reply.errorCode, reply.errorName.c_str());
    return 0;
}

bool CAppSettings::SetSystemPowerState(bool suspend, bool force) {
    (void)force; // a forced request would bypass the inhibitors of other programs
    const session::LogindReply reply =
        suspend ? session::Suspend(false) : session::Hibernate(false);
    if (!reply.reached) {
        QC_LOG_WARNING("logind not reachable: %s", reply.error.c_str());
        return false;
    }
    if (reply.ok) {
        QC_LOG_INFO("SetSystemPowerState succeded: %s", suspend ? "suspend" : "hibernate");
        return true;
    }
    QC_LOG_WARNING("SetSystemPowerState failed: %d %s", reply.errorCode, reply.errorName.c_str());
    return false;
}

} // namespace qc::settings
