#pragma once
// The rendering-threads object of the application settings: it owns the pre-reading pool, the
// histogram service, the queue of background commands and one caching worker per logical
// processor ("CachePrepare_%i"). The workers are started at application start and stopped with the
// settings object's services.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/threads/BaseThread.h"
#include "base/threads/FilePreRender.h"
#include "base/threads/HistogramService.h"
#include "base/threads/ThreadCommands.h"

namespace qc {

class CRenderingThreads;
using CCachingThread = CBaseThread<CRenderingThreads>;

class CRenderingThreads {
public:
    CRenderingThreads() = default;
    ~CRenderingThreads();
    CRenderingThreads(const CRenderingThreads&) = delete;
    CRenderingThreads& operator=(const CRenderingThreads&) = delete;

    // With processorCount above 0: starts the histogram service and that many caching workers (a
    // worker that cannot be created is skipped). Starts nothing otherwise. Always 1.
    int Start(std::int32_t processorCount);
    // Stops and deletes the caching workers, stops the pre-reading pool and the histogram service,
    // and deletes the queued commands. Safe to call twice.
    void Shutdown();

    // While paused, the caching workers take only read commands (nested calls count).
    void PauseCaching();
    void ResumeCaching();

    CFilePreRender& GetPreRender() { return m_preRender; }
    CHistogramService& GetHistogramService() { return m_histogram; }
    CThreadCommandQueue& GetCommandQueue() { return m_commands; }
    std::size_t GetCachingThreadCount() const { return m_threads.size(); }
    const CCachingThread* GetCachingThread(std::size_t index) const {
        return index < m_threads.size() ? m_threads[index].get() : nullptr;
    }
    bool IsHistogramServiceStarted() const { return m_histogramStarted; }

private:
    // The caching workers' callback. Running the queued commands comes with the caching of
    // resources; until then the workers only wait.
    void OnCachingTick(bool timedOut, CRootBaseThread* thread);

    CFilePreRender m_preRender;
    CHistogramService m_histogram;
    CThreadCommandQueue m_commands;
    std::vector<std::unique_ptr<CCachingThread>> m_threads;
    bool m_histogramStarted = false;
};

} // namespace qc
