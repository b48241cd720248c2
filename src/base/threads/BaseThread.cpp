/*
 * Runs an owner's callback on a worker thread, once after each wake signal or time-out, until a
 * stop is requested. Start creates the wake event and a shared state block, launches the thread
 * and waits until it has reported its id; Run then alternates between waiting on the clock and
 * calling the callback. Stop sets the flag, wakes the worker and joins it before freeing what it
 * uses. Both sides hold the state block, so the worker can still finish after its object was
 * destroyed from inside the callback. A manual clock can replace the real one.
 */
#include "base/threads/BaseThread.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "base/log/ThreadName.h"
#include "platform/crash/CrashReport.h"
#include "platform/win/Log.h"

namespace qc {

// ---- events and clocks ----

void CAutoResetEvent::Set() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = true;
    }
    m_cv.notify_one();
}

bool CAutoResetEvent::WaitFor(std::uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_signalled; }))
        return false;
    // Resetting under the same lock lets one signal release only one waiter; several Set calls
    // before a wait count as one.
    m_signalled = false;
    return true;
}

bool CAutoResetEvent::WaitUntil(const std::function<bool()>& expired) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The signal is tested before the expiry, so an event that is both signalled and past its
    // deadline counts as signalled.
    while (!m_signalled) {
        if (expired())
            return false;
        m_cv.wait(lock);
    }
    m_signalled = false;
    return true;
}

void CAutoResetEvent::Poke() {
    // With the lock taken, a waiter either has yet to test its expiry or is already waiting, so
    // the notification cannot fall between the two and get lost.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cv.notify_all();
}

namespace {
class CRealWaitClock : public IWaitClock {
public:
    bool Wait(CAutoResetEvent& event, std::uint32_t timeoutMs) override {
        return event.WaitFor(timeoutMs);
    }
};
} // namespace

IWaitClock& RealWaitClock() {
    static CRealWaitClock clock;
    return clock;
}

bool CManualWaitClock::Wait(CAutoResetEvent& event, std::uint32_t timeoutMs) {
    const std::uint64_t deadline = m_now.load() + timeoutMs;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_waiting.push_back(&event);
        ++m_waitsBegun;
    }
    m_cv.notify_all();
    // The clock's lock is not held here, and the expiry test reads only the atomic time. Advance
    // takes the clock's lock and then the event's, so taking them in the opposite order here could
    // deadlock.
    const bool signalled = event.WaitUntil([this, deadline] { return m_now.load() >= deadline; });
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_waiting.erase(std::find(m_waiting.begin(), m_waiting.end(), &event));
    }
    return signalled;
}

void CManualWaitClock::Advance(std::uint32_t ms) {
    // The time moves before the waiters are poked, so the expiry test they repeat sees the new
    // value.
    m_now += ms;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (CAutoResetEvent* event : m_waiting)
        event->Poke();
}

bool CManualWaitClock::WaitForWaits(std::uint64_t count, std::uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [&] { return m_waitsBegun >= count; });
}

bool CManualWaitClock::WaitForWaiters(std::size_t count, std::uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [&] { return m_waiting.size() >= count; });
}

std::uint64_t CManualWaitClock::WaitsBegun() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waitsBegun;
}

// ---- the worker ----

struct CRootBaseThread::ThreadState {
    std::mutex mutex;
    std::condition_variable cv;
    bool started = false; // the thread has written its id
    bool resumed = true;
    bool finished = false;
    // Set when the object was destroyed from its own callback: the worker must not touch it again.
    std::atomic<bool> abandoned{false};
};

CRootBaseThread::CRootBaseThread() : m_Clock(&RealWaitClock()) {}

// For a CBaseThread the derived destructor has already dealt with the thread; this second call
// finds none and returns at once.
CRootBaseThread::~CRootBaseThread() {
    StopFromDestructor();
}

int CRootBaseThread::Start(int suspend, void* owner, Callback callback, const char* /*eventName*/) {
    if (m_Thread) {
        if (m_Thread->get_id() == std::this_thread::get_id()) {
            // A worker cannot wait for its own end, so it cannot restart itself.
            QC_LOG_ERROR("Worker thread %u cannot restart itself", m_ThreadId.load());
            return 0;
        }
        Stop();
    }
    // Stop leaves the flag at 1, and a new worker would leave its loop at once if the flag were
    // not cleared before the thread starts.
    m_StopFlag.exchange(0);
    m_Owner = owner;
    m_Callback = std::move(callback);
    m_WakeEvent.reset(new (std::nothrow) CAutoResetEvent);
    if (!m_WakeEvent)
        return 0;
    // Each start gets its own block, so flags left by an earlier worker cannot affect this one.
    auto state = std::make_shared<ThreadState>();
    state->resumed = suspend == 0;
    m_State = state;
    try {
        m_Thread = std::make_unique<std::thread>(&CRootBaseThread::ThreadProc, this);
    } catch (const std::exception& e) {
        QC_LOG_ERROR("Thread creation failed: %s", e.what());
        m_WakeEvent.reset();
        m_State.reset();
        return 0;
    }
    // The id is known when Start returns, as owners test it.
    std::unique_lock<std::mutex> lock(state->mutex);
    state->cv.wait(lock, [&] { return state->started; });
    return 1;
}

void CRootBaseThread::Resume() {
    std::shared_ptr<ThreadState> state = m_State;
    if (!state)
        return;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->resumed = true;
    }
    state->cv.notify_all();
}

void CRootBaseThread::RequestStop() {
    // The flag goes first, so a worker woken by the signal finds it set.
    m_StopFlag.exchange(1);
    if (m_WakeEvent)
        m_WakeEvent->Set();
}

void CRootBaseThread::SignalWake() {
    if (m_WakeEvent)
        m_WakeEvent->Set();
}

int CRootBaseThread::Stop() {
    if (!m_Thread)
        return 1;
    if (m_Thread->get_id() == std::this_thread::get_id()) {
        // A worker cannot wait for itself: it ends after the current call; the owner's Stop closes
        // it.
        RequestStop();
        return 1;
    }
    // Comes before Resume, so a worker still held suspended finds the flag at its first test and
    // never calls the callback.
    RequestStop();
    Resume(); // a thread still held suspended must be able to see the flag
    std::shared_ptr<ThreadState> state = m_State;
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        if (!state->cv.wait_for(lock, std::chrono::milliseconds(kStopLimitMs),
                                [&] { return state->finished; })) {
            // Ending the thread forcibly would leave locks held and the heap inconsistent; keep
            // waiting.
            QC_LOG_ERROR("Thread %u did not stop within %u ms; waiting for it to end",
                         m_ThreadId.load(), kStopLimitMs);
            state->cv.wait(lock, [&] { return state->finished; });
        }
    }
    // finished is set just before the worker returns. The join covers the rest, and only after it
    // may the wake event be freed.
    m_Thread->join();
    m_Thread.reset();
    m_State.reset();
    m_WakeEvent.reset();
    m_ThreadId = 0;
    m_Callback = nullptr;
    m_Owner = nullptr;
    return 1;
}

bool CRootBaseThread::WaitUntilEnded(std::uint32_t timeoutMs) const {
    std::shared_ptr<ThreadState> state = m_State;
    if (!state)
        return true;
    std::unique_lock<std::mutex> lock(state->mutex);
    return state->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return state->finished; });
}

void CRootBaseThread::StopFromDestructor() {
    if (m_Thread && m_Thread->get_id() == std::this_thread::get_id()) {
        QC_LOG_ERROR("Worker thread %u destroyed from its own callback", m_ThreadId.load());
        m_StopFlag.exchange(1);
        m_State->abandoned = true;
        // Destroying a std::thread that is still joinable terminates the program, and a thread
        // cannot join itself, so it is detached.
        m_Thread->detach();
        m_Thread.reset();
        return;
    }
    Stop();
}

unsigned CRootBaseThread::ThreadProc(CRootBaseThread* thread) {
    crash::ProtectThread();
    thread->Run();
    return 0;
}

void CRootBaseThread::Run() {
    // The worker's own reference keeps the block alive to the end of this function, even when the
    // object is gone by then.
    std::shared_ptr<ThreadState> state = m_State;
    if (!m_ThreadName.empty())
        logging::SetThreadName(m_ThreadName);
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        // Stored before the suspend wait below, so a suspended worker has an id too.
        m_ThreadId = static_cast<std::uint32_t>(::gettid());
        state->started = true;
        state->cv.notify_all();
        state->cv.wait(lock, [&] { return state->resumed; });
    }
    // COM apartments do not exist here; the loop needs no set-up. The callback is called through
    // a copy, so that one that destroys this object does not destroy the function it runs in.
    const Callback callback = m_Callback;
    while (!m_StopFlag.load()) {
        const bool signalled = m_Clock->Wait(*m_WakeEvent, m_WaitTimeout.load());
        // A stop also signals the event, so the flag is tested again here to keep that wake-up
        // from reaching the callback.
        if (m_StopFlag.load())
            break;
        if (!callback)
            continue;
        callback(!signalled, this);
        // Must come before the test of the stop flag, which is a member of the object that may
        // just have been destroyed.
        if (state->abandoned)
            break; // this object is gone
        if (m_StopFlag.load())
            break;
    }
    std::lock_guard<std::mutex> lock(state->mutex);
    state->finished = true;
    state->cv.notify_all();
}

} // namespace qc
