#pragma once
// A sink of the disc I/O object's events for tests: the events in order, waited for by kind.

#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/media/disc/DiscIO.h"

namespace media {

class DiscEventRecorder final : public IEventSink {
public:
    struct Event {
        std::int32_t id, a, b, c;
    };
    bool cancelAt9 = false; // answers cancel to the first lead-in progress

    Result Invoke(std::int32_t id, std::span<Value> args, std::span<const bool>) override {
        std::lock_guard l(m_Lock);
        Event e{id, args.size() > 0 ? std::int32_t(args[0].AsInt64().value_or(0)) : 0,
                args.size() > 1 ? std::int32_t(args[1].AsInt64().value_or(0)) : 0,
                args.size() > 2 ? std::int32_t(args[2].AsInt64().value_or(0)) : 0};
        if (id == kDiscDispatchProgress && cancelAt9 && e.b == 9 && args.size() > 3)
            args[3] = Value(true);
        m_Events.push_back(e);
        m_Changed.notify_all();
        return S_OK;
    }
    // The code of the first event of that kind not taken yet (waits for it); events of other
    // kinds stay for their own waits, whatever order they came in.
    std::int32_t WaitEvent(std::int32_t kind) {
        std::unique_lock l(m_Lock);
        for (;;) {
            m_Taken.resize(m_Events.size(), false);
            for (std::size_t i = 0; i < m_Events.size(); ++i)
                if (!m_Taken[i] && m_Events[i].id == kDiscDispatchEvent && m_Events[i].a == kind) {
                    m_Taken[i] = true;
                    return m_Events[i].b;
                }
            m_Changed.wait(l);
        }
    }
    std::vector<Event> Events() {
        std::lock_guard l(m_Lock);
        return m_Events;
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::vector<Event> m_Events;
    std::vector<bool> m_Taken;
};

} // namespace media
