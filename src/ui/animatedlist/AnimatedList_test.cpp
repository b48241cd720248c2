#include "ui/animatedlist/AnimatedList.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/window/core/App.h"
#include "platform/window/headless/Harness.h"

namespace qc::ui {
namespace {

using wk::test::Harness;

// Counts the frames shown and the timer messages that reach the window.
class List : public CAnimatedListBase {
public:
    int frames = 0;
    int ticks = 0;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == wk::WM_TIMER && w == CAnimationTimer::kTimerId)
            ++ticks;
        return CAnimatedListBase::WindowProc(msg, w, l);
    }

protected:
    void OnAnimationFrame() override { ++frames; }
};

class AnimatedListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(list.CreateEx(0, "AnimatedList", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                  RECT{0, 0, 300, 200}, nullptr, 0));
        list.m_bDecoding = true;
        list.SetPlaying(true);
    }
    // The decoding worker asks for the timer from its own thread.
    void StartFromWorker() {
        std::thread worker([this] { list.StartAnimationTimer(); });
        worker.join();
    }
    Harness h;
    List list;
};

TEST_F(AnimatedListTest, TheWorkersRequestStartsTheTimerOnTheListsThread) {
    StartFromWorker();
    EXPECT_EQ(list.GetAnimationTimerHandle(), 0u); // not before the list's thread runs it
    h.Pump();
    EXPECT_EQ(list.GetAnimationTimerHandle(), CAnimationTimer::kTimerId);
    h.Advance(65);
    EXPECT_EQ(list.frames, 0);
    h.Advance(1);
    EXPECT_EQ(list.frames, 1);
    h.Advance(66 * 3);
    EXPECT_EQ(list.frames, 4);
}

TEST_F(AnimatedListTest, StartingTwiceLeavesOneTimerWhosePeriodStartsAgain) {
    StartFromWorker();
    h.Pump();
    h.Advance(40);
    StartFromWorker();
    StartFromWorker();
    h.Pump();
    h.Advance(40); // 80 ms after the first start, 40 after the last
    EXPECT_EQ(list.frames, 0);
    h.Advance(26);
    EXPECT_EQ(list.frames, 1); // one timer: one frame per period
    h.Advance(66);
    EXPECT_EQ(list.frames, 2);
}

TEST_F(AnimatedListTest, StoppingTwiceIsStoppingOnce) {
    StartFromWorker();
    h.Pump();
    list.StopAnimation();
    EXPECT_EQ(list.GetAnimationTimerHandle(), 0u);
    EXPECT_FALSE(list.IsPlaying());
    list.StopAnimation();
    EXPECT_EQ(list.GetAnimationTimerHandle(), 0u);
    EXPECT_FALSE(list.IsPlaying());
    h.Advance(500);
    EXPECT_EQ(list.ticks, 0);
    // The worker's next clip starts it again.
    StartFromWorker();
    h.Pump();
    h.Advance(66);
    EXPECT_EQ(list.frames, 1);
}

TEST_F(AnimatedListTest, ATickAfterDecodingEndedKillsTheTimer) {
    StartFromWorker();
    h.Pump();
    h.Advance(66);
    EXPECT_EQ(list.frames, 1);
    list.m_bDecoding = false;
    h.Advance(66);
    EXPECT_EQ(list.frames, 1);
    EXPECT_EQ(list.GetAnimationTimerHandle(), 0u);
    EXPECT_EQ(list.ticks, 2);
    h.Advance(66 * 5);
    EXPECT_EQ(list.ticks, 2); // no timer left
}

TEST_F(AnimatedListTest, WorkPostedForADestroyedListIsDropped) {
    StartFromWorker();
    list.DestroyWindow();
    h.Pump();
    EXPECT_EQ(list.GetAnimationTimerHandle(), 0u);
}

} // namespace
} // namespace qc::ui
