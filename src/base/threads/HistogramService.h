#pragma once
// The histogram and scope service: the scene renderer hands it a copy of each rendered image that
// somebody watches; its own thread turns each image into the scope images its subscribers asked for
// and announces every result through a signal.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include <boost/signals2/signal.hpp>

#include "base/threads/ScopeKernels.h"

namespace qc {

// What the service needs of a rendered image (the canvas image implements it): the fields it reads
// under the image's own lock, and the download of a newer texture into system memory.
class IScopeFrameImage {
public:
    virtual ~IScopeFrameImage() = default;
    virtual std::mutex& GetImageLock() = 0;
    // Under the lock:
    virtual const std::uint8_t* GetSystemPixels() const = 0; // null when the image has none
    virtual std::int64_t GetStride() const = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual int GetTextureId() const = 0;    // -1 when the image has no texture
    virtual bool IsTextureNewer() const = 0; // the texture holds newer pixels than system memory
    // Without the lock: copies the texture back into system memory; 0 on success.
    virtual long DownloadFromVideoMemory(int flag) = 0;
};

// One subscription, and the record the result signal carries.
struct histogramInfo {
    std::int32_t objectId = -1; // -1 watches the whole composed scene
    std::int32_t width = 0;     // result size of the vectorscope kinds
    std::int32_t height = 0;
    std::int8_t kind = 0; // 0, 1, 2 vectorscopes; 101 histogram; 102 parade; 103 waveform
    void* owner = nullptr;
    double radius = 0;
    std::shared_ptr<CScopeImage> result;
};

enum HistogramKind : int {
    kScopeHslLightness = 0,
    kScopeHsl = 1,
    kScopeBt709 = 2,
    kScopeHistogram = 101,
    kScopeParade = 102,
    kScopeWaveform = 103,
};

struct HistogramFrame {
    std::int32_t objectId = -1;
    std::unique_ptr<IScopeFrameImage> image; // owned by the service once pushed; may be empty
};

class CHistogramService {
public:
    using ResultSignal = boost::signals2::signal<void(histogramInfo*)>;

    CHistogramService() = default;
    ~CHistogramService();
    CHistogramService(const CHistogramService&) = delete;
    CHistogramService& operator=(const CHistogramService&) = delete;

    // Starts the worker. Subscriptions made before the start do not survive it.
    void StartHistogramThread();
    // Ends the worker (unless called on it) and deletes the queued frames.
    void StopHistogramThread();
    // Queues a frame; a frame already waiting for the same object is replaced.
    void PushHistogramFrame(HistogramFrame frame);
    bool IsObjectWatched(std::int32_t objectId) const;
    bool IsSubscribed(const void* owner, std::int32_t objectId) const;
    // Adds a subscription, or updates the one with the same owner and object id (its result is
    // cleared).
    void Subscribe(const histogramInfo& info);
    // Removes the first subscription of owner.
    void Unsubscribe(const void* owner);
    // Removes every subscription of owner.
    void UnsubscribeAll(const void* owner);
    // Every subscription of owner watches objectId from now on (results cleared).
    void RetargetSubscriptions(const void* owner, std::int32_t objectId);
    // Handlers run on the service thread with an entry holding the new result; they must be quick.
    boost::signals2::connection ConnectResult(const ResultSignal::slot_type& handler);

    // Whether a video device exists to download textures with (none by default).
    void SetVideoDeviceProbe(std::function<bool()> probe);
    bool IsRunning() const { return m_worker.joinable(); }

private:
    void HistogramThreadProc();
    void MeasureEntry(histogramInfo& entry, IScopeFrameImage& image);

    mutable std::mutex m_subscriptionsLock;
    std::list<histogramInfo> m_subscriptions;
    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    std::condition_variable m_frameSignal;
    ResultSignal m_resultSignal;
    std::mutex m_frameLock;
    std::deque<HistogramFrame> m_frames;
    std::mutex m_probeLock;
    std::function<bool()> m_videoDeviceProbe;
};

} // namespace qc
