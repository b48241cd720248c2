#include "base/http/HttpRequest.h"

#include <curl/curl.h>
#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace qc::http {
namespace {

constexpr const char* kUserAgent = "Mozilla/5.0 (compatible; )";
constexpr long kMaxRedirects = 20;

bool EqualsNoCaseAscii(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
           });
}

std::string_view TrimSpace(std::string_view s) {
    while (!s.empty() && std::isspace((unsigned char)s.front()))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace((unsigned char)s.back()))
        s.remove_suffix(1);
    return s;
}

// Lines of a header text (CR LF or LF ended), empty ones dropped.
std::vector<std::string> HeaderLines(const std::string& headerText) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < headerText.size()) {
        size_t end = headerText.find('\n', start);
        if (end == std::string::npos)
            end = headerText.size();
        std::string_view line = TrimSpace(std::string_view(headerText).substr(start, end - start));
        if (!line.empty())
            lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

// Hands data to the receiver in pieces of at most chunkSize bytes, straight from the transfer's own
// buffer.
bool Deliver(const char* data, size_t size, std::uint32_t chunkSize, const HttpReceiver& receiver) {
    const size_t chunk = std::max<std::uint32_t>(chunkSize, 1);
    while (size > 0) {
        size_t n = std::min(size, chunk);
        if (!receiver || !receiver(data, n))
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// The caller's header lines for cpp-httplib; "Accept" replaces the default and the body's length
// is the library's own.
httplib::Headers RequestHeaders(const std::string& headerText) {
    httplib::Headers headers;
    for (const auto& line : HeaderLines(headerText)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0)
            continue;
        std::string name(TrimSpace(std::string_view(line).substr(0, colon)));
        if (EqualsNoCaseAscii(name, "Accept") || EqualsNoCaseAscii(name, "Content-Length"))
            continue;
        headers.emplace(name, std::string(TrimSpace(std::string_view(line).substr(colon + 1))));
    }
    return headers;
}

std::string HeaderBlock(const httplib::Response& r) {
    std::string block = "HTTP/1.1 " + std::to_string(r.status) + " " + r.reason + "\r\n";
    for (const auto& [name, value] : r.headers)
        block += name + ": " + value + "\r\n";
    return block;
}

void CurlGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

bool ParseHttpUrl(const std::string& url, ParsedUrl& out) {
    return ParseTransferUrl(url, out, false);
}

bool RedirectKeepsScheme(const std::string& scheme, const std::string& location) {
    const size_t colon = location.find("://");
    const size_t slash = location.find_first_of("/?#");
    if (colon == std::string::npos || (slash != std::string::npos && slash < colon)) {
        // "scheme:opaque" forms (file:, data:, javascript:) are no relative reference either.
        const size_t c = location.find(':');
        return c == std::string::npos || (slash != std::string::npos && slash < c);
    }
    return EqualsNoCaseAscii(location.substr(0, colon), scheme);
}

bool ParseTransferUrl(const std::string& url, ParsedUrl& out, bool allowFtp) {
    out = ParsedUrl{};
    size_t colon = url.find("://");
    if (colon == std::string::npos)
        return false;
    std::string scheme = url.substr(0, colon);
    for (auto& c : scheme)
        c = char(std::tolower((unsigned char)c));
    int defaultPort;
    if (scheme == "http")
        defaultPort = 80;
    else if (scheme == "https")
        defaultPort = 443;
    else if (scheme == "ftp" && allowFtp)
        defaultPort = 21;
    else
        return false;
    size_t authStart = colon + 3;
    size_t authEnd = url.find_first_of("/?#", authStart);
    if (authEnd == std::string::npos)
        authEnd = url.size();
    std::string authority = url.substr(authStart, authEnd - authStart);
    // User information in the URL is not used (proxy credentials are given apart).
    size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority.erase(0, at + 1);
    std::string host, portText;
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        if (close == std::string::npos)
            return false;
        host = authority.substr(1, close - 1);
        std::string rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':')
                return false;
            portText = rest.substr(1);
        }
        if (host.empty() || host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos)
            return false;
    } else {
        size_t pc = authority.find(':');
        host = authority.substr(0, pc);
        if (pc != std::string::npos)
            portText = authority.substr(pc + 1);
        if (host.empty())
            return false;
        for (char c : host)
            if (!(std::isalnum((unsigned char)c) || c == '-' || c == '.' || c == '_'))
                return false;
    }
    int port = defaultPort;
    if (!portText.empty()) {
        if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos)
            return false;
        port = std::stoi(portText);
        if (port < 1 || port > 65535)
            return false;
    } else if (authority.back() == ':') {
        return false;
    }
    std::string path = url.substr(authEnd);
    size_t hash = path.find('#');
    if (hash != std::string::npos)
        path.erase(hash);
    for (char c : path)
        if ((unsigned char)c <= 0x20 || c == 0x7F)
            return false; // blanks and controls are not URL characters
    if (path.empty() || path[0] == '?')
        path.insert(0, "/");
    out.scheme = scheme;
    out.host = host;
    out.port = port;
    out.path = path;
    return true;
}

std::string FindHeaderValue(const std::string& headerText, std::string_view name) {
    for (const auto& line : HeaderLines(headerText)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        if (EqualsNoCaseAscii(TrimSpace(std::string_view(line).substr(0, colon)), name))
            return std::string(TrimSpace(std::string_view(line).substr(colon + 1)));
    }
    return {};
}

std::string FindContentType(const std::string& headerText) {
    return FindHeaderValue(headerText, "Content-Type");
}

struct HttpRequest::Impl {
    ParsedUrl url;
    std::string fullUrl;
    bool useProxy = false;
    std::string proxyUser;
    std::string proxyPassword;
    std::string serverUser;
    std::string serverPassword;
    std::unique_ptr<httplib::Client> client;
    CURL* curl = nullptr;

    ~Impl() {
        if (curl)
            curl_easy_cleanup(curl);
    }
};

HttpRequest::HttpRequest() = default;

std::string HttpRequest::UserAgent() const {
    return m_UserAgent.empty() ? std::string(kUserAgent) : m_UserAgent;
}
HttpRequest::~HttpRequest() {
    Close();
}

int HttpRequest::Open(const std::string& url, bool useProxy) {
    Close();
    auto impl = std::make_unique<Impl>();
    if (!ParseTransferUrl(url, impl->url, m_AllowFtp && m_Backend != BackendHttplib))
        return kOpenFailed;
    impl->useProxy = useProxy;
    const ParsedUrl& u = impl->url;
    std::string hostPart = u.host.find(':') != std::string::npos ? "[" + u.host + "]" : u.host;
    impl->fullUrl = u.scheme + "://" + hostPart + ":" + std::to_string(u.port) + u.path;

    if (m_Backend == BackendHttplib) {
        auto client = std::make_unique<httplib::Client>(u.scheme + "://" + hostPart + ":" +
                                                        std::to_string(u.port));
        if (!client->is_valid())
            return kOpenFailed;
        client->set_follow_location(true);
        client->set_decompress(false); // bodies arrive as sent; the caller decodes them
        client->set_connection_timeout(m_Timeouts.connectMs / 1000,
                                       (m_Timeouts.connectMs % 1000) * 1000);
        client->set_read_timeout(m_Timeouts.readMs / 1000, (m_Timeouts.readMs % 1000) * 1000);
        client->set_write_timeout(m_Timeouts.writeMs / 1000, (m_Timeouts.writeMs % 1000) * 1000);
        if (u.scheme == "https")
            client->enable_server_certificate_verification(true);
        if (useProxy)
            client->set_proxy(m_ProxyHost, m_ProxyPort);
        client->set_default_headers({{"User-Agent", UserAgent()}, {"Accept", "*/*"}});
        impl->client = std::move(client);
    } else {
        CurlGlobalInit();
        impl->curl = curl_easy_init();
        if (!impl->curl)
            return kOpenFailed;
    }
    m_Path = u.path;
    m_Impl = std::move(impl);
    return kOpenOk;
}

void HttpRequest::SetServerCredentials(const std::string& user, const std::string& password) {
    if (!m_Impl)
        return;
    m_Impl->serverUser = user;
    m_Impl->serverPassword = password;
}

bool HttpRequest::Succeeded(bool transferred, const std::string& headerText) const {
    if (!transferred)
        return false;
    if (m_AnyStatus || m_Status == 200)
        return true;
    if (m_Status != 206)
        return false;
    for (const auto& line : HeaderLines(headerText))
        if (line.size() > 6 && EqualsNoCaseAscii(std::string_view(line).substr(0, 6), "Range:"))
            return true;
    return false;
}

void HttpRequest::SetProxyCredentials(const std::string& user, const std::string& password) {
    if (user.empty() || !m_Impl)
        return;
    m_Impl->proxyUser = user;
    m_Impl->proxyPassword = password;
    if (m_Impl->client)
        m_Impl->client->set_proxy_basic_auth(user, password);
}

bool HttpRequest::Send(const std::string& headerText, const void* body, std::uint32_t bodySize,
                       std::uint32_t chunkSize, const HttpReceiver& receiver) {
    if (!m_Impl)
        return false;
    if (chunkSize == 0)
        chunkSize = 1;
    m_TransportError = TransportError::None;
    m_TransportErrorText.clear();
    if (m_Stop && m_Stop->Raised()) {
        m_Status = 500;
        m_TransportError = TransportError::Cancelled;
        return false;
    }
    if (m_Impl->client) {
        if (m_Verb != VerbPost && m_Verb != VerbGet)
            return false;
        return SendHttplib(headerText, body, bodySize, chunkSize, receiver);
    }
    if (m_Impl->curl)
        return SendCurl(headerText, body, bodySize, chunkSize, receiver);
    return false;
}

// A GET through cpp-httplib. Redirects are followed here (at most kMaxRedirects), each checked to
// keep the scheme; the client is made anew only when the authority changes.
bool HttpRequest::GetHttplib(const std::string& headerText, std::uint32_t chunkSize,
                             const HttpReceiver& receiver) {
    const httplib::Headers headers = RequestHeaders(headerText);
    ParsedUrl at = m_Impl->url;
    std::string path = m_Path;
    std::unique_ptr<httplib::Client> hop;
    httplib::Client* client = m_Impl->client.get();
    m_Headers.clear();
    for (long redirects = 0;; ++redirects) {
        std::string location;
        bool headersRefused = false, receiverRefused = false;
        int status = 0;
        client->set_follow_location(false);
        // A raised stop shuts the connection down, ending a read that waits on the server.
        TransferStop::Hook stopHook;
        if (m_Stop)
            stopHook = m_Stop->Attach([client] { client->stop(); });
        auto res = client->Get(
            path, headers,
            [&](const httplib::Response& r) {
                status = r.status;
                if (r.status >= 300 && r.status < 400 && r.has_header("Location")) {
                    location = r.get_header_value("Location");
                    return false;
                }
                const std::string block = HeaderBlock(r);
                m_Headers = block;
                m_Status = r.status;
                if (m_OnHeaders && !m_OnHeaders(r.status, block)) {
                    headersRefused = true;
                    return false;
                }
                return true;
            },
            [&](const char* data, size_t size) {
                if (Stopped() || !Deliver(data, size, chunkSize, receiver)) {
                    receiverRefused = true;
                    return false;
                }
                return true;
            });
        stopHook.Detach();
        if (Stopped()) {
            m_Status = 500;
            m_TransportError = TransportError::Cancelled;
            return false;
        }
        if (!location.empty()) {
            m_Status = status;
            if (redirects >= kMaxRedirects || !RedirectKeepsScheme(at.scheme, location))
                return false;
            ParsedUrl next;
            if (location.find("://") != std::string::npos) {
                if (!ParseHttpUrl(location, next))
                    return false;
            } else {
                next = at;
                if (location[0] == '/')
                    next.path = location;
                else
                    next.path = at.path.substr(0, at.path.find_last_of('/') + 1) + location;
                for (char c : next.path)
                    if ((unsigned char)c <= 0x20 || c == 0x7F)
                        return false;
            }
            if (next.host != at.host || next.port != at.port) {
                const std::string hostPart =
                    next.host.find(':') != std::string::npos ? "[" + next.host + "]" : next.host;
                hop = std::make_unique<httplib::Client>(next.scheme + "://" + hostPart + ":" +
                                                        std::to_string(next.port));
                if (!hop->is_valid())
                    return false;
                hop->set_decompress(false);
                hop->set_connection_timeout(m_Timeouts.connectMs / 1000,
                                            (m_Timeouts.connectMs % 1000) * 1000);
                hop->set_read_timeout(m_Timeouts.readMs / 1000, (m_Timeouts.readMs % 1000) * 1000);
                hop->set_write_timeout(m_Timeouts.writeMs / 1000,
                                       (m_Timeouts.writeMs % 1000) * 1000);
                if (next.scheme == "https")
                    hop->enable_server_certificate_verification(true);
                if (m_Impl->useProxy) {
                    hop->set_proxy(m_ProxyHost, m_ProxyPort);
                    if (!m_Impl->proxyUser.empty())
                        hop->set_proxy_basic_auth(m_Impl->proxyUser, m_Impl->proxyPassword);
                }
                hop->set_default_headers({{"User-Agent", UserAgent()}, {"Accept", "*/*"}});
                client = hop.get();
            }
            at = next;
            path = next.path;
            continue;
        }
        if (headersRefused || receiverRefused)
            return false;
        m_Status = res ? res->status : (status ? status : 500);
        return Succeeded(bool(res), headerText);
    }
}

bool HttpRequest::SendHttplib(const std::string& headerText, const void* body,
                              std::uint32_t bodySize, std::uint32_t chunkSize,
                              const HttpReceiver& receiver) {
    httplib::Client& client = *m_Impl->client;
    if (m_Verb != VerbPost)
        return GetHttplib(headerText, chunkSize, receiver);
    // POST: the body of a 200 answer goes to the receiver piece by piece (never held whole).
    httplib::Request req;
    req.method = "POST";
    req.path = m_Path;
    if (body && bodySize)
        req.body.assign(static_cast<const char*>(body), bodySize);
    req.headers = RequestHeaders(headerText);
    int seenStatus = 0;
    bool refused = false;
    m_Headers.clear();
    req.response_handler = [&](const httplib::Response& r) {
        seenStatus = r.status;
        m_Headers = HeaderBlock(r);
        if (m_OnHeaders && !m_OnHeaders(r.status, m_Headers)) {
            refused = true;
            return false;
        }
        return true;
    };
    req.content_receiver = [&](const char* data, size_t size, uint64_t, uint64_t) {
        if (seenStatus != 200 && !m_AnyStatus)
            return true;
        if (Stopped() || !Deliver(data, size, chunkSize, receiver)) {
            refused = true;
            return false;
        }
        return true;
    };
    TransferStop::Hook stopHook;
    if (m_Stop)
        stopHook = m_Stop->Attach([&client] { client.stop(); });
    auto res = client.send(req);
    stopHook.Detach();
    if (Stopped()) {
        m_Status = 500;
        m_TransportError = TransportError::Cancelled;
        return false;
    }
    if (refused) {
        m_Status = seenStatus;
        return false;
    }
    m_Status = res ? res->status : 500;
    return Succeeded(bool(res), headerText);
}

bool HttpRequest::SendCurl(const std::string& headerText, const void* body, std::uint32_t bodySize,
                           std::uint32_t chunkSize, const HttpReceiver& receiver) {
    CURL* curl = m_Impl->curl;
    curl_easy_reset(curl);
    const std::string& scheme = m_Impl->url.scheme;
    struct Context {
        CURL* curl;
        std::uint32_t chunkSize;
        const HttpReceiver* receiver;
        HttpRequest* self;
        bool ftp;
        bool refused = false;
        bool proxyAuth = false;
        bool headersGiven = false;
        std::string headers;
        // Hands the header block over once; false when the owner refused it.
        bool GiveHeaders() {
            if (headersGiven)
                return true;
            headersGiven = true;
            long code = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
            if (ftp) {
                curl_off_t length = -1;
                curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
                headers = "FTP " + std::to_string(code) + "\r\n";
                if (length >= 0)
                    headers += "Content-Length: " + std::to_string(length) + "\r\n";
                code = 200;
            }
            self->m_Headers = headers;
            self->m_Status = int(code);
            return !self->m_OnHeaders || self->m_OnHeaders(int(code), headers);
        }
    } ctx{curl, chunkSize, &receiver, this, scheme == "ftp", false, false, false, {}};
    m_Headers.clear();
    using HeaderFn = size_t (*)(char*, size_t, size_t, void*);
    HeaderFn onHeader = [](char* data, size_t, size_t n, void* user) -> size_t {
        auto* c = static_cast<Context*>(user);
        std::string_view line(data, n);
        if (line.rfind("HTTP/", 0) == 0)
            c->headers.clear(); // a new response (after a redirect or a proxy's CONNECT)
        if (c->headers.size() + n > (1u << 20))
            return 0; // header blocks over 1 MiB end the transfer
        c->headers.append(data, n);
        return n;
    };
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &ctx);

    curl_easy_setopt(curl, CURLOPT_URL, m_Impl->fullUrl.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, scheme == "ftp" ? "ftp" : "http,https");
    // A redirect keeps the scheme: never from https down to http, never to another protocol.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, scheme.c_str());
    if (scheme == "ftp" && !m_Impl->serverUser.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, m_Impl->serverUser.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, m_Impl->serverPassword.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, UserAgent().c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(m_Timeouts.connectMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(std::max(0, m_Timeouts.totalMs)));
    // No byte for the read time-out ends the transfer (libcurl counts in whole seconds).
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                     long(std::max(1, (m_Timeouts.readMs + 999) / 1000)));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE,
                     long(std::clamp<std::uint32_t>(chunkSize, 1024, CURL_MAX_READ_SIZE)));
    if (m_Impl->useProxy) {
        curl_easy_setopt(curl, CURLOPT_PROXY, m_ProxyHost.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYPORT, long(m_ProxyPort));
        curl_easy_setopt(curl, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
        curl_easy_setopt(curl, CURLOPT_NOPROXY, ""); // the caller's proxy has no bypass list
        if (!m_Impl->proxyUser.empty()) {
            curl_easy_setopt(curl, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, m_Impl->proxyUser.c_str());
            if (!m_Impl->proxyPassword.empty())
                curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, m_Impl->proxyPassword.c_str());
        }
    }

    const std::vector<std::string> lines = HeaderLines(headerText);
    const bool ownAccept = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.size() >= 7 &&
               EqualsNoCaseAscii(std::string_view(line).substr(0, 7), "Accept:");
    });
    // A caller's "Accept" replaces the default; libcurl adds no "Expect: 100-continue".
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    if (!ownAccept)
        headers = curl_slist_append(headers, "Accept: */*");
    for (std::string line : lines) {
        if (line.back() == ':')
            line.back() = ';'; // libcurl's form of a header sent with an empty value
        if (curl_slist* h = curl_slist_append(headers, line.c_str()))
            headers = h;
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (!m_CaFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, m_CaFile.c_str());
    if (m_Cancel || m_Transferred || m_Stop) {
        using ProgressFn = int (*)(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
        ProgressFn onProgress = [](void* user, curl_off_t, curl_off_t received, curl_off_t,
                                   curl_off_t sent) -> int {
            auto* self = static_cast<HttpRequest*>(user);
            if (self->m_Transferred) {
                const auto now = std::uint64_t(std::max<curl_off_t>({received, sent, 0}));
                auto& done = *self->m_Transferred;
                std::uint64_t seen = done.load();
                while (now > seen && !done.compare_exchange_weak(seen, now)) {
                }
            }
            return (self->m_Cancel && self->m_Cancel->load()) || self->Stopped() ? 1 : 0;
        };
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }
    static const char* const kVerbNames[] = {"POST", "GET", "PUT", "PATCH", "DELETE"};
    if (m_Verb == VerbDelete && !(body && bodySize)) {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "DELETE");
    } else if (m_Verb == VerbPost || m_Verb == VerbPut || m_Verb == VerbPatch ||
               m_Verb == VerbDelete) {
        if (m_Verb != VerbPost)
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, kVerbNames[m_Verb]);
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS,
                         body && bodySize ? static_cast<const char*>(body) : "");
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body ? bodySize : 0));
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    using WriteFn = size_t (*)(char*, size_t, size_t, void*);
    WriteFn write = [](char* data, size_t, size_t n, void* user) -> size_t {
        auto* c = static_cast<Context*>(user);
        long code = 0;
        curl_easy_getinfo(c->curl, CURLINFO_RESPONSE_CODE, &code);
        if (code == 407) { // the proxy wants credentials: no body is read
            c->proxyAuth = true;
            return CURL_WRITEFUNC_ERROR;
        }
        if (!c->GiveHeaders()) {
            c->refused = true;
            return CURL_WRITEFUNC_ERROR;
        }
        if (!Deliver(data, n, c->chunkSize, *c->receiver)) {
            c->refused = true;
            return CURL_WRITEFUNC_ERROR;
        }
        return n;
    };
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &ctx);

    CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    m_TransportError = TransportError::None;
    m_TransportErrorText.clear();
    if (rc != CURLE_OK && !ctx.refused) {
        switch (rc) {
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            m_TransportError = TransportError::Connect;
            break;
        case CURLE_OPERATION_TIMEDOUT:
            m_TransportError = TransportError::Timeout;
            break;
        case CURLE_ABORTED_BY_CALLBACK:
            m_TransportError = TransportError::Cancelled;
            break;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
            m_TransportError = TransportError::Tls;
            break;
        default:
            m_TransportError = TransportError::Other;
            break;
        }
        m_TransportErrorText = curl_easy_strerror(rc);
    }
    if (rc == CURLE_OK && !ctx.refused && !ctx.proxyAuth && !ctx.GiveHeaders())
        ctx.refused = true;
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    if (code != 0 && !ctx.ftp)
        m_Status = int(code);
    if (rc != CURLE_OK || ctx.refused || ctx.proxyAuth) {
        if (code == 0)
            m_Status = 500;
        return false;
    }
    return Succeeded(true, headerText);
}

std::string HttpRequest::GetReasonPhrase() const {
    const std::string_view status(m_Headers.data(),
                                  std::min(m_Headers.find('\n'), m_Headers.size()));
    // "HTTP/1.1 404 Not Found": the text after the second space.
    const size_t first = status.find(' ');
    if (first == std::string_view::npos)
        return {};
    const size_t second = status.find(' ', first + 1);
    if (second == std::string_view::npos)
        return {};
    return std::string(TrimSpace(status.substr(second + 1)));
}

void HttpRequest::Close() {
    m_Impl.reset();
    m_TransportError = TransportError::None;
    m_TransportErrorText.clear();
    m_Status = 200;
    m_Path.clear();
    m_Headers.clear();
}

} // namespace qc::http
