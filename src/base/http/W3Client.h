#pragma once
// A small blocking HTTP, HTTPS and FTP client: one server, one request at a time (a GET from an
// optional offset, a URL-encoded form POST or a multipart form POST), the reply read in pieces
// with its length, type and header lines. It runs each exchange through HttpRequest on a transfer
// thread and hands the body over through a bounded buffer, so a reader that stops reading holds
// the server back rather than memory; Close stops the transfer (the receiver refuses the next
// piece, the time-outs end a server that sends nothing) and joins the thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/http/HttpRequest.h"
#include "base/http/ProxySettings.h"

namespace qc::http {

// Splits "scheme://user:password@host:port/path". Without a "scheme:/" the scheme is "http" and
// the whole text is host and path; without a port the port is the scheme's (443 https, 21 ftp,
// 80 otherwise); the path is "/" at least. False for an empty host or a port that is no number.
bool SplitUrl(const std::string& url, std::string& scheme, std::string& user, std::string& password,
              std::string& host, int& port, std::string& path);

// Standard base64 of a byte string.
std::string Base64(const std::string& bytes);

class W3Client {
public:
    enum Protocol : int { kFtp = 0, kHttp = 1, kHttps = 2 };
    enum Method : int { kGet = 0, kPostUrlEncoded = 1, kPostMultipart = 2 };
    static constexpr const char* kBoundary = "--MULTI-PARTS-FORM-DATA-BOUNDARY";
    static constexpr const char* kDefaultAgent = "Mozilla/5.0 (compatible; )";

    W3Client();
    virtual ~W3Client();
    W3Client(const W3Client&) = delete;
    W3Client& operator=(const W3Client&) = delete;

    // Splits the URL, keeps its path as the current path and connects with the user and password
    // given, else those of the URL. "https" 2, "http" 1, "ftp" 0; other schemes fail.
    bool Open(const std::string& url, const std::string& user = {},
              const std::string& password = {}, const std::string& agent = kDefaultAgent);
    virtual bool Connect(const std::string& host, int port, const std::string& user,
                         const std::string& password, int protocol,
                         const std::string& agent = kDefaultAgent);
    // Method 0 GET (from the resume offset), 1 URL-encoded POST, 2 multipart POST. True when a
    // reply came; its status is not judged (Status()).
    bool Send(const std::string& path, int method, const std::string& referrer = {},
              std::uint64_t resumeOffset = 0);

    std::uint64_t QueryContentLength() const;
    std::string QueryContentType() const;
    // The reply's header block (status line first, lines ended by CR LF) copied into the buffer;
    // the bytes copied, 0 without a reply or when it does not fit.
    std::size_t QueryRawHeaders(char* buffer, std::size_t size) const;
    const std::string& RawHeaders() const { return m_Headers; }
    int Status() const { return m_StatusCode; }
    // Up to size bytes of the body; 0 at its end, on a failure and without an open request.
    std::size_t Read(void* buffer, std::size_t size);
    // A request is open (sent, not yet closed).
    bool IsRequestOpen() const;
    // The open request's transfer ended before the whole reply arrived (or none is open).
    bool TransferFailed() const;
    // Why the open request's transfer ended early, beginning with the address ("" when it did
    // not); without an open request, the failure of the last Send.
    std::string TransferErrorText() const;
    void Close();

    void AddFormField(const std::string& name, const std::string& value, bool isFile = false);
    void AddCookie(const std::string& name, const std::string& value);
    // Extra request header lines (each ended by CR LF); an "Authorization" line here replaces the
    // one made from the user name and password.
    std::string m_ExtraHeaders;
    std::uint8_t m_Backend = HttpRequest::BackendHttplib; // ftp always uses libcurl
    HttpTimeouts m_Timeouts{120000, 60000, 60000, kLongTransferMs};
    ProxySettings m_Proxy; // not used unless m_Proxy.useProxy
    // Raised from any thread to end the exchange in progress (see HttpRequest::m_Stop).
    std::shared_ptr<TransferStop> m_Stop;
    std::string m_LastError; // the failure text of the last operation (never a secret)

    const std::string& Host() const { return m_Host; }
    int Port() const { return m_Port; }
    int Protocol() const { return m_Protocol; }
    const std::string& CurrentPath() const { return m_CurrentPath; }

    // The multipart body of the form fields (files read in 1024-byte blocks).
    std::string BuildMultipartBody() const;
    std::string BuildUrlEncodedBody() const;

protected:
    virtual bool Request(const std::string& path, const std::string& referrer,
                         std::uint64_t resumeOffset);
    virtual bool PostUrlEncoded(const std::string& path, const std::string& referrer);
    virtual bool PostMultipart(const std::string& path, const std::string& referrer);

private:
    struct Field {
        std::string name, value;
        bool isFile = false;
    };
    struct Transfer;
    bool Exchange(const std::string& path, const std::string& headers, bool post, std::string body);
    std::string CommonHeaders(const std::string& referrer) const;
    void CloseRequest();

    bool m_Connected = false;
    std::string m_Host, m_User, m_Password, m_CurrentPath, m_Agent;
    int m_Port = 0;
    int m_Protocol = kHttp;
    std::vector<Field> m_Fields;
    std::vector<std::pair<std::string, std::string>> m_Cookies;
    std::unique_ptr<Transfer> m_Transfer;
    std::string m_Headers;
    int m_StatusCode = 0;
};

} // namespace qc::http
