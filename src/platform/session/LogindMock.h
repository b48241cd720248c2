#pragma once
// Test helper: a private message bus with python3-dbusmock's logind template on it, made the
// system bus of this process (DBUS_SYSTEM_BUS_ADDRESS) while the helper lives. The calls the mock
// received are read from its call log. Header-only: it is used by the tests of the session layer
// and of the code above it.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "TestEnvironment.h"

extern char** environ;

namespace qc::session::test {

class LogindMock {
public:
    // A python that has the dbusmock module, or empty.
    static std::string FindPython() {
        std::vector<std::string> candidates = {"/usr/bin/python3", qc::test::FindTool("python3")};
        for (const std::string& python : candidates)
            if (!python.empty() &&
                qc::test::RunCommand({python, "-c", "import dbusmock"}).exitCode == 0)
                return python;
        return {};
    }
    static bool Available() {
        return !FindPython().empty() && !qc::test::FindTool("dbus-daemon").empty();
    }

    // parameters: the template's JSON parameters ("{\"CanPowerOff\": \"no\"}"). Without the
    // template the mock owns logind's name and object but has no methods: every call is refused.
    explicit LogindMock(const std::string& parameters = "{}", bool withTemplate = true) {
        m_log = (qc::test::TestRoot() / "logind-calls.log").string();
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return;
        const std::string fd = std::to_string(pipeFds[1]);
        m_daemon = Spawn(
            {qc::test::FindTool("dbus-daemon"), "--session", "--nofork", "--print-address=" + fd},
            pipeFds[1]);
        ::close(pipeFds[1]);
        // The daemon writes its address once it listens.
        std::string address;
        char c = 0;
        while (::read(pipeFds[0], &c, 1) == 1 && c != '\n')
            address += c;
        ::close(pipeFds[0]);
        if (address.empty())
            return;
        m_previous =
            std::getenv("DBUS_SYSTEM_BUS_ADDRESS") ? std::getenv("DBUS_SYSTEM_BUS_ADDRESS") : "";
        m_hadPrevious = std::getenv("DBUS_SYSTEM_BUS_ADDRESS") != nullptr;
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
        if (withTemplate)
            m_mock = Spawn({FindPython(), "-m", "dbusmock", "--template", "logind", "-l", m_log,
                            "-p", parameters},
                           -1);
        else
            m_mock = Spawn({FindPython(), "-m", "dbusmock", "--system", "-l", m_log,
                            "org.freedesktop.login1", "/org/freedesktop/login1",
                            "org.freedesktop.login1.Manager"},
                           -1);
        m_ready = WaitForName(address);
    }
    ~LogindMock() {
        Stop(m_mock);
        Stop(m_daemon);
        if (m_hadPrevious)
            ::setenv("DBUS_SYSTEM_BUS_ADDRESS", m_previous.c_str(), 1);
        else
            ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
    LogindMock(const LogindMock&) = delete;
    LogindMock& operator=(const LogindMock&) = delete;

    bool Ready() const { return m_ready; }

    // The method calls received so far, each "<method> <arguments>" as the mock logs them.
    std::vector<std::string> Calls() const {
        std::vector<std::string> calls;
        const std::string text = qc::test::ReadFileBytes(m_log);
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(at, end - at);
            const std::size_t space = line.find(' '); // after the time stamp
            if (space != std::string::npos)
                calls.push_back(line.substr(space + 1));
            at = end + 1;
        }
        return calls;
    }

private:
    static pid_t Spawn(const std::vector<std::string>& argv, int keepFd) {
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Quiet children; the kept descriptor stays open in the child (no close-on-exec).
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        (void)keepFd;
        pid_t pid = -1;
        if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    static void Stop(pid_t pid) {
        if (pid <= 0)
            return;
        ::kill(pid, SIGTERM);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // Waits until the mock owns logind's name (bounded: ten seconds of bus round trips).
    static bool WaitForName(const std::string& address) {
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (!bus)
            return false;
        bool owned = false;
        const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
        while (!owned && g_get_monotonic_time() < deadline) {
            GVariant* reply = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "NameHasOwner", g_variant_new("(s)", "org.freedesktop.login1"),
                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
            if (reply) {
                gboolean has = FALSE;
                g_variant_get(reply, "(b)", &has);
                g_variant_unref(reply);
                owned = has;
            }
            if (!owned)
                g_usleep(20000);
        }
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
        return owned;
    }

    std::string m_log;
    pid_t m_daemon = -1;
    pid_t m_mock = -1;
    std::string m_previous;
    bool m_hadPrevious = false;
    bool m_ready = false;
};

} // namespace qc::session::test
