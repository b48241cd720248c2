#pragma once
// One HTTP GET read into memory, optionally through a named proxy and from a resume offset, each
// block reported to an events object that may cancel; and the two ways to turn the body into
// text (UTF-8 or the interface's 8-bit code page) or into its decompressed bytes (gzip, inflated
// in memory up to a cap). Runs over W3Client, so over HttpRequest.

#include <cstdint>
#include <memory>
#include <string>

#include "base/http/HttpRequest.h"

namespace qc::http {

class W3Client;

class CWinInetHelperEvents {
public:
    virtual ~CWinInetHelperEvents() = default;
    // The reply so far, its byte count, the total size (-1 unknown); set cancel to non-zero to
    // stop.
    virtual void OnDataRead(const std::string& stream, std::uint64_t bytesRead,
                            std::int64_t totalSize, int& cancel) = 0;
};

class CWinInetHelper {
public:
    enum : int {
        kOk = 0,
        kNotOpen = 1,
        kSessionFailed = 2,
        kConnectFailed = 3,
        kOpenFailed = 4,
        kSendFailed = 5,
        kReadFailed = 6
    };
    CWinInetHelper();
    ~CWinInetHelper();
    CWinInetHelper(const CWinInetHelper&) = delete;
    CWinInetHelper& operator=(const CWinInetHelper&) = delete;

    int Open(const std::string& url, bool useProxy);
    int Send(std::uint64_t resumeOffset);
    int Read(void* buffer, std::size_t size, std::size_t& count);
    int ReadToStream(std::string& stream);
    void Close();

    CWinInetHelperEvents* m_Events = nullptr;
    std::string m_UserAgent = "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)";
    int m_Timeout = 30000;
    std::string m_Proxy; // "host:port" used when Open is asked for a proxy
    std::uint8_t m_Backend = HttpRequest::BackendHttplib;
    // Raised from any thread to end the request in progress, also one waiting on a silent server.
    std::shared_ptr<TransferStop> m_Stop;

    const std::string& Server() const { return m_Server; }
    const std::string& Object() const { return m_Object; }
    int Port() const { return m_Port; }
    const std::string& RawHeaders() const { return m_RawHeaders; }
    const std::string& ContentType() const { return m_ContentType; }
    const std::string& ContentEncoding() const { return m_ContentEncoding; }
    std::int64_t TotalSize() const { return m_TotalSize; }
    std::uint64_t BytesRead() const { return m_BytesRead; }
    int Status() const { return m_Status; }

private:
    std::unique_ptr<W3Client> m_Client;
    bool m_Sent = false;
    std::string m_Server, m_Object, m_RawHeaders, m_ContentType, m_ContentEncoding;
    int m_Port = 0;
    std::int64_t m_TotalSize = -1;
    std::uint64_t m_BytesRead = 0;
    int m_Status = 0;
};

// Largest body DecodeBody inflates.
constexpr std::uint64_t kMaxDecodedBody = 64ull << 20;

// The body as UTF-8 text: as it stands when the content type names UTF-8 (any case), else from
// Windows-1252 (Windows-1251 for the Russian interface, language 1); bytes that do not decode
// become U+FFFD.
void GetBodyText(const CWinInetHelper& helper, std::string& text, const std::string& body,
                 int language = 0);
// The body's bytes: gunzipped when the content encoding names gzip ("zip" in it), else copied.
// 0 on success; 1 for a damaged stream or one that inflates beyond `cap` (out is then empty).
int DecodeBody(const CWinInetHelper& helper, const std::string& body, std::string& out,
               std::uint64_t cap = kMaxDecodedBody);
// The same without a helper.
int GunzipInMemory(const std::string& body, std::string& out, std::uint64_t cap);
std::string EightBitToUtf8(const std::string& bytes, const char* codePage);

} // namespace qc::http
