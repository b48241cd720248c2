/*
 * Cuts an image into horizontal stripes and runs a kernel on them in parallel. PostStripes chooses
 * the cut, queues stripes on the workers and keeps the first for the calling thread; Run then
 * waits for the futures and merges the statuses, where 0 means success. Each worker has its own
 * queue, guarded by its own mutex, and a stop request travels through that queue behind the
 * waiting stripes. A separate control mutex keeps starts and stops from overlapping.
 */
#include "pixel/core/StripeExecutor.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "pixel/core/PixelEngineContext.h"
#include "platform/crash/CrashReport.h"
#include "platform/win/Log.h"

namespace qc::pixel {

namespace {

CStripeExecutor* g_instance = nullptr;
std::mutex g_instanceMutex;
std::once_flag g_exitHookOnce;

// Set on worker threads: a kernel that runs stripes itself must not queue behind its own stripe.
thread_local bool t_onStripeWorker = false;

int32_t CallKernel(const StripeKernel& kernel, const ImageView& source, const ImageView& target,
                   uint64_t userValue, int32_t firstRow, int32_t rowCount) {
    // An exception never crosses a thread: it becomes the failed-stripe status.
    try {
        return kernel(source, target, userValue, firstRow, rowCount);
    } catch (const std::exception& e) {
        QC_LOG_ERROR("Stripe kernel failed: %s", e.what());
    } catch (...) {
        QC_LOG_ERROR("Stripe kernel failed");
    }
    return kStripeFail;
}

void StopAtExit() {
    if (g_instance)
        g_instance->StopWorkers();
}

} // namespace

// Marks inner edges: for height 100, rows 40 to 69 add both 0x10 and 0x20. The values are added,
// not combined bit by bit, so flags must arrive with both clear.
int32_t StripeEdgeFlags(int32_t flags, int32_t height, int32_t firstRow, int32_t rowCount) {
    if (firstRow != 0)
        flags += 0x10;
    if (firstRow + rowCount != height)
        flags += 0x20;
    return flags;
}

std::future<int32_t> StripeWorker::Post(StripeJob job) {
    std::future<int32_t> future = job.promise.get_future();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Checked under the same mutex that ThreadProc holds while it empties the queue and sets
        // m_finished, so no job can slip in afterwards and leave its caller waiting.
        if (m_finished) {
            job.promise.set_value(job.kind == 1 ? 0 : kStripeFail);
            return future;
        }
        m_jobs.push_back(std::move(job));
    }
    m_signal.notify_one();
    return future;
}

// The job copies the views but not the pixels, which must stay valid until the returned future is
// ready.
std::future<int32_t> StripeWorker::PostJob(const ImageView& source, const ImageView& target,
                                           uint64_t userValue, int32_t firstRow, int32_t rowCount,
                                           const StripeKernel& kernel) {
    StripeJob job;
    job.kind = 2;
    job.source = source;
    job.target = target;
    job.userValue = userValue;
    job.firstRow = firstRow;
    job.rowCount = rowCount;
    job.kernel = kernel;
    return Post(std::move(job));
}

std::future<int32_t> StripeWorker::PostStop() {
    return PostKind(1);
}

std::future<int32_t> StripeWorker::PostKind(int32_t kind) {
    StripeJob job;
    job.kind = kind;
    return Post(std::move(job));
}

// Holds the mutex except while a kernel runs, so new jobs can be queued meanwhile. Kind 1 ends the
// loop, kind 2 runs the kernel, and other kinds fail.
void StripeWorker::ThreadProc(std::shared_ptr<StripeWorker> self) {
    t_onStripeWorker = true;
    std::unique_lock<std::mutex> lock(self->m_mutex);
    while (!self->m_stopping) {
        if (self->m_jobs.empty()) {
            self->m_signal.wait_for(lock, std::chrono::milliseconds(500));
            continue;
        }
        StripeJob job = std::move(self->m_jobs.front());
        self->m_jobs.pop_front();
        if (job.kind == 1) {
            job.promise.set_value(0);
            break;
        }
        lock.unlock();
        if (job.kind == 2)
            job.promise.set_value(CallKernel(job.kernel, job.source, job.target, job.userValue,
                                             job.firstRow, job.rowCount));
        else
            job.promise.set_value(kStripeFail);
        lock.lock();
        job.kernel = nullptr;
    }
    // Jobs still queued are answered with a failure status, since dropping their promises would
    // make the caller's get() throw.
    for (StripeJob& left : self->m_jobs)
        left.promise.set_value(kStripeFail);
    self->m_jobs.clear();
    self->m_finished = true;
}

CStripeExecutor::~CStripeExecutor() {
    StopWorkers();
}

CStripeExecutor* CStripeExecutor::GetInstance() {
    // Locked: the first striped operations may come from several preparing threads at once.
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (!g_instance) {
        g_instance = new CStripeExecutor;
        std::call_once(g_exitHookOnce, [] { std::atexit(StopAtExit); });
    }
    return g_instance;
}

void CStripeExecutor::DestroyInstance() {
    CStripeExecutor* instance = nullptr;
    {
        // Only the pointer is detached under the lock; the delete waits for threads, which can
        // take long and must not hold up GetInstance.
        std::lock_guard<std::mutex> lock(g_instanceMutex);
        instance = g_instance;
        g_instance = nullptr;
    }
    delete instance;
}

bool CStripeExecutor::StartWorkers() {
    // The calling thread works on the first stripe itself, so one core is left for it; a single
    // core gives no workers.
    return StartWorkers(GetPhysicalCoreCount(GetPixelEngineContext()) - 1);
}

bool CStripeExecutor::StartWorkers(int32_t workerCount) {
    std::lock_guard<std::mutex> control(m_controlMutex);
    // Exactly the count asked: workers of an earlier start are stopped first, never added to.
    StopWorkersLocked();
    m_workers.reserve(std::max(workerCount, 0));
    for (int32_t i = 0; i < workerCount; ++i) {
        try {
            auto worker = std::make_shared<StripeWorker>();
            // std::thread has no timed join, so the worker signals its end through this promise
            // and the stop can wait on it with a limit.
            auto exited = std::make_shared<std::promise<void>>();
            worker->m_exited = exited->get_future();
            // The thread owns a reference to its worker, so a detached thread never outlives its
            // state.
            worker->m_thread = std::thread([worker, exited] {
                crash::ProtectThread();
                StripeWorker::ThreadProc(worker);
                exited->set_value();
            });
            m_workers.push_back(std::move(worker));
        } catch (const std::exception& e) {
            QC_LOG_ERROR("Stripe worker not started: %s", e.what());
        }
    }
    m_workerCount = static_cast<int32_t>(m_workers.size());
    return true;
}

void CStripeExecutor::StopWorkers() {
    std::lock_guard<std::mutex> control(m_controlMutex);
    StopWorkersLocked();
}

void CStripeExecutor::StopWorkersLocked() {
    {
        std::vector<std::future<int32_t>> stops;
        for (auto& worker : m_workers) {
            std::future<int32_t> stop = worker->PostStop();
            if (!stop.valid()) {
                std::lock_guard<std::mutex> lock(worker->m_mutex);
                worker->m_stopping = true;
            } else {
                stops.push_back(std::move(stop));
            }
        }
        // All stops are posted before the first wait, so the workers wind down side by side.
        for (auto& stop : stops)
            stop.wait();
        for (auto& worker : m_workers) {
            if (!worker->m_thread.joinable())
                continue;
            if (worker->m_exited.wait_for(std::chrono::milliseconds(20000)) ==
                std::future_status::ready)
                worker->m_thread.join();
            else
                worker->m_thread.detach();
        }
        m_workers.clear();
        m_workerCount = 0;
    }
}

// Returns the status of the stripes run on this thread; queued ones report through futures. With H
// 1080, W 1920, three workers and threads, minRows 0 and alignment 1, the caller takes rows 0 to
// 269 and three stripes of 270 are queued.
int32_t CStripeExecutor::PostStripes(std::vector<std::future<int32_t>>& futures,
                                     const ImageView& source, const ImageView& target,
                                     const StripeKernel& kernel, const StripeOptions& options) {
    const int32_t H = target.height;
    const int32_t W = target.width;
    int32_t t = options.threadCount < 0 ? m_workerCount : options.threadCount;
    if (t_onStripeWorker)
        t = 0; // nested run: a worker must not wait for a stripe queued behind its own
    // More stripes than rows cannot be cut; beyond H the count changes no stripe, so a huge count
    // neither overflows nor reserves room for futures that never come.
    t = std::min(t, std::max(H, 0));
    int32_t rows = std::max(options.minRows, int32_t(H / (int64_t(t) + 1)));
    // Sets a floor of about 15360 pixels a stripe, such as 153 rows at width 100; beyond 15360
    // columns it has no effect.
    if (W > 0)
        rows = std::max(rows, 15360 / W);
    // In 64 bits: a minimum or an alignment near the int32 limit (a loaded library's options) must
    // not wrap to a negative stripe.
    const int64_t align = std::max(options.rowAlignment, 1);
    // Rounds up to the alignment, 270 rows at alignment 16 becoming 272, and never exceeds the
    // height.
    const int32_t stripe =
        int32_t(std::min<int64_t>((int64_t(rows) + align - 1) / align * align, H));
    // Below this many rows the rest stays in one piece: just under two stripes, or exactly two
    // when minRows is set, so a cut never leaves a tail shorter than minRows.
    const int64_t threshold = int64_t(options.minRows > 0 ? 32 : 31) * stripe / 16;

    // An empty image also lands here, so a kernel must cope with a row count of zero.
    if (t <= 0 || H < threshold)
        return CallKernel(kernel, source, target, options.userValue, 0, H);

    int32_t status = 0;
    // Room is made first so that push_back cannot reallocate, and throw, once workers are using
    // the image.
    futures.reserve(futures.size() + std::min<size_t>(size_t(t), m_workers.size()));
    int32_t i = 0;
    for (int32_t y = stripe; y < H; ++i) {
        const bool last = H - y < threshold || i + 1 == t;
        const int32_t count = last ? H - y : stripe;
        std::future<int32_t> future;
        // Stripes beyond the number of workers leave the future invalid and run on this thread
        // instead.
        if (i < static_cast<int32_t>(m_workers.size()))
            future = m_workers[i]->PostJob(source, target, options.userValue, y, count, kernel);
        if (future.valid()) {
            futures.push_back(std::move(future));
        } else {
            const int32_t s = CallKernel(kernel, source, target, options.userValue, y, count);
            if (s != 0)
                status = s;
        }
        y += count;
    }
    const int32_t own = CallKernel(kernel, source, target, options.userValue, 0, stripe);
    if (own != 0)
        status = own;
    return status;
}

int32_t CStripeExecutor::Run(const ImageView& source, const ImageView& target, StripeKernel kernel,
                             const StripeOptions& options) {
    std::vector<std::future<int32_t>> futures;
    const int32_t s = PostStripes(futures, source, target, kernel, options);
    int32_t g = 0;
    for (auto& future : futures) {
        // Every future is waited for even after a failure, so no worker touches the pixels once
        // Run returns. The last failure wins, and a worker's failure hides the caller's.
        const int32_t status = future.get();
        if (status != 0)
            g = status;
    }
    return g != 0 ? g : s;
}

int32_t CStripeExecutor::RunWithOptions(const ImageView& view, const StripeKernel& kernel,
                                        const StripeOptions& options) {
    return Run(view, view, kernel, options);
}

int32_t RunStriped(const ImageView& source, const ImageView& target, const StripeKernel& kernel,
                   const StripeOptions* options) {
    // Without options the kernel runs at once over the full height, and no executor is created.
    if (!options)
        return CallKernel(kernel, source, target, 0, 0, target.height);
    return CStripeExecutor::GetInstance()->Run(source, target, kernel, *options);
}

} // namespace qc::pixel
