#pragma once
// The rendering-threads object of the application settings: it owns the pre-reading pool, the
// histogram service, the queue of background commands and one caching worker per logical
// processor ("CachePrepare_%i"). The workers fill the timeline's thumbnail strips from the video
// resources' thumbnail caches (cached PNG files first, then the medium itself, written back as
// PNG), trim the resources' thumbnail memory, and compute waveform peaks through the installed
// peak service. The workers are started at application start and stopped with the settings
// object's services.
//
// Locks: the pick lock is taken before the queue's own lock; producers release a resource's
// thumbnail-cache lock before they take the queue's lock.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/refcount/BaseUnknown.h"
#include "base/threads/BaseThread.h"
#include "base/threads/FilePreRender.h"
#include "base/threads/ThreadCommands.h"
#include "base/threads/WaveformJobOwner.h"

class CResourceObject;
class CResourceVideo;
class CBaseObject;

namespace qc {

// Kept behind a pointer: its header brings Boost.Signals2, which the users of this one need not
// compile.
class CHistogramService;

class CRenderingThreads;
using CCachingThread = CBaseThread<CRenderingThreads>;

// The command side of a video or animation resource: its count of running thumbnail reads and its
// thumbnail cache. One exists per resource while commands hold it.
class CThumbnailResourceSide : public IThreadCommandResource {
public:
    explicit CThumbnailResourceSide(CResourceObject* resource);
    ~CThumbnailResourceSide() override;
    std::atomic<std::int32_t>* GetRunningThumbnailReads() override;
    // Marks the positions of stream 0 the cache cannot serve as pending and returns them.
    std::vector<std::pair<std::int32_t, std::int32_t>> MarkMissingThumbnails(
        const std::vector<std::pair<std::int32_t, std::int32_t>>& positions) override;
    CResourceObject* GetResource() const { return m_Resource; }
    CResourceVideo* GetVideo() const; // null for other kinds

private:
    CResourceObject* m_Resource; // held by a reference of its own
    std::atomic<std::int32_t> m_Reads{0};
};

// The command side of a timeline object that asks for thumbnails: whether its strip is hidden
// (its block is lower than 28 pixels at 96 DPI) and its owner tag ("SourcePane" for the source
// preview pane's objects).
class CThumbnailRequester : public IThreadCommandObject {
public:
    explicit CThumbnailRequester(std::string ownerTag = {}) : m_OwnerTag(std::move(ownerTag)) {}
    std::atomic<std::int32_t>* GetRunningPeakComputations() override { return nullptr; }
    std::atomic<bool> m_StripHidden{false};
    std::string m_OwnerTag;
};

// A waveform-peak job of an audio-bearing object, made by the objects layer (it deep-copies the
// object and computes the peaks of the copy). One exists per live object while commands hold it.
class IWavePeakJob : public IThreadCommandObject {
public:
    // 0 failed, 1 done, 2 stopped; the pass waits on the owner's pause counts and ends when the
    // stop word is not 0.
    virtual std::int32_t Compute(CWavePeakCommand& command, audio::WaveformJobOwner& owner,
                                 const std::atomic<std::int32_t>* stopWord) = 0;
    // The command was queued: the object's cache takes copies again and shows no progress.
    virtual void OnQueued() {}
    // After a failure: the object's "ShowWaveform" becomes 0.
    virtual void HideWaveform() = 0;
    virtual bool IsSourcePane() const = 0;
};

// Makes the peak command of an object for QueueWavePeak (its object an IWavePeakJob, with its
// resource side and track set); null when nothing is to be queued (no resource, track -1, a job
// running).
using WavePeakJobMaker = std::function<std::unique_ptr<CWavePeakCommand>(CBaseObject* object)>;

// Where the thumbnail pictures of a read come from (tests count them).
enum class ThumbnailOrigin { Disk, Decode, Blank };
struct ThumbnailReadTrace {
    std::int32_t requested = 0, found = 0;
    ThumbnailOrigin origin = ThumbnailOrigin::Blank;
    std::string file; // the file read or written, empty when none
};

// The owner the waveform passes wait on: PauseA is the caching pause, PauseB the waveform pause;
// TimelineRefresh ("editor updated") and SourcePaneRefresh ("source pane updated") are set under
// Lock when a thumbnail or waveform was stored.
class CRenderingThreads : public audio::WaveformJobOwner {
public:
    CRenderingThreads();
    ~CRenderingThreads();
    CRenderingThreads(const CRenderingThreads&) = delete;
    CRenderingThreads& operator=(const CRenderingThreads&) = delete;

    // With processorCount above 0: starts the histogram service and that many caching workers (a
    // worker that cannot be created is skipped). Starts nothing otherwise. Always 1.
    int StartCachingThreads(std::int32_t processorCount);
    // Stops and deletes the caching workers, stops the pre-reading pool and the histogram service,
    // and deletes the queued commands (each lets go of its resource first). Safe to call twice.
    void StopCachingThreads();

    // While paused, the caching workers take only read commands and wait before opening a medium
    // and before each decode (nested calls count).
    void PauseCaching();
    void ResumeCaching();
    // While paused, waveform peaks wait.
    void PauseWaveforms() { ++PauseB; }
    void ResumeWaveforms() { --PauseB; }

    // ---- requests (UI thread) ----
    // The command side of a resource (the same one while any command holds it); null without one.
    std::shared_ptr<CThumbnailResourceSide> GetResourceSide(CResourceObject* resource);
    // Queues one read command for the items (time, tolerance) the resource's cache has no frame
    // for (those become pending); nothing when every item is served. True when queued.
    bool QueueReadThumbnails(const std::string& baseFolder, CResourceVideo* video,
                             const std::shared_ptr<IThreadCommandObject>& requester,
                             std::int32_t stream,
                             const std::vector<std::pair<std::int32_t, std::int32_t>>& items,
                             const std::atomic<std::int32_t>* setting, std::int32_t count,
                             bool trim);
    // At most one flush per resource; the limit is max(limit, the resource limit).
    bool QueueFlushThumbnails(CResourceObject* resource, std::int32_t limit);
    bool IsFlushQueued(const IThreadCommandResource* resource) const;
    // Queues a peak command made by the installed maker for the object; false when none is made or
    // an equal one is queued or running.
    bool QueueWavePeak(CBaseObject* object);
    void SetWavePeakJobMaker(WavePeakJobMaker maker) { m_PeakMaker = std::move(maker); }
    // Removes every queued command of the command's kind, resource, requester and stream,
    // dropping their pending thumbnails.
    void DropSameCommands(const CThreadCommand& command);
    // Removes the read commands of the resource, requester and stream none of whose items lies
    // within centre ± 2 × half-width of a visible range.
    void CancelOutOfViewRequests(const IThreadCommandResource* resource,
                                 const IThreadCommandObject* requester, std::int32_t stream,
                                 const std::vector<std::pair<std::int32_t, std::int32_t>>& ranges);

    // ---- update flags (read and cleared by the views under the flags lock) ----
    std::mutex& FlagsLock() { return Lock; }
    bool& EditorUpdated() { return TimelineRefresh; }
    bool& SourcePaneUpdated() { return SourcePaneRefresh; }

    // ---- workers ----
    // The worker body: takes and handles commands until none is left or the thread stops.
    void CacheThreadFunc(CRootBaseThread* thread);
    // True when no command is queued and no worker is inside a command.
    bool IsIdle() const;
    // Each picture a read produced (worker threads; tests and the tool).
    void SetReadTrace(std::function<void(const ThumbnailReadTrace&)> trace) {
        m_Trace = std::move(trace);
    }
    // The media files opened by reads so far.
    std::int32_t GetOpenCount() const { return m_Opens.load(); }

    CFilePreRender& GetPreRender() { return m_preRender; }
    CHistogramService& GetHistogramService() { return *m_histogram; }
    CThreadCommandQueue& GetCommandQueue() { return m_commands; }
    std::size_t GetCachingThreadCount() const { return m_threads.size(); }
    const CCachingThread* GetCachingThread(std::size_t index) const {
        return index < m_threads.size() ? m_threads[index].get() : nullptr;
    }
    bool IsHistogramServiceStarted() const { return m_histogramStarted; }

private:
    void OnCachingTick(bool timedOut, CRootBaseThread* thread);
    std::unique_ptr<CThreadCommand> TakeNextCommand(const CThreadCommand* finished);
    // Sleeps in 100 ms steps while caching is paused; false when the thread stopped meanwhile.
    bool WaitWhilePaused(CRootBaseThread* thread);
    void RunFlush(CFlushThumbnailsCommand& command, CRootBaseThread* thread);
    void RunPeak(CWavePeakCommand& command, CRootBaseThread* thread);
    // Reads D and the following reads of its resource and stream; returns the next command taken
    // (null when none).
    std::unique_ptr<CThreadCommand> RunReads(std::unique_ptr<CThreadCommand> command,
                                             CRootBaseThread* thread);
    void SetUpdated(const IThreadCommandObject* object, bool sourcePane);
    void Release(std::vector<std::unique_ptr<CThreadCommand>> removed);

    CFilePreRender m_preRender;
    std::unique_ptr<CHistogramService> m_histogram;
    CThreadCommandQueue m_commands;
    std::vector<std::unique_ptr<CCachingThread>> m_threads;
    bool m_histogramStarted = false;

    std::recursive_mutex m_PickLock;
    std::atomic<std::int32_t> m_Busy{0};
    std::atomic<std::int32_t> m_Opens{0};
    std::mutex m_SidesLock;
    std::map<const CResourceObject*, std::weak_ptr<CThumbnailResourceSide>> m_Sides;
    WavePeakJobMaker m_PeakMaker;
    std::function<void(const ThumbnailReadTrace&)> m_Trace;
};

} // namespace qc
