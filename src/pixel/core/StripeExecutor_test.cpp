/*
 * Runs the stripe executor with kernels that record their calls or return chosen statuses and
 * never touch pixels, so the views carry sizes and a null address. A Recorder notes the rows and
 * the thread of each call, and the tests compare those notes after Run has returned. Other tests
 * cover how statuses and exceptions combine, a worker's queue around a stop, Run called from a
 * kernel, and threads that start and end. The last test uses the shared instance and destroys it.
 */
#include "pixel/core/StripeExecutor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <dirent.h>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace qc::pixel {
namespace {

struct Call {
    int32_t firstRow, rowCount;
    bool onCaller;
};

// The caller's id is taken at construction, so a Recorder has to be made on the thread that will
// call Run. The kernel captures this and must not outlive the object.
struct Recorder {
    std::mutex mutex;
    std::vector<Call> calls;
    std::thread::id caller = std::this_thread::get_id();
    StripeKernel Kernel() {
        return [this](const ImageView&, const ImageView&, uint64_t, int32_t first, int32_t count) {
            // Workers and the caller may append at the same time; calls therefore holds arrival
            // order, not row order.
            std::lock_guard<std::mutex> lock(mutex);
            calls.push_back({first, count, std::this_thread::get_id() == caller});
            return 0;
        };
    }
    // Gives sorted pairs of first and last row, both inclusive, so the result does not depend on
    // thread timing; no rows at row 0 become {0, -1}. It reads calls without the lock, which is
    // fine only once Run has returned.
    std::vector<std::pair<int, int>> Ranges() {
        std::vector<std::pair<int, int>> r;
        for (const Call& c : calls)
            r.emplace_back(c.firstRow, c.firstRow + c.rowCount - 1);
        std::sort(r.begin(), r.end());
        return r;
    }
};

ImageView View(int32_t w, int32_t h) {
    return ImageView{nullptr, w, h, w * 4};
}

TEST(StripeExecutor, Partitions) {
    struct Case {
        int32_t workers, width, height, threadCount, minRows;
        std::vector<std::pair<int, int>> expected;
    };
    // At width 64 the first case yields four stripes although eight threads are available: three
    // of 240 rows and a last one with the remaining 280. At width 1920 four threads share 100 rows
    // as 25 each.
    const Case cases[] = {
        {7, 64, 1000, -1, 0, {{0, 239}, {240, 479}, {480, 719}, {720, 999}}},
        {3, 1920, 100, -1, 0, {{0, 24}, {25, 49}, {50, 74}, {75, 99}}},
        {3, 1920, 100, 0, 0, {{0, 99}}},
        {3, 1920, 14, -1, 0, {{0, 13}}}, // below the threshold: all on the caller
        {3, 1920, 0, -1, 0, {{0, -1}}},  // zero height: one call with zero rows
        {0, 1920, 100, -1, 0, {{0, 99}}},
    };
    for (const Case& c : cases) {
        CStripeExecutor executor;
        executor.StartWorkers(c.workers);
        EXPECT_EQ(executor.GetThreadCount(), c.workers + 1);
        Recorder rec;
        StripeOptions options;
        options.threadCount = c.threadCount;
        options.minRows = c.minRows;
        EXPECT_EQ(
            executor.Run(View(c.width, c.height), View(c.width, c.height), rec.Kernel(), options),
            0);
        EXPECT_EQ(rec.Ranges(), c.expected) << c.width << "x" << c.height;
        for (const Call& call : rec.calls) {
            if (call.firstRow == 0) {
                EXPECT_TRUE(call.onCaller);
            }
        }
    }
}

TEST(StripeExecutor, MoreStripesThanWorkersRunOnCallerFirst) {
    CStripeExecutor executor;
    executor.StartWorkers(1);
    Recorder rec;
    StripeOptions options;
    // Four stripes of 25 rows meet a single worker. It gets the one at row 25, and the caller runs
    // the two left over, 50 and 75, before its own at 0.
    options.threadCount = 3;
    EXPECT_EQ(executor.Run(View(1920, 100), View(1920, 100), rec.Kernel(), options), 0);
    std::vector<int> callerOrder;
    for (const Call& c : rec.calls)
        if (c.onCaller)
            callerOrder.push_back(c.firstRow);
    EXPECT_EQ(callerOrder, (std::vector<int>{50, 75, 0}));
    EXPECT_EQ(rec.Ranges(),
              (std::vector<std::pair<int, int>>{{0, 24}, {25, 49}, {50, 74}, {75, 99}}));
}

// Options far out of range stay bounded: a stripe count far above the rows cuts no more stripes
// than the rows allow (no overflow, no room reserved for billions of futures, no run of empty
// stripes), and a huge minimum or alignment does not wrap.
TEST(StripeExecutor, OutOfRangeOptionsStayBounded) {
    CStripeExecutor executor;
    executor.StartWorkers(3);
    StripeOptions options;
    Recorder huge, hundred;
    options.threadCount = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(executor.Run(View(1920, 100), View(1920, 100), huge.Kernel(), options), 0);
    options.threadCount = 100;
    EXPECT_EQ(executor.Run(View(1920, 100), View(1920, 100), hundred.Kernel(), options), 0);
    EXPECT_EQ(huge.Ranges(), hundred.Ranges());
    EXPECT_EQ(huge.Ranges().front(), (std::pair<int, int>{0, 7}));
    EXPECT_EQ(huge.Ranges().back(), (std::pair<int, int>{88, 99}));

    Recorder wide; // wider than one stripe's pixels: the stripe height comes out 0
    options.threadCount = 100000;
    EXPECT_EQ(executor.Run(View(20000, 3), View(20000, 3), wide.Kernel(), options), 0);
    // The bound on the calls rules out a long run of empty stripes, and the sum below shows that
    // the rows are still covered.
    EXPECT_LE(wide.calls.size(), 4u);
    int covered = 0;
    for (const Call& c : wide.calls)
        covered += c.rowCount;
    EXPECT_EQ(covered, 3);

    // A minimum or an alignment at the int32 limit asks for one stripe of all rows.
    for (auto [minRows, alignment] : {std::pair{std::numeric_limits<int32_t>::max(), 2},
                                      {0, std::numeric_limits<int32_t>::max()}}) {
        // Rounding 2147483647 up to a multiple of 2 leaves the int32 range, as does adding such an
        // alignment to a row count; neither may disturb the single range 0 to 99.
        Recorder rec;
        options.threadCount = -1;
        options.minRows = minRows;
        options.rowAlignment = alignment;
        EXPECT_EQ(executor.Run(View(1920, 100), View(1920, 100), rec.Kernel(), options), 0);
        EXPECT_EQ(rec.Ranges(), (std::vector<std::pair<int, int>>{{0, 99}}));
    }
}

TEST(StripeExecutor, EdgeFlags) {
    // The stripe of rows 25 to 49 has neighbours on both sides: 1 + 0x10 + 0x20 = 0x31. The one at
    // 75 ends at 75 + 25 = 100, the height, so only 0x10 is added.
    EXPECT_EQ(StripeEdgeFlags(1, 100, 0, 100), 1);
    EXPECT_EQ(StripeEdgeFlags(1, 100, 0, 25), 0x21);
    EXPECT_EQ(StripeEdgeFlags(1, 100, 25, 25), 0x31);
    EXPECT_EQ(StripeEdgeFlags(1, 100, 75, 25), 0x11);
}

TEST(StripeExecutor, StatusesCombineAndExceptionsBecomeFailures) {
    CStripeExecutor executor;
    executor.StartWorkers(3);
    StripeOptions options;
    // Worker stripes 25, 50, 75; the caller's 0. The last non-zero worker status wins over the
    // caller's.
    auto kernel = [](const ImageView&, const ImageView&, uint64_t, int32_t first,
                     int32_t) -> int32_t {
        switch (first) {
        case 0:
            return 7;
        case 25:
            return 3;
        case 50:
            return 0;
        default:
            return 5;
        }
    };
    EXPECT_EQ(executor.Run(View(1920, 100), View(1920, 100), kernel, options), 5);
    auto callerOnly = [](const ImageView&, const ImageView&, uint64_t, int32_t first,
                         int32_t) -> int32_t { return first == 0 ? 7 : 0; };
    EXPECT_EQ(executor.Run(View(1920, 100), View(1920, 100), callerOnly, options), 7);
    auto throwing = [](const ImageView&, const ImageView&, uint64_t, int32_t first,
                       int32_t) -> int32_t {
        // Row 50 belongs to a worker, where an exception leaving the thread function would end the
        // process; it has to come back as a status instead.
        if (first == 50)
            throw std::runtime_error("bad stripe");
        return 0;
    };
    EXPECT_EQ(executor.Run(View(1920, 100), View(1920, 100), throwing, options), kStripeFail);
    // Now the kernel runs on the calling thread and throws an int, which a handler for
    // std::exception alone would not catch.
    options.threadCount = 0;
    EXPECT_EQ(executor.Run(
                  View(1920, 100), View(1920, 100),
                  [](const ImageView&, const ImageView&, uint64_t, int32_t, int32_t) -> int32_t {
                      throw 1;
                  },
                  options),
              kStripeFail);
}

TEST(StripeExecutor, JobsQueuedBehindStopAreFailed) {
    CStripeExecutor executor;
    executor.StartWorkers(1);
    StripeWorker* worker = executor.GetWorker(0);
    ASSERT_NE(worker, nullptr);
    std::atomic<bool> release{false};
    // Holds the worker inside its first job until release is set, so the next three posts queue up
    // behind it in this order.
    StripeKernel blocking = [&](const ImageView&, const ImageView&, uint64_t, int32_t, int32_t) {
        while (!release.load())
            std::this_thread::yield();
        return 0;
    };
    auto first = worker->PostJob(View(1, 1), View(1, 1), 0, 0, 1, blocking);
    auto odd = worker->PostKind(9);
    auto stop = worker->PostStop();
    auto late = worker->PostJob(View(1, 1), View(1, 1), 0, 0, 1, blocking);
    release = true;
    EXPECT_EQ(first.get(), 0);
    EXPECT_EQ(odd.get(), kStripeFail);
    EXPECT_EQ(stop.get(), 0);
    // release is already true, so the kernel would have returned 0 had it run; the failure shows
    // that a job behind the stop is answered without running.
    EXPECT_EQ(late.get(), kStripeFail);
}

TEST(StripeExecutor, NestedRunFromAWorkerRunsInline) {
    CStripeExecutor executor;
    executor.StartWorkers(2);
    StripeOptions options;
    std::atomic<int> innerRows{0};
    auto inner = [&](const ImageView&, const ImageView&, uint64_t, int32_t, int32_t count) {
        innerRows += count;
        return 0;
    };
    // Each outer stripe starts a full inner run on the same executor. A worker that queued inner
    // stripes to itself and waited for them would never finish. Three outer stripes of 300 inner
    // rows give 900, however the inner runs are cut.
    auto outer = [&](const ImageView& s, const ImageView& t, uint64_t, int32_t, int32_t) {
        return executor.Run(s, t, inner, options);
    };
    EXPECT_EQ(executor.Run(View(1920, 300), View(1920, 300), outer, options), 0);
    EXPECT_EQ(innerRows.load(), 3 * 300);
}

int ThreadsOfProcess() {
    int n = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            n += entry->d_name[0] != '.';
        closedir(dir);
    }
    return n;
}

// A joined thread may stay listed for a moment while the kernel reaps it.
int ThreadsSettlingAt(int expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int n = ThreadsOfProcess();
    while (n != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
        n = ThreadsOfProcess();
    }
    return n;
}

TEST(StripeExecutor, StartAndStopRepeatWithExactlyTheCountAsked) {
    CStripeExecutor e;
    const int before = ThreadsOfProcess();
    for (int round = 0; round < 3; ++round) {
        // Going from 3 to 1 to 2 covers shrinking and growing: were the old workers left running,
        // the second start would show 4 extra threads instead of 1.
        for (int count : {3, 1, 2}) {
            ASSERT_TRUE(e.StartWorkers(count));
            EXPECT_EQ(e.GetWorkerCount(), count);
            EXPECT_EQ(ThreadsSettlingAt(before + count), before + count) << "round " << round;
        }
        e.StopWorkers();
        EXPECT_EQ(e.GetWorkerCount(), 0);
        EXPECT_EQ(ThreadsSettlingAt(before), before) << "round " << round;
        e.StopWorkers(); // a second stop is harmless
    }
    // Work still reaches the workers of a later start.
    e.StartWorkers(2);
    Recorder rec;
    StripeOptions options;
    options.threadCount = 2;
    EXPECT_EQ(e.Run(View(64, 1000), View(64, 1000), rec.Kernel(), options), 0);
    EXPECT_TRUE(
        std::any_of(rec.calls.begin(), rec.calls.end(), [](const Call& c) { return !c.onCaller; }));
}

TEST(StripeExecutor, SingletonLifecycle) {
    CStripeExecutor* a = CStripeExecutor::GetInstance();
    EXPECT_EQ(CStripeExecutor::GetInstance(), a);
    a->StartWorkers(2);
    Recorder rec;
    EXPECT_EQ(RunStriped(View(1920, 100), View(1920, 100), rec.Kernel(), nullptr), 0);
    EXPECT_EQ(rec.Ranges(), (std::vector<std::pair<int, int>>{{0, 99}}));
    CStripeExecutor::DestroyInstance();
    CStripeExecutor* b = CStripeExecutor::GetInstance();
    // A new instance may get the old address, so the worker count is checked instead of the
    // pointer.
    EXPECT_EQ(b->GetWorkerCount(), 0);
    CStripeExecutor::DestroyInstance();

    // Threads that make the first call at once share one instance.
    std::atomic<int> ready{0};
    CStripeExecutor* seen[4] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&ready, &seen, i] {
            ready.fetch_add(1);
            // Spins until four threads have arrived, so that their calls to GetInstance come close
            // together. Each thread writes only its own slot, and the slots are read after the
            // joins.
            while (ready.load() < 4) {
            }
            seen[i] = CStripeExecutor::GetInstance();
        });
    for (std::thread& t : threads)
        t.join();
    for (CStripeExecutor* s : seen)
        EXPECT_EQ(s, seen[0]);
    CStripeExecutor::DestroyInstance();
}

} // namespace
} // namespace qc::pixel
