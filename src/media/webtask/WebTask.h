#pragma once
// One online video the downloader knows about: the page address, what the analysis of the page
// found, the size and metadata of the media file, the destination file and the download's progress.
// The task runs one worker at a time: page analysis, thumbnail download, size probe, or the media
// download with resume. Progress reaches the owner as values (hundredths of a percent 0..10000, -1
// when a transfer that reached reading ends, -2 when the download worker ends without a stop); the
// panel posts them to its window.
//
// Sizes and offsets are 64-bit. The fields the worker writes while the UI thread reads them
// (DownloadedSize, Received, the stop flag) are atomics; the others are read after a progress
// value or after the worker has ended. StopTask sets the stop flag and ends the transfer inside the
// HTTP layer (also one waiting on a silent server), and joins the worker: a worker is never killed
// or detached.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/http/ProxySettings.h"
#include "base/http/WinInetHelper.h"
#include "base/refcount/BaseUnknown.h"
#include "platform/media/services/VideoServices.h"

namespace qc::media::webtask {

class CWebTask;

// Receives the progress values of a task's worker (on the worker's thread).
class IWebTaskOwner {
public:
    virtual ~IWebTaskOwner() = default;
    virtual void OnWebTaskProgress(CWebTask* task, std::int64_t value) = 0;
};

// The login and password that the sign-in dialog keeps for the analysis (guarded: the UI thread
// writes them, workers read them).
void SetLastCredentials(const std::string& login, const std::string& password);
void GetLastCredentials(std::string& login, std::string& password);

class CWebTask : public MyMem::IBaseUnknown, public qc::http::CWinInetHelperEvents {
public:
    static constexpr int kProgressMessage = 1206;
    static constexpr std::int64_t kTransferEnded = -1;
    static constexpr std::int64_t kWorkerEnded = -2;
    static constexpr std::int64_t kHeadSize = 51200;
    static constexpr std::int64_t kMaxRepeat = 102400;
    static constexpr std::size_t kMaxPage = 8u << 20;       // page text read at most
    static constexpr std::size_t kMaxOtherBody = 64u << 10; // a non-text answer during analysis
    enum Result : int {
        kOk = 0,
        kBadUrl = 1,
        kConnectFailed = 2,
        kHtmlPage = 3,
        kFileFailed = 4,
        kIncomplete = 5,
        kReadFailed = 7,
        kStopped = 8
    };
    enum Mode : int { kDownloading = 0, kWaiting = 1, kStoppedMode = 2, kDownloaded = 3 };
    using ServicesFactory = std::function<std::shared_ptr<services::IVideoServices>()>;

    explicit CWebTask(ServicesFactory factory = services::CreateVideoServices);
    ~CWebTask() override;

    void StartGetInfo();
    void StartThumbnail();
    void StartProbe();
    void StartDownload(IWebTaskOwner* owner, bool resume);
    void StopTask();
    // Waits for the worker to end by itself (no stop asked).
    void Join();
    bool IsRunning() const { return m_Running.load(); }

    // Page title → file-name stem: <>&"|\:*?/ and control characters become "_", as do the
    // half-width forms U+FFA7 U+FFA9 U+FFAB U+FFAE U+FFB1 U+FFB6 U+FFBB; cut to 255 bytes less
    // `reserve` at a UTF-8 boundary; "FLVVideo" for a name that is empty, "." or "..".
    static std::string SanitizeFileName(const std::string& title, std::size_t reserve = 0);
    bool IsMetadataIncomplete() const { return Duration == 0 || Width == 0 || Height == 0; }
    void FormatCreateTime();
    // Runs over the first n bytes: Duration, Width and Height (each only while 0), clamped to
    // 0..INT32_MAX.
    void ParseFlvMetadata(const unsigned char* bytes, std::size_t n);

    // The worker bodies, callable directly (tests run them on their own thread).
    bool GetVideoInfo(const std::string& address);
    bool ProbeFileSize(const std::string& address);
    int DownloadUrl(const std::string& url, const std::string& path, std::int64_t start,
                    bool rejectHtml);
    // Names DstThumbnailFileName: folder + stem + ".jpg", then stem_1.jpg, stem_2.jpg, ...
    void NameThumbnail();

    void OnDataRead(const std::string& stream, std::uint64_t bytesRead, std::int64_t totalSize,
                    int& cancel) override;

    // Fields (the saved list's keys have the same names).
    int Mode = kWaiting;
    int Service = 0;
    std::string ServiceName = "Unknown";
    int NeedPassword = 0;
    int StreamType = 0;
    std::string VideoURL, ThumbnailURL, FileURL;
    int HDVideo = 0;
    std::int64_t CreateTime = 0;
    std::string DateText, TimeText;
    std::string Title;
    std::int64_t FileSize = 0; // -1: no length announced
    int Duration = 0, Width = 0, Height = 0;
    std::atomic<std::int64_t> DownloadedSize{0};
    std::string DstFileName, DstThumbnailFileName;
    std::vector<std::string> PendingPages;
    std::atomic<int> StopFlag{0};
    std::atomic<std::int64_t> Received{0};
    std::atomic<bool> Result{true};
    std::int64_t ResumeOffset = 0;
    int RequestMode = 0;
    int SortIndex = -1;

    // Settings of the environment.
    std::string ThumbnailFolder;                    // WebThumbnailFolder
    std::shared_ptr<qc::http::IOnlineState> Online; // null: online
    std::function<std::int64_t()> Clock;            // seconds; progress posts at most once each
    std::uint8_t Backend = qc::http::HttpRequest::BackendHttplib;
    int TimeoutMs = 30000;

    std::shared_ptr<services::IVideoServices> Services() const { return m_Services; }

private:
    template <class F> void StartWorker(F body);
    bool IsOnline();
    void Post(std::int64_t value);
    bool OpenAndSend(qc::http::CWinInetHelper& helper, const std::string& url, std::int64_t start,
                     int& result);

    std::shared_ptr<services::IVideoServices> m_Services;
    // Raised by StopTask: ends the worker's request inside the HTTP layer.
    std::shared_ptr<qc::http::TransferStop> m_Stop = std::make_shared<qc::http::TransferStop>();
    IWebTaskOwner* m_Owner = nullptr;
    std::thread m_Worker;
    std::atomic<bool> m_Running{false};
    std::size_t m_PageLimit = kMaxPage;
    std::int64_t m_LastPosted = INT64_MIN;
    std::int64_t m_LastPostSecond = INT64_MIN;
};

// "%i/%0.2i/%i" (month, day, year) and "%0.2i:%0.2i:%0.2i" of a time in local time.
void FormatTaskTime(std::int64_t seconds, std::string& date, std::string& time);

} // namespace qc::media::webtask
