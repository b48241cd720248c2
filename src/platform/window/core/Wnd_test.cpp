/*
 * Drives the window layer through a headless Harness and checks what its windows saw, so no real
 * display or clock is needed. Each test builds its own Harness first and then its windows, which
 * as locals declared later are destroyed before it. Input goes in through the harness, by posts or
 * by direct calls. Sent messages are answered at once, while posts wait for Pump, and timers run
 * on the time given to Advance. Results are read back from Recorder entries, from handler counters
 * and logs, or from rendered pixels.
 */
#include "platform/window/core/Wnd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/window/core/App.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/PaintCanvas.h"
#include "platform/window/core/WindowData.h"
#include "platform/window/headless/Harness.h"

namespace wk {
namespace {

using test::Harness;
using test::Recorder;

// Lies in the WM_USER range, so it cannot clash with a system message. Knob sends it and the first
// test looks for it in the parent's record.
constexpr UINT kInProgress = WM_USER + 9;

// A drawn child that reports a press to its parent the way the shared sliders do.
class Knob : public Wnd {
public:
    int presses = 0;
    // Position of the latest press, in the Knob's own client coordinates rather than the parent's.
    POINT last{};

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnLButtonDown(UINT, POINT pt) {
        ++presses;
        last = pt;
        // Sent, not posted, so the parent has already handled it when the click returns. The
        // handle in wParam tells the parent which child was pressed. A Knob must therefore be
        // created with a parent.
        GetParent()->SendMessage(kInProgress, WPARAM(m_hWnd), 0);
    }
};

// The handler is not virtual, so this map entry is its one link to the message. The second name is
// the class whose map is searched when this one has no match.
WK_BEGIN_MESSAGE_MAP(Knob, Wnd)
WK_ON_WM_LBUTTONDOWN()
WK_END_MESSAGE_MAP()

// Paints itself red; counts its paints.
class RedPane : public Wnd {
public:
    int paints = 0;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint() {
        // Counted per WM_PAINT handled, so the tests can tell one combined repaint from two and a
        // repaint from none.
        ++paints;
        PaintCanvas dc(this);
        RECT r;
        GetClientRect(&r);
        // Fills the whole client area, so a pixel in it that is not red was drawn by something
        // other than this handler.
        dc.FillSolidRect(r, RGB(255, 0, 0));
    }
};

WK_BEGIN_MESSAGE_MAP(RedPane, Wnd)
WK_ON_WM_PAINT()
WK_END_MESSAGE_MAP()

RECT R(int l, int t, int r, int b) {
    // Takes edges, not a size: R(50, 40, 150, 80) is 100 wide and 40 high.
    return RECT{l, t, r, b};
}

TEST(Window, ClickReachesTheChildUnderThePointAndItsNotificationTheParent) {
    Harness h;
    Recorder parent;
    ASSERT_TRUE(
        parent.CreateEx(0, "Frame", "", WS_POPUP | WS_VISIBLE, R(100, 100, 400, 300), nullptr, 0));
    Knob knob;
    ASSERT_TRUE(knob.Create("Knob", "", WS_CHILD | WS_VISIBLE, R(50, 40, 150, 80), &parent, 7));
    Knob hidden; // on top of the first, but hidden: must not take the click
    ASSERT_TRUE(hidden.Create("Knob", "", WS_CHILD, R(50, 40, 150, 80), &parent, 8));

    // The point is in the parent's client area. The child starts at (50, 40), so it should see (60
    // - 50, 45 - 40) = (10, 5).
    h.Click(parent, POINT{60, 45});
    EXPECT_EQ(knob.presses, 1);
    EXPECT_EQ(hidden.presses, 0);
    EXPECT_EQ(knob.last.x, 10); // client coordinates of the child
    EXPECT_EQ(knob.last.y, 5);
    const auto got = parent.Of(kInProgress);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(HWND(got[0].wParam), knob.m_hWnd);

    // Outside the child the parent itself gets the press.
    h.Click(parent, POINT{10, 10});
    EXPECT_EQ(knob.presses, 1);
    // A count of one covers both clicks: the second reached the parent, and the first, taken by
    // the child, did not.
    EXPECT_EQ(parent.Count(WM_LBUTTONDOWN), 1);
}

// Map order: the first matching entry wins, then the base class's map.
class Base : public Wnd {
public:
    std::vector<std::string> log;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnSave() { log.push_back("base save"); }
    void OnOpen() { log.push_back("base open"); }
    // Derived has no update entry for 0xE103, so the search goes on to this one even though
    // Derived does handle the command itself.
    void OnUpdateSave(CmdUI* ui) { ui->Enable(FALSE); }
};

WK_BEGIN_MESSAGE_MAP(Base, Wnd)
WK_ON_COMMAND(0xE103, OnSave)
WK_ON_COMMAND(0xE101, OnOpen)
WK_ON_UPDATE_COMMAND_UI(0xE103, OnUpdateSave)
WK_END_MESSAGE_MAP()

class Derived : public Base {
public:
    bool playing = true;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnSaveFirst() { log.push_back("derived save"); }
    // Shares its id with OnSaveFirst, whose entry stands earlier in the map, so this text must not
    // turn up in the log.
    void OnSaveSecond() { log.push_back("never"); }
    // One handler serves 0xE140 to 0xE14F and is told which id arrived. The id is logged in
    // decimal, so 0xE140 appears as 57664.
    void OnRange(UINT id) { log.push_back("range " + std::to_string(id)); }
    // Runs on each update pass and sets the check mark from playing, so changing the flag shows
    // only after the next UpdateDialogControls.
    void OnUpdatePlay(CmdUI* ui) {
        ui->Enable(TRUE);
        ui->SetCheck(playing ? 1 : 0);
    }
};

WK_BEGIN_MESSAGE_MAP(Derived, Base)
WK_ON_COMMAND(0xE103, OnSaveFirst)
WK_ON_COMMAND(0xE103, OnSaveSecond)
WK_ON_COMMAND_RANGE(0xE140, 0xE14F, OnRange)
WK_ON_UPDATE_COMMAND_UI(1001, OnUpdatePlay)
WK_END_MESSAGE_MAP()

TEST(Window, QueuedCommandsRouteUpTheChainAndUpdateUiSetsStates) {
    Harness h;
    Derived frame;
    ASSERT_TRUE(
        frame.CreateEx(0, "Frame", "", WS_POPUP | WS_VISIBLE, R(0, 0, 300, 200), nullptr, 0));
    // A plain Wnd with no entries for these commands, so whatever is posted to it has to be passed
    // on to its parent to be handled.
    Wnd child;
    ASSERT_TRUE(child.Create("Panel", "", WS_CHILD | WS_VISIBLE, R(0, 0, 100, 100), &frame, 1));
    Button play, save, stray;
    ASSERT_TRUE(play.Create("Play", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, R(0, 0, 50, 20),
                            &frame, 1001));
    ASSERT_TRUE(save.Create("Save", WS_CHILD | WS_VISIBLE, R(0, 30, 50, 50), &frame, 0xE103));
    // Its id is in neither map, which makes it the case of a control without any handler.
    ASSERT_TRUE(stray.Create("?", WS_CHILD | WS_VISIBLE, R(0, 60, 50, 80), &frame, 0x1234));

    // Commands posted to the child climb to the frame; the first entry of the derived map wins,
    // then the base.
    child.PostMessage(WM_COMMAND, 0xE103, 0);
    child.PostMessage(WM_COMMAND, 0xE101, 0);
    child.PostMessage(WM_COMMAND, 0xE140, 0);
    EXPECT_TRUE(frame.log.empty()); // nothing runs before the queue is pumped
    h.Pump();
    // Each command stops at its first match: 0xE103 in Derived, 0xE101 only in Base, 0xE140 in
    // Derived's range entry. The order is the order of posting.
    EXPECT_EQ(frame.log, (std::vector<std::string>{"derived save", "base open", "range 57664"}));

    // The pass matches controls to update handlers by control id. TRUE asks for controls that have
    // no handler to be disabled, which is what greys out stray.
    frame.UpdateDialogControls(&frame, TRUE);
    EXPECT_TRUE(play.IsWindowEnabled());
    EXPECT_EQ(play.GetCheck(), 1);
    EXPECT_FALSE(save.IsWindowEnabled());  // the base's update handler disables it
    EXPECT_FALSE(stray.IsWindowEnabled()); // no handler at all
    frame.playing = false;
    frame.UpdateDialogControls(&frame, TRUE);
    EXPECT_EQ(play.GetCheck(), 0);
}

TEST(Window, PostsFromEightThreadsKeepEachThreadsOrder) {
    Harness h;
    Recorder sink;
    ASSERT_TRUE(sink.CreateEx(0, "Sink", "", WS_POPUP, R(0, 0, 10, 10), nullptr, 0));
    constexpr int kThreads = 8, kEach = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            // wParam names the posting thread and lParam counts up within it, so the receiver can
            // check the order for each thread separately.
            for (int i = 0; i < kEach; ++i)
                PostMessage(sink, WM_USER + 4, WPARAM(t), LPARAM(i));
        });
    // All workers finish before the pump, so the queue holds the full 8 * 200 = 1600 posts when
    // dispatch starts.
    for (auto& w : workers)
        w.join();
    h.Pump();
    const auto got = sink.Of(WM_USER + 4);
    ASSERT_EQ(got.size(), size_t(kThreads * kEach));
    // next[t] is the lParam expected next from thread t. Threads may interleave in any way, but a
    // lost, repeated or swapped post within one thread breaks its count.
    std::vector<int> next(kThreads, 0);
    for (const auto& e : got) {
        ASSERT_EQ(e.lParam, next[size_t(e.wParam)]) << "thread " << e.wParam;
        ++next[size_t(e.wParam)];
    }
}

TEST(Window, MessagesToADestroyedWindowGetZero) {
    Harness h;
    Recorder w;
    ASSERT_TRUE(w.CreateEx(0, "W", "", WS_POPUP, R(0, 0, 10, 10), nullptr, 0));
    // Makes the recorder return 42 for this message, so a nonzero reply proves that the window
    // itself answered.
    w.answers[WM_USER + 1] = 42;
    // A copy of the handle is needed, because DestroyWindow clears m_hWnd and the checks after it
    // still have to name the old window.
    const HWND handle = w;
    EXPECT_EQ(SendMessage(handle, WM_USER + 1), 42);
    ASSERT_TRUE(PostMessage(handle, WM_USER + 2)); // queued before the window goes
    // A 10 ms timer would tick ten times in the later Advance(100) if it outlived its window.
    SetTimer(handle, 5, 10);
    w.DestroyWindow();
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(SendMessage(handle, WM_USER + 1), 0);
    EXPECT_FALSE(PostMessage(handle, WM_USER + 2));
    // Taken after DestroyWindow, so messages recorded during the teardown are not mistaken for
    // late deliveries.
    const size_t before = w.entries.size();
    h.Advance(100); // the queued post and the timer go nowhere
    EXPECT_EQ(w.entries.size(), before);
    EXPECT_EQ(w.m_hWnd, 0u);
}

TEST(Window, CrossThreadSendWaitsForTheUiThread) {
    Harness h;
    Recorder w;
    ASSERT_TRUE(w.CreateEx(0, "W", "", WS_POPUP, R(0, 0, 10, 10), nullptr, 0));
    w.answers[WM_USER + 3] = 7;
    // Written by the worker and read here, hence atomic. It is set after result, so once it reads
    // true the answer is in place.
    std::atomic<bool> returned{false};
    std::atomic<LRESULT> result{0};
    std::thread worker([&] {
        result = SendMessage(w, WM_USER + 3);
        returned = true;
    });
    // Until the UI thread pumps, the worker stays blocked.
    for (int i = 0; i < 50 && !h.GetApp().HasPending(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The loop above polls for at most about 50 * 2 ms. A pending item means the send has reached
    // the queue, so the two checks below test a worker that is really waiting.
    ASSERT_TRUE(h.GetApp().HasPending());
    EXPECT_FALSE(returned);
    EXPECT_EQ(w.Count(WM_USER + 3), 0);
    // Pumping has to come before the join: the worker returns only once this thread has dispatched
    // its message, so joining first would hang.
    while (!returned)
        h.Pump();
    worker.join();
    EXPECT_EQ(result, 7);
    EXPECT_EQ(w.Count(WM_USER + 3), 1);

    // A send that times out before it was picked up is dropped and never dispatched.
    LRESULT r = 99;
    std::thread late(
        [&] { EXPECT_FALSE(h.GetApp().SendFromWorker(w, WM_USER + 5, 0, 0, 20, &r)); });
    // Nothing pumps during this join, so the send can end only by its timeout of 20.
    late.join();
    EXPECT_EQ(r, 0);
    // Pumping after the timeout shows that the abandoned request no longer reaches the window.
    h.Pump();
    EXPECT_EQ(w.Count(WM_USER + 5), 0);
}

TEST(Window, CaptureHasOneHolderAndTellsTheOldOne) {
    Harness h;
    Recorder a, b;
    ASSERT_TRUE(a.CreateEx(0, "A", "", WS_POPUP, R(0, 0, 10, 10), nullptr, 0));
    ASSERT_TRUE(b.CreateEx(0, "B", "", WS_POPUP, R(0, 0, 10, 10), nullptr, 0));
    a.SetCapture();
    EXPECT_EQ(GetCapture(), a.m_hWnd);
    EXPECT_EQ(a.Count(WM_CAPTURECHANGED), 0);
    b.SetCapture();
    EXPECT_EQ(GetCapture(), b.m_hWnd);
    ASSERT_EQ(a.Count(WM_CAPTURECHANGED), 1);
    // lParam names the window that is taking the capture, so the old holder can tell who replaced
    // it.
    EXPECT_EQ(HWND(a.Of(WM_CAPTURECHANGED)[0].lParam), b.m_hWnd);
    // Release drops the capture completely: it does not go back to the first holder.
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), 0u);
    EXPECT_EQ(b.Count(WM_CAPTURECHANGED), 1);
    // Still one, from losing the capture to b: releasing b's capture tells b and leaves a out of
    // it.
    EXPECT_EQ(a.Count(WM_CAPTURECHANGED), 1);
}

TEST(Window, TimersFireInTimeOrderOnTheVirtualClock) {
    Harness h;
    Recorder w;
    ASSERT_TRUE(w.CreateEx(0, "W", "", WS_POPUP, R(0, 0, 10, 10), nullptr, 0));
    w.SetTimer(1, 20);
    w.SetTimer(2, 50);
    h.Advance(19);
    EXPECT_EQ(w.Count(WM_TIMER), 0);
    // Covers t = 19 to 120 in one step. The ticks must come out one by one in order of due time,
    // not grouped by timer.
    h.Advance(101); // t = 120: id 1 at 20..120 (6), id 2 at 50, 100 (2)
    std::vector<WPARAM> ids;
    for (const auto& e : w.Of(WM_TIMER))
        ids.push_back(e.wParam);
    // Due times in order: 20, 40, 50 (id 2), 60, 80, 100, 100 (id 2), 120. At 100 both are due and
    // id 1 goes first.
    EXPECT_EQ(ids, (std::vector<WPARAM>{1, 1, 2, 1, 1, 1, 2, 1}));
    // Re-setting restarts the period; killing stops it.
    w.SetTimer(1, 250);
    w.KillTimer(2);
    // Id 1 was set again at t = 120, so it is next due at 370. This stops at 369, one short, and
    // the tick comes with the next Advance(1).
    h.Advance(249);
    EXPECT_EQ(w.Count(WM_TIMER), 8);
    h.Advance(1);
    EXPECT_EQ(w.Count(WM_TIMER), 9);
    // A settle run: 31 ticks of 20 ms.
    w.KillTimer(1);
    const int before = w.Count(WM_TIMER);
    w.SetTimer(3, 20);
    // 620 / 20 = 31, so a tick due exactly at the end of the step is included.
    h.Advance(620);
    EXPECT_EQ(w.Count(WM_TIMER) - before, 31);
}

TEST(Window, PostedMessagesGoBeforeTimersAndPaint) {
    Harness h;
    Recorder w;
    ASSERT_TRUE(w.CreateEx(0, "W", "", WS_POPUP | WS_VISIBLE, R(0, 0, 10, 10), nullptr, 0));
    h.Pump();
    // Drops what creating and first painting the window recorded, so only the three messages under
    // test are compared.
    w.entries.clear();
    w.SetTimer(1, 10);
    // Makes the timer due before the window is invalidated and before the post is queued.
    h.GetApp().FireDueTimers(1000);
    w.Invalidate();
    w.PostMessage(WM_USER + 1);
    h.Pump();
    std::vector<UINT> order;
    for (const auto& e : w.entries)
        if (e.msg == WM_USER + 1 || e.msg == WM_TIMER || e.msg == WM_PAINT)
            order.push_back(e.msg);
    // The exact reverse of the order in which the three were raised, so it is the kind of message
    // that ranks them: posts, then paint, then timers.
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_PAINT, WM_TIMER}));
}

// Reflection: the child sees the notification first; a handler of the _EX form decides whether the
// parent sees it too.
class SpinChild : public Wnd {
public:
    // Points at the parent's log, so both windows write into one list and their relative order can
    // be compared. It must be set before any notification is sent.
    std::vector<std::string>* log = nullptr;
    BOOL letParentSee = TRUE;

protected:
    WK_DECLARE_MESSAGE_MAP()
    BOOL OnDeltaPos(NMHDR*, LRESULT* result) {
        log->push_back("child");
        *result = 0;
        // The return value says whether the notification is finished: TRUE stops it at the child,
        // FALSE lets it go on to the parent. That is why the flag is inverted.
        return letParentSee ? FALSE : TRUE;
    }
    void OnChange() { log->push_back("child change"); }
};

WK_BEGIN_MESSAGE_MAP(SpinChild, Wnd)
WK_ON_NOTIFY_REFLECT_EX(UDN_DELTAPOS, OnDeltaPos)
WK_ON_CONTROL_REFLECT(EN_CHANGE, OnChange)
WK_END_MESSAGE_MAP()

class SpinParent : public Wnd {
public:
    std::vector<std::string> log;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnDeltaPos(NMHDR* hdr, LRESULT*) {
        log.push_back("parent " + std::to_string(hdr->idFrom));
    }
    // The parent does have a matching entry for this child, so a missing "parent change" shows
    // that the child's reflect entry kept the notification.
    void OnChange() { log.push_back("parent change"); }
};

WK_BEGIN_MESSAGE_MAP(SpinParent, Wnd)
WK_ON_NOTIFY(UDN_DELTAPOS, 12, OnDeltaPos)
WK_ON_EN_CHANGE(12, OnChange)
WK_END_MESSAGE_MAP()

TEST(Window, ReflectedNotificationsReachTheChildFirst) {
    Harness h;
    SpinParent parent;
    ASSERT_TRUE(parent.CreateEx(0, "P", "", WS_POPUP, R(0, 0, 100, 100), nullptr, 0));
    SpinChild child;
    child.log = &parent.log;
    ASSERT_TRUE(child.Create("C", "", WS_CHILD | WS_VISIBLE, R(0, 0, 10, 10), &parent, 12));

    NMUPDOWN nm;
    // Only the code is set here. NotifyParent supplies the sender, which is how the parent's entry
    // for id 12 matches and "parent 12" is logged.
    nm.hdr.code = UDN_DELTAPOS;
    NotifyParent(child, nm.hdr);
    EXPECT_EQ(parent.log, (std::vector<std::string>{"child", "parent 12"}));

    parent.log.clear();
    child.letParentSee = FALSE;
    NotifyParent(child, nm.hdr);
    EXPECT_EQ(parent.log, (std::vector<std::string>{"child"}));

    // A plain reflect entry consumes the command notification.
    parent.log.clear();
    NotifyParentCommand(child, EN_CHANGE);
    EXPECT_EQ(parent.log, (std::vector<std::string>{"child change"}));
}

TEST(Window, FocusAndMouseLeaveNotifications) {
    Harness h;
    Recorder parent;
    ASSERT_TRUE(parent.CreateEx(0, "P", "", WS_POPUP | WS_VISIBLE, R(0, 0, 200, 100), nullptr, 0));
    Recorder a, b;
    ASSERT_TRUE(a.Create("A", "", WS_CHILD | WS_VISIBLE, R(0, 0, 50, 50), &parent, 1));
    ASSERT_TRUE(b.Create("B", "", WS_CHILD | WS_VISIBLE, R(100, 0, 150, 50), &parent, 2));
    a.SetFocus();
    b.SetFocus();
    ASSERT_EQ(a.Count(WM_KILLFOCUS), 1);
    // Each side is told about the other: WM_KILLFOCUS carries the window gaining the focus, and
    // WM_SETFOCUS the one losing it.
    EXPECT_EQ(HWND(a.Of(WM_KILLFOCUS)[0].wParam), b.m_hWnd);
    EXPECT_EQ(HWND(b.Of(WM_SETFOCUS)[0].wParam), a.m_hWnd);

    h.Move(parent, POINT{10, 10});
    // Asked for while the mouse is over a. The move to (20, 10) stays inside a and sends nothing;
    // the one to (120, 10) enters b and triggers the leave.
    TrackMouseEvent(a, TME_LEAVE);
    h.Move(parent, POINT{20, 10});
    EXPECT_EQ(a.Count(WM_MOUSELEAVE), 0);
    h.Move(parent, POINT{120, 10});
    EXPECT_EQ(a.Count(WM_MOUSELEAVE), 1);
    // Goes back into a without asking for tracking again, so leaving it a second time must not be
    // reported.
    h.Move(parent, POINT{10, 10});
    h.Move(parent, POINT{120, 10});
    EXPECT_EQ(a.Count(WM_MOUSELEAVE), 1); // tracking is one-shot
}

TEST(Window, ScrollBarsComeAndGoWithTheRangeAndTakeClientRoom) {
    Harness h;
    Recorder w;
    ASSERT_TRUE(w.CreateEx(0, "Canvas", "", WS_POPUP | WS_VISIBLE, R(0, 0, 200, 100), nullptr, 0));
    RECT client;
    w.GetClientRect(&client);
    EXPECT_EQ(client, R(0, 0, 200, 100));
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0, si.nMax = 999, si.nPage = 100, si.nPos = 950;
    w.SetScrollInfo(SB_VERT, &si);
    // 999 - 100 + 1 = 900 is the last position at which a full page still fits, so the requested
    // 950 is pulled back to it.
    EXPECT_EQ(w.GetScrollPos(SB_VERT), 900); // clamped to max - page + 1
    w.GetClientRect(&client);
    EXPECT_EQ(client, R(0, 0, 200 - GetSystemMetrics(SM_CXVSCROLL), 100));
    const auto sizes = w.Of(WM_SIZE);
    ASSERT_FALSE(sizes.empty());
    // The bar appearing counts as a change of client size, so the window gets a WM_SIZE with the
    // reduced width.
    EXPECT_EQ(GET_X_LPARAM(sizes.back().lParam), client.right);
    // Nothing left to scroll: the bar goes and the room comes back.
    si.fMask = SIF_RANGE | SIF_PAGE;
    // The range 0 to 50 holds 51 units, fewer than the page of 100, so everything fits. SIF_POS is
    // left out of the mask, so the 950 still in nPos is ignored.
    si.nMax = 50;
    w.SetScrollInfo(SB_VERT, &si);
    w.GetClientRect(&client);
    EXPECT_EQ(client.right, 200);
    h.SetDpi(192);
    // The metric follows the DPI, so layout code must ask for it again after a DPI change and not
    // keep an old value.
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 34);
}

// A canvas whose vertical scrolling is a scroll bar control beside it.
class BarredCanvas : public Recorder {
public:
    // Not owned. While it is null, GetScrollBarCtrl reports no control and the window falls back
    // on its own bar.
    ScrollBar* bar = nullptr;
    ScrollBar* GetScrollBarCtrl(int which) const override {
        return which == SB_VERT ? bar : nullptr;
    }
};

TEST(Window, ScrollBarControlsStandInForTheWindowsOwnBars) {
    Harness h;
    BarredCanvas w;
    ASSERT_TRUE(w.CreateEx(0, "Canvas", "", WS_POPUP | WS_VISIBLE, R(0, 0, 200, 100), nullptr, 0));
    ScrollBar bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, R(180, 0, 200, 100), &w, 3));
    bar.SetScrollRange(0, 50);
    // Returns the position before the call, which is 0. The requested 80 is then clamped to the
    // end of the range, 50.
    EXPECT_EQ(bar.SetScrollPos(80), 0);
    EXPECT_EQ(bar.GetScrollPos(), 50);
    w.bar = &bar;
    w.EnableScrollBarCtrl(SB_VERT, FALSE);
    EXPECT_FALSE(bar.IsWindowEnabled());
    // The window's vertical scroll state is the control's: set and read through it, and the
    // window's own bar never appears for it.
    w.SetScrollRange(SB_VERT, 0, 400);
    // 120 fits only because the range 0 to 400 set on the window went to the control; under the
    // control's earlier range it would have been cut to 50.
    w.SetScrollPos(SB_VERT, 120);
    EXPECT_EQ(bar.GetScrollPos(), 120);
    EXPECT_EQ(w.GetScrollPos(SB_VERT), 120);
    // The style bit stays clear, so the window does not reserve room for a second vertical bar
    // beside the control.
    EXPECT_FALSE(w.GetStyle() & WS_VSCROLL);
    // Without a control the window's own bar comes and goes, and takes client room.
    w.EnableScrollBarCtrl(SB_HORZ, TRUE);
    RECT client;
    w.GetClientRect(&client);
    // GetScrollBarCtrl returns null for SB_HORZ, so this bar is the window's own and takes its
    // height from the client area.
    EXPECT_EQ(client.bottom, 100 - GetSystemMetrics(SM_CYHSCROLL));
    w.EnableScrollBarCtrl(SB_HORZ, FALSE);
    w.GetClientRect(&client);
    EXPECT_EQ(client.bottom, 100);
}

TEST(Window, RedrawWindowFlagsChooseWhatIsPaintedAndWhen) {
    Harness h;
    RedPane parent;
    ASSERT_TRUE(parent.CreateEx(0, "P", "", WS_POPUP | WS_VISIBLE, R(0, 0, 100, 100), nullptr, 0));
    RedPane child;
    ASSERT_TRUE(child.Create("C", "", WS_CHILD | WS_VISIBLE, R(10, 10, 50, 50), &parent, 1));
    // Gets the first paints out of the way, so the counts taken next are a steady baseline.
    h.Pump();
    const int p0 = parent.paints, c0 = child.paints;
    // Without RDW_ALLCHILDREN the child is not touched, and RDW_UPDATENOW paints before the call
    // returns, with no pump.
    parent.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(parent.paints, p0 + 1); // painted at once, the child left alone
    EXPECT_EQ(child.paints, c0);
    parent.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_EQ(parent.paints, p0 + 2);
    EXPECT_EQ(child.paints, c0 + 1);
    // Invalidated, then validated before the queue runs: no paint.
    parent.Invalidate();
    parent.RedrawWindow(nullptr, nullptr, RDW_VALIDATE);
    h.Pump();
    EXPECT_EQ(parent.paints, p0 + 2);
    // Invalidated only: painted when the queue runs.
    parent.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE);
    EXPECT_EQ(parent.paints, p0 + 2);
    h.Pump();
    EXPECT_EQ(parent.paints, p0 + 3);
}

// Asked for on another thread (a player's decoder rendering a scene that its views follow), a
// redraw leaves the window as it is there and is done on the UI thread, the rectangle kept.
TEST(Window, RedrawsAskedForOnAnotherThreadAreDoneOnTheUiThread) {
    Harness h;
    RedPane parent;
    ASSERT_TRUE(parent.CreateEx(0, "P", "", WS_POPUP | WS_VISIBLE, R(0, 0, 100, 100), nullptr, 0));
    RedPane child;
    ASSERT_TRUE(child.Create("C", "", WS_CHILD | WS_VISIBLE, R(10, 10, 50, 50), &parent, 1));
    h.Pump();
    const int p0 = parent.paints, c0 = child.paints;
    std::thread worker([&] {
        const RECT area = R(1, 2, 30, 35);
        child.InvalidateRect(&area);
        parent.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        child.UpdateWindow();
    });
    // The join ends without any pumping, so none of the worker's three calls waits for the UI
    // thread.
    worker.join();
    EXPECT_FALSE(FindWindowData(child)->needsPaint);
    EXPECT_FALSE(FindWindowData(parent)->needsPaint);
    EXPECT_EQ(parent.paints, p0);
    // Runs exactly one queued item. That marks the child's area as due, with the rectangle
    // unchanged, but does not paint it yet.
    EXPECT_TRUE(h.GetApp().PumpOne()); // the child's rectangle
    EXPECT_TRUE(FindWindowData(child)->needsPaint);
    EXPECT_EQ(FindWindowData(child)->invalid, R(1, 2, 30, 35));
    EXPECT_EQ(child.paints, c0);
    h.Pump();
    EXPECT_EQ(parent.paints, p0 + 1);
    // One paint, not two: the redraw with RDW_ALLCHILDREN also covers the rectangle already due,
    // and the UpdateWindow queued after it finds nothing left to paint.
    EXPECT_EQ(child.paints, c0 + 1);
}

TEST(Window, PaintPumpDispatchesOnlyPaint) {
    Harness h;
    Recorder w;
    ASSERT_TRUE(w.CreateEx(0, "W", "", WS_POPUP | WS_VISIBLE, R(0, 0, 50, 50), nullptr, 0));
    h.Pump();
    w.entries.clear();
    w.PostMessage(WM_USER + 1);
    w.Invalidate();
    PumpPaintMessages(w);
    EXPECT_EQ(w.Count(WM_PAINT), 1);
    EXPECT_EQ(w.Count(WM_USER + 1), 0); // taken and dropped, as the blocking operation wants
    // A second pump tells a message that was removed from one that was only put off.
    h.Pump();
    EXPECT_EQ(w.Count(WM_USER + 1), 0);
    w.PostMessage(WM_USER + 2);
    // Unlike PumpPaintMessages, this dispatches ordinary posts as well.
    EXPECT_EQ(PumpMessages(w), 0);
    EXPECT_EQ(w.Count(WM_USER + 2), 1);
}

TEST(Window, RightToLeftDrawnWindowsMirrorMouseAndPainting) {
    Harness h;
    Recorder parent;
    ASSERT_TRUE(parent.CreateEx(0, "P", "", WS_POPUP | WS_VISIBLE, R(0, 0, 200, 100), nullptr, 0));
    Knob knob;
    ASSERT_TRUE(knob.CreateEx(WS_EX_LAYOUTRTL, "Knob", "", WS_CHILD | WS_VISIBLE, R(0, 0, 100, 50),
                              &parent, 1));
    // The child is 100 wide and mirrored, so x becomes 100 - 1 - 10 = 89, while y is left as it
    // is.
    h.Click(parent, POINT{10, 5});
    EXPECT_EQ(knob.last.x, 89); // 10 pixels from the left edge is x 89 from the right
    EXPECT_EQ(knob.last.y, 5);
}

TEST(Window, ChildMovedUnderAnotherParentKeepsNotifyingItsFirstParent) {
    Harness h;
    Recorder dialog, area;
    ASSERT_TRUE(
        dialog.CreateEx(0, "Dlg", "", WS_POPUP | WS_VISIBLE, R(0, 0, 300, 200), nullptr, 0));
    ASSERT_TRUE(area.Create("Area", "", WS_CHILD | WS_VISIBLE, R(100, 50, 300, 200), &dialog, 5));
    Button pane;
    ASSERT_TRUE(
        pane.Create("Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, R(10, 10, 60, 30), &dialog, 21));
    // Returns the previous parent. Parent and owner part ways here: area now places the pane,
    // while dialog goes on receiving its notifications.
    EXPECT_EQ(pane.SetParent(&area), &dialog);
    EXPECT_EQ(pane.GetParent(), &area);
    EXPECT_EQ(pane.GetOwner(), &dialog);
    // The rectangle is now in the new parent's client area.
    h.Click(dialog, POINT{115, 65});
    // The pane now lies at (110, 60) to (160, 80) in dialog coordinates, so the click at (115, 65)
    // hits it. Its command goes to the owner, not to area.
    EXPECT_EQ(dialog.Count(WM_COMMAND, BN_CLICKED), 1);
    EXPECT_EQ(area.Count(WM_COMMAND), 0);
    // Under its own child: refused.
    EXPECT_EQ(::wk::SetParent(area.m_hWnd, pane.m_hWnd), 0u);
    // The refused call returns 0 and changes nothing. Accepting it would have made area and pane
    // each other's ancestors.
    EXPECT_EQ(area.GetParent(), &dialog);
}

TEST(Window, TopLevelWindowsMinimiseMaximiseAndRestore) {
    Harness h;
    SetScreenSize(SIZE{1280, 800});
    Recorder w;
    ASSERT_TRUE(w.CreateEx(0, "Main", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, R(50, 40, 450, 340),
                           nullptr, 0));
    // Reads the newest recorded WM_SIZE, so at least one must have arrived before it is called.
    auto lastSize = [&] { return w.Of(WM_SIZE).back(); };
    w.ShowWindow(SW_MAXIMIZE);
    EXPECT_TRUE(w.IsZoomed());
    EXPECT_EQ(w.GetRectInParent(), R(0, 0, 1280, 800));
    EXPECT_EQ(lastSize().wParam, SIZE_MAXIMIZED);
    EXPECT_EQ(GET_X_LPARAM(lastSize().lParam), 1280);
    w.ShowWindow(SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(w));
    EXPECT_FALSE(w.IsZoomed());
    EXPECT_EQ(lastSize().wParam, SIZE_MINIMIZED);
    const size_t sizes = w.Of(WM_SIZE).size();
    w.ShowWindow(SW_HIDE); // hiding keeps the state
    w.ShowWindow(SW_SHOW);
    EXPECT_TRUE(w.IsIconic());
    EXPECT_EQ(w.Of(WM_SIZE).size(), sizes);
    // Goes straight from minimised to the normal rectangle and does not stop at the maximised
    // state in between.
    w.ShowWindow(SW_RESTORE);
    EXPECT_FALSE(w.IsIconic());
    EXPECT_EQ(w.GetRectInParent(), R(50, 40, 450, 340)); // as before it was maximised
    EXPECT_EQ(lastSize().wParam, SIZE_RESTORED);
    // Children have no such states.
    Recorder child;
    ASSERT_TRUE(child.Create("C", "", WS_CHILD | WS_VISIBLE, R(0, 0, 10, 10), &w, 1));
    // Ignored for a child window: neither the state nor the rectangle changes.
    child.ShowWindow(SW_MAXIMIZE);
    EXPECT_FALSE(child.IsZoomed());
    EXPECT_EQ(child.GetRectInParent(), R(0, 0, 10, 10));
}

TEST(Window, SetWindowPosOrdersSiblingsMovesAndShows) {
    Harness h;
    Recorder parent, a, b;
    ASSERT_TRUE(parent.CreateEx(0, "P", "", WS_POPUP | WS_VISIBLE, R(0, 0, 200, 100), nullptr, 0));
    ASSERT_TRUE(a.Create("A", "", WS_CHILD | WS_VISIBLE, R(0, 0, 50, 50), &parent, 1));
    ASSERT_TRUE(b.Create("B", "", WS_CHILD | WS_VISIBLE, R(0, 0, 50, 50), &parent, 2));
    auto topAt = [&] { return parent.ChildWindowFromPoint(POINT{10, 10}); };
    EXPECT_EQ(topAt(), a.m_hWnd); // later children start below
    // A null insert-after window means the top of the siblings. The zero position and size are
    // ignored because of the two SWP_NO flags.
    EXPECT_TRUE(b.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(topAt(), b.m_hWnd);
    EXPECT_TRUE(::wk::SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(topAt(), a.m_hWnd);
    EXPECT_TRUE(::wk::SetWindowPos(a, b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE)); // after b: below
    EXPECT_EQ(topAt(), b.m_hWnd);

    a.entries.clear();
    // With SWP_NOSIZE the zero width and height are not applied, so the window keeps its 50 by 50
    // size and gets no WM_SIZE.
    EXPECT_TRUE(a.SetWindowPos(nullptr, 20, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_HIDEWINDOW));
    EXPECT_EQ(a.GetRectInParent().left, 20);
    EXPECT_EQ(a.GetRectInParent().Width(), 50);
    EXPECT_EQ(a.Count(WM_SIZE), 0);
    EXPECT_FALSE(a.IsWindowVisible());
    EXPECT_TRUE(a.SetWindowPos(nullptr, 0, 0, 70, 40, SWP_NOMOVE | SWP_NOZORDER | SWP_SHOWWINDOW));
    EXPECT_EQ(a.Count(WM_SIZE), 1);
    EXPECT_TRUE(a.IsWindowVisible());

    EXPECT_TRUE(::wk::SetWindowPos(parent, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_TRUE(parent.GetExStyle() & WS_EX_TOPMOST);
    EXPECT_TRUE(::wk::SetWindowPos(parent, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_FALSE(parent.GetExStyle() & WS_EX_TOPMOST);
}

TEST(Window, DrawingOutsidePaintShowsWithoutARepaint) {
    Harness h;
    RedPane pane;
    ASSERT_TRUE(pane.CreateEx(0, "Red", "", WS_POPUP | WS_VISIBLE, R(0, 0, 40, 20), nullptr, 0));
    h.Pump();
    ASSERT_EQ(pane.paints, 1);
    auto pixel = [&](int x, int y) {
        const gfx::Image img = h.Render(pane);
        // Masks off the top byte, so only the colour channels are compared.
        return img.GetPixel(x, y) & 0xFFFFFFu;
    };
    // Sampled from the rendering itself, so the comparisons do not depend on the image's channel
    // order.
    const std::uint32_t red = pixel(5, 5);
    {
        ClientCanvas dc(&pane); // an inverted tracking line
        // Covers x 10 to 12, since the right edge is exclusive: (11, 5) changes and (5, 5) does
        // not. Inverting the same area again restores it.
        dc.PatInvert(RECT{10, 0, 13, 20});
    }
    EXPECT_NE(pixel(11, 5), red);
    EXPECT_EQ(pixel(5, 5), red);
    {
        ClientCanvas dc(&pane);
        dc.PatInvert(RECT{10, 0, 13, 20});
    }
    EXPECT_EQ(pixel(11, 5), red); // drawn twice, it is gone
    // Still the first paint: neither the direct drawing nor the rendering made the window repaint.
    EXPECT_EQ(pane.paints, 1);
    // An area invalidated before stays due.
    pane.Invalidate();
    { ClientCanvas dc(&pane); }
    // Opening a client canvas does not clear the invalid area, so the paint asked for before it
    // still comes.
    h.Pump();
    EXPECT_EQ(pane.paints, 2);
}

TEST(Window, ScreenPixelsShowTheWindowOnTop) {
    Harness h;
    h.SetDesktopColor(RGB(0, 0, 128));
    RedPane pane;
    ASSERT_TRUE(
        pane.CreateEx(0, "Red", "", WS_POPUP | WS_VISIBLE, R(100, 100, 140, 120), nullptr, 0));
    EXPECT_EQ(GetScreenPixel(POINT{110, 110}), RGB(255, 0, 0));
    // The pane starts at x = 100, so 99 is just left of it and shows the desktop colour. A point
    // off the screen gives 0xFFFFFFFF instead of a colour.
    EXPECT_EQ(GetScreenPixel(POINT{99, 110}), RGB(0, 0, 128));
    EXPECT_EQ(GetScreenPixel(POINT{-1, 0}), 0xFFFFFFFFu);
}

TEST(Window, OwnMouseLoopEndsOnButtonUpEscapeOrCaptureLoss) {
    Harness h;
    Recorder w, other;
    ASSERT_TRUE(w.CreateEx(0, "Picker", "", WS_POPUP | WS_VISIBLE, R(0, 0, 100, 100), nullptr, 0));
    ASSERT_TRUE(
        other.CreateEx(0, "Other", "", WS_POPUP | WS_VISIBLE, R(200, 0, 300, 100), nullptr, 0));
    std::vector<POINT> seen;
    auto track = [&](const MSG& m) {
        seen.push_back(POINT{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)});
    };
    // RunMouseLoop returns only when the loop ends, so the input has to be lined up beforehand and
    // is played while it runs.
    h.DuringLoop([&] { h.Move(w, POINT{5, 5}); });
    h.DuringLoop([&] {
        h.Move(w, POINT{150, 9});
    }); // outside the window: the capture still brings it
    h.DuringLoop([&] { h.Release(w, POINT{150, 9}); });
    EXPECT_EQ(RunMouseLoop(w, track), MouseLoopEnd::ButtonUp);
    // Two moves and the final button-up: the message that ends the loop is handed to the callback
    // too.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].x, 150);
    EXPECT_EQ(w.Count(WM_MOUSEMOVE), 0); // the loop took them
    EXPECT_EQ(GetCapture(), 0u);

    h.DuringLoop([&] { h.Key(VK_ESCAPE, {}, w); });
    EXPECT_EQ(RunMouseLoop(w, track), MouseLoopEnd::Escape);
    h.DuringLoop([&] { other.SetCapture(); });
    EXPECT_EQ(RunMouseLoop(w, track), MouseLoopEnd::CaptureLost);
    // When the loop ends because another window took the capture, it leaves the new holder's
    // capture in place.
    EXPECT_EQ(GetCapture(), other.m_hWnd);
}

TEST(Window, KeysTranslateToTheCharactersTheyType) {
    Harness h;
    struct Case {
        int vk;
        std::vector<int> held;
        char32_t layoutChar; // what the backend recorded for the key (0: nothing)
        wchar_t expected;    // 0: no character
    };
    const Case cases[] = {
        {'A', {}, 0, L'a'},
        {'A', {VK_SHIFT}, 0, L'A'},
        {'7', {}, 0, L'7'},
        {VK_SPACE, {}, 0, L' '},
        {'A', {VK_CONTROL}, 0, 0},
        {VK_RETURN, {}, 0, 0},
        {0xDE, {}, U'\u00E9', L'\u00E9'}, // a layout key typing e acute
    };
    for (const Case& c : cases) {
        for (int k : c.held)
            h.SetKeyState(k, true);
        // Passing 0 records no character for the key, so those rows test the plain mapping, and
        // the last row tests a character supplied by the layout.
        h.GetApp().SetKeyChar(c.vk, c.layoutChar);
        BYTE state[256];
        ASSERT_TRUE(GetKeyboardState(state));
        wchar_t buf[2] = {};
        // Returns how many characters were written: 1 for a key that types, 0 for Ctrl+A or
        // Return, which leave the buffer at zero.
        EXPECT_EQ(ToUnicode(UINT(c.vk), 0, state, buf, 2, 0), c.expected ? 1 : 0) << c.vk;
        EXPECT_EQ(buf[0], c.expected) << c.vk;
        // Releases the held keys, or a Shift or Ctrl from one row would change the result of the
        // next.
        for (int k : c.held)
            h.SetKeyState(k, false);
    }
}

TEST(Window, InputMethodTextArrivesAsImeCharactersAndDefaultsToCharacters) {
    Harness h;
    Recorder editor, plain;
    ASSERT_TRUE(
        editor.CreateEx(0, "Editor", "", WS_POPUP | WS_VISIBLE, R(0, 0, 10, 10), nullptr, 0));
    ASSERT_TRUE(plain.CreateEx(0, "Plain", "", WS_POPUP | WS_VISIBLE, R(0, 0, 10, 10), nullptr, 0));
    // Having an answer, even 0, keeps the message from default processing, so no WM_CHAR follows
    // in this window.
    editor.answers[WM_IME_CHAR] = 0; // handles the input method's characters itself
    // The characters of WM_IME_CHAR and WM_CHAR a window saw, in order ('I' or 'C', value).
    auto typed = [](const Recorder& w) {
        std::vector<std::pair<char, WPARAM>> out;
        for (const auto& e : w.entries)
            if (e.msg == WM_IME_CHAR || e.msg == WM_CHAR)
                out.emplace_back(e.msg == WM_IME_CHAR ? 'I' : 'C', e.wParam);
        return out;
    };
    using Seen = std::vector<std::pair<char, WPARAM>>;

    // One message per UTF-16 unit: e acute, then the two halves of a character beyond the BMP.
    editor.SetFocus();
    h.ImeCommit(u"\u00E9\U0001F600");
    // U+1F600 does not fit one UTF-16 unit and arrives as 0xD83D followed by 0xDE00.
    EXPECT_EQ(typed(editor), (Seen{{'I', 0xE9}, {'I', 0xD83D}, {'I', 0xDE00}}));
    for (const auto& e : editor.Of(WM_IME_CHAR))
        EXPECT_EQ(e.lParam, 1);
    // An ordinary key press still comes as WM_KEYDOWN and WM_CHAR.
    editor.entries.clear();
    // Key and Type together stand for one press, and between them they yield one WM_KEYDOWN and
    // one WM_CHAR.
    h.Key('A');
    h.Type("a");
    EXPECT_EQ(editor.Count(WM_KEYDOWN), 1);
    EXPECT_EQ(typed(editor), (Seen{{'C', 'a'}}));

    // Left to default processing, the committed characters follow as WM_CHAR, whole characters.
    plain.SetFocus();
    h.ImeCommit(u"\u00E9\U0001F600");
    // The WM_CHARs come after all the WM_IME_CHARs. The two halves are joined into one message
    // whose wParam, 0x1F600, is wider than a UTF-16 unit.
    EXPECT_EQ(typed(plain),
              (Seen{{'I', 0xE9}, {'I', 0xD83D}, {'I', 0xDE00}, {'C', 0xE9}, {'C', 0x1F600}}));
    EXPECT_EQ(plain.Of(WM_CHAR)[0].lParam, 1);
    // A half without its partner types nothing.
    plain.entries.clear();
    h.ImeCommit(u"\xDE00\xD83D\x0061"); // a lone second half, a lone first half, then a
    // All three units are still reported as WM_IME_CHAR. The first half is dropped because no
    // second half follows it, and the a after it is typed normally.
    EXPECT_EQ(typed(plain), (Seen{{'I', 0xDE00}, {'I', 0xD83D}, {'I', 'a'}, {'C', 'a'}}));
}

TEST(Window, KeyStateAndShowCursorCount) {
    Harness h;
    EXPECT_EQ(GetKeyState(VK_CONTROL) & 0x8000, 0);
    h.SetKeyState(VK_CONTROL, true);
    // The 0x8000 bit is the one that means the key is down.
    EXPECT_NE(GetKeyState(VK_CONTROL) & 0x8000, 0);
    h.SetKeyState(VK_CONTROL, false);
    // ShowCursor returns the new count, which starts at 0. Two hides need two shows to get back to
    // it.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
}

} // namespace
} // namespace wk
