#include "ui/animatedlist/AnimatedList.h"

namespace qc::ui {

WK_BEGIN_MESSAGE_MAP(CAnimatedListBase, wk::Wnd)
WK_ON_WM_TIMER()
WK_ON_MESSAGE(CAnimatedListBase::kRunPostedWork, OnRunPostedWork)
WK_END_MESSAGE_MAP()

CAnimatedListBase::CAnimatedListBase() = default;

CAnimatedListBase::~CAnimatedListBase() {
    // The destructor stops the timer and clears the play request; work still queued is dropped.
    StopAnimation();
    std::lock_guard lock(m_WorkLock);
    m_Work.clear();
}

UINT_PTR CAnimatedListBase::SetTimer(UINT_PTR id, UINT periodMs) {
    return wk::Wnd::SetTimer(id, periodMs);
}

void CAnimatedListBase::KillTimer(UINT_PTR id) {
    wk::Wnd::KillTimer(id);
}

void CAnimatedListBase::PostToUiThread(std::function<void()> work) {
    {
        std::lock_guard lock(m_WorkLock);
        m_Work.push_back(std::move(work));
    }
    wk::Wnd::PostMessage(kRunPostedWork);
}

LRESULT CAnimatedListBase::OnRunPostedWork(WPARAM, LPARAM) {
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(m_WorkLock);
            if (m_Work.empty())
                return 0;
            work = std::move(m_Work.front());
            m_Work.pop_front();
        }
        work();
    }
}

void CAnimatedListBase::OnTimer(UINT_PTR id) {
    if (id == CAnimationTimer::kTimerId) {
        if (m_AnimationTimer.OnAnimationTick(m_bDecoding.load())) {
            OnAnimationFrame();
            return;
        }
        // Decoding has ended: the timer is gone; the window's own timer handling follows.
    }
    Default();
}

} // namespace qc::ui
