#include "base/threads/AnimationTimer.h"

namespace qc {

void CAnimationTimer::StartAnimationTimer() {
    m_host.PostToUiThread([this] { RestartOnUiThread(); });
}

void CAnimationTimer::RestartOnUiThread() {
    KillAnimationTimer();
    m_handle = m_host.SetTimer(kTimerId, kPeriodMs);
}

void CAnimationTimer::KillAnimationTimer() {
    if (m_handle == 0)
        return;
    m_host.KillTimer(kTimerId); // always by id: with a window the handle is the id
    m_handle = 0;
}

void CAnimationTimer::StopAnimation() {
    KillAnimationTimer();
    m_Playing.store(false);
}

bool CAnimationTimer::OnAnimationTick(bool decoding) {
    if (decoding)
        return true;
    KillAnimationTimer();
    return false;
}

} // namespace qc
