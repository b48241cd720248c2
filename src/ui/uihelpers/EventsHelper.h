#pragma once
// The media player's event sink of the program's players: a table of (dispatch id, handler) pairs
// under a recursive lock. An event calls the first pair whose id is the event's or -1 with the
// owner and the event's arguments; none matching answers E_NOTIMPL. Detach forgets the owner, so
// events that still arrive afterwards do nothing.

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "platform/media/core/Value.h"
#include "platform/win/WinTypes.h"

namespace qc::ui {

template <class Owner> class CEventsHelper {
public:
    using Handler = std::function<HRESULT(Owner&, std::span<media::Value>)>;

    explicit CEventsHelper(Owner* owner) : m_pOwner(owner) {}

    void Register(std::int32_t dispatchId, Handler handler) {
        std::lock_guard lock(m_Lock);
        m_Handlers.emplace_back(dispatchId, std::move(handler));
    }
    HRESULT Invoke(std::int32_t dispatchId, std::span<media::Value> args) {
        std::lock_guard lock(m_Lock);
        if (!m_pOwner)
            return S_OK;
        for (auto& [id, handler] : m_Handlers)
            if (id == dispatchId || id == -1)
                return handler(*m_pOwner, args);
        return E_NOTIMPL;
    }
    void Detach() {
        std::lock_guard lock(m_Lock);
        m_pOwner = nullptr;
        m_Handlers.clear();
    }
    bool IsAttached() {
        std::lock_guard lock(m_Lock);
        return m_pOwner != nullptr;
    }

private:
    std::recursive_mutex m_Lock;
    Owner* m_pOwner;
    std::vector<std::pair<std::int32_t, Handler>> m_Handlers;
};

} // namespace qc::ui
