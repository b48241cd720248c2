/*
 * Sends one request at a time through cpp-httplib or libcurl and hands the reply's header and body
 * to the caller's callbacks. Open parses the URL and builds an Impl for the chosen back end;
 * credentials live in that Impl, so they are set between Open and Send. Send takes the current
 * limits, starts an ExchangeClock and runs SendHttplib or SendCurl, whose callbacks feed the
 * clock. A Watchdog thread checks the clock for cpp-httplib, the transfer loop does so for
 * libcurl. Transport failures are recorded by Fail, with a text that starts with the URL.
 */
#include "base/http/HttpRequest.h"

#include <curl/curl.h>
#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "base/http/ConnectionCause.h"
#include "platform/registry/Profile.h"

namespace qc::http {
namespace exchange_parts {

constexpr const char* kUserAgent = "Mozilla/5.0 (compatible; )";
// Shared by both back ends: GetHttplib counts its own hops against it, libcurl gets it as
// CURLOPT_MAXREDIRS.
constexpr long kMaxRedirects = 20;

// The casts to unsigned char matter: std::tolower is undefined for a negative char, which a header
// byte above 0x7F can be.
bool EqualsNoCaseAscii(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
           });
}

// The result is a view into the argument's text, so that text must outlive it.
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
        // A last line without a line end runs to the end of the text; the CR of a CR LF line goes
        // with TrimSpace.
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
    // At least 1, since a piece size of 0 would never shorten the data and the loop would not end.
    // With 1024, a block of 2500 bytes arrives as 1024, 1024 and 452.
    const size_t chunk = std::max<std::uint32_t>(chunkSize, 1);
    while (size > 0) {
        size_t n = std::min(size, chunk);
        // An empty receiver counts as a refusal, but only when there is data to hand over; a block
        // of size 0 succeeds.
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
        // A line without a colon, or with nothing before it, is no header and is skipped.
        if (colon == std::string::npos || colon == 0)
            continue;
        std::string name(TrimSpace(std::string_view(line).substr(0, colon)));
        if (EqualsNoCaseAscii(name, "Accept") || EqualsNoCaseAscii(name, "Content-Length"))
            continue;
        // Headers is a multimap, so a name given on several lines is sent as often as it was
        // given.
        headers.emplace(name, std::string(TrimSpace(std::string_view(line).substr(colon + 1))));
    }
    return headers;
}

// Rebuilds a header text from the parsed reply so that both back ends offer the same form to
// m_OnHeaders, FindHeaderValue and GetReasonPhrase. The version is written as HTTP/1.1 whatever
// the server said, the lines come in the map's order, and no blank line ends the block.
std::string HeaderBlock(const httplib::Response& r) {
    std::string block = "HTTP/1.1 " + std::to_string(r.status) + " " + r.reason + "\r\n";
    for (const auto& [name, value] : r.headers)
        block += name + ": " + value + "\r\n";
    return block;
}

using SteadyClock = std::chrono::steady_clock;

// Capped at INT_MAX milliseconds (about 24 days) before the cast, so that a very long span cannot
// turn negative and pass for a short one.
int ElapsedMs(SteadyClock::time_point from, SteadyClock::time_point to) {
    return int(std::min<long long>(
        INT_MAX, std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count()));
}

// The limits of one exchange (redirects included) against what has happened so far. The transfer
// reports its steps; Check, from any thread, names the first limit passed ("" while none is).
class ExchangeClock {
public:
    // Time runs from construction, which Send does just before the transfer; the total limit thus
    // spans the redirects too.
    explicit ExchangeClock(const HttpTimeouts& limits)
        : m_Limits(limits), m_Start(SteadyClock::now()) {}

    // The connection is made (the back end that cannot see it never calls this).
    void Connected() {
        std::lock_guard lock(m_Mutex);
        if (!m_Connected)
            m_Connected = true, m_ConnectedAt = SteadyClock::now();
    }
    // The request went out whole: the reply's header is awaited from now.
    void Sent() {
        // SendCurl calls this on every step once the upload is done; only the first call sets the
        // time, or the reply limit would never be reached.
        std::lock_guard lock(m_Mutex);
        if (!m_Sent)
            m_Sent = true, m_SentAt = SteadyClock::now();
    }
    // Switches Check from the header limits to the data limits. Only the first call counts; it
    // starts both the silence time and the first rate window, with the bytes received so far as
    // that window's base.
    void HeaderComplete() {
        std::lock_guard lock(m_Mutex);
        if (m_Header)
            return;
        m_Header = true;
        m_LastByte = m_WindowStart = SteadyClock::now();
        m_WindowBytes = m_Body;
    }
    // Adds to the total that the body bound is compared with and renews the time of the last byte.
    // SendCurl also calls it with 0 for header lines, which renews the time alone.
    void Body(std::uint64_t n) {
        std::lock_guard lock(m_Mutex);
        m_Body += n;
        m_LastByte = SteadyClock::now();
    }
    std::uint64_t BodyBytes() const {
        std::lock_guard lock(m_Mutex);
        return m_Body;
    }
    bool HeaderSeen() const {
        std::lock_guard lock(m_Mutex);
        return m_Header;
    }
    // How long nothing arrived: since the last byte once the header is in, else since the start.
    int QuietMs() const {
        std::lock_guard lock(m_Mutex);
        return ElapsedMs(m_Header ? m_LastByte : m_Start, SteadyClock::now());
    }

    std::string Check() {
        std::lock_guard lock(m_Mutex);
        const auto now = SteadyClock::now();
        const HttpTimeouts& t = m_Limits;
        // A total limit of 0 means none. It is tested first, so it is the one named when several
        // limits have passed.
        if (t.totalMs > 0 && ElapsedMs(m_Start, now) >= t.totalMs)
            return "the whole exchange took longer than " + std::to_string(t.totalMs) + " ms";
        // Only a back end that reports its connection is held to this limit here; cpp-httplib
        // applies its own connection time-out.
        if (m_CanSeeConnect && !m_Connected && ElapsedMs(m_Start, now) >= t.connectMs)
            return "no connection within " + std::to_string(t.connectMs) + " ms";
        if (!m_Header) {
            // While the request is still going out, only the total and connect limits apply, so a
            // long upload is not taken for a silent server.
            if (m_CanSeeSend && !m_Sent)
                return {};
            if (m_Sent) {
                if (ElapsedMs(m_SentAt, now) >= t.readMs)
                    return "no reply within " + std::to_string(t.readMs) + " ms";
                return {};
            }
            // Without a sight of the sending the header may take the connect and reply limits
            // together (a server that drips it outlasts the back end's own wait for each read);
            // the message says so.
            const int both = t.connectMs + t.readMs;
            // With a connect limit of 120000 and a reply limit of 60000, the whole header has
            // 180000 ms from the start of the exchange.
            if (ElapsedMs(m_Start, now) >= both)
                return "no whole reply header within " + std::to_string(both) +
                       " ms (the connect and reply limits, " + std::to_string(t.connectMs) + " + " +
                       std::to_string(t.readMs) + " ms)";
            return {};
        }
        // Measured from the last byte, so a slow but steady reply passes here and is left to the
        // rate test below.
        if (ElapsedMs(m_LastByte, now) >= t.readMs)
            return "no data for " + std::to_string(t.readMs) + " ms";
        if (t.minBytesPerSecond > 0 && t.rateWindowMs > 0 &&
            ElapsedMs(m_WindowStart, now) >= t.rateWindowMs) {
            // A rate of 1000 bytes a second over a window of 5000 ms asks for 5000 bytes; the
            // product is made in 64 bits, since two large settings would overflow an int.
            const std::uint64_t want =
                std::uint64_t(t.minBytesPerSecond) * std::uint64_t(t.rateWindowMs) / 1000;
            if (m_Body - m_WindowBytes < want)
                return "slower than " + std::to_string(t.minBytesPerSecond) +
                       " bytes a second over " + std::to_string(t.rateWindowMs) + " ms";
            // The window was fast enough, so a new one starts here. Windows follow one another and
            // do not slide: a fast one gives no credit to the next.
            m_WindowStart = now;
            m_WindowBytes = m_Body;
        }
        return {};
    }

    // Set by the back end before the transfer: which steps it reports.
    bool m_CanSeeConnect = false;
    // False for cpp-httplib, which makes Check fall back to the connect and reply limits taken
    // together; SendCurl sets both before its loop starts.
    bool m_CanSeeSend = false;

private:
    const HttpTimeouts m_Limits;
    const SteadyClock::time_point m_Start;
    // Guards the state below, which the transfer writes while the Watchdog's thread reads it;
    // mutable because the const readers lock it too.
    mutable std::mutex m_Mutex;
    bool m_Connected = false, m_Sent = false, m_Header = false;
    SteadyClock::time_point m_ConnectedAt, m_SentAt, m_LastByte, m_WindowStart;
    // m_WindowBytes is the value of m_Body when the current window began, so their difference is
    // what the window has brought.
    std::uint64_t m_Body = 0, m_WindowBytes = 0;
};

// Checks an exchange's clock every few milliseconds on a thread of its own and runs `stop` once,
// when a limit passes.
class Watchdog {
public:
    // The clock, the cancel flag and whatever `stop` captures must outlive this object, as its
    // thread uses them until the destructor has joined it. cancel may be null.
    Watchdog(ExchangeClock& clock, const std::atomic<bool>* cancel, std::function<void()> stop)
        : m_Clock(clock), m_Cancel(cancel), m_StopFn(std::move(stop)), m_Thread([this] { Run(); }) {
    }
    ~Watchdog() {
        {
            // Set under the lock, so that Run cannot test m_Done, miss the wake-up and sleep
            // through a whole interval.
            std::lock_guard lock(m_Mutex);
            m_Done = true;
        }
        m_Wake.notify_all();
        m_Thread.join();
    }
    // The limit that ended the exchange ("" when none).
    std::string What() {
        // Read this before the object is destroyed, as the callers do: the text goes with it.
        std::lock_guard lock(m_Mutex);
        return m_What;
    }

private:
    void Run() {
        std::unique_lock lock(m_Mutex);
        // wait_for gives the predicate's value: true means the destructor wants the thread to end,
        // false that 20 ms passed and it is time for another check.
        while (!m_Wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_Done; })) {
            // The checks and `stop` run without the lock, so that What and the destructor are not
            // held up behind them.
            lock.unlock();
            const bool cancelled = m_Cancel && m_Cancel->load();
            std::string what = cancelled ? std::string() : m_Clock.Check();
            lock.lock();
            if (cancelled) {
                // m_What stays empty on a cancel; the request tells this case by looking at the
                // flag itself.
                lock.unlock();
                m_StopFn();
                return;
            }
            if (!what.empty()) {
                // Stored before `stop` runs: the stop wakes the request's thread, which then asks
                // What for the reason.
                m_What = std::move(what);
                lock.unlock();
                m_StopFn();
                return;
            }
        }
    }
    ExchangeClock& m_Clock;
    const std::atomic<bool>* m_Cancel;
    std::function<void()> m_StopFn;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    bool m_Done = false;
    std::string m_What;
    // Declared last, so that every member Run uses is built before the thread starts.
    std::thread m_Thread;
};

// The announced body length of a header block, or -1.
long long AnnouncedLength(const std::string& headers) {
    const std::string v = FindHeaderValue(headers, "Content-Length");
    // An absent value, or one with a sign or another character that is no digit, counts as not
    // announced.
    if (v.empty() || v.size() > 19 || v.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoll(v);
}

// The library takes seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
void SetClientTimeouts(httplib::Client& client, const HttpTimeouts& t) {
    client.set_connection_timeout(t.connectMs / 1000, (t.connectMs % 1000) * 1000);
    client.set_read_timeout(t.readMs / 1000, (t.readMs % 1000) * 1000);
    client.set_write_timeout(t.writeMs / 1000, (t.writeMs % 1000) * 1000);
}

// curl_global_init must not run twice at the same time, and requests may be opened on several
// threads; call_once makes the later ones wait until the first has finished.
void CurlGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace exchange_parts
using namespace exchange_parts;

bool ParseHttpUrl(const std::string& url, ParsedUrl& out) {
    return ParseTransferUrl(url, out, false);
}

bool RedirectKeepsScheme(const std::string& scheme, const std::string& location) {
    const size_t colon = location.find("://");
    const size_t slash = location.find_first_of("/?#");
    if (colon == std::string::npos || (slash != std::string::npos && slash < colon)) {
        // "scheme:opaque" forms (file:, data:, javascript:) are no relative reference either.
        const size_t c = location.find(':');
        // "mailto:x" has a colon with no slash before it and is refused; in "a/b:c" the colon
        // comes after the slash and is part of the path.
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
    // The last "@" is the divider, so one inside the user information does not end up in the host.
    if (at != std::string::npos)
        authority.erase(0, at + 1);
    std::string host, portText;
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        if (close == std::string::npos)
            return false;
        // The host is stored without its brackets; Open and GetHttplib put them back when they
        // build an address, telling IPv6 by the colon in it.
        host = authority.substr(1, close - 1);
        std::string rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':')
                return false;
            portText = rest.substr(1);
        }
        // Only hexadecimal digits, colons and dots may stand between the brackets, so an address
        // with a "%" zone is refused.
        if (host.empty() || host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos)
            return false;
    } else {
        // The first colon starts the port: an IPv6 address without brackets leaves further colons
        // in portText and fails the digit test.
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
        // Five digits at most, so stoi cannot overflow; 65536 to 99999 and 0 are caught by the
        // range test.
        if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos)
            return false;
        port = std::stoi(portText);
        if (port < 1 || port > 65535)
            return false;
    } else if (authority.back() == ':') {
        // A colon with no port after it, as in "host:", is refused and does not mean the default
        // port. back() needs text, and the host checks above have made sure there is some.
        return false;
    }
    std::string path = url.substr(authEnd);
    // The fragment is for the client alone and is never sent.
    size_t hash = path.find('#');
    if (hash != std::string::npos)
        path.erase(hash);
    // This also keeps CR and LF out of the path, which goes into the request line as it is.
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

// Gives the first header of that name, compared without regard to case. A missing header and one
// with an empty value both give "".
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

// Takes the caller's limits and replaces those that have a stored setting. One setting,
// "ReplyTimeout", governs reading and writing alike.
HttpTimeouts ApplyNetworkSettings(HttpTimeouts own) {
    // `least` is 1 where a limit of 0 would end every exchange at once, and 0 for the total time
    // and the rate, where Check takes 0 as no limit.
    auto take = [](const char* name, int& value, int least) {
        constexpr UINT kUnset = 0xFFFFFFFFu;
        // The default passed in stands for "not stored", which leaves the caller's value as it is.
        const UINT v = regstore::GetProfileInt("Network", name, int(kUnset));
        // Clamped in 64 bits, so a stored number above INT_MAX becomes INT_MAX and not a negative
        // limit.
        if (v != kUnset)
            value = int(std::clamp<std::uint64_t>(v, std::uint64_t(least), INT_MAX));
    };
    take("ConnectTimeout", own.connectMs, 1);
    take("ReplyTimeout", own.readMs, 1);
    take("ReplyTimeout", own.writeMs, 1);
    take("ExchangeTimeout", own.totalMs, 0);
    take("MinimumRate", own.minBytesPerSecond, 0);
    take("RateWindow", own.rateWindowMs, 1);
    return own;
}

// What belongs to one opened URL. Open builds it and Close drops it; either client or curl is set,
// by back end, and Send picks its path by which one it finds.
struct HttpRequest::Impl {
    ParsedUrl url;
    // Built from the parsed parts, so it always names a port and holds no user information. It is
    // libcurl's URL and the start of every failure text.
    std::string fullUrl;
    bool useProxy = false;
    std::string proxyUser;
    std::string proxyPassword;
    std::string serverUser;
    std::string serverPassword;
    std::unique_ptr<httplib::Client> client;
    // The socket of the cpp-httplib client's connection, for the cause of a failure.
    CConnectionWitness witness;
    CURL* curl = nullptr;
    // The limits of the exchange in progress and its clock.
    HttpTimeouts limits;
    // Made anew by each Send, since its time starts when it is built.
    std::unique_ptr<ExchangeClock> clock;
    // The request body sent so far and in all (libcurl back end).
    std::atomic<long long> upNow{0}, upTotal{0};

    ~Impl() {
        if (curl)
            curl_easy_cleanup(curl);
    }
};

HttpRequest::HttpRequest() = default;

// A bound of 0 means none. A reply that announces no length passes here and is caught while its
// body is counted.
bool HttpRequest::BodyOverBound(const std::string& headers) const {
    const long long announced = AnnouncedLength(headers);
    return m_MaxBodyBytes && announced >= 0 && std::uint64_t(announced) > m_MaxBodyBytes;
}

void HttpRequest::FailTooLarge() {
    // m_Headers must already hold this reply's header, as it decides the wording: "the reply
    // announces 5000 bytes, more than the 1000 bytes taken" when the length was announced, "the
    // reply is longer" when only the count showed it.
    const long long announced = AnnouncedLength(m_Headers);
    Fail(TransportError::TooLarge,
         (announced >= 0 && std::uint64_t(announced) > m_MaxBodyBytes
              ? "the reply announces " + std::to_string(announced) + " bytes"
              : std::string("the reply is longer")) +
             ", more than the " + std::to_string(m_MaxBodyBytes) + " bytes taken");
}

// Turns the library's error into a TransportError and a text. Called only when no callback refused
// the reply and no stop, cancel, bound or watchdog limit ended it, because those also show up as
// library errors.
void HttpRequest::FailHttplib(int error) {
    switch (httplib::Error(error)) {
    case httplib::Error::Success:
        return;
    case httplib::Error::ConnectionTimeout:
        Fail(TransportError::Timeout,
             "no connection within " + std::to_string(m_Impl->limits.connectMs) + " ms");
        return;
    case httplib::Error::Connection: {
        // The library keeps no reason: an attempt of the transport's own finds it (the name
        // that does not resolve, the refusal), at the proxy when the request goes through one.
        const bool proxy = m_Impl->useProxy;
        const std::string host = proxy ? m_ProxyHost : m_Impl->url.host;
        const int port = proxy ? m_ProxyPort : m_Impl->url.port;
        const std::string cause = ConnectFailureCause(host, port, m_Impl->limits.connectMs, [this] {
            return Stopped() || (m_Cancel && m_Cancel->load());
        });
        const std::string where =
            proxy ? " to the proxy " + host + ":" + std::to_string(port) : std::string();
        Fail(TransportError::Connect,
             "cannot connect" + where + (cause.empty() ? std::string() : ": " + cause));
        return;
    }
    case httplib::Error::Read: {
        // The library's read time-out, or a connection that ended early: without a reply's
        // header, the bytes the server sent tell a connection closed without an answer from an
        // answer that is not HTTP (the end of the stream counts one; over TLS they count the
        // handshake, so there no answer is named).
        const ExchangeClock& clock = *m_Impl->clock;
        const int readMs = m_Impl->limits.readMs;
        // The 50 ms are slack for a time-out that fires slightly early. With a limit of 60000, a
        // silence of 59960 ms is reported as a time-out and one of 59900 ms as a connection that
        // ended.
        if (clock.QuietMs() + 50 < readMs) {
            const std::optional<std::uint64_t> received = m_Impl->witness.BytesReceived();
            if (clock.HeaderSeen())
                Fail(TransportError::Other, "the connection ended before the reply was complete");
            else if (received && *received > 1 && m_Impl->url.scheme == "http")
                Fail(TransportError::Other, "the answer is not an HTTP reply");
            else
                Fail(TransportError::Other, "the connection closed without an answer");
        } else if (clock.HeaderSeen()) {
            Fail(TransportError::Timeout, "no data for " + std::to_string(readMs) + " ms");
        } else {
            Fail(TransportError::Timeout, "no reply within " + std::to_string(readMs) + " ms");
        }
        return;
    }
    case httplib::Error::Write:
        Fail(TransportError::Other, "the connection ended before the request was sent");
        return;
    case httplib::Error::SSLConnection:
    case httplib::Error::SSLServerVerification:
    case httplib::Error::SSLLoadingCerts:
        Fail(TransportError::Tls, httplib::to_string(httplib::Error(error)));
        return;
    default:
        Fail(TransportError::Other, httplib::to_string(httplib::Error(error)));
        return;
    }
}

void HttpRequest::Fail(TransportError error, const std::string& what) {
    m_TransportError = error;
    // The URL is put in front here, so callers pass the bare reason; without an Impl the text
    // starts with the colon.
    m_TransportErrorText = (m_Impl ? m_Impl->fullUrl : std::string()) + ": " + what;
}

std::string HttpRequest::UserAgent() const {
    return m_UserAgent.empty() ? std::string(kUserAgent) : m_UserAgent;
}
HttpRequest::~HttpRequest() {
    Close();
}

int HttpRequest::Open(const std::string& url, bool useProxy) {
    // Ends an earlier request first. m_Impl is set only at the end, so after a failed Open there
    // is none and Send returns false.
    Close();
    auto impl = std::make_unique<Impl>();
    // FTP needs both the caller's leave and the libcurl back end, as cpp-httplib speaks HTTP only.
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
        SetClientTimeouts(*client, m_Timeouts);
        if (u.scheme == "https")
            client->enable_server_certificate_verification(true);
        if (useProxy)
            client->set_proxy(m_ProxyHost, m_ProxyPort);
        client->set_default_headers({{"User-Agent", UserAgent()}, {"Accept", "*/*"}});
        // The pointer stays good when impl is moved into m_Impl below: the unique_ptr moves, the
        // Impl itself does not.
        client->set_socket_options(
            [witness = &impl->witness](int socket) { witness->Watch(socket); });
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

// Needs an open request and is forgotten by Close. SendCurl uses these for FTP alone.
void HttpRequest::SetServerCredentials(const std::string& user, const std::string& password) {
    if (!m_Impl)
        return;
    m_Impl->serverUser = user;
    m_Impl->serverPassword = password;
}

// Tells whether the exchange counts as a success: any status when m_AnyStatus is set, else 200, or
// 206 if the caller asked for a range.
bool HttpRequest::Succeeded(bool transferred, const std::string& headerText) const {
    if (!transferred)
        return false;
    if (m_AnyStatus || m_Status == 200)
        return true;
    if (m_Status != 206)
        return false;
    // A part of the body is an answer only to someone who asked for one: "Range: bytes=400-" in
    // the request makes a 206 good, an empty "Range:" does not.
    for (const auto& line : HeaderLines(headerText))
        if (line.size() > 6 && EqualsNoCaseAscii(std::string_view(line).substr(0, 6), "Range:"))
            return true;
    return false;
}

void HttpRequest::SetProxyCredentials(const std::string& user, const std::string& password) {
    // An empty user leaves earlier credentials in place; it does not clear them.
    if (user.empty() || !m_Impl)
        return;
    m_Impl->proxyUser = user;
    m_Impl->proxyPassword = password;
    // The client is told at once; SendCurl and the clients made for a redirect read the copy in
    // m_Impl.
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
    // A stop or cancel raised before the call ends it here, before a connection is tried. Status
    // 500 stands for an exchange that got no usable reply.
    if (Stopped() || (m_Cancel && m_Cancel->load())) {
        m_Status = 500;
        Fail(TransportError::Cancelled, "cancelled");
        return false;
    }
    // Read on each Send, so a changed setting takes effect without a new Open; the client got
    // m_Timeouts in Open and is given the effective limits here.
    m_Impl->limits = ApplyNetworkSettings(m_Timeouts);
    m_Impl->clock = std::make_unique<ExchangeClock>(m_Impl->limits);
    if (m_Impl->client) {
        SetClientTimeouts(*m_Impl->client, m_Impl->limits);
        // This back end does GET and POST; other verbs go through libcurl.
        if (m_Verb != VerbPost && m_Verb != VerbGet)
            return false;
        const bool sent = SendHttplib(headerText, body, bodySize, chunkSize, receiver);
        m_Impl->witness.Release(); // the connection is closed: its socket goes
        return sent;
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
    // The URL of the current hop: a relative Location is resolved against it, and its scheme is
    // the one to keep.
    ParsedUrl at = m_Impl->url;
    std::string path = m_Path;
    // Owns the client of another authority, while `client` points at the one in use: the Impl's at
    // first, then the latest hop.
    std::unique_ptr<httplib::Client> hop;
    httplib::Client* client = m_Impl->client.get();
    m_Headers.clear();
    for (long redirects = 0;; ++redirects) {
        std::string location;
        bool headersRefused = false, receiverRefused = false, tooLarge = false;
        int status = 0;
        client->set_follow_location(false);
        // A raised stop shuts the connection down, ending a read that waits on the server; so
        // does a limit of the exchange that passes.
        TransferStop::Hook stopHook;
        // Attached once per hop, since it captures the client in use. The clock, by contrast, is
        // shared by all hops, so redirects do not renew the limits.
        if (m_Stop)
            stopHook = m_Stop->Attach([client] { client->stop(); });
        ExchangeClock& clock = *m_Impl->clock;
        std::optional<Watchdog> dog(std::in_place, clock, m_Cancel.get(),
                                    [client] { client->stop(); });
        auto res = client->Get(
            path, headers,
            [&](const httplib::Response& r) {
                status = r.status;
                // A redirect is dropped at its header by returning false, so its body is not read
                // and m_Headers, the clock and m_OnHeaders see only the final reply. The library
                // reports this as an error, which is why `location` is looked at further down.
                if (r.status >= 300 && r.status < 400 && r.has_header("Location")) {
                    location = r.get_header_value("Location");
                    return false;
                }
                clock.HeaderComplete();
                const std::string block = HeaderBlock(r);
                m_Headers = block;
                m_Status = r.status;
                // Refused on the announced length, before any body is read and before m_OnHeaders
                // is asked.
                if (BodyOverBound(block)) {
                    tooLarge = true;
                    return false;
                }
                if (m_OnHeaders && !m_OnHeaders(r.status, block)) {
                    headersRefused = true;
                    return false;
                }
                return true;
            },
            [&](const char* data, size_t size) {
                // Counted before it is delivered, so the receiver never gets more than
                // m_MaxBodyBytes bytes: the piece that passes the bound is dropped whole.
                clock.Body(size);
                if (m_MaxBodyBytes && clock.BodyBytes() > m_MaxBodyBytes) {
                    tooLarge = true;
                    return false;
                }
                if (Stopped() || !Deliver(data, size, chunkSize, receiver)) {
                    receiverRefused = true;
                    return false;
                }
                return true;
            });
        // Taken before the watchdog goes. Its thread must be joined before `hop` can be replaced
        // below, as its stop holds a pointer to that client.
        const std::string limit = dog->What();
        dog.reset();
        stopHook.Detach();
        // The known causes are asked in turn before the library's own error, since a shut
        // connection looks to the library like a failed read.
        if (Stopped() || (m_Cancel && m_Cancel->load())) {
            m_Status = 500;
            Fail(TransportError::Cancelled, "cancelled");
            return false;
        }
        if (tooLarge) {
            FailTooLarge();
            return false;
        }
        if (!limit.empty()) {
            m_Status = 500;
            Fail(TransportError::Timeout, limit);
            return false;
        }
        // A redirect or a refusal also leaves `res` without a reply, but is no transport failure
        // and gets no error text.
        if (!res && location.empty() && !headersRefused && !receiverRefused)
            FailHttplib(int(res.error()));
        if (!location.empty()) {
            m_Status = status;
            // When a redirect is not followed, the caller sees false with the redirect's own
            // status, such as 302.
            if (redirects >= kMaxRedirects || !RedirectKeepsScheme(at.scheme, location))
                return false;
            ParsedUrl next;
            if (location.find("://") != std::string::npos) {
                if (!ParseHttpUrl(location, next))
                    return false;
            } else {
                // A relative Location keeps scheme, host and port. "/x" replaces the whole path;
                // "c" seen from "/a/b" gives "/a/c".
                next = at;
                if (location[0] == '/')
                    next.path = location;
                else
                    next.path = at.path.substr(0, at.path.find_last_of('/') + 1) + location;
                // The same rule as in ParseTransferUrl, which a relative Location does not pass
                // through.
                for (char c : next.path)
                    if ((unsigned char)c <= 0x20 || c == 0x7F)
                        return false;
            }
            // Another authority needs its own client, set up as Open does but with the effective
            // limits of this Send; on the same one the present client goes on.
            if (next.host != at.host || next.port != at.port) {
                const std::string hostPart =
                    next.host.find(':') != std::string::npos ? "[" + next.host + "]" : next.host;
                hop = std::make_unique<httplib::Client>(next.scheme + "://" + hostPart + ":" +
                                                        std::to_string(next.port));
                if (!hop->is_valid())
                    return false;
                hop->set_decompress(false);
                SetClientTimeouts(*hop, m_Impl->limits);
                if (next.scheme == "https")
                    hop->enable_server_certificate_verification(true);
                if (m_Impl->useProxy) {
                    hop->set_proxy(m_ProxyHost, m_ProxyPort);
                    if (!m_Impl->proxyUser.empty())
                        hop->set_proxy_basic_auth(m_Impl->proxyUser, m_Impl->proxyPassword);
                }
                hop->set_default_headers({{"User-Agent", UserAgent()}, {"Accept", "*/*"}});
                hop->set_socket_options(
                    [witness = &m_Impl->witness](int socket) { witness->Watch(socket); });
                client = hop.get();
            }
            at = next;
            path = next.path;
            continue;
        }
        // The status and the header are already stored by the response handler, so the caller can
        // see what was refused.
        if (headersRefused || receiverRefused)
            return false;
        // If the transfer broke off after the header, the status seen there is kept; 500 is set
        // only when none came.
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
    // The body is copied into the request, so the caller's buffer is not needed by the library.
    if (body && bodySize)
        req.body.assign(static_cast<const char*>(body), bodySize);
    req.headers = RequestHeaders(headerText);
    int seenStatus = 0;
    bool refused = false, tooLarge = false;
    ExchangeClock& clock = *m_Impl->clock;
    m_Headers.clear();
    // Runs once the reply's header is in and before its body; false ends the transfer there.
    req.response_handler = [&](const httplib::Response& r) {
        seenStatus = r.status;
        clock.HeaderComplete();
        m_Headers = HeaderBlock(r);
        if (BodyOverBound(m_Headers)) {
            tooLarge = true;
            return false;
        }
        if (m_OnHeaders && !m_OnHeaders(r.status, m_Headers)) {
            refused = true;
            return false;
        }
        return true;
    };
    req.content_receiver = [&](const char* data, size_t size, uint64_t, uint64_t) {
        clock.Body(size);
        if (m_MaxBodyBytes && clock.BodyBytes() > m_MaxBodyBytes) {
            tooLarge = true;
            return false;
        }
        // The body of another status is read and dropped, so the transfer still ends in order and
        // the status can be reported. Its bytes count towards the bound all the same.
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
    // Started just before the send and gone right after it, because its stop refers to the local
    // `client`.
    std::optional<Watchdog> dog(std::in_place, clock, m_Cancel.get(), [&client] { client.stop(); });
    auto res = client.send(req);
    const std::string limit = dog->What();
    dog.reset();
    stopHook.Detach();
    // The same order as in GetHttplib: cancel, bound, limit, then the library's error.
    if (Stopped() || (m_Cancel && m_Cancel->load())) {
        m_Status = 500;
        Fail(TransportError::Cancelled, "cancelled");
        return false;
    }
    if (tooLarge) {
        m_Status = seenStatus;
        FailTooLarge();
        return false;
    }
    if (!limit.empty()) {
        m_Status = 500;
        Fail(TransportError::Timeout, limit);
        return false;
    }
    if (!res && !refused)
        FailHttplib(int(res.error()));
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
    // The handle serves every Send of this request. The reset drops the options of the last one
    // but keeps open connections for reuse.
    curl_easy_reset(curl);
    const std::string& scheme = m_Impl->url.scheme;
    // What the C callbacks share, reached through their user pointer. It lives on the stack, which
    // is enough because the transfer begins and ends within this call.
    struct Context {
        CURL* curl;
        std::uint32_t chunkSize;
        const HttpReceiver* receiver;
        HttpRequest* self;
        bool ftp;
        ExchangeClock* clock;
        std::uint64_t maxBody;
        bool refused = false;
        bool proxyAuth = false;
        bool headersGiven = false;
        bool tooLarge = false;
        std::string headers;
        // Hands the header block over once; false when the owner refused it.
        bool GiveHeaders() {
            // The first piece of body triggers this; a reply without a body gets it after the
            // transfer, so the flag keeps the owner from being told twice.
            if (headersGiven)
                return true;
            headersGiven = true;
            long code = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
            // FTP has no header block, so one is made from the reply code and the length if known,
            // and the status is given as 200 so that Succeeded accepts it.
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
    } ctx{curl,           chunkSize, &receiver, this,  scheme == "ftp", m_Impl->clock.get(),
          m_MaxBodyBytes, false,     false,     false, false,           {}};
    ExchangeClock& clock = *m_Impl->clock;
    clock.m_CanSeeConnect = clock.m_CanSeeSend = true;
    // Cleared so that the counts of an earlier Send do not make this upload look finished.
    m_Impl->upNow = 0;
    m_Impl->upTotal = 0;
    m_Headers.clear();
    using HeaderFn = size_t (*)(char*, size_t, size_t, void*);
    HeaderFn onHeader = [](char* data, size_t, size_t n, void* user) -> size_t {
        auto* c = static_cast<Context*>(user);
        std::string_view line(data, n);
        if (line.rfind("HTTP/", 0) == 0)
            c->headers.clear(); // a new response (after a redirect or a proxy's CONNECT)
        // Returning a number other than n makes libcurl end the transfer. The size is that of one
        // reply's block, as each status line clears it.
        if (c->headers.size() + n > (1u << 20))
            return 0; // header blocks over 1 MiB end the transfer
        c->headers.append(data, n);
        // No body came, but the server is alive: this renews the time of the last byte.
        c->clock->Body(0);
        if (line == "\r\n" || line == "\n") {
            // The end of a header block: a final reply's announced length is checked at once.
            const size_t space = c->headers.find(' ');
            const int code =
                space == std::string::npos ? 0 : std::atoi(c->headers.c_str() + space + 1);
            // 1xx and 3xx replies are not final: the clock goes on waiting for a header. In
            // "HTTP/1.1 200 OK" the number after the first space is 200.
            if (code >= 200 && !(code >= 300 && code < 400)) {
                c->clock->HeaderComplete();
                if (c->self->BodyOverBound(c->headers)) {
                    // FailTooLarge reads the announced length from m_Headers, which GiveHeaders
                    // has not filled yet.
                    c->self->m_Headers = c->headers;
                    c->tooLarge = true;
                    return 0;
                }
            }
        }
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
    // Without this libcurl may use signals for its time-outs, which does not go with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // libcurl copies string options, so the temporary may go at the end of the statement.
    curl_easy_setopt(curl, CURLOPT_USERAGENT, UserAgent().c_str());
    // The exchange's clock holds the other limits.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(m_Impl->limits.connectMs));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 asks that the certificate's name match the host; the option above checks the chain it
    // hangs on.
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
        // libcurl takes "Name:" as an order to leave that header out. back() is valid, because
        // HeaderLines drops empty lines.
        if (line.back() == ':')
            line.back() = ';'; // libcurl's form of a header sent with an empty value
        // A failed append returns null and leaves the list as it was, so the old head is kept for
        // use and for freeing.
        if (curl_slist* h = curl_slist_append(headers, line.c_str()))
            headers = h;
    }
    // The list is not copied: it may be freed only after the transfer.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (!m_CaFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, m_CaFile.c_str());
    {
        using ProgressFn = int (*)(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
        ProgressFn onProgress = [](void* user, curl_off_t, curl_off_t received, curl_off_t toSend,
                                   curl_off_t sent) -> int {
            auto* self = static_cast<HttpRequest*>(user);
            self->m_Impl->upNow = sent;
            self->m_Impl->upTotal = toSend;
            if (self->m_Transferred) {
                // Whichever direction has moved more bytes. The loop only ever raises the shared
                // counter: if it stands at 4096 and this call has 1024, nothing changes.
                const auto now = std::uint64_t(std::max<curl_off_t>({received, sent, 0}));
                auto& done = *self->m_Transferred;
                std::uint64_t seen = done.load();
                while (now > seen && !done.compare_exchange_weak(seen, now)) {
                }
            }
            // A value other than 0 makes libcurl abort with CURLE_ABORTED_BY_CALLBACK.
            return (self->m_Cancel && self->m_Cancel->load()) || self->Stopped() ? 1 : 0;
        };
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }
    // Indexed by m_Verb, so the order must match the values of the Verb constants.
    static const char* const kVerbNames[] = {"POST", "GET", "PUT", "PATCH", "DELETE"};
    if (m_Verb == VerbDelete && !(body && bodySize)) {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "DELETE");
    } else if (m_Verb == VerbPost || m_Verb == VerbPut || m_Verb == VerbPatch ||
               m_Verb == VerbDelete) {
        if (m_Verb != VerbPost)
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, kVerbNames[m_Verb]);
        // POST makes libcurl send a body; for PUT, PATCH and DELETE the custom request set above
        // changes only the method's name.
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // This is the exception among the string options: the body is not copied, so the caller's
        // buffer must stay until Send returns.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS,
                         body && bodySize ? static_cast<const char*>(body) : "");
        // The explicit size keeps libcurl from measuring the body with strlen, which would cut it
        // at the first zero byte.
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
        // The owner sees the header before the first piece of body and can refuse it here.
        if (!c->GiveHeaders()) {
            c->refused = true;
            return CURL_WRITEFUNC_ERROR;
        }
        // Counted before the delivery, as in GetHttplib, so that a piece passing the bound does
        // not reach the receiver.
        c->clock->Body(n);
        if (c->maxBody && c->clock->BodyBytes() > c->maxBody) {
            c->tooLarge = true;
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

    // The transfer runs in steps of at most 20 ms, so that a cancel or a limit ends it at once
    // also while the server is silent.
    CURLcode rc = CURLE_OK;
    std::string limit;
    bool cancelled = false;
    {
        CURLM* multi = curl_multi_init();
        if (!multi || curl_multi_add_handle(multi, curl) != CURLM_OK) {
            rc = CURLE_OUT_OF_MEMORY;
        } else {
            for (;;) {
                int running = 0;
                if (curl_multi_perform(multi, &running) != CURLM_OK) {
                    rc = CURLE_FAILED_INIT;
                    break;
                }
                if (running == 0) {
                    // Nothing is running any more: the transfer's own result comes from the
                    // message queue, as curl_multi_perform reports only errors of the multi
                    // handle.
                    int left = 0;
                    while (CURLMsg* msg = curl_multi_info_read(multi, &left))
                        if (msg->msg == CURLMSG_DONE && msg->easy_handle == curl)
                            rc = msg->data.result;
                    break;
                }
                // Both times stay 0 until their step has been reached, which tells the clock of
                // connecting and sending.
                curl_off_t connected = 0, started = 0;
                curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected);
                curl_easy_getinfo(curl, CURLINFO_PRETRANSFER_TIME_T, &started);
                if (connected > 0)
                    clock.Connected();
                // For a GET both upload counts are 0, so it counts as sent once the transfer
                // proper has begun; an upload waits until its last byte has gone.
                if (started > 0 && m_Impl->upNow.load() >= m_Impl->upTotal.load())
                    clock.Sent();
                if ((m_Cancel && m_Cancel->load()) || Stopped()) {
                    cancelled = true;
                    rc = CURLE_ABORTED_BY_CALLBACK;
                    break;
                }
                limit = clock.Check();
                if (!limit.empty()) {
                    rc = CURLE_OPERATION_TIMEDOUT;
                    break;
                }
                // Returns early when the socket has something to do, so the 20 ms delay only an
                // idle connection.
                curl_multi_poll(multi, nullptr, 0, 20, nullptr);
            }
            // The easy handle must leave the multi handle before that is cleaned up; it is still
            // used below and by the next Send.
            curl_multi_remove_handle(multi, curl);
        }
        if (multi)
            curl_multi_cleanup(multi);
    }
    curl_slist_free_all(headers);
    m_TransportError = TransportError::None;
    m_TransportErrorText.clear();
    // The bound, a cancel and a limit come first, because each also leaves an error in rc that
    // would name the cause less well. A refusal by the owner gets no text.
    if (ctx.tooLarge) {
        FailTooLarge();
    } else if (cancelled) {
        Fail(TransportError::Cancelled, "cancelled");
    } else if (!limit.empty()) {
        Fail(TransportError::Timeout, limit);
    } else if (rc != CURLE_OK && !ctx.refused) {
        TransportError error = TransportError::Other;
        std::string what = curl_easy_strerror(rc);
        // The system's reason where there is one: refused, reset, unreachable.
        long osError = 0;
        // Stays 0 when no system call failed; the cases below then do without it.
        curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osError);
        switch (rc) {
        case CURLE_COULDNT_CONNECT:
            error = TransportError::Connect;
            what = osError ? "cannot connect: " + std::string(std::strerror(int(osError)))
                           : std::string("cannot connect");
            break;
        case CURLE_COULDNT_RESOLVE_HOST:
            error = TransportError::Connect;
            what = "cannot connect: the name " + m_Impl->url.host + " was not resolved";
            break;
        case CURLE_COULDNT_RESOLVE_PROXY:
            error = TransportError::Connect;
            what = "cannot connect to the proxy " + m_ProxyHost + ":" +
                   std::to_string(m_ProxyPort) + ": the name " + m_ProxyHost + " was not resolved";
            break;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_WEIRD_SERVER_REPLY: {
            // Bytes that are no HTTP status line (libcurl takes them for HTTP/0.9, which it
            // refuses); a redirect to another protocol is refused the same way.
            long redirects = 0;
            curl_easy_getinfo(curl, CURLINFO_REDIRECT_COUNT, &redirects);
            if (ctx.headers.empty() && redirects == 0 && !ctx.ftp)
                what = "the answer is not an HTTP reply";
            break;
        }
        case CURLE_GOT_NOTHING:
            what = "the connection closed without an answer";
            break;
        case CURLE_PARTIAL_FILE:
            what = "the connection ended before the reply was complete";
            break;
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
            if (osError == ECONNRESET)
                what = ctx.headers.empty() ? "the connection was reset without an answer"
                                           : "the connection was reset";
            break;
        // The clock's limits are handled above and the connection time-out is the only one given
        // to libcurl, so that is what passed here.
        case CURLE_OPERATION_TIMEDOUT:
            error = TransportError::Timeout;
            what = "no connection within " + std::to_string(m_Impl->limits.connectMs) + " ms";
            break;
        // The progress callback saw the cancel before the loop did.
        case CURLE_ABORTED_BY_CALLBACK:
            error = TransportError::Cancelled;
            break;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
            error = TransportError::Tls;
            break;
        default:
            break;
        }
        Fail(error, what);
    }
    // A good reply without a body never reached the write callback, so the owner is shown the
    // header now and may still refuse it.
    if (rc == CURLE_OK && !ctx.refused && !ctx.proxyAuth && !ctx.GiveHeaders())
        ctx.refused = true;
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    // Code 0 means that no reply came. For FTP the 200 set by GiveHeaders stays.
    if (code != 0 && !ctx.ftp)
        m_Status = int(code);
    if (rc != CURLE_OK || ctx.refused || ctx.proxyAuth || ctx.tooLarge) {
        // After a limit or a cancel, 500 replaces even a status that had come, so a broken-off 200
        // does not read as a good one.
        if (code == 0 || limit.size() || cancelled)
            m_Status = 500;
        return false;
    }
    return Succeeded(true, headerText);
}

// Works on the first line of m_Headers. Without a reply that text is empty, no space is found and
// the result is "".
std::string HttpRequest::GetReasonPhrase() const {
    const std::string_view status(m_Headers.data(),
                                  std::min(m_Headers.find('\n'), m_Headers.size()));
    // "HTTP/1.1 404 Not Found": the text after the second space.
    const size_t first = status.find(' ');
    if (first == std::string_view::npos)
        return {};
    // "HTTP/1.1 200" with no text after it has no second space and gives "", as does the "FTP 226"
    // line made by SendCurl.
    const size_t second = status.find(' ', first + 1);
    if (second == std::string_view::npos)
        return {};
    return std::string(TrimSpace(status.substr(second + 1)));
}

// Puts the request back to its state before Open; dropping the Impl also discards credentials and
// any libcurl handle. Settings such as time-outs, verb and proxy address stay for the next Open.
void HttpRequest::Close() {
    m_Impl.reset();
    m_TransportError = TransportError::None;
    m_TransportErrorText.clear();
    m_Status = 200;
    m_Path.clear();
    m_Headers.clear();
}

} // namespace qc::http
