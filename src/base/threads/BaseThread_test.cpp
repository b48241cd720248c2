/*
 * Tests the worker's life from start to stop, including a callback that stops, restarts or
 * destroys its own worker, a suspended start and a stack overflow. Owner's switches choose what
 * the callback does, and its atomic fields carry the results back to the test thread. Tests of
 * time-outs use the manual clock in step with the worker: they wait until a wait has begun,
 * advance the clock, then wait for the next one, which proves that the call in between has
 * finished. Several others run on the real clock and wake the worker with SignalWake.
 */
#include "base/threads/BaseThread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "TestEnvironment.h"
#include "platform/crash/CrashReport.h"

namespace qc {
namespace {

// An owner that counts its callback's calls and remembers what they saw.
class Owner {
public:
    void Work(bool timedOut, CRootBaseThread* thread) {
        lastTimedOut = timedOut;
        stopFlagSeen = thread->m_StopFlag.load();
        if (endItself)
            thread->RequestStop();
        if (stopInside) {
            // Start refuses before it touches the flag or the callback, so the Stop that follows
            // is what ends the worker.
            restartResult = thread->Start(0, nullptr, nullptr);
            stopResult = thread->Stop();
        }
        if (politeUntilStopped) {
            entered = true;
            // Leaves only once a stop is requested, so noticedStop tells a test that the stop
            // arrived while the call was running.
            while (!thread->IsStopRequested())
                std::this_thread::yield();
            noticedStop = true;
        }
        // Raised last, so a test that sees the new count also sees the other results of the same
        // call.
        ++calls;
    }
    std::atomic<int> calls{0};
    std::atomic<bool> lastTimedOut{false};
    std::atomic<int> stopFlagSeen{-1};
    std::atomic<int> stopResult{0};
    std::atomic<int> restartResult{-1};
    // The switches need no atomics: a test sets them before Start, and creating the thread makes
    // them visible to the worker.
    bool endItself = false;
    bool stopInside = false;
    bool politeUntilStopped = false;
    std::atomic<bool> entered{false};
    std::atomic<bool> noticedStop{false};
};

TEST(BaseThread, StopOfUnstartedThreadChangesNothing) {
    CBaseThread<Owner> thread;
    thread.m_WaitTimeout = 300;
    EXPECT_EQ(thread.Stop(), 1);
    // With no thread held, Stop returns before it would raise the flag.
    EXPECT_EQ(thread.m_StopFlag.load(), 0);
    EXPECT_EQ(thread.m_ThreadId.load(), 0u);
    EXPECT_EQ(thread.m_WaitTimeout.load(), 300u);
    EXPECT_FALSE(thread.HasThread());
}

TEST(BaseThread, IdleWorkerCallsOncePerTimedOutWait) {
    CManualWaitClock clock;
    Owner owner;
    CBaseThread<Owner> thread;
    thread.SetWaitClock(&clock);
    ASSERT_EQ(thread.Start(0, &owner, &Owner::Work), 1);
    EXPECT_NE(thread.m_ThreadId.load(), 0u);
    for (int round = 1; round <= 3; ++round) {
        ASSERT_TRUE(clock.WaitForWaits(round));
        // The worker begins a wait only after the previous call has returned, so having begun wait
        // number round means round - 1 finished calls.
        EXPECT_EQ(owner.calls.load(), round - 1);
        clock.Advance(60); // not yet 100 ms: no call
        clock.Advance(40);
        ASSERT_TRUE(clock.WaitForWaits(round + 1));
        EXPECT_EQ(owner.calls.load(), round);
        EXPECT_TRUE(owner.lastTimedOut.load());
    }
    // A signalled wake calls at once, with the timed-out flag false.
    thread.SignalWake();
    // Three time-outs have led to a fourth wait; the signal ends that one, and the fifth begins
    // after the fourth call.
    ASSERT_TRUE(clock.WaitForWaits(5));
    EXPECT_EQ(owner.calls.load(), 4);
    EXPECT_FALSE(owner.lastTimedOut.load());
    EXPECT_EQ(thread.Stop(), 1);
    EXPECT_EQ(thread.m_ThreadId.load(), 0u);
    EXPECT_EQ(thread.m_StopFlag.load(), 1);
}

TEST(BaseThread, RestartSeesStopFlagClearAndKeepsTimeout) {
    CManualWaitClock clock;
    Owner owner;
    CBaseThread<Owner> thread;
    thread.SetWaitClock(&clock);
    thread.m_WaitTimeout = 250;
    ASSERT_EQ(thread.Start(0, &owner, &Owner::Work), 1);
    const std::uint32_t firstId = thread.m_ThreadId.load();
    thread.Stop();
    EXPECT_EQ(thread.m_WaitTimeout.load(), 250u);
    ASSERT_EQ(thread.Start(0, &owner, &Owner::Work), 1);
    // Starting a running worker again ends the previous thread first.
    ASSERT_EQ(thread.Start(0, &owner, &Owner::Work), 1);
    EXPECT_NE(thread.m_ThreadId.load(), firstId);
    ASSERT_TRUE(clock.WaitForWaiters(1)); // the earlier threads have ended: this is the new one
    // How many waits the two earlier threads began depends on how far they got before their stop,
    // so the count goes on from here and is not a fixed number.
    const std::uint64_t waits = clock.WaitsBegun();
    // The time-out set before the first start still holds: 249 ms is one short of 250, and the
    // next step reaches it.
    clock.Advance(249);
    EXPECT_EQ(owner.calls.load(), 0);
    clock.Advance(1);
    ASSERT_TRUE(clock.WaitForWaits(waits + 1));
    EXPECT_EQ(owner.calls.load(), 1);
    EXPECT_EQ(owner.stopFlagSeen.load(), 0);
}

TEST(BaseThread, CallbackThatEndsItsThreadKeepsHandleUntilStop) {
    Owner owner;
    owner.endItself = true;
    CBaseThread<Owner> thread;
    ASSERT_EQ(thread.Start(0, &owner, &Owner::Work), 1);
    thread.SignalWake();
    // WaitUntilEnded reports that the loop is over but does not join, so the handle and the id
    // stay until Stop.
    ASSERT_TRUE(thread.WaitUntilEnded(10000));
    EXPECT_EQ(owner.calls.load(), 1);
    EXPECT_TRUE(thread.HasThread());
    EXPECT_NE(thread.m_ThreadId.load(), 0u);
    thread.Stop();
    EXPECT_FALSE(thread.HasThread());
    EXPECT_EQ(thread.m_ThreadId.load(), 0u);
}

TEST(BaseThread, StopInsideTheCallbackDoesNotDeadlock) {
    Owner owner;
    owner.stopInside = true;
    CBaseThread<Owner> thread;
    ASSERT_EQ(thread.Start(0, &owner, &Owner::Work), 1);
    thread.SignalWake();
    ASSERT_TRUE(thread.WaitUntilEnded(10000));
    EXPECT_EQ(owner.stopResult.load(), 1);
    EXPECT_EQ(owner.restartResult.load(), 0); // a worker cannot restart itself
    EXPECT_EQ(thread.Stop(), 1);
    EXPECT_FALSE(thread.HasThread());
}

TEST(BaseThread, WorkerWithoutCallbackOnlyWaits) {
    CManualWaitClock clock;
    CRootBaseThread thread;
    thread.SetWaitClock(&clock);
    ASSERT_EQ(thread.Start(0, nullptr, nullptr), 1);
    for (int round = 1; round <= 3; ++round) {
        ASSERT_TRUE(clock.WaitForWaits(round));
        clock.Advance(100);
    }
    ASSERT_TRUE(clock.WaitForWaits(4));
    // Both ways out of a wait are tried: three time-outs and then a signal each lead on to a new
    // wait, with no callback to call.
    thread.SignalWake();
    ASSERT_TRUE(clock.WaitForWaits(5));
    EXPECT_EQ(thread.Stop(), 1);
}

TEST(BaseThread, StopWaitsForAPoliteCallback) {
    Owner owner;
    owner.politeUntilStopped = true;
    CBaseThread<Owner> thread;
    ASSERT_EQ(thread.Start(0, &owner, &Owner::Work), 1);
    thread.SignalWake();
    while (!owner.entered.load())
        std::this_thread::yield();
    EXPECT_EQ(thread.Stop(), 1);
    EXPECT_TRUE(owner.noticedStop.load());
    // The loop tests the flag straight after the call, so no second call follows.
    EXPECT_EQ(owner.calls.load(), 1);
}

TEST(BaseThread, SuspendedStartRunsOnlyAfterResume) {
    Owner owner;
    owner.endItself = true;
    CBaseThread<Owner> thread;
    ASSERT_EQ(thread.Start(1, &owner, &Owner::Work), 1);
    // The event keeps this signal while the worker is held; after Resume the first wait returns at
    // once and leads to the one call.
    thread.SignalWake();
    EXPECT_FALSE(thread.WaitUntilEnded(50));
    EXPECT_EQ(owner.calls.load(), 0);
    thread.Resume();
    ASSERT_TRUE(thread.WaitUntilEnded(10000));
    EXPECT_EQ(owner.calls.load(), 1);
}

// Destroying either kind of worker object stops its thread before the object goes away.
TEST(BaseThread, DestructorsStopTheThread) {
    Owner owner;
    owner.politeUntilStopped = true;
    {
        CBaseThread<Owner> thread;
        ASSERT_EQ(thread.Start(0, &owner, &Owner::Work), 1);
        thread.SignalWake();
        while (!owner.entered.load())
            std::this_thread::yield();
    }
    // The owner lives outside the block, so it can be read once the thread object is gone.
    // noticedStop is true here only if the destructor raised the flag and waited for the call.
    EXPECT_TRUE(owner.noticedStop.load());

    Owner second;
    second.politeUntilStopped = true;
    {
        CRootBaseThread thread;
        ASSERT_EQ(thread.Start(0, &second,
                               [&second](bool t, CRootBaseThread* th) { second.Work(t, th); }),
                  1);
        thread.SignalWake();
        while (!second.entered.load())
            std::this_thread::yield();
    }
    // The plain base would have left its thread running on a destroyed object; here it is stopped
    // too.
    EXPECT_TRUE(second.noticedStop.load());
}

// A worker destroyed from inside its own callback ends without touching the destroyed object (the
// sanitizer builds check the "without touching").
TEST(BaseThread, WorkerDestroyedByItsOwnCallbackEnds) {
    std::atomic<bool> returned{false};
    CManualWaitClock clock; // a timed-out wait, as a wake-up would still be signalling the event
    auto* thread = new CRootBaseThread;
    thread->SetWaitClock(&clock);
    // A probe for the callback's lifetime: the lambda holds a reference, so the weak pointer
    // expires when the last copy of the lambda is destroyed.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    std::weak_ptr<int> watch = alive;
    ASSERT_EQ(thread->Start(0, nullptr,
                            [&returned, alive](bool, CRootBaseThread* self) {
                                delete self;
                                // The worker object is already gone here. The captures live in the
                                // copy that Run holds, so the flag can still be reached.
                                returned = true;
                            }),
              1);
    alive.reset();
    // The wait must have begun before the clock moves. Otherwise its deadline would be counted
    // from 100 and fall at 200, which nothing here reaches.
    ASSERT_TRUE(clock.WaitForWaits(1));
    clock.Advance(100);
    while (!returned.load())
        std::this_thread::yield();
    // The worker's own copy of the callback is released when it ends.
    for (int i = 0; i < 10000 && !watch.expired(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(watch.expired());
}

// Recurses until the thread's stack runs out.
int Overflow(volatile char* previous, int depth) {
    // Each call takes at least 4096 bytes, so a stack of 8 MB would last for about 2000 calls. The
    // volatile accesses keep the compiler from dropping the array.
    volatile char frame[4096];
    frame[0] = char(previous[0] + 1);
    if (depth == INT_MAX)
        return frame[0];
    // The addition after the call keeps this from being a tail call, which could be turned into a
    // loop that needs no more stack.
    return Overflow(frame, depth + 1) + frame[100];
}

// A worker that overflows its stack still leaves a crash report: it has an alternate signal stack
// of its own, not only the thread that installed the reporter.
TEST(BaseThread, StackOverflowOnAWorkerLeavesACrashReport) {
    namespace fs = std::filesystem;
    const fs::path root = qc::test::TestRoot() / "reports";
    fs::create_directories(root);
    // The crash happens in a child process, so the test itself survives to read the report.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        // Exit codes 3 and 4 tell a failed installation from a worker that did not crash in time.
        // _exit skips the exit handlers that the child inherited from the test process.
        if (crash::Install({"Quillcut", "0.1", root.string(), ""}) != 0)
            ::_exit(3);
        CRootBaseThread worker;
        // Nothing signals the event, so the callback first runs when the default wait of 100 ms
        // ends.
        worker.Start(0, nullptr, [](bool, CRootBaseThread*) {
            volatile char first[1] = {0};
            Overflow(first, 0);
        });
        ::sleep(20);
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    // Even with the reporter installed, the process must end by the signal and not by a normal
    // exit.
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    fs::path report;
    // The folder may hold other reports; the child's process id in the name picks out its own.
    for (const auto& e : fs::directory_iterator(root))
        if (e.path().filename().string().rfind("crash-" + std::to_string(child) + "-", 0) == 0)
            report = e.path();
    ASSERT_FALSE(report.empty());
    std::ostringstream props;
    props << std::ifstream(report / "properties.txt").rdbuf();
    // Signal 11 is SIGSEGV on Linux, the same signal that ended the child.
    EXPECT_NE(props.str().find("Reason: signal 11"), std::string::npos) << props.str();
    EXPECT_TRUE(fs::exists(report / "backtrace.txt"));
}

} // namespace
} // namespace qc
