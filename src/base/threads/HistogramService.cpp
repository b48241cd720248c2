/*
 * Turns queued images into scope images on one worker thread and announces them.
 * PushHistogramFrame leaves a frame in m_frames and signals; the worker takes the front entry,
 * copies the subscription list, measures the image for each matching subscription and raises the
 * result signal. Frames, subscriptions and the device probe have a lock each, and none of these is
 * held while handlers run, so a handler may subscribe or unsubscribe. StartHistogramThread has to
 * come before Subscribe, because it empties the list.
 */
#include "base/threads/HistogramService.h"

#include <chrono>
#include <vector>

#include "base/log/ThreadName.h"
#include "platform/crash/CrashReport.h"
#include "platform/win/Log.h"

namespace qc {

CHistogramService::~CHistogramService() {
    StopHistogramThread();
}

void CHistogramService::StartHistogramThread() {
    // Besides making a second start harmless, this protects the assignment below: assigning to a
    // std::thread that is still joinable ends the process.
    if (m_worker.joinable())
        return;
    // An earlier stop leaves the flag true, and a new worker would then end at its first check.
    m_stop = false;
    {
        // Cleared here rather than by the new thread, so a subscription made right after the start
        // is kept.
        std::lock_guard<std::mutex> lock(m_subscriptionsLock);
        m_subscriptions.clear();
    }
    try {
        m_worker = std::thread(&CHistogramService::HistogramThreadProc, this);
    } catch (const std::exception& e) {
        // m_worker stays unjoinable here, so IsRunning reports false and a later start can try
        // again.
        QC_LOG_ERROR("Histogram thread creation failed: %s", e.what());
    }
}

void CHistogramService::StopHistogramThread() {
    if (m_worker.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_frameLock);
            m_stop = true;
        }
        m_frameSignal.notify_all();
        // A handler of the result signal runs on the worker, and a thread cannot join itself, so a
        // stop from there detaches it instead.
        if (m_worker.get_id() == std::this_thread::get_id())
            m_worker.detach();
        else
            m_worker.join();
    }
    // Swapped out under the lock and destroyed at the end of the function, so image destructors
    // run without m_frameLock. This part also runs when no worker was ever started.
    std::deque<HistogramFrame> dropped;
    {
        std::lock_guard<std::mutex> lock(m_frameLock);
        dropped.swap(m_frames);
    }
}

void CHistogramService::PushHistogramFrame(HistogramFrame frame) {
    std::unique_ptr<IScopeFrameImage> older; // deleted after the lock is released
    {
        std::lock_guard<std::mutex> lock(m_frameLock);
        bool replaced = false;
        // Keeps at most one frame per object id. The new image takes over the old one's place in
        // the queue: with ids 2, 1 waiting, another push for 1 leaves 2, 1. A frame the worker has
        // already taken is not affected.
        for (HistogramFrame& queued : m_frames) {
            if (queued.objectId == frame.objectId) {
                older = std::move(queued.image);
                queued.image = std::move(frame.image);
                replaced = true;
                break;
            }
        }
        if (!replaced)
            m_frames.push_back(std::move(frame));
    }
    m_frameSignal.notify_one();
}

bool CHistogramService::IsObjectWatched(std::int32_t objectId) const {
    std::lock_guard<std::mutex> lock(m_subscriptionsLock);
    for (const histogramInfo& info : m_subscriptions)
        if (info.objectId == objectId)
            return true;
    return false;
}

// Compares owner and object id but not the kind, so a result of the former kind can still be
// announced after Subscribe changed it; the entry's own kind field tells which one it is.
bool CHistogramService::IsSubscribed(const void* owner, std::int32_t objectId) const {
    std::lock_guard<std::mutex> lock(m_subscriptionsLock);
    for (const histogramInfo& info : m_subscriptions)
        if (info.owner == owner && info.objectId == objectId)
            return true;
    return false;
}

void CHistogramService::Subscribe(const histogramInfo& info) {
    std::lock_guard<std::mutex> lock(m_subscriptionsLock);
    for (histogramInfo& existing : m_subscriptions) {
        if (existing.owner == info.owner && existing.objectId == info.objectId) {
            existing = info;
            existing.result.reset();
            return;
        }
    }
    histogramInfo added = info;
    added.result.reset();
    m_subscriptions.push_back(std::move(added));
}

void CHistogramService::Unsubscribe(const void* owner) {
    std::lock_guard<std::mutex> lock(m_subscriptionsLock);
    for (auto it = m_subscriptions.begin(); it != m_subscriptions.end(); ++it) {
        if (it->owner == owner) {
            m_subscriptions.erase(it);
            return;
        }
    }
}

void CHistogramService::UnsubscribeAll(const void* owner) {
    std::lock_guard<std::mutex> lock(m_subscriptionsLock);
    m_subscriptions.remove_if([owner](const histogramInfo& s) { return s.owner == owner; });
}

// Entries are not merged: an owner that watches 3 and 4 has two entries for 5 after a retarget to
// 5, each with its own result. A measurement under way for the old id is not announced, since
// IsSubscribed no longer finds that pair.
void CHistogramService::RetargetSubscriptions(const void* owner, std::int32_t objectId) {
    std::lock_guard<std::mutex> lock(m_subscriptionsLock);
    for (histogramInfo& s : m_subscriptions)
        if (s.owner == owner) {
            s.objectId = objectId;
            s.result.reset();
        }
}

// The handler's pointer leads into the worker's own list, which the next frame overwrites, so a
// handler copies whatever it wants to keep.
boost::signals2::connection
CHistogramService::ConnectResult(const ResultSignal::slot_type& handler) {
    return m_resultSignal.connect(handler);
}

void CHistogramService::SetVideoDeviceProbe(std::function<bool()> probe) {
    std::lock_guard<std::mutex> lock(m_probeLock);
    m_videoDeviceProbe = std::move(probe);
}

void CHistogramService::HistogramThreadProc() {
    crash::ProtectThread();
    logging::SetThreadName("Histogram");
    std::vector<histogramInfo> entries; // the worker's private copy of the subscriptions
    while (!m_stop) {
        HistogramFrame frame;
        {
            std::unique_lock<std::mutex> lock(m_frameLock);
            while (m_frames.empty()) {
                // The time limit bounds the delay of a stop that is signalled after the loop's
                // check of m_stop but before this wait begins: it is seen after 500 ms at the
                // latest.
                m_frameSignal.wait_for(lock, std::chrono::milliseconds(500));
                if (m_stop)
                    return;
            }
            frame = std::move(m_frames.front());
            m_frames.pop_front();
        }
        {
            // Copied so that the lock is not held through the measurements; callers can change
            // subscriptions meanwhile, which is why IsSubscribed is asked again below.
            std::lock_guard<std::mutex> lock(m_subscriptionsLock);
            entries.assign(m_subscriptions.begin(), m_subscriptions.end());
        }
        for (histogramInfo& entry : entries) {
            if (entry.objectId != frame.objectId)
                continue;
            if (!frame.image) {
                entry.result.reset();
                m_resultSignal(&entry);
                continue;
            }
            if (!IsSubscribed(entry.owner, entry.objectId))
                continue;
            MeasureEntry(entry, *frame.image);
        }
        frame.image.reset();
    }
}

void CHistogramService::MeasureEntry(histogramInfo& entry, IScopeFrameImage& image) {
    // Where the pixels are: the system copy when there is no texture or the copy is current, else a
    // download.
    ScopeFramePixels pixels;
    bool needDownload;
    {
        // The image lock is taken twice, since the download between the two blocks has to run
        // without it.
        std::lock_guard<std::mutex> lock(image.GetImageLock());
        needDownload =
            image.GetTextureId() != -1 && (!image.GetSystemPixels() || image.IsTextureNewer());
        pixels.width = image.GetWidth();
        pixels.height = image.GetHeight();
    }
    const int kind = entry.kind;
    int width, height;
    // The result size follows from the kind: a 4 x 4 image gives 8 x 256 for the parade and 4 x
    // 256 for the waveform, while the vectorscopes use the size in the subscription.
    if (kind == kScopeHistogram) {
        width = 1024;
        height = 1;
    } else if (kind > 100) {
        width = kind == kScopeParade ? pixels.width * 2 : pixels.width;
        height = 256;
    } else {
        width = entry.width;
        height = entry.height;
    }
    // Checked before the download, so a subscription without a size does not cost one.
    if (width < 1 || height < 1)
        return;
    if (needDownload) {
        std::function<bool()> probe;
        {
            std::lock_guard<std::mutex> lock(m_probeLock);
            probe = m_videoDeviceProbe;
        }
        if (!probe || !probe() || image.DownloadFromVideoMemory(1) != 0)
            return;
    }
    {
        std::lock_guard<std::mutex> lock(image.GetImageLock());
        // Read again because a download may have supplied or replaced the pixels since the first
        // look.
        pixels.data = image.GetSystemPixels();
        pixels.stride = image.GetStride();
        pixels.width = image.GetWidth();
        pixels.height = image.GetHeight();
    }
    if (!pixels.data)
        return;
    std::shared_ptr<CScopeImage> result;
    try {
        result = std::make_shared<CScopeImage>(width, height);
    } catch (const std::bad_alloc&) {
        // Only this one result is lost; an exception that left the thread function would end the
        // process.
        return;
    }
    // The frame may have changed size since the result was sized; the kernels check what they need.
    bool ok = true;
    switch (kind) {
    case kScopeHslLightness:
    case kScopeHsl:
        ComputeHslVectorscope(pixels, *result, entry.radius, kind == kScopeHslLightness);
        break;
    case kScopeBt709:
        // Computed for every frame: the kind is kept, so the scope never turns blank after its
        // first frame.
        ComputeBt709Vectorscope(pixels, *result, entry.radius);
        break;
    case kScopeHistogram:
        ok = ComputeRgbHistogram(pixels, *result);
        break;
    case kScopeParade:
        ok = ComputeRgbParade(pixels, *result);
        break;
    case kScopeWaveform:
        ok = ComputeWaveform(pixels, *result);
        break;
    default:
        break; // nothing is computed: an all-zero image is announced
    }
    if (!ok)
        return;
    // Asked again just before the announcement, so a subscriber that left meanwhile hears nothing
    // more.
    if (!IsSubscribed(entry.owner, entry.objectId))
        return;
    entry.result = std::move(result);
    m_resultSignal(&entry);
}

} // namespace qc
