#pragma once
// The animation timer of the template gallery's animated list: one window timer (id 115, 66 ms)
// shows the next decoded frame of the preview clip at each tick. The decoding worker asks for the
// timer once per clip; the request is carried out on the user-interface thread, so the timer handle
// is only ever touched there. The window side (the list) implements the host over the window
// layer's timers and message posting.

#include <atomic>
#include <functional>

#include "platform/win/WinTypes.h"

namespace qc {

class IAnimationTimerHost {
public:
    virtual ~IAnimationTimerHost() = default;
    // On the user-interface thread: the window's timer calls. SetTimer returns 0 on failure.
    virtual UINT_PTR SetTimer(UINT_PTR id, UINT periodMs) = 0;
    virtual void KillTimer(UINT_PTR id) = 0;
    // Runs work on the user-interface thread later (from any thread).
    virtual void PostToUiThread(std::function<void()> work) = 0;
};

class CAnimationTimer {
public:
    static constexpr UINT_PTR kTimerId = 115;
    static constexpr UINT kPeriodMs = 66;
    static constexpr UINT kFrameMessage = 0x0400 + 21; // WM_USER+21

    explicit CAnimationTimer(IAnimationTimerHost& host) : m_host(host) {}

    // From the decoding worker (any thread): (re)starts the timer on the user-interface thread.
    void StartAnimationTimer();
    // On the user-interface thread: stops the timer and withdraws the play request.
    void StopAnimation();
    // On the user-interface thread: kills the timer when one runs (the inline step of the play
    // request, the destructor and the tick handler).
    void KillAnimationTimer();
    // On the user-interface thread, for a tick of kTimerId: true when the clip is still decoding
    // (the caller shows the next frame); otherwise the timer is killed and false returned.
    bool OnAnimationTick(bool decoding);

    UINT_PTR GetTimerHandle() const { return m_handle; }
    // True while a preview clip is requested for playing; the decoding worker polls it.
    std::atomic<bool> m_Playing{false};

private:
    void RestartOnUiThread();

    IAnimationTimerHost& m_host;
    UINT_PTR m_handle = 0; // user-interface thread only
};

} // namespace qc
