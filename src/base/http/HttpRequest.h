#pragma once
// One HTTP request whose response is streamed to the caller, through one of two interchangeable
// back ends chosen per request: the cpp-httplib client or libcurl. Both honour an optional HTTP
// proxy with Basic credentials. http and https URLs are accepted; https certificates are checked
// against the system's certificate store.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/http/TransferStop.h"

namespace qc::http {

// Takes one piece of the response body; false stops the transfer.
using HttpReceiver = std::function<bool(const char* data, std::size_t size)>;
// Takes the final response's status and header block (the status line first, every line ended by
// CR LF) once, before the first piece of the body; false stops the transfer.
using HttpHeaderReceiver = std::function<bool(int status, const std::string& headers)>;

// Parts of an http or https URL.
struct ParsedUrl {
    std::string scheme; // "http" or "https"
    std::string host;   // without brackets for an IPv6 literal
    int port = 0;
    std::string path; // path and query, "/" at least
};
// False for anything that is not a well-formed http or https URL.
[[nodiscard]] bool ParseHttpUrl(const std::string& url, ParsedUrl& out);
// The same, also taking "ftp" (port 21) when allowFtp is set.
[[nodiscard]] bool ParseTransferUrl(const std::string& url, ParsedUrl& out, bool allowFtp);
// True when a redirect from a URL of `scheme` to `location` keeps the scheme (relative locations
// always do): a transfer never moves from https to http, nor to another protocol.
[[nodiscard]] bool RedirectKeepsScheme(const std::string& scheme, const std::string& location);

// The value of the "Content-Type" header line of a header text (lines ended by CR LF), or "".
std::string FindContentType(const std::string& headerText);
// The trimmed value of the first header line of that name (any case), or "".
std::string FindHeaderValue(const std::string& headerText, std::string_view name);

// The limits of one exchange. Every exchange ends at the first limit it passes, with a transport
// error of kind Timeout whose text names the address and the limit.
struct HttpTimeouts {
    // Making the connection.
    int connectMs = 5000;
    // No byte arriving for this long ends the transfer; the reply's header must also be complete
    // this long after the request went out (after the connection when the sending is not seen).
    int readMs = 10000;
    int writeMs = 10000;
    // The whole exchange at most, so that a server trickling bytes cannot hold a caller that
    // waits for the reply (0: no limit of its own; the minimum rate still applies).
    int totalMs = 300000;
    // Once the reply's header is in, fewer than minBytesPerSecond * rateWindowMs / 1000 bytes of
    // body in any window of rateWindowMs ends the transfer (0: no minimum).
    int minBytesPerSecond = 1024;
    int rateWindowMs = 30000;
};

// The whole-exchange limit of the transfers of files (downloads, the cloud's files): four hours.
constexpr int kLongTransferMs = 4 * 3600 * 1000;

// The limits the user set (section "Network" of the program's settings: ConnectTimeout,
// ReplyTimeout, ExchangeTimeout, RateWindow in milliseconds, MinimumRate in bytes a second);
// each one set replaces the value of every exchange's own limits.
HttpTimeouts ApplyNetworkSettings(HttpTimeouts own);

class HttpRequest {
public:
    enum : std::uint8_t { BackendHttplib = 0, BackendCurl = 1 };
    // PUT, PATCH and DELETE are sent by the libcurl back end only.
    enum : int { VerbPost = 0, VerbGet = 1, VerbPut = 2, VerbPatch = 3, VerbDelete = 4 };
    static constexpr int kOpenOk = 0;
    static constexpr int kOpenFailed = 3;

    HttpRequest();
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // Set by the caller before Open.
    std::uint8_t m_Backend = BackendHttplib; // 0 cpp-httplib, any other value libcurl
    int m_Verb = VerbGet;
    std::string m_ProxyHost;
    int m_ProxyPort = 80;
    HttpTimeouts m_Timeouts;
    // Any status delivers its body and counts as a completed exchange (the caller judges it).
    // Without it only 200 succeeds, and 206 when the request asked for a range.
    bool m_AnyStatus = false;
    // ftp:// URLs are accepted on the libcurl back end (passive mode).
    bool m_AllowFtp = false;
    HttpHeaderReceiver m_OnHeaders;
    // Set from any thread to end a transfer in progress at once (either back end): Send then fails.
    std::shared_ptr<std::atomic<bool>> m_Cancel;
    // Raised from any thread to end the transfer in progress on either back end, also one waiting
    // on a silent server; while it stays raised every Send fails before it sends.
    std::shared_ptr<TransferStop> m_Stop;
    // Raised (libcurl back end) to the larger of the body bytes sent and received so far.
    std::shared_ptr<std::atomic<std::uint64_t>> m_Transferred;
    // The most body bytes the caller takes (0: no bound): a reply that announces more, or sends
    // more, ends at once with a transport error of kind TooLarge.
    std::uint64_t m_MaxBodyBytes = 0;
    // A CA bundle that replaces the system store (libcurl back end); only tests set one.
    std::string m_CaFile;
    // The "User-Agent" sent with the request ("": the program's default).
    std::string m_UserAgent;

    // Prepares the request (0) or fails with 3 for a URL that is not http or https. Closes first.
    int Open(const std::string& url, bool useProxy);
    // Basic credentials for the proxy; nothing happens for an empty user name. Never logged.
    void SetProxyCredentials(const std::string& user, const std::string& password);
    // Log-in for an ftp:// URL. Never logged.
    void SetServerCredentials(const std::string& user, const std::string& password);
    // Sends the request and streams the response body to the receiver in pieces of at most
    // chunkSize bytes. headerText holds complete header lines ended by CR LF ("Name:" with no value
    // sends the header empty). True when the whole response arrived, the receiver took every piece
    // and the status is 200.
    bool Send(const std::string& headerText, const void* body, std::uint32_t bodySize,
              std::uint32_t chunkSize, const HttpReceiver& receiver);
    // Releases everything; the status returns to 200 and the path to "".
    void Close();

    // HTTP status of the last exchange: 200 when new or closed, 500 when no response came.
    int GetStatus() const { return m_Status; }
    const std::string& GetPath() const { return m_Path; }
    // The final response's header block as handed to m_OnHeaders ("" before a response).
    const std::string& GetResponseHeaders() const { return m_Headers; }
    // The reason phrase of the final response's status line ("" when none was sent).
    std::string GetReasonPhrase() const;
    // Why the last exchange failed before its response was complete: Cancelled after m_Stop or
    // m_Cancel was raised, Timeout when a limit of m_Timeouts passed, TooLarge past
    // m_MaxBodyBytes.
    enum class TransportError : std::uint8_t {
        None,
        Connect,
        Timeout,
        Cancelled,
        Tls,
        Other,
        TooLarge
    };
    TransportError GetTransportError() const { return m_TransportError; }
    // The text of that failure, beginning with the address ("" when none); it names no
    // credentials.
    const std::string& GetTransportErrorText() const { return m_TransportErrorText; }

private:
    struct Impl;
    bool GetHttplib(const std::string& headerText, std::uint32_t chunkSize,
                    const HttpReceiver& receiver);
    bool SendHttplib(const std::string& headerText, const void* body, std::uint32_t bodySize,
                     std::uint32_t chunkSize, const HttpReceiver& receiver);
    bool SendCurl(const std::string& headerText, const void* body, std::uint32_t bodySize,
                  std::uint32_t chunkSize, const HttpReceiver& receiver);

    bool Succeeded(bool transferred, const std::string& headerText) const;
    std::string UserAgent() const;
    void Fail(TransportError error, const std::string& what);
    void FailTooLarge();
    void FailHttplib(int error);
    bool BodyOverBound(const std::string& headers) const;
    bool Stopped() const { return m_Stop && m_Stop->Raised(); }

    int m_Status = 200;
    TransportError m_TransportError = TransportError::None;
    std::string m_TransportErrorText;
    std::string m_Path;
    std::string m_Headers;
    std::unique_ptr<Impl> m_Impl;
};

} // namespace qc::http
