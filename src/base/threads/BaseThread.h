#pragma once
// The program's worker-thread object. A worker is bound to an owner and one of its member functions
// (the callback); the worker thread waits on an auto-reset wake event with a time-out and calls the
// callback after each wake-up until it is told to stop.
//
// Linux has no safe way to end a thread from outside, so Stop never ends one forcibly: after 5000
// ms it logs an error and keeps waiting. Callbacks must therefore test the stop flag and return
// promptly once it is set. Unlike a bare thread object, destroying any CRootBaseThread stops its
// thread, so a worker can never run on a destroyed object.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qc {

class CAutoResetEvent;

// The clock the worker waits with. Tests inject a manual clock to drive time-outs without sleeping.
class IWaitClock {
public:
    virtual ~IWaitClock() = default;
    // Waits for the event for at most timeoutMs; true when it was signalled, false when the time
    // ran out.
    virtual bool Wait(CAutoResetEvent& event, std::uint32_t timeoutMs) = 0;
};

// An auto-reset event: Set wakes one waiter (or the next one to wait), which resets it.
class CAutoResetEvent {
public:
    void Set();
    // True when signalled (and resets it), false after timeoutMs of real time.
    bool WaitFor(std::uint32_t timeoutMs);
    // Waits until signalled or until expired() turns true; expired is checked under the event's
    // lock and re-checked whenever Poke is called.
    bool WaitUntil(const std::function<bool()>& expired);
    // Wakes the waiters so that they check their expiry again.
    void Poke();

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_signalled = false;
};

// The real clock (steady time).
IWaitClock& RealWaitClock();

// A clock that only moves when told to: waits time out when Advance moves it past their deadline.
class CManualWaitClock : public IWaitClock {
public:
    bool Wait(CAutoResetEvent& event, std::uint32_t timeoutMs) override;
    void Advance(std::uint32_t ms);
    std::uint64_t Now() const { return m_now.load(); }
    // Blocks until at least count waits have begun on this clock in all (real time bounded by
    // timeoutMs).
    bool WaitForWaits(std::uint64_t count, std::uint32_t timeoutMs = 10000);
    std::uint64_t WaitsBegun() const;
    // Blocks until at least count threads are waiting on this clock at the same time.
    bool WaitForWaiters(std::size_t count, std::uint32_t timeoutMs = 10000);

private:
    std::atomic<std::uint64_t> m_now{0};
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::uint64_t m_waitsBegun = 0;
    std::vector<CAutoResetEvent*> m_waiting;
};

class CRootBaseThread {
public:
    // The callback, bound to its owner: timed-out flag (true when the wait ran out) and the calling
    // thread.
    using Callback = std::function<void(bool timedOut, CRootBaseThread* thread)>;

    static constexpr std::uint32_t kDefaultWaitTimeout = 100;
    static constexpr std::uint32_t kStopLimitMs = 5000;

    CRootBaseThread();
    virtual ~CRootBaseThread();
    CRootBaseThread(const CRootBaseThread&) = delete;
    CRootBaseThread& operator=(const CRootBaseThread&) = delete;

    // Starts the worker (stopping a running one first). suspend non-zero keeps it from running
    // until Resume. eventName is accepted for the callers' sake; events are always unnamed here. 1
    // on success, 0 on failure.
    int Start(int suspend, void* owner, Callback callback, const char* eventName = nullptr);
    // Ends the worker and closes its handles; the stop flag stays 1 and the wait time-out is kept.
    // Always 1.
    int Stop();
    // Lets a thread started suspended run.
    void Resume();

    // Sets the stop flag and signals the wake event, so the worker ends after its current wait or
    // call.
    void RequestStop();
    // Wakes the worker at once.
    void SignalWake();

    // The name the worker thread gives itself (system name, at most 15 bytes, and the log's
    // registration) when it starts; set it before Start.
    void SetThreadName(std::string name) { m_ThreadName = std::move(name); }
    const std::string& GetThreadName() const { return m_ThreadName; }

    // The clock the worker waits with (the real one unless a test injects another); set before
    // Start.
    void SetWaitClock(IWaitClock* clock) { m_Clock = clock ? clock : &RealWaitClock(); }

    // The worker's entry: runs Run and returns 0.
    static unsigned ThreadProc(CRootBaseThread* thread);

    // 0 while the worker may run, 1 once a stop is requested (atomic).
    std::atomic<std::int32_t> m_StopFlag{0};
    // The system id of the worker thread; 0 when none was started.
    std::atomic<std::uint32_t> m_ThreadId{0};
    // Longest wait between two calls of the callback, read afresh at every wait.
    std::atomic<std::uint32_t> m_WaitTimeout{kDefaultWaitTimeout};
    // The wake event (null when no thread is started).
    std::unique_ptr<CAutoResetEvent> m_WakeEvent;
    Callback m_Callback;
    void* m_Owner = nullptr;

    bool IsStopRequested() const { return m_StopFlag.load() != 0; }
    bool HasThread() const { return m_Thread != nullptr; }
    // Waits (real time, at most timeoutMs) until the worker thread has returned; true when it has
    // or when no thread is held.
    bool WaitUntilEnded(std::uint32_t timeoutMs) const;

protected:
    // Stop for destructors: also safe when called on the worker thread itself.
    void StopFromDestructor();

private:
    void Run();

    struct ThreadState;
    std::unique_ptr<std::thread> m_Thread;
    std::shared_ptr<ThreadState> m_State;
    std::string m_ThreadName;
    IWaitClock* m_Clock;
};

// Binds the worker to an owner class: the callback is a member function of Owner. Adds no state;
// its destructor stops the thread.
template <class Owner> class CBaseThread : public CRootBaseThread {
public:
    using Method = void (Owner::*)(bool timedOut, CRootBaseThread* thread);

    ~CBaseThread() override { StopFromDestructor(); }

    int Start(int suspend, Owner* owner, Method method, const char* eventName = nullptr) {
        Callback callback;
        if (owner && method)
            callback = [owner, method](bool timedOut, CRootBaseThread* thread) {
                (owner->*method)(timedOut, thread);
            };
        return CRootBaseThread::Start(suspend, owner, std::move(callback), eventName);
    }
};

} // namespace qc
