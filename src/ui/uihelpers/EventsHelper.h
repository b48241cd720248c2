#pragma once
// The event sink of every owner of a media player (or another event source of the media layer): a
// reference-counted sink object holding a table of (dispatch id, handler) pairs under a recursive
// lock. An event calls the first pair whose id is the event's or -1 with the owner and the event's
// arguments and answers its result; none matching answers E_NOTIMPL. The sink keeps a plain
// pointer to its owner: Detach (and the holder's Unadvise) forgets the owner under the same lock
// the handlers run under, so it returns only once a handler running on a player thread has
// finished, and events that still arrive afterwards do nothing.
//
// The sink answers three interface ids: the event interface it was made for, the dispatch id
// (IEventSink) and the base object's.

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "platform/media/core/Ids.h"
#include "platform/media/core/MediaFile.h"
#include "platform/media/core/Object.h"
#include "platform/media/core/Value.h"
#include "platform/win/WinTypes.h"

namespace qc::ui {

template <class Owner> class CEventsHelper final : public media::IEventSink {
public:
    using Handler = std::function<HRESULT(Owner&, std::span<media::Value>)>;

    explicit CEventsHelper(Owner* owner, const GUID& events = media::IID_IPlayerEvents)
        : m_Events(events), m_pOwner(owner) {}

    const GUID& GetEventsId() const { return m_Events; }

    // The sink (a new reference) for the three ids it answers, else null and E_NOINTERFACE.
    HRESULT QueryInterface(const GUID& iid, void** out) {
        if (!out)
            return E_POINTER;
        *out = Query(iid);
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    void* Query(const GUID& iid) override {
        if (iid == m_Events || iid == media::IEventSink::IID || iid == media::IID_IUnknown)
            return static_cast<media::IEventSink*>(this);
        return nullptr;
    }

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
    media::Result Invoke(std::int32_t dispatchId, std::span<media::Value> args,
                         std::span<const bool>) override {
        return Invoke(dispatchId, args);
    }
    // Forgets the owner and the handlers; waits for a handler in progress on another thread.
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
    ~CEventsHelper() override {
        std::lock_guard lock(m_Lock);
        m_Handlers.clear();
    }

    GUID m_Events;
    std::recursive_mutex m_Lock;
    Owner* m_pOwner;
    std::vector<std::pair<std::int32_t, Handler>> m_Handlers;
};

// What an owner keeps of its event source: the source, the sink once advised and the connection
// cookie (0: not connected). Empty (no source) -> source only -> advised -> source only after
// Unadvise -> empty after Detach.
template <class Owner> struct CEventsHolder {
    media::Ref<media::Object> source;
    media::Ref<CEventsHelper<Owner>> sink;
    std::uint32_t cookie = 0;

    // With a source and no connection: a sink for the owner, advised on the source's event
    // interface. A failed advise leaves the cookie 0 and the sink in the holder. Returns the sink
    // (null without a source or when already connected).
    CEventsHelper<Owner>* Advise(Owner* owner, const GUID& events = media::IID_IPlayerEvents) {
        if (!source || cookie != 0)
            return nullptr;
        sink = media::MakeRef<CEventsHelper<Owner>>(owner, events);
        if (auto* point = dynamic_cast<media::IEventSource*>(source.Get()))
            if (FAILED(point->Advise(events, sink.Get(), &cookie)))
                cookie = 0;
        return sink.Get();
    }
    // The sink forgets its owner (waiting for a handler in progress), the connection ends, the
    // cookie becomes 0 in any case and the holder's reference to the sink goes.
    void Unadvise() {
        if (sink)
            sink->Detach();
        if (cookie != 0 && source)
            if (auto* point = dynamic_cast<media::IEventSource*>(source.Get()))
                (void)point->Unadvise(cookie);
        cookie = 0;
        sink.Reset();
    }
    // Unadvise, then the source goes.
    void Detach() {
        Unadvise();
        source.Reset();
    }
};

} // namespace qc::ui
