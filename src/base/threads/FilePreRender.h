#pragma once
// Pre-reading of sources: media sources are positioned ahead of time on a pool of background
// workers. A video object, after reading one frame, queues a seek to its next frame; when it next
// needs the source it first takes the seek's result. The pool grows to one worker per concurrently
// outstanding seek and serves the newest request first.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <list>
#include <memory>
#include <mutex>

#include "base/threads/BaseThread.h"
#include "platform/win/WinTypes.h"

namespace qc {

// What pre-reading needs of a media source: its seek (stream −1 = all, flags 0, position in ms).
class IPreReadSource {
public:
    virtual ~IPreReadSource() = default;
    virtual HRESULT Seek(std::int32_t stream, std::int32_t flags, double positionMs) = 0;
};

// The result a waiter gets when its task was dropped by StopAll or the destructor before it ran.
constexpr HRESULT kPreReadDropped = E_ABORT;
// The result of TakeResultWithin when the time ran out.
constexpr HRESULT kPreReadTimedOut = MakeHResult(0x80040301u);

// What QueuePreRead hands back: the flag false means there is nothing to wait for.
struct PreReadResult {
    bool hasResult = false;
    std::future<HRESULT> result;
};

class CFilePreRender;

class CPreReadingThread : public CBaseThread<CFilePreRender> {};

class CFilePreRender {
public:
    CFilePreRender() = default;
    ~CFilePreRender();
    CFilePreRender(const CFilePreRender&) = delete;
    CFilePreRender& operator=(const CFilePreRender&) = delete;

    // Queues a seek of source to positionMs and fills handle; its flag stays false when nothing was
    // queued.
    void QueuePreRead(PreReadResult& handle, double positionMs,
                      std::shared_ptr<IPreReadSource> source);
    // Stops and deletes every worker and drops every queued task (their waiters get
    // kPreReadDropped).
    void StopAll();
    // Blocks until the result is there; returns it and empties the handle. A handle without a
    // result gives E_FAIL.
    HRESULT TakeResult(PreReadResult& handle);
    // As TakeResult, but waits at most timeoutMs; kPreReadTimedOut (handle emptied) when the time
    // ran out.
    HRESULT TakeResultWithin(PreReadResult& handle, std::int32_t timeoutMs);

    // The callback of every worker: takes tasks, newest first, until its thread is told to stop.
    void PreReadingWorker(bool timedOut, CRootBaseThread* thread);

    // The clock new workers wait with (tests); the real one by default.
    void SetWaitClock(IWaitClock* clock) { m_clock = clock; }
    std::size_t GetWorkerCount() const;
    std::int32_t GetPendingCount() const { return m_pending.load(); }

private:
    struct Task {
        std::promise<HRESULT> result;
        std::shared_ptr<IPreReadSource> source;
        double position = 0;
    };

    std::atomic<std::int32_t> m_pending{0};
    mutable std::mutex m_queueLock;
    std::condition_variable m_workSignal;
    std::list<std::unique_ptr<CPreReadingThread>> m_workers;
    std::list<Task> m_tasks;
    IWaitClock* m_clock = nullptr;
};

} // namespace qc
