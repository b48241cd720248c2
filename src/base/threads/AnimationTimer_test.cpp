/*
 * Drives the animation timer through a fake host, so start, tick, stop and failure can be checked
 * without a window or real waiting. A start only queues work; Pump runs it on the test's thread,
 * and Advance then moves the clock and reports the ticks that came due. The host does not call the
 * timer back for a tick: a test passes it on by calling OnAnimationTick itself. The host also
 * checks that timer calls arrive on the thread that created it.
 */
#include "base/threads/AnimationTimer.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace qc {
namespace {

// A window's timers on a clock the test moves, and a posted-work queue the test pumps on its own
// thread.
class TimerHost : public IAnimationTimerHost {
public:
    UINT_PTR SetTimer(UINT_PTR id, UINT periodMs) override {
        EXPECT_EQ(std::this_thread::get_id(), uiThread);
        if (failSetTimer)
            return 0;
        // Setting an id again overwrites its entry, so the next tick is one full period after the
        // latest call: with a period of 66 set at time 96, it is due at 162.
        timers[id] = {periodMs, now + periodMs};
        return id;
    }
    void KillTimer(UINT_PTR id) override {
        EXPECT_EQ(std::this_thread::get_id(), uiThread);
        timers.erase(id);
        // Counts every call, even one for an id that is not running, so a needless kill shows up
        // in the tests.
        ++kills;
    }
    void PostToUiThread(std::function<void()> work) override {
        std::lock_guard<std::mutex> lock(m_lock);
        m_posted.push_back(std::move(work));
    }
    void Pump() {
        std::vector<std::function<void()>> work;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // The queue is taken out under the lock and run after its release, so work may post
            // again without a deadlock; such new work waits for the next Pump.
            work.swap(m_posted);
        }
        for (auto& w : work)
            w();
    }
    // Moves the clock and returns the ids of the timers that ticked.
    std::vector<UINT_PTR> Advance(UINT ms) {
        now += ms;
        std::vector<UINT_PTR> ticked;
        // One jump can yield several ticks for one timer: from 0, a period of 66 and a jump of 200
        // give ticks at 66, 132 and 198. Stepping from the due time and not from the clock keeps
        // the rhythm.
        for (auto& [id, timer] : timers)
            while (timer.next <= now) {
                ticked.push_back(id);
                timer.next += timer.period;
            }
        return ticked;
    }
    struct Timer {
        UINT period, next;
    };
    std::map<UINT_PTR, Timer> timers;
    UINT now = 0;
    int kills = 0;
    bool failSetTimer = false;
    std::thread::id uiThread = std::this_thread::get_id();

private:
    std::mutex m_lock;
    std::vector<std::function<void()>> m_posted;
};

TEST(AnimationTimer, StartFromWorkerRunsOnUiThreadAndRestarts) {
    TimerHost host;
    CAnimationTimer timer(host);
    std::thread worker([&] { timer.StartAnimationTimer(); });
    worker.join();
    EXPECT_EQ(timer.GetTimerHandle(),
              0u); // nothing happens until the user-interface thread runs it
    host.Pump();
    EXPECT_EQ(timer.GetTimerHandle(), CAnimationTimer::kTimerId);
    EXPECT_EQ(host.Advance(66), std::vector<UINT_PTR>{115});
    host.Advance(30);
    // Starting again kills the running timer: one timer, and its period starts again.
    timer.StartAnimationTimer();
    host.Pump();
    EXPECT_EQ(host.timers.size(), 1u);
    // The first start found no handle and so killed nothing; only the second one did.
    EXPECT_EQ(host.kills, 1);
    // The restart came at 96 ms, so the next tick is due at 162. At 161 nothing has ticked, though
    // the old timer would have done so at 132.
    EXPECT_TRUE(host.Advance(65).empty());
    EXPECT_EQ(host.Advance(1), std::vector<UINT_PTR>{115});
}

TEST(AnimationTimer, StopTwiceEqualsStopOnce) {
    TimerHost host;
    CAnimationTimer timer(host);
    timer.m_Playing = true;
    timer.StartAnimationTimer();
    host.Pump();
    timer.StopAnimation();
    EXPECT_EQ(timer.GetTimerHandle(), 0u);
    EXPECT_TRUE(host.timers.empty());
    EXPECT_FALSE(timer.m_Playing.load());
    const int kills = host.kills;
    timer.StopAnimation();
    // With the handle already 0, the second stop must not reach the host's KillTimer.
    EXPECT_EQ(host.kills, kills);
    EXPECT_EQ(timer.GetTimerHandle(), 0u);
    EXPECT_FALSE(timer.m_Playing.load());
}

TEST(AnimationTimer, TickAfterDecodingEndedKillsTheTimer) {
    TimerHost host;
    CAnimationTimer timer(host);
    timer.StartAnimationTimer();
    host.Pump();
    ASSERT_EQ(host.Advance(66).size(), 1u);
    EXPECT_TRUE(timer.OnAnimationTick(true));
    // A true result leaves the timer running for the next frame.
    EXPECT_EQ(timer.GetTimerHandle(), CAnimationTimer::kTimerId);
    ASSERT_EQ(host.Advance(66).size(), 1u);
    EXPECT_FALSE(timer.OnAnimationTick(false));
    EXPECT_EQ(timer.GetTimerHandle(), 0u);
    EXPECT_TRUE(host.Advance(1000).empty());
}

TEST(AnimationTimer, FailedSetTimerLeavesNoHandle) {
    TimerHost host;
    host.failSetTimer = true;
    CAnimationTimer timer(host);
    timer.StartAnimationTimer();
    host.Pump();
    EXPECT_EQ(timer.GetTimerHandle(), 0u);
    host.failSetTimer = false;
    timer.StartAnimationTimer(); // the next clip tries again
    host.Pump();
    EXPECT_EQ(timer.GetTimerHandle(), CAnimationTimer::kTimerId);
}

} // namespace
} // namespace qc
