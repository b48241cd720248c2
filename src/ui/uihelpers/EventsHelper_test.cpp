/*
 * Exercises the event sink and its holder against a fake source that hands out cookies and keeps
 * raw, counted sink pointers. The first tests call the sink directly for interface lookup and
 * dispatch order; the others go through the holder, which creates the sink, advises it on the
 * source and later takes both apart. Lifetimes are observed through a shared pointer captured by a
 * handler, which dies when the handler table is cleared. The last test runs a handler on a second
 * thread to show that Unadvise blocks until that handler has returned.
 */
#include "ui/uihelpers/EventsHelper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace qc::ui {
namespace {

struct Owner {
    // Ids in the order the handlers ran, so tests can check both which handler was chosen and how
    // often.
    std::vector<std::int32_t> seen;
    HRESULT On(std::int32_t id) {
        seen.push_back(id);
        return S_OK;
    }
};

// An event source that keeps its sinks by cookie, as the player does.
class FakeSource final : public media::Object, public media::IEventSource {
public:
    media::Result Advise(const GUID& iid, media::IEventSink* sink, std::uint32_t* cookie) override {
        std::lock_guard lock(m);
        // Refusal comes before the sink is referenced or stored, so a failed advise leaves no
        // trace in the source and the cookie is not written.
        if (iid != media::IID_IPlayerEvents || refuse)
            return E_NOINTERFACE;
        // The map holds plain pointers, so this reference keeps the sink alive until Unadvise
        // releases it.
        sink->AddRef();
        *cookie = ++last;
        sinks[*cookie] = sink;
        return S_OK;
    }
    media::Result Unadvise(std::uint32_t cookie) override {
        std::lock_guard lock(m);
        auto it = sinks.find(cookie);
        if (it == sinks.end())
            return E_INVALIDARG;
        // Release comes before the erase because the iterator, and with it the pointer, is gone
        // afterwards.
        it->second->Release();
        sinks.erase(it);
        return S_OK;
    }
    media::Result Raise(std::int32_t id, std::span<media::Value> args,
                        std::span<const bool> byRef) override {
        // The source's lock is held while handlers run, so an Unadvise on another thread cannot
        // remove a sink in the middle of the loop. A handler must not call back into this source
        // on the same thread, since the mutex is not recursive.
        std::lock_guard lock(m);
        for (auto& [c, s] : sinks)
            s->Invoke(id, args, byRef);
        return S_OK;
    }
    std::mutex m;
    std::map<std::uint32_t, media::IEventSink*> sinks;
    std::uint32_t last = 0;
    bool refuse = false;
};

// Counts the deletions of sinks through a handler whose capture dies with the sink's table.
struct DeathMark {
    // A test moves this pointer into a handler's capture and keeps only a weak pointer; the weak
    // one expires once the handler is destroyed.
    std::shared_ptr<int> mark = std::make_shared<int>(0);
};

TEST(EventsHelperTest, AnswersItsThreeInterfaceIdsOnly) {
    Owner owner;
    auto sink = media::MakeRef<CEventsHelper<Owner>>(&owner);
    const GUID other{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    const struct {
        GUID iid;
        HRESULT expected;
    } cases[] = {{media::IID_IPlayerEvents, S_OK},
                 {media::IEventSink::IID, S_OK},
                 {media::IID_IUnknown, S_OK},
                 {other, E_NOINTERFACE},
                 {media::IID_IPlayer, E_NOINTERFACE}};
    for (const auto& c : cases) {
        // Starts non-null so that the null check below proves a refused query overwrites the
        // output.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(sink->QueryInterface(c.iid, &out), c.expected);
        if (c.expected == S_OK) {
            EXPECT_EQ(out, static_cast<media::IEventSink*>(sink.Get()));
            // Gives back the reference that a successful QueryInterface added.
            sink->Release();
        } else {
            EXPECT_EQ(out, nullptr);
        }
    }
    // A disc sink answers its own interface, not the player's.
    auto disc = media::MakeRef<CEventsHelper<Owner>>(&owner, other);
    void* out = nullptr;
    EXPECT_EQ(disc->QueryInterface(other, &out), S_OK);
    disc->Release();
    EXPECT_EQ(disc->QueryInterface(media::IID_IPlayerEvents, &out), E_NOINTERFACE);
}

TEST(EventsHelperTest, DispatchesByIdAndAnyIdHandlerTakesEverything) {
    Owner owner;
    auto sink = media::MakeRef<CEventsHelper<Owner>>(&owner);
    sink->Register(1, [](Owner& o, auto) { return o.On(1); });
    sink->Register(3, [](Owner& o, auto) { return o.On(3); });
    // Ids 1 and 3 are registered, so 2 matches nothing and the owner is not touched.
    EXPECT_EQ(sink->Invoke(2, {}), E_NOTIMPL);
    EXPECT_TRUE(owner.seen.empty());
    EXPECT_EQ(sink->Invoke(3, {}), S_OK);
    EXPECT_EQ(owner.seen, (std::vector<std::int32_t>{3}));

    Owner greedy;
    auto all = media::MakeRef<CEventsHelper<Owner>>(&greedy);
    // Registered before the handler for id 1, and the first match in registration order wins.
    // Event 1 therefore stops here with result 7 and the exact handler never runs, which is why
    // the owner sees -1 twice and no 1.
    all->Register(-1, [](Owner& o, auto) {
        o.seen.push_back(-1);
        return HRESULT(7);
    });
    all->Register(1, [](Owner& o, auto) { return o.On(1); });
    EXPECT_EQ(all->Invoke(1, {}), HRESULT(7));
    EXPECT_EQ(all->Invoke(42, {}), HRESULT(7));
    EXPECT_EQ(greedy.seen, (std::vector<std::int32_t>{-1, -1}));
}

TEST(EventsHelperTest, HolderAdvisesUnadvisesAndTheLastReleaseDeletesTheSink) {
    Owner owner;
    auto source = media::MakeRef<FakeSource>();
    CEventsHolder<Owner> holder;
    EXPECT_EQ(holder.Advise(&owner), nullptr); // no source yet
    holder.source = media::Ref<media::Object>(source);
    DeathMark mark;
    std::weak_ptr<int> alive = mark.mark;
    // A plain pointer is enough here: the holder and the source each own a reference to the sink.
    CEventsHelper<Owner>* sink = holder.Advise(&owner);
    ASSERT_NE(sink, nullptr);
    EXPECT_NE(holder.cookie, 0u);
    EXPECT_EQ(holder.Advise(&owner), nullptr); // already connected
    // After this move the capture is the only owner of the mark.
    sink->Register(1, [m = std::move(mark.mark)](Owner& o, auto) { return o.On(1); });
    mark.mark.reset();
    source->Raise(1, {}, {});
    EXPECT_EQ(owner.seen.size(), 1u);

    // The source keeps its own reference: after the holder's Unadvise the source releases it
    // and the sink goes.
    source->sinks.begin()->second->AddRef(); // a reference the source gives back late
    // Read before Unadvise, which empties the source's map. The extra reference just added keeps
    // this pointer valid afterwards.
    media::IEventSink* late = source->sinks.begin()->second;
    holder.Unadvise();
    EXPECT_EQ(holder.cookie, 0u);
    EXPECT_EQ(holder.sink, nullptr);
    EXPECT_TRUE(source->sinks.empty());
    EXPECT_TRUE(alive.expired()); // the handler table went with the owner
    // The sink still exists but has no owner. That check comes before the handler lookup, so the
    // answer is S_OK and not E_NOTIMPL, even though the table is empty.
    EXPECT_EQ(late->Invoke(1, {}, {}), S_OK);
    EXPECT_EQ(owner.seen.size(), 1u); // detached: nothing reaches the owner
    // The source's late reference is the last one: its release deletes the sink.
    EXPECT_EQ(late->Release(), 0u);
    holder.Detach();
    EXPECT_EQ(holder.source, nullptr);
}

TEST(EventsHelperTest, UnadviseWithCookieZeroStillReleasesTheSink) {
    Owner owner;
    auto source = media::MakeRef<FakeSource>();
    // Makes the fake's Advise fail, leaving the holder with the only reference to the sink.
    source->refuse = true;
    CEventsHolder<Owner> holder;
    holder.source = media::Ref<media::Object>(source);
    DeathMark mark;
    std::weak_ptr<int> alive = mark.mark;
    CEventsHelper<Owner>* sink = holder.Advise(&owner);
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(holder.cookie, 0u); // the failed advise leaves the sink in the holder
    sink->Register(1, [m = std::move(mark.mark)](Owner&, auto) { return S_OK; });
    mark.mark.reset();
    // With cookie 0 the source is not called at all; Detach clears the handlers and the holder
    // then drops its reference.
    holder.Unadvise();
    EXPECT_EQ(holder.sink, nullptr);
    EXPECT_TRUE(alive.expired());
}

TEST(EventsHelperTest, UnadviseWaitsForAHandlerRunningOnAPlayerThread) {
    // Handshake between the handler and the test: the handler sets entered, the test sets release.
    // finished is atomic because the owner thread reads it without taking the mutex.
    struct Slow {
        std::mutex m;
        std::condition_variable cv;
        bool entered = false, release = false;
        std::atomic<bool> finished{false};
    } slow;
    Owner owner;
    auto source = media::MakeRef<FakeSource>();
    CEventsHolder<Owner> holder;
    holder.source = media::Ref<media::Object>(source);
    CEventsHelper<Owner>* sink = holder.Advise(&owner);
    sink->Register(1, [&slow](Owner& o, auto) {
        std::unique_lock lock(slow.m);
        slow.entered = true;
        slow.cv.notify_all();
        // The wait gives up slow.m, so the test can see entered and set release, but the sink's
        // own lock stays held by Invoke. That lock is what Detach has to wait for.
        slow.cv.wait(lock, [&] { return slow.release; });
        o.seen.push_back(1);
        slow.finished = true;
        return S_OK;
    });
    std::thread player([&] { source->Raise(1, {}, {}); });
    {
        std::unique_lock lock(slow.m);
        // The owner thread must not start before the handler is inside; otherwise Unadvise could
        // win the race and the handler would never run.
        slow.cv.wait(lock, [&] { return slow.entered; });
    }
    std::thread owner_thread([&] {
        // Detach takes the sink's lock and lets it go before the source's lock is requested. The
        // player thread takes them in the opposite order, source then sink, so holding both here
        // could deadlock.
        holder.Unadvise();
        // Only once the handler is done may the owner go.
        EXPECT_TRUE(slow.finished.load());
    });
    {
        // The check on the owner thread holds whether or not that thread has already reached
        // Detach, because the handler cannot return before this flag is set.
        std::lock_guard lock(slow.m);
        slow.release = true;
    }
    slow.cv.notify_all();
    player.join();
    owner_thread.join();
    // Both threads are joined, so the vector can be read without a lock.
    EXPECT_EQ(owner.seen.size(), 1u);
    // Events after the owner went do nothing.
    source->Raise(1, {}, {});
    EXPECT_EQ(owner.seen.size(), 1u);
}

} // namespace
} // namespace qc::ui
