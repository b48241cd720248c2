#include "base/http/TransferStop.h"

namespace qc::http {

void TransferStop::Raise() {
    // Hooks run under the lock so a hook being detached waits for them to end.
    std::lock_guard lock(m_Mutex);
    m_Raised = true;
    for (auto& hook : m_Hooks)
        if (hook)
            hook();
}

void TransferStop::Clear() {
    std::lock_guard lock(m_Mutex);
    m_Raised = false;
}

bool TransferStop::Raised() const {
    std::lock_guard lock(m_Mutex);
    return m_Raised;
}

TransferStop::Hook TransferStop::Attach(std::function<void()> fn) {
    std::lock_guard lock(m_Mutex);
    if (m_Raised && fn)
        fn();
    Hook hook;
    hook.m_Stop = this;
    hook.m_At = m_Hooks.insert(m_Hooks.end(), std::move(fn));
    return hook;
}

TransferStop::Hook::Hook(Hook&& other) noexcept : m_Stop(other.m_Stop), m_At(other.m_At) {
    other.m_Stop = nullptr;
}

TransferStop::Hook& TransferStop::Hook::operator=(Hook&& other) noexcept {
    if (this != &other) {
        Detach();
        m_Stop = other.m_Stop;
        m_At = other.m_At;
        other.m_Stop = nullptr;
    }
    return *this;
}

TransferStop::Hook::~Hook() {
    Detach();
}

void TransferStop::Hook::Detach() {
    if (!m_Stop)
        return;
    std::lock_guard lock(m_Stop->m_Mutex);
    m_Stop->m_Hooks.erase(m_At);
    m_Stop = nullptr;
}

} // namespace qc::http
