/*
 * Downloads one URL on a worker thread, continuing a partial local file when the reply states
 * where it starts. Start notes the local file's size as the resume offset and launches Transfer,
 * which asks a W3Client for the rest, asks again from 0 if the length does not fit, then stores
 * block after block and posts progress. Worker and owner share the atomics m_Stop, m_Position and
 * m_Received, and an error text under a mutex. A held thread, even one that has finished, keeps
 * Start and StartSizeQuery from launching another until Stop joins it.
 */
#include "base/http/FileDownloader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <vector>

#include "base/http/W3Client.h"
#include "platform/win/SaveFile.h"

namespace qc::http {
namespace {

constexpr std::size_t kBlock = 1024;
constexpr int kWaits = 40;
constexpr int kWaitMs = 50;

std::string Lower(std::string s) {
    for (auto& c : s)
        c = char(std::tolower((unsigned char)c));
    return s;
}

// A write may take only part of the data, so pointer and count move on by what was taken; an error
// or a write of nothing ends it with false.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

} // namespace

bool ParseContentRangeStart(const std::string& headers, std::uint64_t limit, std::uint64_t& start) {
    const std::string lower = Lower(headers);
    std::size_t at = lower.find("content-range:");
    if (at == std::string::npos)
        return false;
    at += 14;
    std::string text = lower.substr(at, lower.find_first_of("\r\n", at) - at);
    const std::size_t bytes = text.find("bytes");
    if (bytes != std::string::npos)
        text.erase(0, bytes + 5);
    std::uint64_t unit = 1;
    // The longer words stand first because both contain "word": "bytes dword 256-" gives factor 4
    // and a start of 1024, where a match on "word" would give 512.
    for (auto [word, factor] : {std::pair{"qword", 8}, {"dword", 4}, {"word", 2}}) {
        const std::size_t w = text.find(word);
        if (w != std::string::npos && w < text.find('-')) {
            unit = std::uint64_t(factor);
            text.erase(0, w + std::char_traits<char>::length(word));
            break;
        }
    }
    std::string number = text.substr(0, text.find('-'));
    number.erase(std::remove_if(number.begin(), number.end(),
                                [](char c) { return std::isspace((unsigned char)c); }),
                 number.end());
    // Nineteen digits stay below 2^64, so stoull cannot throw; the product with the unit is
    // checked for overflow apart.
    if (number.empty() || number.size() > 19 ||
        number.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const std::uint64_t value = std::stoull(number);
    if (value > UINT64_MAX / unit)
        return false;
    // start is written even when it lies beyond the limit, so a caller may use it only on true.
    start = value * unit;
    return limit == 0 || start <= limit;
}

CFileDownloader::CFileDownloader() {
    m_Sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

CFileDownloader::~CFileDownloader() {
    Stop();
}

bool CFileDownloader::Online() {
    return !m_Online || m_Online->IsOnline();
}

void CFileDownloader::Post(std::int64_t value) {
    if (m_Sink)
        m_Sink(this, value);
}

bool CFileDownloader::QueryFileSize(const std::string& url) {
    W3Client client;
    client.m_Backend = m_Backend;
    client.m_Timeouts = m_Timeouts;
    client.m_Proxy = m_Proxy;
    client.m_Stop = m_TransferStop;
    bool open = false;
    SetErrorText({});
    if (!client.Open(url) || !client.Send(client.CurrentPath(), W3Client::kGet)) {
        SetErrorText(client.m_LastError);
    } else {
        // The size comes from the header of a GET whose body is not read here; a length of 0 gets
        // one more look after 500 ms.
        m_TotalSize = client.QueryContentLength();
        if (m_TotalSize == 0) {
            m_Sleep(500);
            m_TotalSize = client.QueryContentLength();
        }
        open = client.IsRequestOpen();
    }
    client.Close();
    return m_Stop.load() == 0 && open && Online();
}

void CFileDownloader::StartSizeQuery(ProgressSink sink) {
    if (m_Thread.joinable())
        return;
    m_Sink = std::move(sink);
    m_Stop = 0;
    m_SizeQueried = false;
    m_Thread = std::thread([this] {
        m_SizeQueried = QueryFileSize(m_Url);
        if (m_Stop.load() == 0)
            Post(kSizeQueried);
    });
}

void CFileDownloader::Start(ProgressSink sink, bool resume) {
    m_Sink = std::move(sink);
    m_ResumeOffset = 0;
    struct stat st {};
    if (resume && !m_FilePath.empty() && ::stat(m_FilePath.c_str(), &st) == 0 &&
        S_ISREG(st.st_mode))
        m_ResumeOffset = std::uint64_t(st.st_size);
    m_Stop = 0;
    m_Succeeded = false;
    if (m_Thread.joinable())
        return;
    // m_Succeeded is set before kWorkerEnded is posted, so the sink can read it then. A stopped
    // transfer, or one whose file failed, leaves m_Stop at 1 and posts no kWorkerEnded.
    m_Thread = std::thread([this] {
        const int result = Transfer();
        m_Succeeded = result == kOk;
        if (m_Stop.load() == 0)
            Post(kWorkerEnded);
    });
}

// The worker calls the sink on its own thread, so Stop must not be called from there: the thread
// would join itself.
void CFileDownloader::Stop() {
    m_Stop = 1;
    if (m_Thread.joinable()) {
        // Raised before the join, since the worker may be waiting in a read; cleared after it, so
        // that the next client given the same m_TransferStop is not ended at once.
        m_TransferStop->Raise();
        m_Thread.join();
    }
    m_TransferStop->Clear();
    m_Stop = 0;
}

void CFileDownloader::SetErrorText(const std::string& text) {
    std::lock_guard lock(m_ErrorMutex);
    m_ErrorText = text;
}

std::string CFileDownloader::LastErrorText() const {
    std::lock_guard lock(m_ErrorMutex);
    return m_ErrorText;
}

int CFileDownloader::Transfer() {
    int result = kOk;
    SetErrorText({});
    std::string scheme, user, password, host, path;
    int port = 0;
    if (!SplitUrl(m_Url, scheme, user, password, host, port, path) ||
        (scheme != "http" && scheme != "https")) {
        m_LastResult = kBadUrl;
        return kBadUrl;
    }
    W3Client client;
    client.m_Backend = m_Backend;
    client.m_Timeouts = m_Timeouts;
    client.m_Proxy = m_Proxy;
    client.m_Stop = m_TransferStop;
    std::uint64_t resume = m_ResumeOffset;
    std::uint64_t length = 0;
    for (;;) {
        if (!client.Open(m_Url)) {
            SetErrorText(client.m_LastError);
            m_LastResult = kConnectFailed;
            return kConnectFailed;
        }
        if (!client.Send(client.CurrentPath(), W3Client::kGet, {}, resume)) {
            SetErrorText(client.TransferErrorText());
            client.Close();
            m_LastResult = kConnectFailed;
            return kConnectFailed;
        }
        length = client.QueryContentLength();
        // With m_TotalSize 1000 and 400 bytes on disk, a length of 600 (the rest) or 1000 (the
        // whole file) is accepted. A length of 250 makes the loop ask again from 0, and with
        // resume at 0 this check cannot fail a second time.
        if (resume > 0 && resume + length != m_TotalSize && length != m_TotalSize) {
            client.Close();
            resume = 0; // the server did not answer the range as expected
            continue;
        }
        break;
    }
    const std::string type = Lower(client.QueryContentType());
    // Checked before the local file is opened, so that a web page sent in place of the file does
    // not overwrite it.
    if (type.find("text") != std::string::npos && type.find("html") != std::string::npos) {
        client.Close();
        m_LastResult = kHtmlPage;
        return kHtmlPage;
    }
    m_Received = 0;
    std::vector<char> block(kBlock);
    std::size_t got = client.Read(block.data(), block.size());
    int fd = -1;
    std::uint64_t startOffset = 0;
    std::int64_t lastProgress = -1;
    // The file is opened only once data has come, so an empty reply neither creates nor truncates
    // it.
    if (got > 0) {
        if (resume > 0) {
            // Only a partial answer that states where it starts continues the file.
            std::uint64_t stated = 0;
            if (client.Status() == 206 &&
                ParseContentRangeStart(client.RawHeaders(), m_TotalSize ? m_TotalSize : resume,
                                       stated))
                startOffset = stated;
        }
        m_Position = 0;
        // A device, FIFO or folder is never opened as the download's file (a FIFO would block,
        // a device swallow the bytes and report them written).
        if (!m_FilePath.empty() && !qc::fsutil::CheckSaveTarget(m_FilePath)) {
            result = kFileFailed;
            m_Stop = 1;
        } else if (!m_FilePath.empty()) {
            struct stat st {};
            if (startOffset > 0 && ::stat(m_FilePath.c_str(), &st) == 0) {
                fd = ::open(m_FilePath.c_str(), O_RDWR | O_CLOEXEC);
                if (fd >= 0 && ::lseek(fd, off_t(startOffset), SEEK_SET) != off_t(startOffset)) {
                    ::close(fd);
                    fd = -1;
                }
                m_Position = startOffset;
            } else {
                startOffset = 0;
                fd = ::open(m_FilePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            }
            if (fd < 0) {
                result = kFileFailed;
                m_Stop = 1;
            }
        } else {
            startOffset = 0;
        }
    }
    while (got > 0 && result == kOk) {
        for (;;) {
            m_Position += got;
            if (fd >= 0 && !WriteAll(fd, block.data(), got)) {
                result = kFileFailed;
                m_Stop = 1;
            }
            m_Received += got;
            // Ten-thousandths: 500 of 2000 bytes give 2500. The 128-bit product keeps position *
            // 10000 from overflowing, and lastProgress starts at -1 so that a first 0 is posted
            // too.
            const std::int64_t progress =
                m_TotalSize > 0
                    ? std::int64_t((unsigned __int128)m_Position.load() * 10000 / m_TotalSize)
                    : 0;
            if (progress != lastProgress) {
                lastProgress = progress;
                Post(progress);
            }
            if (m_Stop.load() != 0)
                break;
            got = client.Read(block.data(), block.size());
            if (got > 0)
                continue;
            const std::uint64_t pos = m_Position.load();
            if (pos == length || pos == startOffset + length)
                break;
            // The reply stalled: wait for more, reading again after the 20th and the 40th wait.
            for (int wait = 1; wait <= kWaits && got == 0; ++wait) {
                // Checked before each 50 ms wait, so a lost connection or a stop cuts short the 2
                // seconds that 40 waits would take.
                if (!Online() || !client.IsRequestOpen() || m_Stop.load() != 0)
                    break;
                m_Sleep(kWaitMs);
                if (wait == kWaits / 2 || wait == kWaits)
                    got = client.Read(block.data(), block.size());
            }
            if (got == 0)
                break;
        }
        break;
    }
    const bool requestOpen = client.IsRequestOpen();
    const bool online = Online();
    SetErrorText(client.TransferErrorText());
    if (fd >= 0)
        ::close(fd);
    client.Close();
    // The result is stored only after this post, so a sink that wants LastResult waits for
    // kWorkerEnded.
    Post(kClosed);
    if (result != kFileFailed) {
        // m_Received counts this reply's bytes alone, so the comparison holds for a resumed file
        // too. A short count goes before the other causes: a stop in the middle of a reply of
        // known length gives kIncomplete, not kStopped.
        if (length != 0 && length != m_Received.load())
            result = kIncomplete;
        else if (!requestOpen || !online)
            result = kConnectionLost;
        else if (m_Stop.load() != 0)
            result = kStopped;
        else
            result = kOk;
    }
    m_LastResult = result;
    return result;
}

} // namespace qc::http
