#include "base/http/WinInetHelper.h"

#include <iconv.h>
#include <zlib.h>

#include <cctype>
#include <cerrno>

#include "base/http/W3Client.h"

namespace qc::http {
namespace {

std::string Lower(std::string s) {
    for (auto& c : s)
        c = char(std::tolower((unsigned char)c));
    return s;
}

} // namespace

CWinInetHelper::CWinInetHelper() = default;
CWinInetHelper::~CWinInetHelper() {
    Close();
}

int CWinInetHelper::Open(const std::string& url, bool useProxy) {
    Close();
    ParsedUrl parsed;
    if (!ParseHttpUrl(url, parsed))
        return kNotOpen;
    m_Server = parsed.host;
    m_Object = parsed.path;
    m_Port = parsed.port;
    auto client = std::make_unique<W3Client>();
    client->m_Backend = m_Backend;
    client->m_Stop = m_Stop;
    client->m_Timeouts = {m_Timeout, m_Timeout, m_Timeout};
    if (useProxy) {
        const std::size_t colon = m_Proxy.rfind(':');
        client->m_Proxy.useProxy = true;
        client->m_Proxy.host = m_Proxy.substr(0, colon);
        if (colon != std::string::npos) {
            const std::string digits = m_Proxy.substr(colon + 1);
            if (digits.empty() || digits.size() > 5 ||
                digits.find_first_not_of("0123456789") != std::string::npos)
                return kSessionFailed;
            client->m_Proxy.port = std::stoi(digits);
        }
        if (client->m_Proxy.host.empty())
            return kSessionFailed;
    }
    if (!client->Connect(parsed.host, parsed.port, {}, {},
                         parsed.scheme == "https" ? W3Client::kHttps : W3Client::kHttp,
                         m_UserAgent))
        return kConnectFailed;
    m_Client = std::move(client);
    return kOk;
}

int CWinInetHelper::Send(std::uint64_t resumeOffset) {
    if (!m_Client)
        return kNotOpen;
    if (!m_Client->Send(m_Object, W3Client::kGet, {}, resumeOffset))
        return kSendFailed;
    m_Sent = true;
    m_RawHeaders = m_Client->RawHeaders();
    m_ContentType = FindHeaderValue(m_RawHeaders, "Content-Type");
    m_ContentEncoding = FindHeaderValue(m_RawHeaders, "Content-Encoding");
    m_Status = m_Client->Status();
    const std::string length = FindHeaderValue(m_RawHeaders, "Content-Length");
    if (!length.empty() && length.size() <= 18 &&
        length.find_first_not_of("0123456789") == std::string::npos)
        m_TotalSize = std::int64_t(std::stoll(length));
    return kOk;
}

int CWinInetHelper::Read(void* buffer, std::size_t size, std::size_t& count) {
    count = 0;
    if (!m_Client || !m_Sent)
        return kNotOpen;
    count = m_Client->Read(buffer, size);
    m_BytesRead += count;
    if (count == 0 && m_Client->TransferFailed())
        return kReadFailed;
    return kOk;
}

int CWinInetHelper::ReadToStream(std::string& stream) {
    if (!m_Client || !m_Sent)
        return kNotOpen;
    char block[1024];
    for (;;) {
        const std::size_t n = m_Client->Read(block, sizeof block);
        if (n == 0)
            return m_Client->TransferFailed() ? kReadFailed : kOk;
        m_BytesRead += n;
        stream.append(block, n);
        if (m_Events) {
            int cancel = 0;
            m_Events->OnDataRead(stream, m_BytesRead, m_TotalSize, cancel);
            if (cancel)
                return kOk;
        }
    }
}

void CWinInetHelper::Close() {
    if (m_Client)
        m_Client->Close();
    m_Client.reset();
    m_Sent = false;
    m_Server.clear();
    m_Object.clear();
    m_RawHeaders.clear();
    m_ContentType.clear();
    m_ContentEncoding.clear();
    m_TotalSize = -1;
    m_BytesRead = 0;
    m_Status = 0;
}

std::string EightBitToUtf8(const std::string& bytes, const char* codePage) {
    std::string out;
    iconv_t cd = iconv_open("UTF-8", codePage);
    if (cd == iconv_t(-1))
        return out;
    out.reserve(bytes.size() * 2);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* o = buffer;
        std::size_t oLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buffer, std::size_t(o - buffer));
        if (rc == std::size_t(-1)) {
            if (errno == E2BIG)
                continue;
            out += "\xEF\xBF\xBD"; // a byte the code page does not define
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    return out;
}

void GetBodyText(const CWinInetHelper& helper, std::string& text, const std::string& body,
                 int language) {
    if (Lower(helper.ContentType()).find("utf-8") != std::string::npos) {
        text = body;
        return;
    }
    text = EightBitToUtf8(body, language == 1 ? "CP1251" : "CP1252");
}

int GunzipInMemory(const std::string& body, std::string& out, std::uint64_t cap) {
    out.clear();
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return 1;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    z.avail_in = uInt(body.size());
    char buffer[16384];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        const std::size_t n = sizeof buffer - z.avail_out;
        if (out.size() + n > cap) {
            rc = Z_MEM_ERROR;
            break;
        }
        out.append(buffer, n);
        if (rc == Z_OK && n == 0 && z.avail_in == 0) {
            rc = Z_DATA_ERROR; // the stream ended early
            break;
        }
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) {
        out.clear();
        out.shrink_to_fit();
        return 1;
    }
    return 0;
}

int DecodeBody(const CWinInetHelper& helper, const std::string& body, std::string& out,
               std::uint64_t cap) {
    if (Lower(helper.ContentEncoding()).find("zip") != std::string::npos)
        return GunzipInMemory(body, out, cap);
    out = body;
    return 0;
}

} // namespace qc::http
