/*
 * Runs the message loop of a windowing core on top of a pluggable Backend. Calls from worker
 * threads, posted messages and timer expiries wait in queues, and PumpOne takes them out one at a
 * time; Dispatch hands each to its window's WindowProc, after filters, mirroring and
 * pre-translation for posted input. Idle steps refresh command state and run deferred calls, with
 * bookkeeping that lets a modal loop finish the calls queued behind the one that opened it. The
 * free functions reach the same state through the one global App.
 */
#include "platform/window/core/App.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/win/Log.h"
#include "platform/window/core/Dialog.h"
#include "platform/window/core/WindowData.h"

namespace wk {

namespace app_calls {

App* g_App = nullptr;
DpiValue g_Dpi;

// One call from a worker to the UI thread. The queue and the waiting worker share it, so it
// outlives whichever lets go first. State moves from Queued to Running to Done, or from Queued to
// Abandoned when the worker gives up, and each change is made under Impl::mutex.
struct SentCall {
    enum class State { Queued, Running, Done, Abandoned };
    HWND h = 0;
    UINT msg = 0;
    WPARAM w = 0;
    LPARAM l = 0;
    LRESULT result = 0;
    State state = State::Queued;
    std::condition_variable done;
};

// due is the next expiry in the backend's milliseconds; pending marks an expiry not yet delivered,
// firedAt the time it was due, and sequence breaks ties in the order the timers were set.
struct Timer {
    UINT interval = 0;
    std::uint64_t due = 0;
    bool pending = false;
    std::uint64_t firedAt = 0;
    std::uint64_t sequence = 0;
};

bool IsInput(UINT msg) {
    return (msg >= WM_KEYDOWN && msg <= WM_SYSKEYUP) ||
           (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST);
}

// Walks from h up through its parents, so a registered window counts as within itself and within
// each ancestor. A filter of 0 matches every handle.
bool Within(HWND h, HWND filter) {
    if (filter == 0)
        return true;
    for (WindowData* d = FindWindowData(h); d; d = FindWindowData(d->parent))
        if (d->hwnd == filter)
            return true;
    return false;
}

} // namespace app_calls
using namespace app_calls;

// mutex guards sent, posted, timers, timerSequence and the state of each SentCall, since workers
// reach the queues. Apart from uiThread, fixed at construction, the other members are used without
// a lock and so belong to the UI thread. The mutex is not recursive: no window procedure, filter
// or backend call may run while it is held, as these can come back through Post or SetTimer.
struct App::Impl {
    std::thread::id uiThread = std::this_thread::get_id();
    mutable std::mutex mutex;
    std::deque<std::shared_ptr<SentCall>> sent;
    std::deque<MSG> posted;
    std::map<std::pair<HWND, UINT_PTR>, Timer> timers;
    std::uint64_t timerSequence = 0;
    std::vector<CmdUIProvider*> providers;
    std::vector<Dialog*> modal;
    std::array<std::uint8_t, 256> keys{};
    int charKey = 0; // the key whose character is known
    char32_t keyChar = 0;
    std::vector<HWND> trackLeave;
    HWND hover = 0;
    bool quit = false;
    int quitCode = 0;
    std::vector<MessageFilter> filters;
    std::vector<std::function<void()>> idleCalls;
    // A pass of idle calls: those queued when it began, each leaving as it runs.
    struct IdlePass {
        std::deque<std::function<void()>> calls;
    };
    std::vector<std::shared_ptr<IdlePass>> passes; // the passes running now, innermost last
    // For a modal loop: how many passes ran when it was entered. Each of them has a call waiting
    // on the loop (the one that opened it, or one whose own message pump did), so the loop's idle
    // steps run the calls behind them, outermost pass first, and only while none of the calls
    // begun inside the loop is running (a call's own message pump leaves them queued).
    std::map<Dialog*, std::size_t> modalDepths;
    // The toolkit's own modal loops, innermost last: the passes running and the dialogs' loops
    // open when each was entered, and whether it is closing.
    struct ToolkitModal {
        std::size_t depth = 0;
        // Equals modal.size() while no Dialog has opened since; OnIdle uses this to tell whether
        // the toolkit's loop is the innermost.
        std::size_t dialogs = 0;
        std::function<bool()> ended;
    };
    std::vector<ToolkitModal> toolkitModals;
    // From a loop entered while `depth` passes ran, and only while no pass begun inside it runs:
    // the calls waiting in those passes, outermost pass first, until the loop is closing. A
    // toolkit's box is asked before each call (eachCall): once it is answered, the calls after
    // that answer are the outer loop's, and one of them may answer the box around it.
    void RunCallsBehind(std::size_t depth, const std::function<bool()>& ended, bool eachCall) {
        // Example: A opens a dialog from the first pass, so depth is 1. While B, taken from that
        // same pass, runs, passes.size() is 2 and a nested idle step of the dialog returns here.
        if (depth == 0 || depth != passes.size())
            return;
        const std::vector<std::shared_ptr<IdlePass>> waiting = passes;
        // Without eachCall, ended is asked only here, so a pass once resumed runs to its end even
        // if the dialog closes meanwhile.
        for (const auto& pass : waiting)
            if (!pass->calls.empty() && !ended())
                RunPass(pass, eachCall ? &ended : nullptr);
    }
    // Runs the pass's calls in order, until `stop` says so before one.
    void RunPass(const std::shared_ptr<IdlePass>& pass,
                 const std::function<bool()>* stop = nullptr) {
        // A pass resumed from a modal loop is pushed a second time; both entries share one deque,
        // so the outer RunPass later finds only what the loop left over.
        passes.push_back(pass);
        struct Leave {
            std::vector<std::shared_ptr<IdlePass>>& passes;
            ~Leave() { passes.pop_back(); }
        } leave{passes};
        while (!pass->calls.empty() && !(stop && (*stop)())) {
            // The call leaves the deque before it runs: a modal loop inside it continues with the
            // front of the same deque and would otherwise start this call again.
            std::function<void()> call = std::move(pass->calls.front());
            pass->calls.pop_front();
            call();
        }
    }
    ProfileReader reader;
    ProfileWriter writer;
    ProfileIntReader intReader;
    ProfileIntWriter intWriter;
    std::map<std::pair<std::string, std::string>, std::string>
        profile; // used when no store is plugged in
};

App::App() : m_Impl(std::make_unique<Impl>()) {
    if (g_App)
        QC_LOG_ERROR("a second application object replaces the first");
    g_App = this;
}

App::~App() {
    // Windows still open go now, while their objects can still run.
    for (HWND h : WindowRegistry::Get().TopLevel())
        DestroyWindow(h);
    // Another App may have taken over g_App since; its pointer must stay.
    if (g_App == this)
        g_App = nullptr;
}

App* App::Get() {
    return g_App;
}
App* AfxGetApp() {
    return g_App;
}
Wnd* AfxGetMainWnd() {
    return g_App ? g_App->m_pMainWnd : nullptr;
}

void App::SetBackend(Backend* backend) {
    m_Backend = backend;
}

bool App::IsUiThread() const {
    return std::this_thread::get_id() == m_Impl->uiThread;
}

// ---- queue
// -------------------------------------------------------------------------------------------------

BOOL App::Post(HWND h, UINT msg, WPARAM w, LPARAM l) {
    // Handle 0 is allowed and posts a message for no window; an unregistered handle is refused.
    if (h != 0 && !FindWindowData(h))
        return FALSE;
    MSG m;
    m.hwnd = h, m.message = msg, m.wParam = w, m.lParam = l;
    {
        std::lock_guard lock(m_Impl->mutex);
        m_Impl->posted.push_back(m);
    }
    if (m_Backend)
        m_Backend->Wake();
    return TRUE;
}

void App::PostInput(const MSG& msg) {
    {
        std::lock_guard lock(m_Impl->mutex);
        m_Impl->posted.push_back(msg);
    }
    if (m_Backend)
        m_Backend->Wake();
}

LRESULT App::Dispatch(HWND h, UINT msg, WPARAM w, LPARAM l) {
    WindowData* d = FindWindowData(h);
    if (!d)
        return 0; // the window is gone: nothing answers
    Wnd* o = d->object ? d->object : Wnd::FromHandle(h);
    // Redraws asked for off the UI thread, done here.
    if (msg == WM_REDRAWFROMWORKER) {
        o->RedrawWindow(nullptr, nullptr, UINT(w));
        return 0;
    }
    if (msg == WM_INVALIDATEFROMWORKER) {
        // Two 32-bit coordinates travel in each parameter: left and top in w, right and bottom in
        // l, high half first. The cast through int32_t restores the sign: a w of
        // 0x0000000AFFFFFFFF gives left 10 and top -1.
        const auto high = [](std::uint64_t v) {
            return LONG(std::int32_t(std::uint32_t(v >> 32)));
        };
        const auto low = [](std::uint64_t v) { return LONG(std::int32_t(std::uint32_t(v))); };
        const RECT r{high(std::uint64_t(w)), low(std::uint64_t(w)), high(std::uint64_t(l)),
                     low(std::uint64_t(l))};
        o->InvalidateRect(&r, FALSE);
        return 0;
    }
    // current lives on this stack frame, so the object must not keep its address afterwards.
    // Putting back the previous pointer lets nested dispatches to the same object unwind in order.
    MSG current;
    current.hwnd = h, current.message = msg, current.wParam = w, current.lParam = l;
    const MSG* previous = o->m_pCurrentMsg;
    o->m_pCurrentMsg = &current;
    const LRESULT r = o->WindowProc(msg, w, l);
    // The object may have been deleted with its window; touch it only while it is still registered.
    if (WindowData* after = FindWindowData(h);
        after && (after->object == o || after->ownObject.get() == o))
        o->m_pCurrentMsg = previous;
    return r;
}

LRESULT App::Send(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (IsUiThread())
        return Dispatch(h, msg, w, l);
    LRESULT result = 0;
    SendFromWorker(h, msg, w, l, std::numeric_limits<unsigned>::max(), &result);
    return result;
}

// Queues the call, wakes the UI thread and waits for PumpOne to run it. Returns false if the
// window is unknown or the time ran out before the call started. A window destroyed while the call
// waits still yields true, with a result of 0.
bool App::SendFromWorker(HWND h, UINT msg, WPARAM w, LPARAM l, unsigned timeoutMs,
                         LRESULT* result) {
    if (result)
        *result = 0;
    // Waiting here for the UI thread would block the very thread that has to answer.
    if (IsUiThread()) {
        const LRESULT r = Dispatch(h, msg, w, l);
        if (result)
            *result = r;
        return true;
    }
    if (!FindWindowData(h))
        return false;
    auto call = std::make_shared<SentCall>();
    call->h = h, call->msg = msg, call->w = w, call->l = l;
    std::unique_lock lock(m_Impl->mutex);
    m_Impl->sent.push_back(call);
    lock.unlock();
    if (m_Backend)
        m_Backend->Wake();
    lock.lock();
    // The call may already be done when the lock is taken again; the predicate is tested before
    // waiting, so no notification is missed.
    auto finished = [&] { return call->state == SentCall::State::Done; };
    if (timeoutMs == std::numeric_limits<unsigned>::max()) {
        call->done.wait(lock, finished);
    } else if (!call->done.wait_for(lock, std::chrono::milliseconds(timeoutMs), finished)) {
        // PumpOne marks a call Running under the same mutex, so this test cannot race with its
        // start. With a limit of 50 ms, a call still Queued is given up, while one that began at
        // 49 ms is waited for to the end.
        if (call->state == SentCall::State::Queued) {
            // Not started: it never will be, so the caller's data may go.
            call->state = SentCall::State::Abandoned;
            return false;
        }
        call->done.wait(lock, finished); // running: the caller's data is in use until it ends
    }
    if (result)
        *result = call->result;
    return true;
}

// Looks at the queues only: windows that need painting do not count, and an abandoned call still
// counts until PumpOne removes it.
bool App::HasPending() const {
    std::lock_guard lock(m_Impl->mutex);
    if (!m_Impl->sent.empty() || !m_Impl->posted.empty())
        return true;
    for (auto& [key, t] : m_Impl->timers)
        if (t.pending)
            return true;
    return false;
}

// Handles at most one item and returns whether it did, so PumpAll can loop until false. Each call
// tries the sources afresh in the same order: a sent call overtakes posted messages, and a timer
// waits until no matching message or paint is left. The filter does not apply to sent calls, whose
// senders are blocked.
bool App::PumpOne(HWND filter, bool paintOnly) {
    // 1. Calls sent from other threads.
    std::shared_ptr<SentCall> call;
    {
        std::lock_guard lock(m_Impl->mutex);
        while (!m_Impl->sent.empty()) {
            call = m_Impl->sent.front();
            m_Impl->sent.pop_front();
            if (call->state == SentCall::State::Queued) {
                call->state = SentCall::State::Running;
                break;
            }
            call.reset();
        }
    }
    if (call) {
        const LRESULT r = Dispatch(call->h, call->msg, call->w, call->l);
        std::lock_guard lock(m_Impl->mutex);
        call->result = r;
        call->state = SentCall::State::Done;
        call->done.notify_all();
        return true;
    }
    // 2. Posted and input messages, in order.
    MSG msg;
    bool have = false;
    {
        std::lock_guard lock(m_Impl->mutex);
        for (auto it = m_Impl->posted.begin(); it != m_Impl->posted.end(); ++it) {
            if (!Within(it->hwnd, filter))
                continue;
            msg = *it;
            m_Impl->posted.erase(it);
            have = true;
            break;
        }
    }
    if (have) {
        if (msg.message == WM_QUIT) {
            m_Impl->quit = true;
            m_Impl->quitCode = int(msg.wParam);
        } else if (!paintOnly) {
            DispatchMessage(msg);
        }
        return true;
    }
    // 3. Paint, for windows the core paints itself.
    for (HWND top : WindowRegistry::Get().TopLevel()) {
        // Depth first, parent before children, and children in list order, as they are pushed in
        // reverse. One window is painted per call; the next search starts afresh because painting
        // may change the tree.
        std::vector<HWND> stack{top};
        while (!stack.empty()) {
            const HWND h = stack.back();
            stack.pop_back();
            WindowData* d = FindWindowData(h);
            if (!d || !(d->style & WS_VISIBLE))
                continue;
            if (d->needsPaint && d->redrawOff == 0 && !(d->peer && d->peer->NativePaint()) &&
                Within(h, filter)) {
                Dispatch(h, WM_PAINT, 0, 0);
                // Cleared even if the handler did not validate the window; otherwise PumpAll could
                // find the same window again without end.
                if (WindowData* after = FindWindowData(h))
                    after->needsPaint = false;
                return true;
            }
            for (auto it = d->children.rbegin(); it != d->children.rend(); ++it)
                stack.push_back(*it);
        }
    }
    if (paintOnly)
        return false;
    // 4. Timers, the one that fired first first.
    std::pair<HWND, UINT_PTR> key{0, 0};
    {
        std::lock_guard lock(m_Impl->mutex);
        const Timer* best = nullptr;
        for (auto& [k, t] : m_Impl->timers) {
            if (!t.pending || !Within(k.first, filter))
                continue;
            // Earlier due time first, then the older SetTimer: of expiries at 100 and 90, the one
            // at 90 goes first, and two at 90 go by sequence.
            if (!best || t.firedAt < best->firedAt ||
                (t.firedAt == best->firedAt && t.sequence < best->sequence))
                best = &t, key = k;
        }
        if (!best)
            return false;
        // Cleared before dispatch, so an expiry during the handler can mark the timer again.
        m_Impl->timers[key].pending = false;
    }
    MSG timer;
    timer.hwnd = key.first, timer.message = WM_TIMER, timer.wParam = key.second;
    DispatchMessage(timer);
    return true;
}

int App::PumpAll(HWND filter, bool paintOnly) {
    int n = 0;
    while (PumpOne(filter, paintOnly))
        ++n;
    return n;
}

void App::PushMessageFilter(MessageFilter filter) {
    m_Impl->filters.push_back(std::move(filter));
}

void App::PopMessageFilter() {
    if (!m_Impl->filters.empty())
        m_Impl->filters.pop_back();
}

// Order matters: the top filter sees the coordinates as they were posted, the mirroring follows,
// and pre-translation and the window procedure see the mirrored ones. A filter or pre-translation
// that returns true ends the message.
void App::DispatchMessage(MSG& msg) {
    if (msg.hwnd == 0)
        return; // thread messages have no window procedure here
    if (!m_Impl->filters.empty() && IsInput(msg.message)) {
        MessageFilter filter = m_Impl->filters.back(); // a copy: the filter may pop itself
        if (filter(msg))
            return;
    }
    // A drawn right-to-left window sees mouse x mirrored, so its coordinates match its mirrored
    // drawing.
    if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST &&
        msg.message != WM_MOUSEWHEEL && msg.message != WM_MOUSEHWHEEL) {
        // The wheel messages are left out because their position is in screen coordinates, not
        // client ones.
        WindowData* d = FindWindowData(msg.hwnd);
        if (d && (d->exStyle & WS_EX_LAYOUTRTL) && !d->isNative) {
            // For a client width of 200, x = 10 becomes 200 - 1 - 10 = 189, and the edge columns 0
            // and 199 swap.
            RECT client;
            Wnd::FromHandle(msg.hwnd)->GetClientRect(&client);
            msg.lParam = MAKELPARAM(int(client.right) - 1 - GET_X_LPARAM(msg.lParam),
                                    GET_Y_LPARAM(msg.lParam));
        }
    }
    if (IsInput(msg.message) && PreTranslateMessage(&msg))
        return;
    Dispatch(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

BOOL App::PreTranslateMessage(MSG* msg) {
    // From the target up to its top-level window, as the framework walks it.
    for (WindowData* d = FindWindowData(msg->hwnd); d; d = FindWindowData(d->parent)) {
        if (Wnd* w = d->object; w && w->PreTranslateMessage(msg))
            return TRUE;
        if (!FindWindowData(msg->hwnd))
            return TRUE; // the target went away while being translated
    }
    return FALSE;
}

void App::CallWhenIdle(std::function<void()> fn) {
    if (fn)
        m_Impl->idleCalls.push_back(std::move(fn));
}

bool App::HasIdleCalls() const {
    return !m_Impl->idleCalls.empty();
}

// Returns TRUE while deferred calls remain, to ask for another idle step. The command state is
// refreshed only at count 0.
BOOL App::OnIdle(LONG count) {
    if (count == 0) {
        UpdateCmdUI();
        for (HWND top : WindowRegistry::Get().TopLevel())
            if (WindowData* d = FindWindowData(top); d && (d->style & WS_VISIBLE))
                SendMessage(top, WM_IDLEUPDATECMDUI, TRUE, 0);
    }
    // The toolkit's modal loop, when it is the innermost one.
    if (!m_Impl->toolkitModals.empty() &&
        m_Impl->toolkitModals.back().dialogs == m_Impl->modal.size()) {
        // A copy: a call run here may open another box (and grow the list).
        const Impl::ToolkitModal loop = m_Impl->toolkitModals.back();
        m_Impl->RunCallsBehind(loop.depth, loop.ended, true);
    }
    // Without a modal window nothing else idles; with one, its idle step comes first.
    if (!GetModal())
        RunIdleCalls();
    return HasIdleCalls() ? TRUE : FALSE;
}

// A pass starts only when no sent call, posted message or timer is waiting, so deferred work gives
// way to them.
void App::RunIdleCalls() {
    if (m_Impl->idleCalls.empty() || HasPending())
        return;
    // Calls queued while these run wait for the next pass. One that runs a modal loop leaves
    // the calls behind it to that loop (ModalIdle), in order.
    auto pass = std::make_shared<Impl::IdlePass>();
    for (auto& call : m_Impl->idleCalls)
        pass->calls.push_back(std::move(call));
    m_Impl->idleCalls.clear();
    m_Impl->RunPass(pass);
}

// One idle step of a dialog's own loop: refresh at count 0, WM_KICKIDLE to the dialog, then the
// calls left in interrupted passes, then newly queued ones. OnIdle starts no new pass while
// GetModal returns a dialog, which keeps this order.
BOOL App::ModalIdle(Dialog& dialog, LONG count) {
    if (count == 0)
        OnIdle(0);
    if (!dialog.m_hWnd || dialog.IsModalDone())
        return FALSE;
    const BOOL more = dialog.SendMessage(WM_KICKIDLE, 0, count) != 0;
    if (auto it = m_Impl->modalDepths.find(&dialog); it != m_Impl->modalDepths.end())
        m_Impl->RunCallsBehind(
            it->second, [&dialog] { return dialog.IsModalDone(); }, false);
    RunIdleCalls();
    return more || HasIdleCalls();
}

// Goes through the queue, so messages posted earlier are taken before the quit flag is set.
void App::PostQuitMessage(int code) {
    MSG m;
    m.message = WM_QUIT, m.wParam = WPARAM(code);
    PostInput(m);
}

bool App::QuitRequested(int* code) const {
    if (code)
        *code = m_Impl->quitCode;
    return m_Impl->quit;
}

// A second registration is ignored. The pointer is not owned, so a provider must be removed before
// it dies.
void App::AddCmdUIProvider(CmdUIProvider* p) {
    if (std::find(m_Impl->providers.begin(), m_Impl->providers.end(), p) == m_Impl->providers.end())
        m_Impl->providers.push_back(p);
}

void App::RemoveCmdUIProvider(CmdUIProvider* p) {
    std::erase(m_Impl->providers, p);
}

void App::UpdateCmdUI() {
    const auto providers = m_Impl->providers; // a provider may remove itself
    // Walks the copy but checks the live list, so a provider removed by an earlier one in the same
    // round is not called.
    for (CmdUIProvider* p : providers)
        if (std::find(m_Impl->providers.begin(), m_Impl->providers.end(), p) !=
            m_Impl->providers.end())
            p->UpdateCommandUI();
}

// The number of passes running now is what RunCallsBehind compares later. LeaveModal must follow,
// or GetModal would keep returning the dialog and OnIdle would hold back deferred calls.
void App::EnterModal(Dialog* d) {
    m_Impl->modal.push_back(d);
    m_Impl->modalDepths[d] = m_Impl->passes.size();
}
void App::LeaveModal(Dialog* d) {
    std::erase(m_Impl->modal, d);
    m_Impl->modalDepths.erase(d);
}
// An empty ended is replaced by one that answers false, so ToolkitModal::ended can be called
// without a test.
void App::EnterToolkitModal(std::function<bool()> ended) {
    m_Impl->toolkitModals.push_back(
        {m_Impl->passes.size(), m_Impl->modal.size(),
         ended ? std::move(ended) : std::function<bool()>([] { return false; })});
}
void App::LeaveToolkitModal() {
    if (!m_Impl->toolkitModals.empty())
        m_Impl->toolkitModals.pop_back();
}
Dialog* App::GetModal() const {
    return m_Impl->modal.empty() ? nullptr : m_Impl->modal.back();
}

// ---- timers
// ------------------------------------------------------------------------------------------------

void App::SetTimer(HWND h, UINT_PTR id, UINT ms) {
    // Setting an existing id restarts it: an undelivered expiry is dropped and the timer takes a
    // new place in the tie order. An interval of 3 becomes 10, so at now = 1000 it is due at 1010.
    const std::uint64_t now = m_Backend ? m_Backend->NowMs() : 0;
    ms = std::max<UINT>(ms, 10); // the platform's minimum interval
    {
        std::lock_guard lock(m_Impl->mutex);
        Timer& t = m_Impl->timers[{h, id}];
        t.interval = ms;
        t.due = now + ms;
        t.pending = false;
        t.sequence = ++m_Impl->timerSequence;
    }
    // NextTimerDue locks the mutex itself, so the block above must have ended.
    if (m_Backend)
        m_Backend->ScheduleTimers(NextTimerDue());
}

bool App::KillTimer(HWND h, UINT_PTR id) {
    bool found;
    {
        std::lock_guard lock(m_Impl->mutex);
        found = m_Impl->timers.erase({h, id}) > 0;
    }
    if (found && m_Backend)
        m_Backend->ScheduleTimers(NextTimerDue());
    return found;
}

void App::KillTimers(HWND h) {
    std::lock_guard lock(m_Impl->mutex);
    std::erase_if(m_Impl->timers, [h](const auto& kv) { return kv.first.first == h; });
}

// Only marks timers; PumpOne delivers the WM_TIMER. Missed periods merge into one: with interval
// 100 and due 1000, a call at now = 1350 sets firedAt to 1000 and due to 1450. While an earlier
// expiry is undelivered, firedAt keeps its older value, so a waiting timer does not lose its turn.
void App::FireDueTimers(std::uint64_t now) {
    {
        std::lock_guard lock(m_Impl->mutex);
        for (auto& [key, t] : m_Impl->timers) {
            if (t.due > now)
                continue;
            if (!t.pending)
                t.firedAt = t.due, t.pending = true;
            t.due = now + t.interval;
        }
    }
    if (m_Backend)
        m_Backend->ScheduleTimers(NextTimerDue());
}

// Returns the largest 64-bit value when no timer is set.
std::uint64_t App::NextTimerDue() const {
    std::lock_guard lock(m_Impl->mutex);
    std::uint64_t next = std::numeric_limits<std::uint64_t>::max();
    for (auto& [key, t] : m_Impl->timers)
        next = std::min(next, t.due);
    return next;
}

// ---- capture, focus, hover
// ---------------------------------------------------------------------------------

HWND App::SetCapture(HWND h) {
    // An unregistered window changes nothing. m_Capture is switched before WM_CAPTURECHANGED goes
    // out, so the old window's handler already sees the new owner.
    const HWND old = m_Capture;
    if (!FindWindowData(h))
        return old;
    m_Capture = h;
    if (m_Backend)
        m_Backend->CaptureMouse(h);
    if (old && old != h)
        SendMessage(old, WM_CAPTURECHANGED, 0, LPARAM(h));
    return old;
}

void App::ReleaseCapture() {
    const HWND old = m_Capture;
    if (!old)
        return;
    // Cleared first, so a handler that calls ReleaseCapture again returns at once.
    m_Capture = 0;
    if (m_Backend)
        m_Backend->ReleaseMouse(old);
    SendMessage(old, WM_CAPTURECHANGED, 0, 0);
}

void App::CaptureLost() {
    const HWND old = m_Capture;
    if (!old)
        return;
    m_Capture = 0;
    SendMessage(old, WM_CAPTURECHANGED, 0, 0);
}

// h = 0 clears the focus. A missing or disabled window is refused with 0, and the focus stays
// where it was.
HWND App::SetFocus(HWND h) {
    const HWND old = m_Focus;
    if (h == old)
        return old;
    if (h) {
        WindowData* d = FindWindowData(h);
        if (!d || (d->style & WS_DISABLED))
            return 0;
    }
    m_Focus = h;
    if (old)
        SendMessage(old, WM_KILLFOCUS, WPARAM(h));
    // The WM_KILLFOCUS handler may have moved the focus elsewhere; then h gets no WM_SETFOCUS.
    if (h && m_Focus == h) {
        SyncPeer(h, SyncFocus);
        SendMessage(h, WM_SETFOCUS, WPARAM(old));
    }
    return old;
}

void App::TrackLeave(HWND h, bool on) {
    std::erase(m_Impl->trackLeave, h);
    if (on)
        m_Impl->trackLeave.push_back(h);
}

void App::MouseMovedOver(HWND h) {
    const HWND old = m_Impl->hover;
    m_Impl->hover = h;
    if (old == h || !old)
        return;
    // Leaving a window counts only when the new one is not inside it.
    if (Within(h, old))
        return;
    if (std::find(m_Impl->trackLeave.begin(), m_Impl->trackLeave.end(), old) !=
        m_Impl->trackLeave.end()) {
        // One request gives one message; the window must ask again through TrackLeave.
        std::erase(m_Impl->trackLeave, old);
        PostMessage(old, WM_MOUSELEAVE, 0, 0);
    }
}

// Drops timers, capture, focus, leave request and hover without sending WM_CAPTURECHANGED or
// WM_KILLFOCUS. Posted messages stay queued, and Dispatch ignores them once the handle is
// unregistered.
void App::ForgetWindow(HWND h) {
    KillTimers(h);
    if (m_Capture == h) {
        m_Capture = 0;
        if (m_Backend)
            m_Backend->ReleaseMouse(h);
    }
    if (m_Focus == h)
        m_Focus = 0;
    std::erase(m_Impl->trackLeave, h);
    if (m_Impl->hover == h)
        m_Impl->hover = 0;
}

// ---- input state
// -------------------------------------------------------------------------------------------

void App::SetKeyDown(int vk, bool down) {
    if (vk < 0 || vk > 255)
        return;
    // Bit 0x80 means down, bit 0x01 is the toggle. Two presses run 0x00, 0x81, 0x01, 0x80, 0x00;
    // an auto-repeat finds 0x80 already set and does not toggle.
    std::uint8_t& k = m_Impl->keys[size_t(vk)];
    if (down && !(k & 0x80))
        k ^= 0x01; // each press toggles
    k = std::uint8_t(down ? (k | 0x80) : (k & ~0x80));
    if (vk == VK_LCONTROL || vk == VK_RCONTROL) {
        // VK_CONTROL stays down until both sides are up; its toggle bit is left as it is.
        const bool either = (m_Impl->keys[size_t(VK_LCONTROL)] & 0x80) ||
                            (m_Impl->keys[size_t(VK_RCONTROL)] & 0x80);
        std::uint8_t& c = m_Impl->keys[size_t(VK_CONTROL)];
        c = std::uint8_t(either ? (c | 0x80) : (c & ~0x80));
    }
}

// The down bit moves to the sign bit: 0x81 becomes 0x8001, a negative short. A key outside 0 to
// 255 reads as up.
short App::KeyState(int vk) const {
    if (vk < 0 || vk > 255)
        return 0;
    const std::uint8_t k = m_Impl->keys[size_t(vk)];
    return short((k & 0x80 ? 0x8000 : 0) | (k & 0x01));
}

void App::SetKeyChar(int vk, char32_t c) {
    m_Impl->charKey = vk;
    m_Impl->keyChar = c;
}

char32_t App::KeyChar(int vk) const {
    return vk == m_Impl->charKey ? m_Impl->keyChar : 0;
}

// Folds each short back into one byte, 0x8001 to 0x81. Without an App all keys read as up and the
// result is still TRUE.
BOOL GetKeyboardState(BYTE* state) {
    App* app = App::Get();
    if (!state)
        return FALSE;
    for (int vk = 0; vk < 256; ++vk) {
        const short k = app ? app->KeyState(vk) : 0;
        state[vk] = BYTE(((k & 0x8000) ? 0x80 : 0) | (k & 0x01));
    }
    return TRUE;
}

// Tries three sources in turn: the character reported through SetKeyChar, the backend's layout,
// then fixed rules for letters, digits and space. Returns 1 for a character in buf, -1 for a dead
// key and 0 for none. The passed state matters only when nothing was reported.
int ToUnicode(UINT vk, UINT, const BYTE* state, wchar_t* buf, int cch, UINT) {
    App* app = App::Get();
    if (!buf || cch < 1 || vk > 255)
        return 0;
    char32_t c = app ? app->KeyChar(int(vk)) : 0;
    if (!c) {
        BYTE own[256];
        if (!state && GetKeyboardState(own))
            state = own;
        // Shift, Ctrl and Alt count while held, Caps Lock by its toggle. In the fixed rules Shift
        // and Caps Lock cancel out: the A key with both gives a lowercase a.
        const bool shift = state && (state[VK_SHIFT] & 0x80);
        const bool caps = state && (state[VK_CAPITAL] & 0x01);
        const bool ctrl = state && (state[VK_CONTROL] & 0x80);
        const bool alt = state && (state[VK_MENU] & 0x80);
        if (ctrl && !alt)
            return 0; // control combinations type no character here
        // A key the toolkit did not report (a synthesised one): the layout's character, Ctrl+Alt
        // being AltGr.
        if (Backend* backend = app ? app->GetBackend() : nullptr) {
            const int n = backend->LayoutCharacter(vk, shift, ctrl && alt, caps, c);
            if (n != 0 && c != 0 && c <= 0x10FFFF) {
                buf[0] = wchar_t(c);
                if (cch > 1)
                    buf[1] = 0;
                return n < 0 ? -1 : 1;
            }
            c = 0;
        }
        // Keys whose character does not depend on the layout's details.
        if (vk >= 'A' && vk <= 'Z')
            c = char32_t(shift != caps ? vk : vk - 'A' + 'a');
        else if (vk >= '0' && vk <= '9' && !shift)
            c = char32_t(vk);
        else if (vk == UINT(VK_SPACE))
            c = U' ';
    }
    // A reported control character such as 0x0D counts as no character.
    if (c < 32 && c != 0)
        c = 0;
    if (!c)
        return 0;
    buf[0] = wchar_t(c);
    if (cch > 1)
        buf[1] = 0;
    return 1;
}

short GetKeyState(int vk) {
    App* app = App::Get();
    return app ? app->KeyState(vk) : 0;
}

short GetAsyncKeyState(int vk) {
    return short(GetKeyState(vk) & 0x8000);
}

HCURSOR LoadCursor(HCURSOR standardId) {
    return standardId;
}

HCURSOR SetCursor(HCURSOR c) {
    App* app = App::Get();
    if (!app)
        return 0;
    const HCURSOR old = std::exchange(app->m_Cursor, c);
    if (app->GetBackend() && old != c)
        app->GetBackend()->SetCursorShape(c);
    return old;
}

HCURSOR GetCursor() {
    App* app = App::Get();
    return app ? app->m_Cursor : 0;
}

int ShowCursor(BOOL show) {
    App* app = App::Get();
    if (!app)
        return 0;
    // A display count as in Win32: the pointer shows while it is 0 or more. From 0, two hides give
    // -2 and two shows are needed; the backend is called only when visibility changes.
    const bool wasVisible = app->m_ShowCursorCount >= 0;
    app->m_ShowCursorCount += show ? 1 : -1;
    const bool visible = app->m_ShowCursorCount >= 0;
    if (visible != wasVisible && app->GetBackend())
        app->GetBackend()->SetCursorVisible(visible);
    return app->m_ShowCursorCount;
}

BOOL SetCursorPos(int x, int y) {
    App* app = App::Get();
    if (!app)
        return FALSE;
    app->m_CursorPos = POINT{x, y};
    if (app->GetBackend())
        app->GetBackend()->WarpPointer(app->m_CursorPos);
    return TRUE;
}

COLORREF GetScreenPixel(POINT screen) {
    App* app = App::Get();
    // 0xFFFFFFFF is the value of CLR_INVALID; RGB() leaves the top byte 0, so no colour built by
    // it is equal.
    if (!app || !app->GetBackend())
        return 0xFFFFFFFFu;
    return app->GetBackend()->ReadScreenPixel(screen);
}

void Beep() {
    App* app = App::Get();
    if (app && app->GetBackend())
        app->GetBackend()->Beep();
}

BOOL GetCursorPos(POINT* p) {
    App* app = App::Get();
    if (!app || !p)
        return FALSE;
    *p = app->m_CursorPos;
    return TRUE;
}

DpiValue Dpi() {
    return g_Dpi;
}
void SetDpi(DpiValue dpi) {
    g_Dpi = dpi;
}

// ---- profile
// -----------------------------------------------------------------------------------------------

void App::SetProfileStore(ProfileReader reader, ProfileWriter writer) {
    m_Impl->reader = std::move(reader);
    m_Impl->writer = std::move(writer);
}

// A plugged-in reader is the only source: when it fails, def is returned and the in-memory map is
// not consulted.
std::string App::GetProfileString(const std::string& section, const std::string& entry,
                                  const std::string& def) {
    std::string value;
    if (m_Impl->reader)
        return m_Impl->reader(section, entry, value) ? value : def;
    auto it = m_Impl->profile.find({section, entry});
    return it == m_Impl->profile.end() ? def : it->second;
}

BOOL App::WriteProfileString(const std::string& section, const std::string& entry,
                             const std::string& value) {
    if (m_Impl->writer)
        return m_Impl->writer(section, entry, value) ? TRUE : FALSE;
    m_Impl->profile[{section, entry}] = value;
    return TRUE;
}

void App::SetProfileIntStore(ProfileIntReader reader, ProfileIntWriter writer) {
    m_Impl->intReader = std::move(reader);
    m_Impl->intWriter = std::move(writer);
}

// Without an integer store the value is read as decimal text, the form WriteProfileInt writes. The
// whole text must parse: "12" gives 12, while "12x" or an empty text gives def.
UINT App::GetProfileInt(const std::string& section, const std::string& entry, int def) {
    if (m_Impl->intReader) {
        int value = 0;
        return UINT(m_Impl->intReader(section, entry, value) ? value : def);
    }
    const std::string text = GetProfileString(section, entry, {});
    if (text.empty())
        return UINT(def);
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    return end && *end == 0 ? UINT(v) : UINT(def);
}

BOOL App::WriteProfileInt(const std::string& section, const std::string& entry, int value) {
    if (m_Impl->intWriter)
        return m_Impl->intWriter(section, entry, value) ? TRUE : FALSE;
    return WriteProfileString(section, entry, std::to_string(value));
}

// ---- pumps
// -------------------------------------------------------------------------------------------------

int PumpMessages(HWND h) {
    App* app = App::Get();
    if (!app)
        return 0;
    // Native events go first, so messages they queue are handled in the same call.
    if (app->GetBackend())
        app->GetBackend()->ProcessNativeEvents();
    app->PumpAll(h, false);
    return 0;
}

void PumpPaintMessages(HWND h) {
    App* app = App::Get();
    if (!app)
        return;
    if (app->GetBackend())
        app->GetBackend()->ProcessNativeEventsWithoutInput();
    app->PumpAll(h, true);
    // The toolkit paints now what is invalid: the window (with its children), or every window.
    std::vector<HWND> stack;
    if (h)
        stack.push_back(h);
    else
        stack = WindowRegistry::Get().TopLevel();
    while (!stack.empty()) {
        const HWND w = stack.back();
        stack.pop_back();
        WindowData* d = FindWindowData(w);
        if (!d)
            continue;
        if (d->peer && d->needsPaint)
            d->peer->Update();
        // Update can run code that destroys the window, so it is looked up again before its
        // children are read.
        if ((d = FindWindowData(w)))
            stack.insert(stack.end(), d->children.begin(), d->children.end());
    }
}

} // namespace wk
