// The gallery's download workers, decoder thread and frame queue.
#include "ui/templates/GalleryWorkers.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "platform/media/core/MediaSource.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/media/reader/Reader.h"
#include "platform/win/Log.h"

namespace qc::ui {
namespace {

// The last step is cut short so that the wait does not overshoot: 25 ms is slept as 10, 10 and 5.
void SleepMs(int ms, const std::atomic<bool>& stop) {
    // Short steps so that a stop is seen at once.
    for (int waited = 0; waited < ms && !stop.load(); waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10, ms - waited)));
}

// A new file only: an existing cache file makes the move fail (the old one stays).
bool MoveNew(const std::string& from, const std::string& to) {
    std::error_code ec;
    // The standard rename replaces an existing file, so this test is what keeps the old cache
    // file. An empty target is refused before the disk is touched.
    if (to.empty() || std::filesystem::exists(to, ec))
        return false;
    // A failure here is not tested on its own: without the directory the rename and the copy below
    // fail too, and the result is false.
    std::filesystem::create_directories(std::filesystem::path(to).parent_path(), ec);
    std::filesystem::rename(from, to, ec);
    if (!ec)
        return true;
    // Another file system: copy without overwriting.
    ec.clear();
    if (!std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, ec))
        return false;
    // The cache file is complete by now, so a temporary file that cannot be removed does not turn
    // the move into a failure.
    std::filesystem::remove(from, ec);
    return true;
}

} // namespace

CPreviewWorkers::CPreviewWorkers(Services services) : m_S(std::move(services)) {}

// The threads are joined before the queues are emptied, since a running worker could still take a
// request or append a frame.
CPreviewWorkers::~CPreviewWorkers() {
    StopWorkers();
    ClearPreviewJobs();
    std::lock_guard lock(m_FrameLock);
    m_Frames.clear();
}

double CPreviewWorkers::TotalFrames(double frameRate, double durationMs) {
    // 25 frames a second over 4000 ms give 100. A rate of 0 gives 1 rather than 0, because
    // GetCurrentFrame divides by this total.
    return std::max(1.0, frameRate * durationMs / 1000.0);
}

void CPreviewWorkers::Start() {
    // Threads that exist make a second call do nothing; StopWorkers empties the list, so a later
    // Start works again.
    if (!m_Threads.empty())
        return;
    // The flags still stand from an earlier StopWorkers and must fall before the threads are
    // launched, or their loops would end at once. The clip transfer's own stop is reset in
    // RunDownloadStep for each clip.
    m_Stop = false;
    m_StopByte = 0;
    m_ImageTransfer.m_Stop = 0;
    // Worker 0 alone also fetches clips (see DownloadThread), so no two clip transfers run side by
    // side.
    for (int i = 0; i < 4; ++i)
        m_Threads.emplace_back([this, i] { DownloadThread(i); });
    m_Threads.emplace_back([this] { DecoderThread(); });
}

// Raises every stop flag first and joins afterwards, as a thread leaves its loop only by seeing
// its flag. It must not run on one of the worker threads, which would then join itself.
void CPreviewWorkers::StopWorkers() {
    if (m_S.killTimer)
        m_S.killTimer();
    m_PlayRequested = false;
    m_Stop = true;
    // Transfers under way see their abort bytes.
    m_StopByte = 1;
    // This is the abort byte that RunDownloadStep hands to a clip transfer, so 1 here means stop,
    // not a new clip.
    m_VideoDownloadRequested = 1;
    m_VideoTransfer.m_Stop = 1;
    m_ImageTransfer.m_Stop = 1;
    for (std::thread& t : m_Threads)
        if (t.joinable())
            t.join();
    m_Threads.clear();
    // Takes back the 1 raised above as an abort; otherwise worker 0 would read it as a clip
    // request after the next Start.
    m_VideoDownloadRequested = 0;
    m_DecoderRunning = false;
}

void CPreviewWorkers::OnPreviewRequest(const TPreviewRequest& request, int kind) {
    switch (kind) {
    case PRK_IMAGE_FIRST:
    case PRK_IMAGE: {
        std::lock_guard lock(m_QueueLock);
        // A picture is queued once per sourceUid. Asking again, with either picture kind, moves
        // the waiting entry to the front and keeps that entry's own window and tile.
        auto same = std::find_if(m_Queue.begin(), m_Queue.end(), [&](const TPreviewRequest& r) {
            return r.sourceUid == request.sourceUid;
        });
        if (same != m_Queue.end()) {
            // Copied out before the erase, which destroys the element and invalidates the
            // iterator.
            TPreviewRequest moved = *same;
            m_Queue.erase(same);
            m_Queue.push_front(std::move(moved));
            return;
        }
        if (kind == PRK_IMAGE_FIRST) {
            m_Queue.push_front(request);
        } else {
            m_Queue.push_back(request);
            // Requests scrolled out of sight are dropped, with a margin of 20 above and below the
            // visible area; the one just added can go too. Both callbacks run under m_QueueLock,
            // which is not recursive, so they must not call back into the queue's methods.
            if (m_S.visibleRect && m_S.tileRect) {
                catalogue::PreviewRect visible = m_S.visibleRect();
                visible.top -= 20;
                visible.bottom += 20;
                std::erase_if(m_Queue, [&](const TPreviewRequest& r) {
                    return catalogue::IsPreviewRequestHidden(visible, m_S.tileRect(r));
                });
            }
        }
        // Trimmed at the back, the end the workers reach last: a request put in front of 256
        // waiting ones pushes out the last of them.
        while (m_Queue.size() > kMaxQueued)
            m_Queue.pop_back();
        return;
    }
    case PRK_DOWNLOAD_VIDEO: {
        std::lock_guard lock(m_VideoLock);
        m_VideoRequest = request;
        // One flag does two jobs: it tells worker 0 that a clip is wanted, and it is the abort
        // byte of the clip transfer under way.
        m_VideoDownloadRequested = 1;
        m_VideoTransfer.m_Stop = 1; // the clip under way (and its second try) ends
        m_PlayRequested = false;
        return;
    }
    case PRK_PLAY_VIDEO: {
        if (m_S.killTimer)
            m_S.killTimer();
        m_PlayRequested = false;
        // With the play flag down, the decoder leaves its loop and clears m_DecoderRunning. The
        // wait is bounded at 50 steps of 10 ms, so the caller is held for about half a second at
        // most and then goes on regardless.
        for (int i = 0; i < 50 && m_DecoderRunning.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        bool exists = false;
        {
            std::lock_guard lock(m_VideoLock);
            m_VideoRequest = request;
            exists = m_S.windowExists && m_S.windowExists(request.window);
            if (exists) {
                // Both locks are held here, m_VideoLock first. Code that needs the two together
                // must keep this order, or two threads could block each other.
                std::lock_guard frames(m_FrameLock);
                m_TargetWindow = request.window;
                m_TargetTile = request.tile;
                m_CurrentFrame = 0;
                m_LastShownFrame = -1;
            }
        }
        if (exists) {
            m_VideoDownloadRequested = 0;
            // Raised last, because the decoder thread starts on this flag and reads the request
            // stored above.
            m_PlayRequested = true;
        }
        return;
    }
    case PRK_STOP_VIDEO:
        StopAnimation();
        return;
    default:
        return;
    }
}

// Leaves out untouched when nothing waits. Several workers call this, and the lock around both the
// test and the removal gives each request to one of them.
bool CPreviewWorkers::PopPreviewJob(TPreviewRequest& out) {
    std::lock_guard lock(m_QueueLock);
    if (m_Queue.empty())
        return false;
    out = m_Queue.front();
    m_Queue.pop_front();
    return true;
}

void CPreviewWorkers::ClearPreviewJobs() {
    std::lock_guard lock(m_QueueLock);
    m_Queue.clear();
}

std::vector<TPreviewRequest> CPreviewWorkers::QueuedRequests() const {
    std::lock_guard lock(m_QueueLock);
    return {m_Queue.begin(), m_Queue.end()};
}

void CPreviewWorkers::StopAnimation() {
    if (m_S.killTimer)
        m_S.killTimer();
    m_PlayRequested = false;
}

void CPreviewWorkers::MoveIntoCache(const std::string& temp, const std::string& cachePath,
                                    HWND window, int tile, LPARAM what, const std::string& uid) {
    std::error_code ec;
    // When the move fails, for instance because the picture is already cached, the temporary file
    // goes and no window is told.
    if (!MoveNew(temp, cachePath)) {
        std::filesystem::remove(temp, ec);
        return;
    }
    // 1 marks a clip and 0 a picture; the same value travels as the message's last parameter.
    if (what == 1) {
        m_PlayRequested = true;
        HWND target = 0;
        int targetTile = -1;
        {
            std::lock_guard lock(m_VideoLock);
            // Another tile may have been asked for while the clip was loading. The message goes
            // out only if the current request still names this clip, and to that request's window
            // and tile, not to those from the start of the transfer.
            if (m_VideoRequest.sourceUid == uid && m_S.windowExists &&
                m_S.windowExists(m_VideoRequest.window)) {
                target = m_VideoRequest.window;
                targetTile = m_VideoRequest.tile;
            }
        }
        // Posted after m_VideoLock is released, so the callback does not run under it.
        if (target && m_S.post)
            m_S.post(target, WM_PREVIEW_FILE_READY, WPARAM(targetTile), 1);
        return;
    }
    if (m_S.windowExists && m_S.windowExists(window) && m_S.post)
        m_S.post(window, WM_PREVIEW_FILE_READY, WPARAM(tile), 0);
}

// Returns true once a job was taken, even if its source was unusable or the transfer failed, so
// that DownloadThread sleeps only when it found nothing to do.
bool CPreviewWorkers::RunDownloadStep(bool withVideo) {
    if (withVideo && m_VideoDownloadRequested.load()) {
        std::string uid;
        {
            std::lock_guard lock(m_VideoLock);
            uid = m_VideoRequest.sourceUid;
            // Reset under the same lock as the uid is read, because the previous clip's transfer
            // may have been told to stop. While the workers are stopping it stays 1.
            m_VideoTransfer.m_Stop = m_Stop.load() ? 1 : 0;
        }
        const catalogue::PreviewSource src =
            m_S.source ? m_S.source(uid, true) : catalogue::PreviewSource{};
        // Must be 0 before the transfer begins: the flag is also its abort byte, and a leftover 1
        // would end the download at once.
        m_VideoDownloadRequested = 0;
        if (src.url.empty() || src.cachePath.empty() || !m_S.download)
            return true;
        auto [ok, temp] = m_S.download(src.url, &m_VideoDownloadRequested, &m_VideoTransfer, true);
        // A transfer that succeeded while the workers were stopping is thrown away like a failed
        // one.
        if (ok && !m_Stop.load())
            MoveIntoCache(temp, src.cachePath, 0, -1, 1, uid);
        else if (!temp.empty()) {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
        }
        return true;
    }
    // A clip requested since the test above goes ahead of the pictures: worker 0 returns without
    // taking one and finds the clip on its next round.
    if (withVideo && m_VideoDownloadRequested.load())
        return false;
    TPreviewRequest r;
    if (!PopPreviewJob(r))
        return false;
    const catalogue::PreviewSource src =
        m_S.source ? m_S.source(r.sourceUid, false) : catalogue::PreviewSource{};
    if (src.url.empty() || src.cachePath.empty() || !m_S.download)
        return true;
    // Picture transfers share one abort byte and one stop, so StopWorkers ends them together,
    // while a new clip request leaves them running.
    auto [ok, temp] = m_S.download(src.url, &m_StopByte, &m_ImageTransfer, false);
    if (ok && !m_Stop.load())
        MoveIntoCache(temp, src.cachePath, r.window, r.tile, 0, r.sourceUid);
    else if (!temp.empty()) {
        std::error_code ec;
        std::filesystem::remove(temp, ec);
    }
    return true;
}

void CPreviewWorkers::DownloadThread(int index) {
    while (!m_Stop.load())
        if (!RunDownloadStep(index == 0))
            SleepMs(100, m_Stop);
}

void CPreviewWorkers::QueueFrame(PreviewFrame frame, bool first, double totalFrames, HWND window,
                                 int tile) {
    {
        // The target and total change under the same lock as the append, so a painting window
        // cannot see the new run's first frame with the old run's target.
        std::lock_guard lock(m_FrameLock);
        m_Frames.push_back(std::move(frame));
        if (first) {
            m_TotalFrames = totalFrames;
            m_TargetWindow = window;
            m_TargetTile = tile;
        }
    }
    // Only the first frame is announced here and starts the timer; later ones wait in the queue
    // until OnTimerTick announces them.
    if (first) {
        if (m_S.post)
            m_S.post(window, WM_PREVIEW_FRAME_READY, WPARAM(tile), 0);
        if (m_S.startTimer)
            m_S.startTimer();
    }
}

void CPreviewWorkers::EndPlaybackRun() {
    {
        std::lock_guard lock(m_FrameLock);
        m_Frames.clear();
        m_CurrentFrame = 0;
        m_LastShownFrame = -1;
        m_TargetTile = -1;
    }
    // Lowered after the frames are gone. The next OnTimerTick then returns false, and a
    // PRK_PLAY_VIDEO waiting for this run to end goes on.
    m_DecoderRunning = false;
}

void CPreviewWorkers::RunPlayback(const std::atomic<bool>& stop) {
    m_DecoderRunning = false;
    std::string file;
    std::pair<int, int> size = m_S.previewSize;
    HWND window = 0;
    int tile = -1;
    {
        std::lock_guard lock(m_VideoLock);
        file = catalogue::GetVideoCachePath(m_VideoRequest.sourceUid);
        if (m_VideoRequest.previewSize)
            size = *m_VideoRequest.previewSize;
        // The play flag must fall on this and the other early exits, or DecoderThread would call
        // straight back in and fail again without a pause.
        if (!m_S.windowExists || !m_S.windowExists(m_VideoRequest.window) || file.empty()) {
            m_PlayRequested = false;
            return;
        }
        window = m_VideoRequest.window;
        tile = m_VideoRequest.tile;
    }
    // The picture is made at the tile's size, within bounds whatever the request says.
    size.first = std::clamp(size.first, 1, 4096);
    size.second = std::clamp(size.second, 1, 4096);
    media::Ref<media::Object> object = media::CreateMediaFile();
    auto mediaFile = media::Query<media::IMediaFile>(object);
    auto source = media::Query<media::IMediaSource>(object);
    if (!mediaFile || !source) {
        m_PlayRequested = false;
        return;
    }
    auto request = media::CreatePropertyBag();
    request->PutInt(media::kKeyOperation, 0, 1);
    request->PutInt(media::kKeyOperationMode, 0, 1);
    request->PutString(media::kKeyFileName, 0, file);
    request->PutInt("HWDecoderType", 0, 0);
    media::Result r = mediaFile->Command(media::kFileCommandOpen, request.Get(), nullptr);
    if (FAILED(r)) {
        QC_LOG_ERROR("When preview failed open file = 0x%.8X", unsigned(r));
        m_PlayRequested = false;
        EndPlaybackRun();
        return;
    }
    double duration = 0;
    media::Ref<media::Object> format;
    media::VideoFormatInfo info;
    if (FAILED(mediaFile->GetVideoDuration(0, &duration)) || duration <= 0 ||
        FAILED(mediaFile->GetVideoFormat(0, format)) ||
        !media::Query<media::IVideoFormat>(format)) {
        m_PlayRequested = false;
        EndPlaybackRun();
        mediaFile->Command(media::kFileCommandClose, nullptr, nullptr);
        return;
    }
    info = media::Query<media::IVideoFormat>(format)->GetInfo();
    media::VideoFormatInfo out;
    out.width = size.first;
    out.height = size.second;
    out.pixelFormat = media::kPixelFormatBGRA;
    out.flags = 3u << 28; // bicubic, as the command-line scaler
    if (FAILED(source->SetVideoOutputFormat(out)) ||
        FAILED(source->Seek(0, media::kSeekShown, 0))) {
        m_PlayRequested = false;
        EndPlaybackRun();
        mediaFile->Command(media::kFileCommandClose, nullptr, nullptr);
        return;
    }
    const double total = TotalFrames(info.frameRate, duration);
    m_DecoderRunning = true;
    bool first = true;
    // Returns either with room for a frame or because play has ended, so the flags must be tested
    // again before a frame is queued.
    auto waitRoom = [&] {
        for (;;) {
            {
                std::lock_guard lock(m_FrameLock);
                if (m_Frames.size() < std::size_t(kMaxFrames))
                    return;
            }
            if (!m_PlayRequested.load() || stop.load())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    while (m_DecoderRunning.load() && m_PlayRequested.load() && !stop.load()) {
        waitRoom();
        media::Ref<media::Object> frameObject;
        // The end of the clip stops this run but leaves m_PlayRequested raised, so DecoderThread
        // calls RunPlayback again and the clip repeats until play is cancelled.
        if (mediaFile->ReadFrame(-1, 0, frameObject) != S_OK || !frameObject) {
            m_DecoderRunning = false;
            break;
        }
        auto frame = media::Query<media::IVideoFrame>(frameObject);
        std::int32_t pitch = 0;
        const std::uint8_t* bits = frame ? frame->GetPlane(0, &pitch) : nullptr;
        // The copy below reads size.second rows of size.first pixels, so a frame of another size
        // would be read past its edge or shown skewed.
        if (!bits || frame->GetWidth() != size.first || frame->GetHeight() != size.second) {
            m_DecoderRunning = false;
            break;
        }
        waitRoom();
        if (!m_PlayRequested.load() || stop.load())
            break;
        // Each frame gets its own image, because a window may still hold the shared pointer to an
        // earlier one while it paints.
        auto image = std::make_shared<gfx::Image>();
        if (!image->Create(size.first, size.second)) {
            m_DecoderRunning = false;
            break;
        }
        // Copied row by row because the decoder's pitch may exceed the picture's row: 112 pixels
        // of 4 bytes are 448 bytes, whatever padding follows.
        for (int y = 0; y < size.second; ++y)
            std::memcpy(image->Row(y), bits + std::ptrdiff_t(y) * pitch,
                        std::size_t(size.first) * 4);
        QueueFrame(std::move(image), first, total, window, tile);
        first = false;
    }
    EndPlaybackRun();
    mediaFile->Command(media::kFileCommandClose, nullptr, nullptr);
}

void CPreviewWorkers::DecoderThread() {
    while (!m_Stop.load()) {
        if (!m_PlayRequested.load()) {
            SleepMs(100, m_Stop);
            continue;
        }
        RunPlayback(m_Stop);
    }
}

bool CPreviewWorkers::OnTimerTick() {
    if (!m_DecoderRunning.load())
        return false;
    HWND window = 0;
    int tile = -1;
    {
        std::lock_guard lock(m_FrameLock);
        // Steps on only when the current frame has been fetched and another waits behind it, so
        // slow painting or decoding delays the clip instead of skipping frames. With frame 0 shown
        // and two queued, the index becomes 1, and GetCurrentFrame then drops the old front.
        if (m_LastShownFrame >= m_CurrentFrame && m_Frames.size() > 1) {
            ++m_CurrentFrame;
            if (m_CurrentFrame > m_TotalFrames) {
                m_CurrentFrame = 0;
                m_LastShownFrame = -1;
            }
        }
        window = m_TargetWindow;
        tile = m_TargetTile;
    }
    if (window && m_S.post)
        m_S.post(window, WM_PREVIEW_FRAME_READY, WPARAM(tile), 1);
    return true;
}

PreviewFrame CPreviewWorkers::GetCurrentFrame(HWND window, double* progress) {
    std::lock_guard lock(m_FrameLock);
    if (m_Frames.empty() || window != m_TargetWindow)
        return {};
    // The old frame is dropped on the first fetch after a step; repainting without a step returns
    // the same picture. One frame stays queued, so front() below is valid.
    if (m_LastShownFrame < m_CurrentFrame && m_LastShownFrame >= 0 && m_Frames.size() > 1)
        m_Frames.pop_front();
    m_LastShownFrame = m_CurrentFrame;
    // Frame 25 of 100 gives 0.25. When null is returned above, progress is left unwritten.
    if (progress)
        *progress = m_CurrentFrame / m_TotalFrames;
    return m_Frames.front();
}

double CPreviewWorkers::GetTotalFrames() const {
    std::lock_guard lock(m_FrameLock);
    return m_TotalFrames;
}
int CPreviewWorkers::GetCurrentFrameIndex() const {
    std::lock_guard lock(m_FrameLock);
    return m_CurrentFrame;
}
HWND CPreviewWorkers::GetTargetWindow() const {
    std::lock_guard lock(m_FrameLock);
    return m_TargetWindow;
}
int CPreviewWorkers::GetTargetTile() const {
    std::lock_guard lock(m_FrameLock);
    return m_TargetTile;
}
std::size_t CPreviewWorkers::QueuedFrameCount() const {
    std::lock_guard lock(m_FrameLock);
    return m_Frames.size();
}

} // namespace qc::ui
