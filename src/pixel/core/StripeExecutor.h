#pragma once
// The process-wide pool of image worker threads: a kernel runs over horizontal stripes of the
// target, one stripe per worker and the first one on the calling thread, and the stripes' statuses
// are combined.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "pixel/core/ImageView.h"

namespace qc::pixel {

constexpr int32_t kStripeFail = static_cast<int32_t>(0x80004005u);

// Works on target rows firstRow .. firstRow + rowCount - 1 only; 0 is success.
using StripeKernel = std::function<int32_t(const ImageView& source, const ImageView& target,
                                           uint64_t userValue, int32_t firstRow, int32_t rowCount)>;

struct StripeOptions {
    int32_t threadCount =
        -1; // negative: every worker; 0 or less after that: the calling thread only
    uint64_t userValue = 0;
    int32_t minRows = 0;
    int32_t rowAlignment = 1; // a power of two, at least 1
};

// flags plus 0x10 when rows above the stripe exist and 0x20 when rows below it exist.
int32_t StripeEdgeFlags(int32_t flags, int32_t height, int32_t firstRow, int32_t rowCount);

struct StripeJob {
    std::promise<int32_t> promise;
    int32_t kind = 2; // 1 stop, 2 run a stripe
    int32_t firstRow = 0;
    int32_t rowCount = 0;
    uint64_t userValue = 0;
    ImageView source;
    ImageView target;
    StripeKernel kernel;
};

class StripeWorker {
public:
    StripeWorker() = default;
    StripeWorker(const StripeWorker&) = delete;
    StripeWorker& operator=(const StripeWorker&) = delete;

    std::future<int32_t> PostJob(const ImageView& source, const ImageView& target,
                                 uint64_t userValue, int32_t firstRow, int32_t rowCount,
                                 const StripeKernel& kernel);
    std::future<int32_t> PostStop();
    // Posts a job of any kind (kinds other than 1 and 2 are answered with kStripeFail).
    std::future<int32_t> PostKind(int32_t kind);

private:
    friend class CStripeExecutor;
    static void ThreadProc(std::shared_ptr<StripeWorker> self);
    std::future<int32_t> Post(StripeJob job);

    std::mutex m_mutex;
    std::condition_variable m_signal;
    std::thread m_thread;
    std::future<void> m_exited;
    bool m_stopping = false;
    bool m_finished = false; // the thread has left its loop; later jobs are answered at once
    std::list<StripeJob> m_jobs;
};

class CStripeExecutor {
public:
    CStripeExecutor() = default;
    ~CStripeExecutor();
    CStripeExecutor(const CStripeExecutor&) = delete;
    CStripeExecutor& operator=(const CStripeExecutor&) = delete;

    static CStripeExecutor* GetInstance();
    static void DestroyInstance();

    // One worker per physical core minus one.
    bool StartWorkers();
    // Exactly workerCount workers (tests and callers that know better); workers of an earlier
    // start are stopped first. Starting and stopping may be repeated any number of times.
    bool StartWorkers(int32_t workerCount);
    void StopWorkers();

    int32_t GetThreadCount() const { return m_workerCount + 1; }
    int32_t GetWorkerCount() const { return m_workerCount; }
    StripeWorker* GetWorker(int32_t index) const {
        return index >= 0 && index < int32_t(m_workers.size()) ? m_workers[index].get() : nullptr;
    }

    int32_t Run(const ImageView& source, const ImageView& target, StripeKernel kernel,
                const StripeOptions& options);
    int32_t RunWithOptions(const ImageView& view, const StripeKernel& kernel,
                           const StripeOptions& options);
    int32_t PostStripes(std::vector<std::future<int32_t>>& futures, const ImageView& source,
                        const ImageView& target, const StripeKernel& kernel,
                        const StripeOptions& options);

private:
    void StopWorkersLocked();

    std::mutex m_controlMutex; // orders StartWorkers/StopWorkers against each other
    std::vector<std::shared_ptr<StripeWorker>> m_workers;
    int32_t m_workerCount = 0;
};

// Runs the kernel in stripes when options are given, else once over all rows on the calling thread.
int32_t RunStriped(const ImageView& source, const ImageView& target, const StripeKernel& kernel,
                   const StripeOptions* options);

} // namespace qc::pixel
