#include "base/http/W3Client.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace qc::http {
namespace {

// Body bytes held between the transfer thread and the reader.
constexpr std::size_t kBufferCap = 1u << 20;

std::string Lower(std::string s) {
    for (auto& c : s)
        c = char(std::tolower((unsigned char)c));
    return s;
}

bool HasHeader(const std::string& lines, const char* name) {
    const std::string lower = Lower(lines), want = Lower(name) + ":";
    return lower.rfind(want, 0) == 0 || lower.find("\n" + want) != std::string::npos;
}

} // namespace

std::string Base64(const std::string& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 |
                           (unsigned char)bytes[i + 2];
        out += {digits[v >> 18], digits[(v >> 12) & 63], digits[(v >> 6) & 63], digits[v & 63]};
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = (unsigned char)bytes[i] << 16;
        out += {digits[v >> 18], digits[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
        out += {digits[v >> 18], digits[(v >> 12) & 63], digits[(v >> 6) & 63], '='};
    }
    return out;
}

bool SplitUrl(const std::string& url, std::string& scheme, std::string& user, std::string& password,
              std::string& host, int& port, std::string& path) {
    scheme.clear(), user.clear(), password.clear(), host.clear(), path.clear();
    port = 0;
    std::size_t start = 0;
    const std::size_t colon = url.find(':');
    if (colon != std::string::npos && colon + 1 < url.size() && url[colon + 1] == '/' &&
        url.find('/') > colon) {
        scheme = Lower(url.substr(0, colon));
        start = colon + 1;
        while (start < url.size() && url[start] == '/')
            ++start;
    } else {
        scheme = "http";
    }
    std::size_t slash = url.find('/', start);
    std::string authority =
        url.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const std::size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        const std::string info = authority.substr(0, at);
        const std::size_t split = info.find(':');
        user = info.substr(0, split);
        if (split != std::string::npos)
            password = info.substr(split + 1);
        authority.erase(0, at + 1);
    }
    const std::size_t pc = authority.find(':');
    host = authority.substr(0, pc);
    if (pc != std::string::npos) {
        const std::string digits = authority.substr(pc + 1);
        if (digits.empty() || digits.size() > 5 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        port = std::stoi(digits);
        if (port < 1 || port > 65535)
            return false;
    } else {
        port = scheme == "https" ? 443 : scheme == "ftp" ? 21 : 80;
    }
    path = slash == std::string::npos ? "/" : url.substr(slash);
    return !host.empty();
}

// One exchange on its own thread; the body waits in a bounded buffer for the reader.
struct W3Client::Transfer {
    HttpRequest request;
    // Raised when the request is closed: ends the exchange at once, also a silent one.
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    std::thread thread;
    std::mutex mutex;
    std::condition_variable changed;
    std::string buffer;
    std::size_t readAt = 0;
    bool headersReady = false, done = false, cancel = false, ok = false;
    int status = 0;
    std::string headers;

    bool Push(const char* data, std::size_t size) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return cancel || buffer.size() - readAt < kBufferCap; });
        if (cancel)
            return false;
        if (readAt > 0 && (readAt == buffer.size() || readAt >= kBufferCap)) {
            buffer.erase(0, readAt);
            readAt = 0;
        }
        buffer.append(data, size);
        changed.notify_all();
        return true;
    }
};

W3Client::W3Client() = default;
W3Client::~W3Client() {
    Close();
}

bool W3Client::Open(const std::string& url, const std::string& user, const std::string& password,
                    const std::string& agent) {
    std::string scheme, urlUser, urlPassword, host, path;
    int port = 0;
    if (!SplitUrl(url, scheme, urlUser, urlPassword, host, port, path)) {
        m_LastError = "connect failed...";
        return false;
    }
    int protocol;
    if (scheme == "https")
        protocol = kHttps;
    else if (scheme == "http")
        protocol = kHttp;
    else if (scheme == "ftp")
        protocol = kFtp;
    else {
        m_LastError = "connect failed...";
        return false;
    }
    m_CurrentPath = path;
    return Connect(host, port, user.empty() ? urlUser : user, user.empty() ? urlPassword : password,
                   protocol, agent);
}

bool W3Client::Connect(const std::string& host, int port, const std::string& user,
                       const std::string& password, int protocol, const std::string& agent) {
    Close();
    if (protocol < kFtp || protocol > kHttps || host.empty() || port < 0 || port > 65535) {
        m_LastError = "connect failed...";
        return false;
    }
    ParsedUrl check;
    const char* schemes[] = {"ftp", "http", "https"};
    if (!ParseTransferUrl(std::string(schemes[protocol]) + "://" + host + "/", check, true)) {
        m_LastError = "connect failed...";
        return false;
    }
    m_Host = host;
    m_Port = port ? port : protocol == kFtp ? 21 : protocol == kHttp ? 80 : 443;
    m_Protocol = protocol;
    m_Agent = agent;
    if (!user.empty()) {
        m_User = user;
        m_Password = password;
    }
    m_Cookies.clear();
    m_Fields.clear();
    m_Connected = true;
    return true;
}

bool W3Client::Send(const std::string& path, int method, const std::string& referrer,
                    std::uint64_t resumeOffset) {
    bool ok = false;
    switch (method) {
    case kGet:
        ok = Request(path, referrer, resumeOffset);
        break;
    case kPostUrlEncoded:
        ok = PostUrlEncoded(path, referrer);
        break;
    case kPostMultipart:
        ok = PostMultipart(path, referrer);
        break;
    default:
        m_LastError = "request failed...";
        break;
    }
    if (ok) {
        m_CurrentPath = path;
        return true;
    }
    CloseRequest();
    return false;
}

std::string W3Client::CommonHeaders(const std::string& referrer) const {
    std::string lines = m_ExtraHeaders;
    if (!lines.empty() && lines.back() != '\n')
        lines += "\r\n";
    if (!m_Agent.empty() && !HasHeader(lines, "User-Agent"))
        lines += "User-Agent: " + m_Agent + "\r\n";
    if (!referrer.empty() && referrer.find_first_of("\r\n") == std::string::npos)
        lines += "Referer: " + referrer + "\r\n";
    if (m_Protocol != kFtp && !m_User.empty() && !HasHeader(lines, "Authorization"))
        lines += "Authorization: Basic " + Base64(m_User + ":" + m_Password) + "\r\n";
    if (!m_Cookies.empty() && m_Protocol != kFtp) {
        std::string cookie;
        for (const auto& [name, value] : m_Cookies)
            cookie += (cookie.empty() ? "" : "; ") + name + "=" + value;
        lines += "Cookie: " + cookie + "\r\n";
    }
    return lines;
}

bool W3Client::Request(const std::string& path, const std::string& referrer,
                       std::uint64_t resumeOffset) {
    std::string headers = CommonHeaders(referrer);
    if (resumeOffset > 0 && !HasHeader(headers, "Range"))
        headers += "Range: bytes=" + std::to_string(resumeOffset) + "-\r\n";
    return Exchange(path, headers, false, {});
}

std::string W3Client::BuildUrlEncodedBody() const {
    std::string body;
    for (const auto& field : m_Fields)
        body += (body.empty() ? "" : "&") + field.name + "=" + field.value;
    return body;
}

bool W3Client::PostUrlEncoded(const std::string& path, const std::string& referrer) {
    std::string headers = CommonHeaders(referrer);
    headers += "Content-Type: application/x-www-form-urlencoded\r\n";
    return Exchange(path, headers, true, BuildUrlEncodedBody());
}

std::string W3Client::BuildMultipartBody() const {
    std::string body;
    for (const auto& field : m_Fields) {
        if (!field.isFile) {
            body += "--" + std::string(kBoundary) + "\r\nContent-Disposition: form-data; name=\"" +
                    field.name + "\"\r\n\r\n" + field.value + "\r\n";
            continue;
        }
        body += "--" + std::string(kBoundary) + "\r\nContent-Disposition: form-data; name=\"" +
                field.name + "\"; filename=\"" + field.value + "\"\r\n\r\n";
        if (FILE* f = std::fopen(field.value.c_str(), "rb")) {
            char block[1024];
            std::size_t n;
            while ((n = std::fread(block, 1, sizeof block, f)) > 0)
                body.append(block, n);
            std::fclose(f);
            body += "\r\n";
        }
    }
    body += "--" + std::string(kBoundary) + "--\r\n";
    return body;
}

bool W3Client::PostMultipart(const std::string& path, const std::string& referrer) {
    std::string headers = CommonHeaders(referrer);
    if (!HasHeader(headers, "Content-Type"))
        headers += "Content-Type: multipart/form-data; boundary=" + std::string(kBoundary) + "\r\n";
    std::string body = BuildMultipartBody();
    if (!HasHeader(headers, "Content-Length"))
        headers += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return Exchange(path, headers, true, std::move(body));
}

bool W3Client::Exchange(const std::string& path, const std::string& headers, bool post,
                        std::string body) {
    CloseRequest();
    if (!m_Connected) {
        m_LastError = "handle not opened...";
        return false;
    }
    if (path.empty() || path[0] != '/' || path.find_first_of("\r\n") != std::string::npos) {
        m_LastError = "request failed...";
        return false;
    }
    const char* schemes[] = {"ftp", "http", "https"};
    const std::string hostPart =
        m_Host.find(':') != std::string::npos ? "[" + m_Host + "]" : m_Host;
    const std::string url =
        std::string(schemes[m_Protocol]) + "://" + hostPart + ":" + std::to_string(m_Port) + path;
    auto transfer = std::make_unique<Transfer>();
    Transfer* t = transfer.get();
    HttpRequest& request = t->request;
    request.m_Backend = m_Protocol == kFtp ? std::uint8_t(HttpRequest::BackendCurl) : m_Backend;
    request.m_Verb = post ? HttpRequest::VerbPost : HttpRequest::VerbGet;
    request.m_Timeouts = m_Timeouts;
    request.m_AnyStatus = true;
    request.m_AllowFtp = m_Protocol == kFtp;
    request.m_Stop = m_Stop;
    request.m_Cancel = t->stop;
    ApplyProxyAddress(request, m_Proxy);
    if (request.Open(url, m_Proxy.useProxy) != HttpRequest::kOpenOk) {
        m_LastError = "request failed...";
        return false;
    }
    ApplyProxyLogin(request, m_Proxy);
    if (m_Protocol == kFtp && !m_User.empty())
        request.SetServerCredentials(m_User, m_Password);
    request.m_OnHeaders = [t](int status, const std::string& block) {
        std::lock_guard lock(t->mutex);
        t->status = status;
        t->headers = block;
        t->headersReady = true;
        t->changed.notify_all();
        return !t->cancel;
    };
    t->thread = std::thread([t, headers, body = std::move(body)] {
        const bool ok = t->request.Send(
            headers, body.data(), std::uint32_t(body.size()), 16384,
            [t](const char* data, std::size_t size) { return t->Push(data, size); });
        std::lock_guard lock(t->mutex);
        t->ok = ok;
        t->done = true;
        t->changed.notify_all();
    });
    {
        std::unique_lock lock(t->mutex);
        t->changed.wait(lock, [t] { return t->headersReady || t->done; });
        if (!t->headersReady) {
            lock.unlock();
            t->thread.join();
            m_LastError = t->request.GetTransportErrorText().empty()
                              ? std::string("request failed...")
                              : t->request.GetTransportErrorText();
            return false;
        }
        m_Headers = t->headers;
        m_StatusCode = t->status;
    }
    m_Transfer = std::move(transfer);
    return true;
}

std::uint64_t W3Client::QueryContentLength() const {
    const std::string value = FindHeaderValue(m_Headers, "Content-Length");
    if (value.empty() || value.size() > 19 ||
        value.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stoull(value);
}

std::string W3Client::QueryContentType() const {
    return FindHeaderValue(m_Headers, "Content-Type").substr(0, 1024);
}

std::size_t W3Client::QueryRawHeaders(char* buffer, std::size_t size) const {
    if (!m_Transfer || m_Headers.size() > size || !buffer)
        return 0;
    std::memcpy(buffer, m_Headers.data(), m_Headers.size());
    return m_Headers.size();
}

std::size_t W3Client::Read(void* buffer, std::size_t size) {
    if (!m_Transfer || !buffer || size == 0)
        return 0;
    Transfer& t = *m_Transfer;
    std::unique_lock lock(t.mutex);
    t.changed.wait(lock, [&] { return t.readAt < t.buffer.size() || t.done; });
    const std::size_t n = std::min(size, t.buffer.size() - t.readAt);
    std::memcpy(buffer, t.buffer.data() + t.readAt, n);
    t.readAt += n;
    t.changed.notify_all();
    return n;
}

bool W3Client::IsRequestOpen() const {
    return m_Transfer != nullptr;
}

std::string W3Client::TransferErrorText() const {
    if (!m_Transfer)
        return m_LastError;
    std::lock_guard lock(m_Transfer->mutex);
    return m_Transfer->done ? m_Transfer->request.GetTransportErrorText() : std::string();
}

bool W3Client::TransferFailed() const {
    if (!m_Transfer)
        return true;
    std::lock_guard lock(m_Transfer->mutex);
    return m_Transfer->done && !m_Transfer->ok;
}

void W3Client::CloseRequest() {
    if (!m_Transfer)
        return;
    {
        std::lock_guard lock(m_Transfer->mutex);
        m_Transfer->cancel = true;
        m_Transfer->changed.notify_all();
    }
    m_Transfer->stop->store(true);
    if (m_Transfer->thread.joinable())
        m_Transfer->thread.join();
    m_Transfer.reset();
}

void W3Client::Close() {
    CloseRequest();
    m_Connected = false;
}

void W3Client::AddFormField(const std::string& name, const std::string& value, bool isFile) {
    m_Fields.push_back({name, value, isFile});
}

void W3Client::AddCookie(const std::string& name, const std::string& value) {
    m_Cookies.emplace_back(name, value);
}

} // namespace qc::http
