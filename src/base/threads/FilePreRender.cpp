#include "base/threads/FilePreRender.h"

#include <chrono>
#include <string>

#include "platform/win/Log.h"

namespace qc {

CFilePreRender::~CFilePreRender() {
    StopAll();
}

std::size_t CFilePreRender::GetWorkerCount() const {
    std::lock_guard<std::mutex> lock(m_queueLock);
    return m_workers.size();
}

void CFilePreRender::QueuePreRead(PreReadResult& handle, double positionMs,
                                  std::shared_ptr<IPreReadSource> source) {
    handle.hasResult = false;
    handle.result = {};
    if (!source)
        return;
    std::lock_guard<std::mutex> lock(m_queueLock);
    if (m_pending.load() >= static_cast<std::int32_t>(m_workers.size())) {
        auto worker = std::make_unique<CPreReadingThread>();
        worker->m_WaitTimeout = 100;
        worker->SetThreadName("PreReading_" + std::to_string(m_workers.size()));
        if (m_clock)
            worker->SetWaitClock(m_clock);
        if (worker->Start(0, this, &CFilePreRender::PreReadingWorker)) {
            worker->SignalWake(); // enter the callback at once rather than after the time-out
            m_workers.push_back(std::move(worker));
        }
    }
    if (m_workers.empty())
        return;
    Task& task = m_tasks.emplace_back();
    task.source = std::move(source);
    task.position = positionMs;
    handle.result = task.result.get_future();
    handle.hasResult = true;
    m_workSignal.notify_one();
    ++m_pending;
}

void CFilePreRender::PreReadingWorker(bool /*timedOut*/, CRootBaseThread* thread) {
    for (;;) {
        if (thread->IsStopRequested())
            return;
        std::unique_lock<std::mutex> lock(m_queueLock);
        while (m_tasks.empty()) {
            // Waits in slices so that a stop request is seen well within the stop limit.
            m_workSignal.wait_for(lock, std::chrono::milliseconds(500));
            if (thread->IsStopRequested())
                return;
        }
        Task task = std::move(m_tasks.back()); // newest first
        m_tasks.pop_back();
        lock.unlock();
        const HRESULT hr = task.source->Seek(-1, 0, task.position);
        task.result.set_value(hr);
        --m_pending;
        task = Task(); // release the slot and the source before looking for more work
        if (thread->IsStopRequested())
            return;
    }
}

void CFilePreRender::StopAll() {
    std::list<std::unique_ptr<CPreReadingThread>> workers;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        for (auto& worker : m_workers)
            worker->RequestStop();
        m_workSignal.notify_all();
        workers.swap(m_workers);
    }
    // All were told first, so they wind down together and the later Stop calls find them ended.
    for (auto& worker : workers)
        worker->Stop();
    workers.clear();
    std::list<Task> dropped;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        dropped.swap(m_tasks);
        m_pending -= static_cast<std::int32_t>(dropped.size());
    }
    // Destroying the slots without a value gives their waiters kPreReadDropped.
    dropped.clear();
}

namespace {
HRESULT ReadResult(std::future<HRESULT>& future) {
    try {
        return future.get();
    } catch (const std::future_error&) {
        return kPreReadDropped; // the task was dropped before it ran
    }
}
} // namespace

HRESULT CFilePreRender::TakeResult(PreReadResult& handle) {
    std::future<HRESULT> future = std::move(handle.result);
    handle.hasResult = false;
    if (!future.valid()) {
        QC_LOG_ERROR("No pre-read result to take");
        return E_FAIL;
    }
    return ReadResult(future);
}

HRESULT CFilePreRender::TakeResultWithin(PreReadResult& handle, std::int32_t timeoutMs) {
    std::future<HRESULT> future = std::move(handle.result);
    handle.hasResult = false;
    if (!future.valid()) {
        QC_LOG_ERROR("No pre-read result to take");
        return E_FAIL;
    }
    if (future.wait_for(std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs)) !=
        std::future_status::ready)
        return kPreReadTimedOut; // the task goes on; its late result is discarded
    return ReadResult(future);
}

} // namespace qc
