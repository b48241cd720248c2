#pragma once
// Fetches one file into a local file on a worker thread, resuming a partial file where the server
// allows it, and reports progress and the end of the transfer through a callback (the owner posts
// it to its window as message kProgressMessage).
//
// The URL's scheme and port are kept (an https URL is never fetched over http); sizes, positions
// and progress are 64-bit. Stop asks the worker to end (it checks after every block, and the
// exchange in progress is ended at once, also one with a silent server) and joins it; a worker is
// never killed.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/http/HttpRequest.h"
#include "base/http/ProxySettings.h"
#include "base/refcount/BaseUnknown.h"

namespace qc::http {

class CFileDownloader : public MyMem::IBaseUnknown {
public:
    static constexpr int kProgressMessage = 1206;
    // Second parameter of the progress message: ten-thousandths, or these.
    static constexpr std::int64_t kClosed = -1;
    static constexpr std::int64_t kWorkerEnded = -2;
    // The size query of StartSizeQuery ended (SizeQueried() tells how).
    static constexpr std::int64_t kSizeQueried = -3;
    enum Result : int {
        kOk = 0,
        kBadUrl = 1,
        kConnectFailed = 2,
        kHtmlPage = 3,
        kFileFailed = 4,
        kIncomplete = 5,
        kConnectionLost = 7,
        kStopped = 8,
    };
    using ProgressSink = std::function<void(CFileDownloader* self, std::int64_t value)>;

    CFileDownloader();
    ~CFileDownloader() override;

    // Asks for the file's size (the reply's length); true when not stopped, a reply came and the
    // computer is online.
    bool QueryFileSize(const std::string& url);
    // Asks for the size of m_Url on the worker (unless one is held: Stop first) and reports
    // kSizeQueried when done, unless stopped; QueryFileSize's answer is then SizeQueried().
    void StartSizeQuery(ProgressSink sink);
    bool SizeQueried() const { return m_SizeQueried.load(); }
    // Starts the worker (unless one is held: Stop first). resume: continue the local file.
    void Start(ProgressSink sink, bool resume);
    void Stop();
    // Runs the transfer on the calling thread (the worker's body).
    int Transfer();

    std::string m_Url;
    std::string m_FilePath; // empty: the data is read and counted but not stored
    std::uint64_t m_TotalSize = 0;
    std::uint8_t m_Backend = HttpRequest::BackendHttplib;
    HttpTimeouts m_Timeouts{120000, 60000, 60000, kLongTransferMs};
    ProxySettings m_Proxy;
    std::shared_ptr<IOnlineState> m_Online;
    // Waits between reads of a stalled reply (milliseconds); tests count them.
    std::function<void(int ms)> m_Sleep;

    std::atomic<int> m_Stop{0};
    std::atomic<std::uint64_t> m_Received{0};
    std::uint64_t Position() const { return m_Position.load(); }
    std::uint64_t ResumeOffset() const { return m_ResumeOffset; }
    bool Succeeded() const { return m_Succeeded.load(); }
    int LastResult() const { return m_LastResult.load(); }
    // Why the last query or transfer ended early, beginning with the address ("" when it did
    // not end so).
    std::string LastErrorText() const;

private:
    bool Online();
    void Post(std::int64_t value);
    void SetErrorText(const std::string& text);

    ProgressSink m_Sink;
    std::atomic<std::uint64_t> m_Position{0};
    std::uint64_t m_ResumeOffset = 0;
    std::atomic<bool> m_Succeeded{true};
    std::atomic<bool> m_SizeQueried{false};
    // Raised by Stop: ends the worker's exchange in progress.
    std::shared_ptr<TransferStop> m_TransferStop = std::make_shared<TransferStop>();
    std::atomic<int> m_LastResult{-1};
    std::thread m_Thread;
    mutable std::mutex m_ErrorMutex;
    std::string m_ErrorText;
};

// The start offset a "Content-Range" line of a lower-cased header block states: the number after
// "bytes" (and a unit word: "word" x2, "dword" x4, "qword" x8) before the first "-". False when
// there is none, or it is no number, overflows 64 bits or lies beyond `limit` (when limit > 0).
bool ParseContentRangeStart(const std::string& headers, std::uint64_t limit, std::uint64_t& start);

} // namespace qc::http
