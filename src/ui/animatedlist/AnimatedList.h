#pragma once
// The template gallery's animated list, as far as its animation timer goes: the list is the host of
// the animation timer, over the window layer's timers. The decoding worker asks for the timer from
// its own thread; the request is carried to the list's thread as a posted message, so the timer and
// its handle are only ever touched on the user-interface thread.

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

#include "base/threads/AnimationTimer.h"
#include "platform/window/core/Wnd.h"

namespace qc::ui {

class CAnimatedListBase : public wk::Wnd, public IAnimationTimerHost {
public:
    // The message that carries work posted from other threads to the list's thread.
    static constexpr UINT kRunPostedWork = wk::WM_APP + 0x156;

    CAnimatedListBase();
    ~CAnimatedListBase() override;

    // From the decoding worker: (re)starts the animation timer (one timer, period from now).
    void StartAnimationTimer() { m_AnimationTimer.StartAnimationTimer(); }
    // On the list's thread: stops the timer and withdraws the play request.
    void StopAnimation() { m_AnimationTimer.StopAnimation(); }
    UINT_PTR GetAnimationTimerHandle() const { return m_AnimationTimer.GetTimerHandle(); }
    bool IsPlaying() const { return m_AnimationTimer.m_Playing.load(); }
    void SetPlaying(bool playing) { m_AnimationTimer.m_Playing.store(playing); }

    // True while the decoding worker has a clip open and queues its frames.
    std::atomic<bool> m_bDecoding{false};

    // IAnimationTimerHost, over the list's own window.
    UINT_PTR SetTimer(UINT_PTR id, UINT periodMs) override;
    void KillTimer(UINT_PTR id) override;
    void PostToUiThread(std::function<void()> work) override;

protected:
    // A tick of the animation timer while the clip is decoding: show the next frame.
    virtual void OnAnimationFrame() {}

    WK_DECLARE_MESSAGE_MAP()
    void OnTimer(UINT_PTR id);
    LRESULT OnRunPostedWork(WPARAM, LPARAM);

private:
    CAnimationTimer m_AnimationTimer{*this};
    std::mutex m_WorkLock;
    std::deque<std::function<void()>> m_Work;
};

} // namespace qc::ui
