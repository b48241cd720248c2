#include "model/renderingthreads/RenderingThreads.h"

#include <string>

namespace qc {

CRenderingThreads::~CRenderingThreads() {
    Shutdown();
}

int CRenderingThreads::Start(std::int32_t processorCount) {
    if (processorCount <= 0)
        return 1;
    m_histogram.StartHistogramThread();
    m_histogramStarted = true;
    for (std::int32_t i = 0; i < processorCount; ++i) {
        auto thread = std::make_unique<CCachingThread>();
        thread->SetThreadName("CachePrepare_" + std::to_string(i));
        if (!thread->Start(0, this, &CRenderingThreads::OnCachingTick))
            continue;
        m_threads.push_back(std::move(thread));
    }
    return 1;
}

void CRenderingThreads::Shutdown() {
    for (auto& thread : m_threads)
        thread->Stop();
    m_threads.clear();
    m_preRender.StopAll();
    if (m_histogramStarted) {
        m_histogram.StopHistogramThread();
        m_histogramStarted = false;
    }
    m_commands.Clear();
}

void CRenderingThreads::PauseCaching() {
    m_commands.Pause();
}

void CRenderingThreads::ResumeCaching() {
    m_commands.Resume();
}

void CRenderingThreads::OnCachingTick(bool /*timedOut*/, CRootBaseThread* /*thread*/) {}

} // namespace qc
