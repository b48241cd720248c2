#pragma once
// The template gallery's background work: four download workers fetch tile pictures and the
// hovered tile's preview clip into the file cache, one decoder thread turns the cached clip into
// BGRA frames at the tile's picture size, and the frame queue hands them to the tile that paints
// while the 66 ms animation timer steps through them. Results reach windows only as posted
// messages. Threads stop cooperatively: their flags are checked between frames and in the
// transfer's progress, then they are joined.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/window/core/Messages.h"
#include "settings/catalogue/TemplateSync.h"

namespace qc::ui {

using wk::HWND;

constexpr UINT WM_PREVIEW_FILE_READY = 0x0400 + 20;
constexpr UINT WM_PREVIEW_FRAME_READY = 0x0400 + 21;

enum PreviewRequestKind : int {
    PRK_IMAGE_FIRST = 1,
    PRK_IMAGE = 2,
    PRK_DOWNLOAD_VIDEO = 3,
    PRK_PLAY_VIDEO = 4,
    PRK_STOP_VIDEO = 5,
};

struct TPreviewRequest {
    HWND window = 0;
    int tile = -1;
    std::string sourceUid;
    std::optional<std::pair<int, int>> previewSize;
};

using PreviewFrame = std::shared_ptr<const gfx::Image>;

class CPreviewWorkers {
public:
    // At most this many picture requests wait; older ones go first.
    static constexpr std::size_t kMaxQueued = 256;
    static constexpr int kMaxFrames = 4;

    struct Services {
        // Whether a window still exists; posting a message to one.
        std::function<bool(HWND)> windowExists;
        std::function<void(HWND, UINT, WPARAM, LPARAM)> post;
        // The tile of a request in screen coordinates (none: its container is gone), and the
        // gallery's window in screen coordinates.
        std::function<std::optional<catalogue::PreviewRect>(const TPreviewRequest&)> tileRect;
        std::function<catalogue::PreviewRect()> visibleRect;
        // Remote address and cache path of a tile's clip or picture.
        std::function<catalogue::PreviewSource(const std::string& uid, bool video)> source;
        // A transfer into a temporary file: {succeeded, path}; ends early when *abort is set or
        // the transfer's stop is asked (which also ends a second try with the other engine).
        std::function<std::pair<bool, std::string>(const std::string& url,
                                                   const std::atomic<std::uint8_t>* abort,
                                                   catalogue::SyncWorker* transfer, bool video)>
            download;
        // The timer start (from the decoder thread) and stop (user-interface thread).
        std::function<void()> startTimer, killTimer;
        // The picture size when a request gives none.
        std::pair<int, int> previewSize{112, 64};
    };

    explicit CPreviewWorkers(Services services);
    ~CPreviewWorkers();

    // Starts the four download workers and the decoder (once).
    void Start();
    // Ends all five threads (harmless when none runs).
    void StopWorkers();
    bool IsRunning() const { return !m_Threads.empty(); }

    // The gallery's slot: kinds 1 to 5.
    void OnPreviewRequest(const TPreviewRequest& request, int kind);
    bool PopPreviewJob(TPreviewRequest& out);
    void ClearPreviewJobs();
    std::vector<TPreviewRequest> QueuedRequests() const;

    // The animation timer's tick (user-interface thread): true while decoding (the next frame
    // was announced), false when the timer should stop.
    bool OnTimerTick();
    // The frame the tile of that window shows now (and the played fraction), or null.
    PreviewFrame GetCurrentFrame(HWND window, double* progress);
    void StopAnimation();

    // State, for the gallery and its tests.
    std::atomic<std::uint8_t> m_VideoDownloadRequested{0};
    std::atomic<bool> m_PlayRequested{false};
    std::atomic<bool> m_DecoderRunning{false};
    double GetTotalFrames() const;
    int GetCurrentFrameIndex() const;
    HWND GetTargetWindow() const;
    int GetTargetTile() const;
    std::size_t QueuedFrameCount() const;

    // One download worker's step and one decoder playback run, for tests that drive them
    // without threads. The step: true when it did some work.
    bool RunDownloadStep(bool withVideo);
    // Decodes the clip of the current video request (to its end, or until play stops).
    void RunPlayback(const std::atomic<bool>& stop);
    // Appends a frame as the decoder does (the first one of a run sets the totals).
    void QueueFrame(PreviewFrame frame, bool first, double totalFrames, HWND window, int tile);
    // Drops the queued frames and resets the counters (the end of a playback run).
    void EndPlaybackRun();

    // The total frames of a clip: rate × duration / 1000, at least one.
    static double TotalFrames(double frameRate, double durationMs);

private:
    void DownloadThread(int index);
    void DecoderThread();
    void MoveIntoCache(const std::string& temp, const std::string& cachePath, HWND window, int tile,
                       LPARAM what, const std::string& uid);

    Services m_S;
    mutable std::mutex m_QueueLock;
    std::deque<TPreviewRequest> m_Queue;
    mutable std::mutex m_VideoLock;
    TPreviewRequest m_VideoRequest;
    mutable std::recursive_mutex m_FrameLock;
    double m_TotalFrames = 1.0;
    int m_CurrentFrame = 0, m_LastShownFrame = -1, m_TargetTile = -1;
    HWND m_TargetWindow = 0;
    std::deque<PreviewFrame> m_Frames;
    std::atomic<bool> m_Stop{false};
    // Set while the workers stop: picture transfers under way end at their next progress.
    std::atomic<std::uint8_t> m_StopByte{0};
    // The stops of the clip transfer (asked by the next clip request) and of picture transfers.
    catalogue::SyncWorker m_VideoTransfer, m_ImageTransfer;
    std::vector<std::thread> m_Threads;
};

} // namespace qc::ui
