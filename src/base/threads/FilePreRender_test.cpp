/*
 * Tests the pre-read pool with sources and a clock that the tests release by hand, so that the
 * order of events does not hang on timing. A GatedSource holds a worker inside its seek until its
 * gate opens, which keeps a task outstanding; a GatedClock holds workers in their wait before the
 * pool's callback, which keeps tasks queued. The tests queue work, open a gate or hand out a
 * ticket, and then compare results, worker count and pending count. A test that uses a GatedClock
 * has to open it so that the workers can leave their waits and end.
 */
#include "base/threads/FilePreRender.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

namespace qc {
namespace {

// Once open it stays open: later calls of Wait return at once, so a source built open does not
// hold its worker.
class Gate {
public:
    void Open() {
        {
            // The flag changes under the mutex; otherwise a waiter could read false, miss the
            // notification and then sleep on.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_cv.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [&] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

// A media source whose seek takes as long as its gate stays closed.
class GatedSource : public IPreReadSource {
public:
    explicit GatedSource(HRESULT result = S_OK, bool open = true) : m_result(result) {
        if (open)
            gate.Open();
    }
    HRESULT Seek(std::int32_t stream, std::int32_t flags, double positionMs) override {
        {
            // The lock covers the record but not the wait at the gate, because WaitForSeekStarted
            // and Positions need the mutex while the seek is still held.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stream = stream;
            m_flags = flags;
            m_positions.push_back(positionMs);
        }
        m_cv.notify_all();
        gate.Wait();
        done = true;
        return m_result;
    }
    void WaitForSeekStarted() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [&] { return !m_positions.empty(); });
    }
    std::vector<double> Positions() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_positions;
    }
    Gate gate;
    std::atomic<bool> done{false};
    // The start values differ from the -1 and 0 the pool passes, so a seek that never set them
    // would be noticed.
    int m_stream = 0, m_flags = 1;

private:
    HRESULT m_result;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<double> m_positions;
};

// A clock whose waits end only when the test lets one (or all) through.
class GatedClock : public IWaitClock {
public:
    // Ignores the event and the time-out, so the wake signal from QueuePreRead does not let a
    // worker through; only a ticket or OpenAll does.
    bool Wait(CAutoResetEvent&, std::uint32_t) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_waiting;
        m_cv.notify_all();
        m_cv.wait(lock, [&] { return m_open || m_tickets > 0; });
        if (!m_open)
            --m_tickets;
        --m_waiting;
        return true;
    }
    void ReleaseOne() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_tickets;
        m_cv.notify_all();
    }
    void OpenAll() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }
    void WaitForWaiting(int count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [&] { return m_waiting >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_tickets = 0;
    int m_waiting = 0;
    bool m_open = false;
};

// Reads the thread names from /proc, which ties it to Linux. The kernel keeps at most 15
// characters of a name; PreReading_0 has 12.
std::set<std::string> ThreadNames() {
    std::set<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.insert(name);
    }
    return names;
}

TEST(FilePreRender, NullSourceQueuesNothing) {
    CFilePreRender pool;
    PreReadResult handle;
    // Set beforehand, so the test shows that the flag is cleared and not merely left false.
    handle.hasResult = true;
    pool.QueuePreRead(handle, 40, nullptr);
    EXPECT_FALSE(handle.hasResult);
    EXPECT_EQ(pool.GetWorkerCount(), 0u);
    EXPECT_EQ(pool.TakeResult(handle), E_FAIL); // nothing to take: an error, not a crash
}

TEST(FilePreRender, PoolGrowsPerOutstandingSeekThenReuses) {
    CFilePreRender pool;
    auto a = std::make_shared<GatedSource>(S_OK, false);
    auto b = std::make_shared<GatedSource>(S_FALSE, false);
    PreReadResult ha, hb, hc;
    pool.QueuePreRead(ha, 1000, a);
    ASSERT_TRUE(ha.hasResult);
    a->WaitForSeekStarted();
    // The first seek is still held, so 1 pending meets 1 worker and this call adds a second one.
    pool.QueuePreRead(hb, 2000, b);
    b->WaitForSeekStarted();
    EXPECT_EQ(pool.GetWorkerCount(), 2u);
    EXPECT_EQ(pool.GetPendingCount(), 2);
    auto names = ThreadNames();
    EXPECT_TRUE(names.count("PreReading_0"));
    EXPECT_TRUE(names.count("PreReading_1"));
    a->gate.Open();
    b->gate.Open();
    EXPECT_EQ(pool.TakeResult(ha), S_OK);
    EXPECT_FALSE(ha.hasResult);
    EXPECT_EQ(pool.TakeResult(hb), S_FALSE); // the seek's own result
    EXPECT_EQ(a->m_stream, -1);
    EXPECT_EQ(a->m_flags, 0);
    EXPECT_EQ(a->Positions(), std::vector<double>{1000});
    // A result is handed over before the pending count goes down. Without this wait the next
    // request could still find 2 pending against 2 workers and start a third.
    while (pool.GetPendingCount() != 0)
        std::this_thread::yield();

    auto c = std::make_shared<GatedSource>(E_FAIL);
    pool.QueuePreRead(hc, 3000, c);
    EXPECT_EQ(pool.TakeResult(hc), E_FAIL);
    EXPECT_EQ(pool.GetWorkerCount(), 2u); // served by the existing workers
}

TEST(FilePreRender, NewestTaskIsServedFirst) {
    GatedClock clock;
    CFilePreRender pool;
    pool.SetWaitClock(&clock);
    std::vector<double> order;
    std::mutex orderLock;
    struct Recording : IPreReadSource {
        std::vector<double>* order;
        std::mutex* lock;
        HRESULT Seek(std::int32_t, std::int32_t, double position) override {
            std::lock_guard<std::mutex> guard(*lock);
            order->push_back(position);
            return S_OK;
        }
    };
    auto source = std::make_shared<Recording>();
    source->order = &order;
    source->lock = &orderLock;
    PreReadResult first, second;
    // Both workers are held in their first wait, so both tasks are queued when one is released.
    pool.QueuePreRead(first, 1, source);
    pool.QueuePreRead(second, 2, source);
    clock.WaitForWaiting(2);
    clock.ReleaseOne();
    // The released worker takes the back of the list, position 2. It stays in the callback
    // afterwards and may take position 1 too, which leaves the order the same.
    EXPECT_EQ(pool.TakeResult(second), S_OK);
    clock.ReleaseOne();
    EXPECT_EQ(pool.TakeResult(first), S_OK);
    EXPECT_EQ(order, (std::vector<double>{2, 1}));
    clock.OpenAll();
}

TEST(FilePreRender, TakeResultWithinTimesOutAndTaskStillEnds) {
    CFilePreRender pool;
    auto slow = std::make_shared<GatedSource>(S_OK, false);
    PreReadResult handle;
    pool.QueuePreRead(handle, 500, slow);
    EXPECT_EQ(pool.TakeResultWithin(handle, 10), kPreReadTimedOut);
    EXPECT_FALSE(handle.hasResult);
    slow->gate.Open();
    // The handle no longer leads to the task, so its end is read from the pending count, which
    // drops only after the seek has returned.
    while (pool.GetPendingCount() != 0)
        std::this_thread::yield();
    EXPECT_TRUE(slow->done.load());

    auto quick = std::make_shared<GatedSource>(S_FALSE);
    pool.QueuePreRead(handle, 600, quick);
    EXPECT_EQ(pool.TakeResultWithin(handle, 10000), S_FALSE);
}

TEST(FilePreRender, StopAllDropsQueuedTasksAndReleasesSources) {
    GatedClock clock;
    CFilePreRender pool;
    pool.SetWaitClock(&clock);
    auto a = std::make_shared<GatedSource>();
    auto b = std::make_shared<GatedSource>();
    PreReadResult ha, hb;
    pool.QueuePreRead(ha, 1, a);
    pool.QueuePreRead(hb, 2, b);
    clock.WaitForWaiting(2);
    // One reference is the test's own, the other belongs to the queued task.
    EXPECT_EQ(a.use_count(), 2);
    std::thread stopper([&] { pool.StopAll(); });
    // StopAll has told every worker to stop once it has taken them out of the pool; only then may
    // they wake.
    while (pool.GetWorkerCount() != 0)
        std::this_thread::yield();
    clock.OpenAll();
    stopper.join();
    EXPECT_EQ(a.use_count(), 1);
    EXPECT_EQ(b.use_count(), 1);
    EXPECT_TRUE(a->Positions().empty());
    // The seek never ran: destroying its promise broke the future, which makes it ready at once,
    // and the exception from get becomes kPreReadDropped.
    EXPECT_EQ(pool.TakeResult(ha), kPreReadDropped);
    EXPECT_EQ(pool.TakeResultWithin(hb, 10), kPreReadDropped);
    EXPECT_EQ(pool.GetPendingCount(), 0);

    // A later request starts new workers.
    PreReadResult again;
    pool.QueuePreRead(again, 3, a);
    EXPECT_EQ(pool.TakeResult(again), S_OK);
}

} // namespace
} // namespace qc
