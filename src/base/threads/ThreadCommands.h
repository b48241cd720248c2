#pragma once
// Background thread commands: small records of work the timeline asks for in the background (read a
// video resource's thumbnails, trim its thumbnail memory, compute an object's audio peaks), queued
// by the rendering threads and carried out by their caching workers. The records hold counted
// references to what they work on and keep the per-resource count of running thumbnail reads and
// the per-object count of running peak computations right.

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace qc {

// What the commands need of a resource-library item.
class IThreadCommandResource {
public:
    virtual ~IThreadCommandResource() = default;
    // The count of running thumbnail reads of a video resource; null for any other kind.
    virtual std::atomic<std::int32_t>* GetRunningThumbnailReads() = 0;
    // Under the thumbnail cache's lock: marks every position (time, tolerance) the cache cannot
    // serve as requested and returns those.
    virtual std::vector<std::pair<std::int32_t, std::int32_t>>
    MarkMissingThumbnails(const std::vector<std::pair<std::int32_t, std::int32_t>>& positions) = 0;
};

// What the commands need of a canvas object.
class IThreadCommandObject {
public:
    virtual ~IThreadCommandObject() = default;
    // The count of running peak computations of the object's waveform cache; null when it has no
    // cache.
    virtual std::atomic<std::int32_t>* GetRunningPeakComputations() = 0;
};

enum ThreadCommandKind : std::int32_t {
    kCommandReadThumbnails = 1,
    kCommandWavePeak = 2,
    kCommandFlushThumbnails = 3,
};

class CThreadCommand {
public:
    virtual ~CThreadCommand() = default;
    std::int32_t m_Kind = 0;
    // Read: the video stream index; wave peak: the object's audio track; flush: 0.
    std::int32_t m_Track = 0;
    std::shared_ptr<IThreadCommandResource> m_Resource;
    std::shared_ptr<IThreadCommandObject> m_Object;

protected:
    explicit CThreadCommand(std::int32_t kind) : m_Kind(kind) {}
};

class CFlushThumbnailsCommand : public CThreadCommand {
public:
    CFlushThumbnailsCommand() : CThreadCommand(kCommandFlushThumbnails) {}
    std::int32_t m_Limit = 0; // how many thumbnails the resource may keep
};

class CReadThumbnailsCommand : public CThreadCommand {
public:
    CReadThumbnailsCommand() : CThreadCommand(kCommandReadThumbnails) {}
    // Lowers the resource's running-read count (raised when a worker took the command).
    ~CReadThumbnailsCommand() override;
    std::string m_CacheRoot;
    const std::atomic<std::int32_t>* m_Switch = nullptr; // the live storyboard on/off setting
    std::int32_t m_Limit = 0;
    std::int32_t m_Flag = 1;
    std::vector<std::pair<std::int32_t, std::int32_t>> m_Positions; // (time, tolerance)
};

class CWavePeakCommand : public CThreadCommand {
public:
    CWavePeakCommand() : CThreadCommand(kCommandWavePeak) {}
    // Lowers the live object's running-peak count (raised when a worker took the command).
    ~CWavePeakCommand() override;
    std::string m_CacheRoot;
    std::shared_ptr<IThreadCommandObject> m_WorkObject;
    std::shared_ptr<IThreadCommandObject> m_WorkClone;
    std::shared_ptr<void> m_Project;
    std::shared_ptr<void> m_Scene;
};

// Makers: an empty record of each kind, or null when it cannot be allocated.
std::unique_ptr<CReadThumbnailsCommand> MakeReadThumbnailsCommand();
std::unique_ptr<CFlushThumbnailsCommand> MakeFlushThumbnailsCommand();
std::unique_ptr<CWavePeakCommand> MakeWavePeakCommand();

// The queue of commands of the rendering threads, with the rules by which commands are requested
// and taken.
class CThreadCommandQueue {
public:
    static constexpr std::int32_t kDefaultStoryboardResourceLimit = 120;

    ~CThreadCommandQueue();

    // The setting "StoryboardResourceLimit": the least number of thumbnails a resource may keep.
    void SetStoryboardResourceLimit(std::int32_t limit) { m_resourceLimit = limit; }

    // Queues one read command for the positions the resource's cache cannot serve; false when none
    // is missing.
    bool RequestReadThumbnails(const std::shared_ptr<IThreadCommandResource>& resource,
                               std::int32_t stream,
                               const std::shared_ptr<IThreadCommandObject>& object,
                               const std::vector<std::pair<std::int32_t, std::int32_t>>& positions,
                               const std::string& cacheRoot,
                               const std::atomic<std::int32_t>* storyboardSwitch,
                               std::int32_t count, std::int32_t flag = 1);
    // At most one flush command per resource; false when one is already queued.
    bool RequestFlushThumbnails(const std::shared_ptr<IThreadCommandResource>& resource,
                                std::int32_t count);
    // Queues a wave-peak command built by the caller, unless it has no resource or track, the
    // object's peaks are being computed, or an equal command (resource, object, track) is queued.
    // False when dropped. onAppend runs under the queue's lock just before the command is queued.
    bool RequestWavePeak(std::unique_ptr<CWavePeakCommand> command,
                         const std::function<void()>& onAppend = {});

    // Takes the next command for a worker that last ran a read of (lastResource, lastStream) or
    // nothing, and raises the running counts. Null when there is nothing to take.
    std::unique_ptr<CThreadCommand> Take(const IThreadCommandResource* lastResource = nullptr,
                                         std::int32_t lastStream = -1);
    // While paused, workers take only read commands.
    void Pause() { ++m_paused; }
    void Resume() { --m_paused; }
    std::int32_t GetPauseCount() const { return m_paused.load(); }
    // Appends a command as it is, without a rule.
    void Append(std::unique_ptr<CThreadCommand> command);
    // Removes the queued commands the predicate picks (the rest keep their order) and hands them
    // over; they were never taken, so their counts were never raised.
    std::vector<std::unique_ptr<CThreadCommand>>
    RemoveIf(const std::function<bool(const CThreadCommand&)>& pick);
    bool AnyOf(const std::function<bool(const CThreadCommand&)>& pick) const;
    // Shutdown: every queued command is deleted with its resource reference cleared first.
    void Clear();
    std::size_t Size() const;

private:
    mutable std::mutex m_lock;
    std::list<std::unique_ptr<CThreadCommand>> m_commands;
    std::atomic<std::int32_t> m_paused{0};
    std::int32_t m_resourceLimit = kDefaultStoryboardResourceLimit;
};

} // namespace qc
