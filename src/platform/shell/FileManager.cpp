/*
 * Asks the desktop's file manager over D-Bus to show items, and builds the file URIs it is given.
 * ShowItems sends the list either to a replacement set by SetShowItemsCall or to CallFileManager,
 * which makes the blocking bus call; Override holds the replacement for the whole process.
 */
#include "platform/shell/FileManager.h"

#include <gio/gio.h>

#include "platform/win/Log.h"

namespace qc::shell {

namespace {

ShowItemsCall& Override() {
    static ShowItemsCall call;
    return call;
}

bool CallFileManager(const std::vector<std::string>& uris) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        QC_LOG_INFO("no session bus: %s", error ? error->message : "");
        g_clear_error(&error);
        return false;
    }
    GVariantBuilder items;
    g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
    for (const std::string& uri : uris)
        g_variant_builder_add(&items, "s", uri.c_str());
    // The format "(ass)" is an array of strings followed by one string. g_variant_new ends the
    // builder and the call takes over the floating arguments, so neither is freed here. The caller
    // may block for up to 5000 milliseconds.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &items, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    g_object_unref(bus);
    if (!reply) {
        QC_LOG_INFO("no file manager on the session bus: %s", error ? error->message : "");
        g_clear_error(&error);
        return false;
    }
    g_variant_unref(reply);
    return true;
}

} // namespace

std::string FileUri(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file://";
    // The byte must be unsigned: 0xC3 as a negative char would index before the start of the hex
    // table. Unsigned, it gives hex[12] and hex[3], so "%C3".
    for (unsigned char c : path) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                          c == '/';
        if (keep) {
            uri += char(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

bool ShowItems(const std::vector<std::string>& uris) {
    if (uris.empty())
        return false;
    if (Override())
        return Override()(uris);
    return CallFileManager(uris);
}

void SetShowItemsCall(ShowItemsCall call) {
    Override() = std::move(call);
}

} // namespace qc::shell
