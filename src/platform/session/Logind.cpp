/*
 * Sends requests to logind's manager object over D-Bus, each on a private connection that is
 * opened, used once synchronously and closed, so the calling thread waits for the answer. Power,
 * session and listing requests go through Call, which turns the outcome into a LogindReply;
 * Inhibit makes its own call because its answer carries a file descriptor. Failures travel as
 * GError into TakeError, which copies them into the reply and frees them. No connection or other
 * state is kept between calls; a lock outlives its call only through the descriptor in
 * InhibitLock.
 */
#include "platform/session/Logind.h"

#include <unistd.h>

#include <cstdlib>

#include <gio/gio.h>
#include <gio/gunixfdlist.h>

namespace qc::session {
namespace {

constexpr const char* kDefaultSystemBus = "unix:path=/var/run/dbus/system_bus_socket";
constexpr const char* kService = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManagerInterface = "org.freedesktop.login1.Manager";
// logind answers at once; the bound only keeps a stuck bus from holding the caller.
constexpr int kCallTimeoutMs = 10000;

// Takes ownership of error and frees it; null leaves the reply as it was. Only the code is copied,
// not the GError domain, so equal numbers can come from different domains.
void TakeError(GError* error, LogindReply& reply) {
    if (!error)
        return;
    reply.errorCode = error->code;
    // The name must be read before the strip below, which cuts it out of the message:
    // "GDBus.Error:org.freedesktop.DBus.Error.AccessDenied: Denied" becomes "Denied". Errors
    // raised locally, such as a failed connect, carry no remote name and leave errorName empty.
    if (gchar* name = g_dbus_error_get_remote_error(error)) {
        reply.errorName = name;
        g_free(name);
    }
    if (g_dbus_error_is_remote_error(error))
        g_dbus_error_strip_remote_error(error);
    reply.error = error->message ? error->message : "";
    g_error_free(error);
}

// A connection of its own to the system bus (null with the error set when it cannot be opened).
GDBusConnection* OpenBus(GError** error) {
    const std::string address = SystemBusAddress();
    // Unlike g_bus_get_sync, this does not return a shared connection. The message bus flag makes
    // GDBus register with the bus daemon first, which it needs before it routes calls.
    return g_dbus_connection_new_for_address_sync(
        address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, error);
}

// One method call of the manager on a connection of its own. parameters is consumed.
LogindReply Call(const char* method, GVariant* parameters, const GVariantType* replyType,
                 GVariant** result) {
    LogindReply reply;
    GError* error = nullptr;
    GDBusConnection* bus = OpenBus(&error);
    if (!bus) {
        // A new GVariant has a floating reference that the D-Bus call would have taken over. No
        // call happens here, so it is sunk and dropped to avoid a leak.
        if (parameters)
            g_variant_unref(g_variant_ref_sink(parameters));
        TakeError(error, reply);
        return reply;
    }
    // Set before the call, so a timeout or a refusal reads as reached but not ok.
    reply.reached = true;
    // An answer of another type than replyType comes back as an error, so callers can unpack with
    // a fixed format string.
    GVariant* answer = g_dbus_connection_call_sync(
        bus, kService, kManagerPath, kManagerInterface, method, parameters, replyType,
        G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
    if (answer) {
        reply.ok = true;
        // The caller now owns the answer and must unref it. On failure *result is not written, so
        // callers start it at null.
        if (result)
            *result = answer;
        else
            g_variant_unref(answer);
    } else {
        TakeError(error, reply);
    }
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return reply;
}

LogindReply CallNoAnswer(const char* method, GVariant* parameters) {
    return Call(method, parameters, G_VARIANT_TYPE_UNIT, nullptr);
}

} // namespace

std::string SystemBusAddress() {
    const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    return address && *address ? address : kDefaultSystemBus;
}

LogindReply CanDo(const std::string& action) {
    GVariant* answer = nullptr;
    LogindReply reply = Call(("Can" + action).c_str(), nullptr, G_VARIANT_TYPE("(s)"), &answer);
    if (answer) {
        const gchar* text = nullptr;
        // "&s" lends a pointer into answer, so the text is copied before the unref.
        g_variant_get(answer, "(&s)", &text);
        reply.answer = text ? text : "";
        g_variant_unref(answer);
    }
    return reply;
}

LogindReply PowerOff(bool interactive) {
    return CallNoAnswer("PowerOff", g_variant_new("(b)", gboolean(interactive)));
}

LogindReply Reboot(bool interactive) {
    return CallNoAnswer("Reboot", g_variant_new("(b)", gboolean(interactive)));
}

LogindReply Suspend(bool interactive) {
    return CallNoAnswer("Suspend", g_variant_new("(b)", gboolean(interactive)));
}

LogindReply Hibernate(bool interactive) {
    return CallNoAnswer("Hibernate", g_variant_new("(b)", gboolean(interactive)));
}

InhibitLock& InhibitLock::operator=(InhibitLock&& other) noexcept {
    // Without this test a self-move would close the descriptor and lose the lock.
    if (this != &other) {
        Release();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

void InhibitLock::Release() {
    if (m_fd >= 0)
        ::close(m_fd);
    // Makes a second Release, or the destructor after it, do nothing. Descriptor 0 counts as held;
    // only negative values mean empty.
    m_fd = -1;
}

InhibitLock Inhibit(const std::string& what, const std::string& who, const std::string& why,
                    const std::string& mode, LogindReply* out) {
    LogindReply reply;
    InhibitLock lock;
    // Returns a pointer into the argument itself, which stays valid through the call; text that is
    // not UTF-8 is sent as an empty string.
    auto text = [](const std::string& s) {
        return g_utf8_validate(s.c_str(), -1, nullptr) ? s.c_str() : "";
    };
    GError* error = nullptr;
    GDBusConnection* bus = OpenBus(&error);
    if (!bus) {
        TakeError(error, reply);
    } else {
        reply.reached = true;
        GUnixFDList* fds = nullptr;
        GVariant* answer = g_dbus_connection_call_with_unix_fd_list_sync(
            bus, kService, kManagerPath, kManagerInterface, "Inhibit",
            g_variant_new("(ssss)", text(what), text(who), text(why), text(mode)),
            G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &fds, nullptr,
            &error);
        if (answer) {
            gint32 index = -1;
            // The "h" value is an index into the descriptor list sent with the message, not a
            // descriptor: 0 means the first entry of fds.
            g_variant_get(answer, "(h)", &index);
            g_variant_unref(answer);
            if (fds && index >= 0 && index < g_unix_fd_list_get_length(fds)) {
                // This returns a duplicate, which the lock then owns. The list keeps its own copy
                // until it is unreferenced below; while that copy stayed open, releasing the lock
                // would not end the inhibition.
                const int fd = g_unix_fd_list_get(fds, index, nullptr);
                if (fd >= 0) {
                    lock = InhibitLock(fd);
                    reply.ok = true;
                }
            }
            if (!reply.ok)
                reply.error = "logind answered no lock";
        } else {
            TakeError(error, reply);
        }
        if (fds)
            g_object_unref(fds);
        // The lock is tied to the descriptor and not to this connection, so closing the bus leaves
        // it in force.
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
    }
    if (out)
        *out = reply;
    return lock;
}

std::vector<std::string> ListInhibitors() {
    std::vector<std::string> whats;
    GVariant* answer = nullptr;
    // The reply is dropped, so a failed call and a logind without inhibitors both give an empty
    // list.
    Call("ListInhibitors", nullptr, G_VARIANT_TYPE("(a(ssssuu))"), &answer);
    if (!answer)
        return whats;
    GVariantIter* iter = nullptr;
    g_variant_get(answer, "(a(ssssuu))", &iter);
    const gchar *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
    guint32 uid = 0, pid = 0;
    // The "&s" strings are borrowed from answer and copied here, before it is freed. Entries are
    // not merged: two locks on "sleep" give "sleep" twice.
    while (g_variant_iter_loop(iter, "(&s&s&s&suu)", &what, &who, &why, &mode, &uid, &pid))
        whats.emplace_back(what ? what : "");
    g_variant_iter_free(iter);
    g_variant_unref(answer);
    return whats;
}

LogindReply TerminateSession(const std::string& sessionId) {
    // A D-Bus string must be UTF-8; anything else names no session.
    const char* id = g_utf8_validate(sessionId.c_str(), -1, nullptr) ? sessionId.c_str() : "";
    return CallNoAnswer("TerminateSession", g_variant_new("(s)", id));
}

std::string OwnSessionId() {
    const char* id = std::getenv("XDG_SESSION_ID");
    // A std::string cannot be built from a null pointer, so an unset variable becomes an empty
    // string.
    return id ? id : "";
}

} // namespace qc::session
