/*
 * Decides at start-up whether the cloud commands may show, and supplies the host and network tests
 * behind that decision. OnlineChecksAllowed combines its caller's network and unattended answers
 * with the loopback test, which also picks the scheme in CloudServiceUrl. CheckCloudAvailability
 * takes the fetch as a parameter, so FetchServiceText can be replaced by another source. Failures
 * lean towards hiding: a missing reply counts the same as a refusal.
 */
#include "ui/mainwindow/CloudCheck.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstdlib>

#include "base/http/HttpRequest.h"
#include "platform/win/Text.h"

namespace qc::ui {

bool IsCloudCommand(unsigned id) {
    for (unsigned c : kCloudCommands)
        if (c == id)
            return true;
    return false;
}

std::optional<std::string> FetchServiceText(const std::string& url) {
    http::HttpRequest request;
    request.m_Timeouts.connectMs = 3000;
    request.m_Timeouts.readMs = 5000;
    request.m_Timeouts.writeMs = 5000;
    if (request.Open(url, false) != http::HttpRequest::kOpenOk)
        return std::nullopt;
    std::string body;
    // The callback returns false once the body holds 65536 bytes or more; the piece that crosses
    // the limit is still appended whole.
    const bool ok = request.Send("Content-Type: text/html\r\n", nullptr, 0, 4096,
                                 [&body](const char* data, std::size_t size) {
                                     body.append(data, size);
                                     return body.size() < 65536;
                                 });
    if (!ok)
        return std::nullopt;
    return body;
}

std::string CloudServiceUrl(const std::string& host) {
    return (IsLoopbackHost(host) ? "http://" : "https://") + host +
           "/services/version.aspx?ProductID=150";
}

bool IsLoopbackHost(const std::string& host) {
    std::string name = host;
    if (!name.empty() && name.front() == '[') {
        const std::size_t close = name.find(']');
        if (close == std::string::npos)
            return false;
        // "[::1]:8080" becomes "::1"; an opening bracket without a closing one is refused above.
        name = name.substr(1, close - 1);
    } else if (name.find(':') == name.rfind(':')) {
        // With no colon both searches give npos and the name stays whole; a bare "::1" has two
        // colons and skips this cut.
        name = name.substr(0, name.find(':')); // one colon: a port follows
    }
    if (text::EqualsNoCase(name, "localhost") || name == "::1")
        return true;
    in_addr address{};
    return ::inet_pton(AF_INET, name.c_str(), &address) == 1 &&
           (ntohl(address.s_addr) >> 24) == 127;
}

bool HasConfiguredNetwork() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    bool found = false;
    // An interface may carry a null address, so ifa_addr is tested before its family is read.
    for (const ifaddrs* i = list; i && !found; i = i->ifa_next)
        found = i->ifa_addr && (i->ifa_flags & IFF_UP) && !(i->ifa_flags & IFF_LOOPBACK) &&
                (i->ifa_addr->sa_family == AF_INET || i->ifa_addr->sa_family == AF_INET6);
    ::freeifaddrs(list);
    return found;
}

bool IsUnattendedRun() {
    const char* value = std::getenv("QUILLCUT_UNATTENDED");
    return value && *value;
}

bool OnlineChecksAllowed(const std::string& host, bool unattended, bool networkConfigured) {
    return !host.empty() && !unattended && (networkConfigured || IsLoopbackHost(host));
}

bool CheckCloudAvailability(const std::shared_ptr<std::atomic<bool>>& done, const CloudFetch& fetch,
                            const std::string& url) {
    bool result = true;
    try {
        const std::optional<std::string> reply = fetch ? fetch(url) : std::nullopt;
        // "v2" gives false (show), "V2" gives true; an empty reply is stopped before its first
        // character is read.
        if (reply && !reply->empty())
            result = (*reply)[0] != 'v';
    } catch (...) {
    }
    // Set outside the try block, so a throwing fetch still signals the end.
    if (done)
        done->store(true);
    return result;
}

} // namespace qc::ui
