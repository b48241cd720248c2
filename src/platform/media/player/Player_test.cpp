#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <signal.h>
#include <thread>

#include <SDL.h>

#include "LogCapture.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/media/player/PlayerObjects.h"
#include "platform/media/player/PlayerTestDoubles.h"
#include "platform/media/player/Presenters.h"
#include "platform/media/player/SdlAudio.h"

namespace media {
namespace {

using playertest::CTestSink;
using playertest::CTestSource;
using playertest::SinkLog;
using playertest::SourceSpec;

// Events as a sink sees them: id, first argument, and whether they came on the calling thread.
class CEventLog final : public IEventSink {
public:
    struct Event {
        std::int32_t id;
        double value;
        bool offThread;
    };
    std::thread::id caller = std::this_thread::get_id();

    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IEventSink);
        return Object::Query(iid);
    }
    Result Invoke(std::int32_t id, std::span<Value> args, std::span<const bool>) override {
        std::lock_guard l(m_lock);
        const double v = args.empty() ? 0 : args[0].AsDouble().value_or(0);
        m_events.push_back({id, v, std::this_thread::get_id() != caller});
        m_cv.notify_all();
        return S_OK;
    }
    std::vector<Event> Events() {
        std::lock_guard l(m_lock);
        return m_events;
    }
    int Count(std::int32_t id) {
        std::lock_guard l(m_lock);
        int n = 0;
        for (auto& e : m_events)
            n += e.id == id;
        return n;
    }
    bool WaitFor(std::int32_t id, int count = 1) {
        std::unique_lock l(m_lock);
        return m_cv.wait_for(l, std::chrono::seconds(20), [&] {
            int n = 0;
            for (auto& e : m_events)
                n += e.id == id;
            return n >= count;
        });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    std::vector<Event> m_events;
};

// A monotonic clock the test moves.
struct ManualClock {
    std::atomic<double> ms{0};
};

struct Rig {
    std::shared_ptr<SinkLog> sink = std::make_shared<SinkLog>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    Ref<CTestSource> source;
    Ref<CRecordingPresenter> presenter;
    Ref<IPlayer> player;
    Ref<CEventLog> events = MakeRef<CEventLog>();
    std::uint32_t cookie = 0;

    explicit Rig(SourceSpec spec = {}, std::int32_t targetW = 0, std::int32_t targetH = 0) {
        PlayerEnvironment env;
        auto log = sink;
        env.makeSink = [log] { return std::make_unique<CTestSink>(log); };
        auto c = clock;
        env.monotonicMs = [c] { return c->ms.load(); };
        player = Query<IPlayer>(CreatePlayer(env));
        source = MakeRef<CTestSource>(spec);
        presenter = MakeRef<CRecordingPresenter>(targetW, targetH);
        EXPECT_EQ(player->Advise(IID_IPlayerEvents, events.Get(), &cookie), S_OK);
        EXPECT_EQ(player->AttachWindow(presenter.Get()), S_OK);
        EXPECT_EQ(player->SetSource(source.Get()), S_OK);
    }
    std::int32_t State() {
        std::int32_t s = -1;
        EXPECT_EQ(player->GetState(&s), S_OK);
        return s;
    }
    double Position() {
        double p = -1;
        EXPECT_EQ(player->GetPosition(&p), S_OK);
        return p;
    }
    // The blue byte of presented frame i: the source's frame number.
    int FrameNumber(std::size_t i) {
        auto frames = presenter->Frames();
        std::int32_t pitch = 0;
        return frames.at(i).frame->GetPlane(0, &pitch)[0];
    }
    // Runs the monotonic clock in steps until the player stops.
    void RunClockToEnd(double stepMs) {
        for (int i = 0; i < 100000 && State() != kPlayerStopped; ++i) {
            const std::size_t before = presenter->Count();
            clock->ms = clock->ms + stepMs;
            presenter->WaitForCount(before + 1, 5);
        }
    }
};

// Every frame is presented once, in order, when the consumed-sample clock reaches its time, and the
// samples reach the device in order without gaps; pausing holds the clock and the frame.
TEST(PlayerTest, VirtualTimePresentsEachFrameOnTheAudioClock) {
    Rig rig;
    const std::size_t block = 480; // 10 ms at 48 kHz
    auto sink = rig.sink;
    rig.presenter->SetClock([sink] {
        CAudioRing* ring = sink->Ring();
        return ring ? double(ring->ConsumedFrames()) / 48.0 : -1.0;
    });
    ASSERT_EQ(rig.player->Start(kStartPlay), S_OK);
    EXPECT_EQ(rig.State(), kPlayerPlaying);
    bool paused = false;
    ASSERT_TRUE(playertest::PlayOnAudioClock(
        *rig.player, *sink, *rig.presenter, 40, 75, block, [&](std::size_t due) {
            if (paused || due != 30)
                return;
            paused = true;
            ASSERT_EQ(rig.player->Pause(), S_OK);
            EXPECT_EQ(rig.State(), kPlayerPaused);
            EXPECT_TRUE(sink->paused);
            const double held = rig.Position();
            rig.clock->ms = rig.clock->ms + 5000; // the wall clock moves on; the sound does not
            EXPECT_EQ(rig.Position(), held);
            EXPECT_EQ(rig.presenter->Count(), 30u);
            ASSERT_EQ(rig.player->Start(kStartPlay), S_OK);
            EXPECT_FALSE(sink->paused);
            EXPECT_EQ(rig.Position(), held);
        }));
    EXPECT_TRUE(paused);
    ASSERT_TRUE(rig.events->WaitFor(kPlayerEventEnd));
    const auto frames = rig.presenter->Frames();
    ASSERT_EQ(frames.size(), 75u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(rig.FrameNumber(i), int(i));
        EXPECT_DOUBLE_EQ(frames[i].mediaMs, 40.0 * double(i));
        EXPECT_GE(frames[i].clockMs, frames[i].mediaMs) << i;
        EXPECT_LE(frames[i].clockMs, frames[i].mediaMs + 10.0) << i;
    }
    ASSERT_EQ(sink->pulled.size(), 144000u * 2);
    for (std::size_t k = 0; k < sink->pulled.size(); ++k)
        ASSERT_EQ(sink->pulled[k], std::int16_t(k)) << k;
    EXPECT_EQ(rig.State(), kPlayerStopped);
    EXPECT_NEAR(rig.Position(), 3000, 40);
    EXPECT_EQ(rig.events->Count(kPlayerEventEnd), 1);
    for (auto& e : rig.events->Events())
        EXPECT_TRUE(e.offThread) << e.id;
    // Each frame was shown within its own time, the pause included.
    PresentationCounts counts;
    ASSERT_EQ(rig.player->GetPresentationCounts(&counts), S_OK);
    EXPECT_EQ(counts.presented, 75);
    EXPECT_EQ(counts.late, 0);
    EXPECT_EQ(counts.dropped, 0);
}

// Frames shown after the end of their own time count as late, frame times the source never gave
// as dropped; frames shown while paused (a cue, a step) are not counted, and a new session
// counts afresh while the end keeps the counts of the last one.
TEST(PlayerTest, CountsLateAndDroppedFrames) {
    SourceSpec spec;
    spec.audio = false;
    spec.frames = 10; // 40 ms each
    spec.skip = {4, 5};
    Rig rig(spec);
    auto counts = [&] {
        PresentationCounts c;
        EXPECT_EQ(rig.player->GetPresentationCounts(&c), S_OK);
        return std::array<std::int64_t, 3>{c.presented, c.late, c.dropped};
    };
    using Counts = std::array<std::int64_t, 3>;
    // A frame is counted once its presentation returned: the clock may move on after that.
    auto shown = [&](std::int64_t presented) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (counts()[0] < presented && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
        return counts()[0] >= presented;
    };
    ASSERT_EQ(rig.player->Start(kStartCue), S_OK);
    ASSERT_EQ(rig.player->StepFrame(1), S_OK);
    ASSERT_EQ(rig.presenter->Count(), 2u);
    EXPECT_EQ(counts(), (Counts{0, 0, 0}));
    // Plays from the stepped frame 1 (40 ms); the media clock is 40 + the monotonic clock.
    ASSERT_EQ(rig.player->Start(kStartPlay), S_OK);
    ASSERT_TRUE(shown(1));
    rig.clock->ms = 100; // 140: frame 2 (80..120) is late, frame 3 (120..160) on time
    ASSERT_TRUE(shown(3));
    EXPECT_EQ(counts(), (Counts{3, 1, 0}));
    for (int n : {6, 7, 8, 9}) {
        rig.clock->ms = n * 40.0 - 40.0;
        ASSERT_TRUE(shown(n - 2)) << n;
    }
    rig.clock->ms = 400;
    ASSERT_TRUE(rig.events->WaitFor(kPlayerEventEnd));
    ASSERT_EQ(rig.presenter->Count(), 9u);
    EXPECT_EQ(rig.FrameNumber(5), 6);
    EXPECT_EQ(counts(), (Counts{7, 1, 2}));
    ASSERT_EQ(rig.player->Seek(0), S_OK);
    ASSERT_EQ(rig.player->Start(kStartPlay), S_OK);
    ASSERT_TRUE(shown(1));
    EXPECT_EQ(counts(), (Counts{1, 0, 0}));
}

// Waits (at most 20 s) until `done` holds; false when it did not.
bool WaitUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Frames that take twice their own time to read: the sound still reaches the device without a
// gap, so its clock keeps to real time, and every frame is shown, in order, late.
TEST(PlayerTest, SlowFramesLeaveTheClockOnRealTime) {
    SourceSpec spec;
    spec.frames = 20; // 40 ms each
    spec.audioMs = 2000;
    Rig rig(spec);
    auto sink = rig.sink;
    auto consumedMs = [sink] {
        CAudioRing* ring = sink->Ring();
        return ring ? double(ring->ConsumedFrames()) / 48.0 : 0.0;
    };
    rig.presenter->SetClock(consumedMs);
    CTestSource* source = rig.source.Get();
    // Read r (from 1) returns once the device has played (r - 1) * 80 ms.
    source->onRead = [source, consumedMs] {
        const int r = source->reads.load();
        if (r > 1)
            (void)WaitUntil([&] { return consumedMs() >= (r - 1) * 80.0; });
    };
    ASSERT_EQ(rig.player->Start(kStartPlay), S_OK);
    const std::size_t block = 480;
    std::size_t underruns = 0;
    auto stopped = [&] { return rig.State() == kPlayerStopped; };
    while (!stopped()) {
        // A block that does not come while the player plays is a gap in the sound.
        if (!sink->WaitQueued(block, stopped)) {
            underruns += !stopped();
            break;
        }
        ASSERT_TRUE(sink->Pull(block));
    }
    ASSERT_TRUE(rig.events->WaitFor(kPlayerEventEnd));
    EXPECT_EQ(underruns, 0u);
    ASSERT_EQ(sink->pulled.size(), 96000u * 2);
    for (std::size_t k = 0; k < sink->pulled.size(); ++k)
        ASSERT_EQ(sink->pulled[k], std::int16_t(k)) << k;
    const auto frames = rig.presenter->Frames();
    ASSERT_EQ(frames.size(), 20u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(rig.FrameNumber(i), int(i));
        // Read once (i - 1) * 80 ms of sound had played, past its own end.
        if (i >= 2) {
            EXPECT_GE(frames[i].clockMs, 80.0 * double(i - 1)) << i;
        }
    }
    PresentationCounts counts;
    ASSERT_EQ(rig.player->GetPresentationCounts(&counts), S_OK);
    EXPECT_EQ(counts.presented, 20);
    EXPECT_GE(counts.late, 17);
    EXPECT_EQ(counts.dropped, 0);
}

// A first frame slow to come holds the clock, with sound (the device stays paused until it is
// shown) and without (the monotonic clock counts from it).
TEST(PlayerTest, TheClockStartsWithTheFirstFrame) {
    for (const bool audio : {true, false}) {
        SCOPED_TRACE(audio ? "with sound" : "without sound");
        SourceSpec spec;
        spec.frames = 5;
        spec.audio = audio;
        Rig rig(spec);
        std::atomic<bool> gate{false};
        CTestSource* source = rig.source.Get();
        source->onRead = [&gate, source] {
            if (source->reads.load() == 1)
                (void)WaitUntil([&] { return gate.load(); });
        };
        ASSERT_EQ(rig.player->Start(kStartPlay), S_OK);
        if (audio) {
            ASSERT_TRUE(rig.sink->WaitQueued(4800, [] { return false; }));
            EXPECT_TRUE(rig.sink->paused);
        }
        rig.clock->ms = 500; // time passes while the first frame is read
        gate = true;
        ASSERT_TRUE(rig.presenter->WaitForCount(1, 20000));
        if (audio) {
            ASSERT_TRUE(WaitUntil([&] {
                std::lock_guard l(rig.sink->lock);
                return !rig.sink->paused;
            }));
            ASSERT_TRUE(
                playertest::PlayOnAudioClock(*rig.player, *rig.sink, *rig.presenter, 40, 5, 480));
        } else {
            EXPECT_LT(rig.Position(), 40) << "the time before the first frame is not counted";
            rig.RunClockToEnd(10);
        }
        ASSERT_TRUE(rig.events->WaitFor(kPlayerEventEnd));
        PresentationCounts counts;
        ASSERT_EQ(rig.player->GetPresentationCounts(&counts), S_OK);
        EXPECT_EQ(counts.presented, 5);
    }
}

// Playing from a start, the first frame is shown once three frames are prepared (the head start
// against slow frames), or at once when the video has fewer; every frame is still shown in order.
TEST(PlayerTest, PlayStartsWithAHeadStartOfPreparedFrames) {
    for (const int frames : {10, 2}) {
        SCOPED_TRACE(frames);
        SourceSpec spec;
        spec.frames = frames;
        spec.audio = false;
        Rig rig(spec);
        CTestSource* source = rig.source.Get();
        std::atomic<bool> gate{false};
        // The second read waits until the test lets it go.
        source->onRead = [&gate, source] {
            if (source->reads.load() == 2)
                (void)WaitUntil([&] { return gate.load(); });
        };
        // The clock of each present: how many frames had been read by then.
        rig.presenter->SetClock([source] { return double(source->reads.load()); });
        ASSERT_EQ(rig.player->Start(kStartPlay), S_OK);
        ASSERT_TRUE(WaitUntil([&] { return source->reads.load() >= 2; }));
        // One frame prepared is no head start: it is not shown yet.
        EXPECT_FALSE(rig.presenter->WaitForCount(1, 30));
        gate = true;
        ASSERT_TRUE(rig.presenter->WaitForCount(1, 20000));
        EXPECT_GE(rig.presenter->Frames()[0].clockMs, std::min(frames + 1, 3));
        rig.RunClockToEnd(10);
        ASSERT_TRUE(rig.events->WaitFor(kPlayerEventEnd));
        ASSERT_EQ(rig.presenter->Count(), std::size_t(frames));
        for (int i = 0; i < frames; ++i)
            EXPECT_EQ(rig.FrameNumber(std::size_t(i)), i);
    }
}

// Without sound the monotonic clock drives the frames, and pausing holds it.
TEST(PlayerTest, WithoutSoundTheMonotonicClockRunsAndPauses) {
    SourceSpec spec;
    spec.audio = false;
    spec.frames = 10;
    Rig rig(spec);
    ASSERT_EQ(rig.player->Start(kStartPlay), S_OK);
    ASSERT_TRUE(rig.presenter->WaitForCount(1, 20000));
    EXPECT_FALSE(rig.sink->opened);
    rig.clock->ms = 100; // frames 0..2 are due
    ASSERT_TRUE(rig.presenter->WaitForCount(3, 20000));
    ASSERT_EQ(rig.player->Pause(), S_OK);
    rig.clock->ms = 1000;
    EXPECT_DOUBLE_EQ(rig.Position(), 100);
    EXPECT_EQ(rig.presenter->Count(), 3u);
    ASSERT_EQ(rig.player->Start(kStartPlay), S_OK);
    rig.RunClockToEnd(10);
    ASSERT_TRUE(rig.events->WaitFor(kPlayerEventEnd));
    EXPECT_EQ(rig.presenter->Count(), 10u);
    EXPECT_NEAR(rig.Position(), 400, 1e-9);
    // Positions reported while playing never go back.
    double last = -1;
    for (auto& e : rig.events->Events())
        if (e.id == kPlayerEventPosition) {
            EXPECT_GE(e.value, last);
            last = e.value;
        }
}

// A source played to its end and then detached is no longer held by the player (the caller's
// copy of the scene it plays may then go before the player does).
TEST(PlayerTest, ADetachedSourceIsReleasedAfterItsSession) {
    SourceSpec spec;
    spec.audio = false;
    spec.frames = 4;
    Rig rig(spec);
    ASSERT_EQ(rig.player->Start(kStartPlay), S_OK);
    rig.RunClockToEnd(50);
    ASSERT_TRUE(rig.events->WaitFor(kPlayerEventEnd));
    const std::uint32_t held = rig.source->GetRefCount();
    ASSERT_GT(held, 1u);
    EXPECT_EQ(rig.player->SetSource(nullptr), S_OK);
    EXPECT_EQ(rig.source->GetRefCount(), 1u) << "only the test's own reference is left";
}

// Cue, seek, frame steps: the frame of a time shows without playing.
TEST(PlayerTest, CueSeekAndStepShowFramesWithoutPlaying) {
    Rig rig;
    ASSERT_EQ(rig.player->Start(kStartCue), S_OK);
    EXPECT_EQ(rig.State(), kPlayerPaused);
    ASSERT_EQ(rig.presenter->Count(), 1u);
    EXPECT_EQ(rig.FrameNumber(0), 0);
    ASSERT_EQ(rig.player->Seek(2530), S_OK);
    EXPECT_EQ(rig.State(), kPlayerPaused);
    ASSERT_EQ(rig.presenter->Count(), 2u);
    EXPECT_EQ(rig.FrameNumber(1), 63);
    EXPECT_DOUBLE_EQ(rig.Position(), 2530);
    ASSERT_EQ(rig.player->StepFrame(1), S_OK);
    EXPECT_EQ(rig.FrameNumber(2), 64);
    EXPECT_DOUBLE_EQ(rig.Position(), 2560);
    ASSERT_EQ(rig.player->StepFrame(-1), S_OK);
    EXPECT_EQ(rig.FrameNumber(3), 63);
    EXPECT_EQ(rig.State(), kPlayerPaused);
    EXPECT_EQ(rig.sink->pulled.size(), 0u);
    // Stepping back from the first frame stays on it.
    ASSERT_EQ(rig.player->Seek(0), S_OK);
    ASSERT_EQ(rig.player->StepFrame(-1), S_OK);
    EXPECT_EQ(rig.FrameNumber(rig.presenter->Count() - 1), 0);
    // A stopped player takes a seek as its start position.
    ASSERT_EQ(rig.player->Stop(), S_OK);
    const std::size_t shown = rig.presenter->Count();
    ASSERT_EQ(rig.player->Seek(1000), S_OK);
    EXPECT_EQ(rig.presenter->Count(), shown);
    EXPECT_DOUBLE_EQ(rig.Position(), 1000);
    ASSERT_EQ(rig.player->Start(kStartCue), S_OK);
    EXPECT_EQ(rig.FrameNumber(rig.presenter->Count() - 1), 25);
}

// A seek or a frame step tells the new position at once, paused as well as playing, so that every
// time shown follows it without waiting for playback.
TEST(PlayerTest, SeeksAndStepsTellTheirPositionWhilePaused) {
    Rig rig;
    ASSERT_EQ(rig.player->Start(kStartCue), S_OK);
    const auto lastPosition = [&] {
        double last = -1;
        for (auto& e : rig.events->Events())
            if (e.id == kPlayerEventPosition)
                last = e.value;
        return last;
    };
    int told = rig.events->Count(kPlayerEventPosition);
    ASSERT_EQ(rig.player->Seek(2530), S_OK);
    ASSERT_TRUE(rig.events->WaitFor(kPlayerEventPosition, told + 1));
    EXPECT_DOUBLE_EQ(lastPosition(), 2530);
    told = rig.events->Count(kPlayerEventPosition);
    ASSERT_EQ(rig.player->StepFrame(1), S_OK);
    ASSERT_TRUE(rig.events->WaitFor(kPlayerEventPosition, told + 1));
    EXPECT_DOUBLE_EQ(lastPosition(), 2560);
    told = rig.events->Count(kPlayerEventPosition);
    ASSERT_EQ(rig.player->StepFrame(-1), S_OK);
    ASSERT_TRUE(rig.events->WaitFor(kPlayerEventPosition, told + 1));
    EXPECT_DOUBLE_EQ(lastPosition(), rig.Position());
    EXPECT_EQ(rig.State(), kPlayerPaused);
}

// A seek keeps the sound device open: the session after it starts on an empty ring of the same
// device, with the samples of the sought time first; a stop closes the device.
TEST(PlayerTest, SeeksKeepTheSoundDeviceOpen) {
    Rig rig;
    SinkLog& sink = *rig.sink;
    ASSERT_EQ(rig.player->Start(kStartCue), S_OK);
    for (double ms : {2000.0, 400.0, 1000.0, 2530.0})
        ASSERT_EQ(rig.player->Seek(ms), S_OK);
    EXPECT_EQ(rig.State(), kPlayerPaused);
    EXPECT_EQ(sink.opens, 1);
    EXPECT_EQ(sink.closes, 0);
    EXPECT_EQ(sink.freshRings, 4);
    ASSERT_EQ(rig.player->Start(kStartPlay), S_OK);
    auto stopped = [&] { return rig.State() == kPlayerStopped; };
    ASSERT_TRUE(sink.WaitQueued(480, stopped));
    ASSERT_TRUE(sink.Pull(480));
    // Sample k of the source is k: frame 2530 ms × 48 kHz, left channel.
    EXPECT_EQ(sink.pulled.front(), std::int16_t(2 * 2530 * 48));
    ASSERT_EQ(rig.player->Seek(1000), S_OK); // playing
    EXPECT_EQ(rig.State(), kPlayerPlaying);
    EXPECT_EQ(sink.opens, 1);
    EXPECT_EQ(sink.freshRings, 5);
    ASSERT_EQ(rig.player->Stop(), S_OK);
    EXPECT_EQ(sink.closes, 1);
    ASSERT_EQ(rig.player->Start(kStartCue), S_OK);
    EXPECT_EQ(sink.opens, 2);
}

// A seek while the frame of the seek before is still being read gives that read up: the player
// does not wait for it, plays on from the later seek and reports no failure.
TEST(PlayerTest, ASeekGivesUpTheReadOfTheSeekBefore) {
    SourceSpec spec;
    spec.audio = false;
    Rig rig(spec);
    rig.source->abandonable = true;
    rig.source->blockFrom = 50;
    ASSERT_EQ(rig.player->Start(kStartPlay), S_OK);
    ASSERT_TRUE(rig.presenter->WaitForCount(1, 20000));
    qc::test::LogCapture log;
    ASSERT_EQ(rig.player->Seek(2400), S_OK); // frame 60: its read waits
    ASSERT_TRUE(rig.source->WaitForBlockedRead());
    const std::size_t shown = rig.presenter->Count();
    ASSERT_EQ(rig.player->Seek(400), S_OK); // frame 10
    EXPECT_TRUE(rig.source->givenUp.load());
    ASSERT_TRUE(rig.presenter->WaitForCount(shown + 1, 20000));
    EXPECT_EQ(rig.FrameNumber(shown), 10);
    EXPECT_EQ(rig.State(), kPlayerPlaying);
    EXPECT_FALSE(log.Has("Reading a frame failed"));
    ASSERT_EQ(rig.player->Stop(), S_OK);
}

// The queue never holds more frames than "SetMaxVideoBufferSize"; command 202 seeks and plays.
TEST(PlayerTest, BufferSizesBoundTheQueue) {
    Rig rig;
    auto bag = CreatePropertyBag();
    ASSERT_EQ(bag->Put("SetMaxVideoBufferSize", 0, Value(std::int32_t(3))), S_OK);
    ASSERT_EQ(bag->Put("SetCritVideoBufferSize", 0, Value(std::int32_t(1))), S_OK);
    ASSERT_EQ(bag->Put("SetSeekPosition", 0, Value(1000.0)), S_OK);
    std::atomic<int> worst{0};
    CRecordingPresenter* presenter = rig.presenter.Get();
    CTestSource* source = rig.source.Get();
    source->onRead = [&worst, presenter, source] {
        const int ahead = source->reads.load() - int(presenter->Count());
        int w = worst.load();
        while (ahead > w && !worst.compare_exchange_weak(w, ahead))
            ;
    };
    ASSERT_EQ(rig.player->ApplySettings(bag.Get(), kPlayerApplySettings), S_OK);
    EXPECT_EQ(rig.State(), kPlayerStopped);
    ASSERT_EQ(rig.player->ApplySettings(bag.Get(), kPlayerSeekAndRun), S_OK);
    EXPECT_EQ(rig.State(), kPlayerPlaying);
    ASSERT_TRUE(rig.presenter->WaitForCount(1, 20000));
    EXPECT_EQ(rig.FrameNumber(0), 25);
    // With the sound held back the queue fills up to its bound.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (source->reads.load() < 4 && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    ASSERT_EQ(rig.player->Stop(), S_OK);
    EXPECT_EQ(source->reads.load(), 4); // the shown frame and three queued
    EXPECT_LE(worst.load(), 4);
}

// The grabbed frame is the presented one, as BGRA either way up and as YUV420P; the margins the
// frame leaves take "BackgroundColor" as 0x00RRGGBB.
TEST(PlayerTest, GrabberAndBackground) {
    Rig rig({}, 32, 24); // the 16x8 frame fits as 32x16 with 4 rows above and below
    Ref<Object> none;
    EXPECT_EQ(rig.player->GrabFrame(kPixelFormatBGRA, none), S_FALSE);
    auto bag = CreatePropertyBag();
    ASSERT_EQ(bag->Put("BackgroundColor", 0, Value(std::int32_t(0x112233))), S_OK);
    ASSERT_EQ(rig.player->ApplySettings(bag.Get(), kPlayerApplySettings), S_OK);
    ASSERT_EQ(rig.player->Start(kStartCue), S_OK);
    ASSERT_EQ(rig.player->Seek(400), S_OK);
    const auto shown = rig.presenter->Frames().back();
    EXPECT_EQ(shown.dest, (RECT{0, 4, 32, 20}));
    const auto target = rig.presenter->Target();
    EXPECT_EQ(target[0], 0xFF112233u);            // B 0x33, G 0x22, R 0x11
    EXPECT_EQ(target[23 * 32 + 31], 0xFF112233u); // last row
    EXPECT_EQ(target[4 * 32] & 0xFF, 10u);        // the frame: blue = frame number 10

    std::int32_t sp = 0;
    const std::uint8_t* src = shown.frame->GetPlane(0, &sp);
    for (std::uint32_t format : {kPixelFormatBGRA, kPixelFormatBGRA | kPixelFormatBottomUp}) {
        Ref<Object> obj;
        ASSERT_EQ(rig.player->GrabFrame(format, obj), S_OK);
        auto grabbed = Query<IVideoFrame>(obj);
        ASSERT_TRUE(grabbed);
        EXPECT_EQ(grabbed->GetPixelFormat(), format);
        std::int32_t gp = 0;
        const std::uint8_t* g = grabbed->GetPlane(0, &gp);
        EXPECT_EQ(gp, (format & kPixelFormatBottomUp) ? -64 : 64);
        for (int y = 0; y < 8; ++y)
            EXPECT_EQ(0, std::memcmp(g + y * gp, src + y * sp, 64)) << y;
    }
    Ref<Object> obj;
    ASSERT_EQ(rig.player->GrabFrame(0, obj), S_OK);
    auto yuv = Query<IVideoFrame>(obj);
    ASSERT_TRUE(yuv);
    std::int32_t py = 0, pu = 0, pv = 0;
    const std::uint8_t* Y = yuv->GetPlane(0, &py);
    const std::uint8_t* U = yuv->GetPlane(1, &pu);
    const std::uint8_t* V = yuv->GetPlane(2, &pv);
    ASSERT_TRUE(Y && U && V);
    // Pixel (x, y) is B = 10, G = y, R = x: BT.601 limited range.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const double e = 16 + 0.257 * x + 0.504 * y + 0.098 * 10;
            EXPECT_NEAR(Y[y * py + x], e, 1.0) << x << "," << y;
        }
    EXPECT_NEAR(U[0], 128 - 0.148 * 0.5 - 0.291 * 0.5 + 0.439 * 10, 1.5);
    EXPECT_NEAR(V[0], 128 + 0.439 * 0.5 - 0.368 * 0.5 - 0.071 * 10, 1.5);
    EXPECT_EQ(rig.player->GrabFrame(37, obj), E_INVALIDARG);

    // Crop scale 100 fills the target, cutting the frame's sides.
    Ref<Object> settingsObject;
    ASSERT_EQ(rig.player->GetRenderSettings(settingsObject), S_OK);
    auto settings = Query<IFrameConverter>(settingsObject);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->SetOption(kRenderCropScale, 100), S_OK);
    ASSERT_EQ(rig.player->Seek(440), S_OK);
    EXPECT_EQ(rig.presenter->Frames().back().dest, (RECT{-8, 0, 40, 24}));
    EXPECT_EQ(settings->SetOption(kRenderCropScale, 0), S_OK);

    // A repaint shows the last frame again; the notices reach the presenter.
    const std::size_t before = rig.presenter->Count();
    EXPECT_EQ(rig.player->OnWindowNotice(kNoticeRepaint, 0, 0), S_OK);
    EXPECT_EQ(rig.player->OnWindowNotice(kNoticeMove, 0, 0), S_OK);
    EXPECT_EQ(rig.presenter->Count(), before + 1);
    EXPECT_EQ(rig.presenter->Notices(), (std::vector<std::int32_t>{kNoticeRepaint, kNoticeMove}));
    EXPECT_EQ(rig.player->OnWindowNotice(9, 0, 0), E_INVALIDARG);
}

// Volume, mute and balance act on the samples the device takes.
TEST(PlayerTest, VolumeMuteAndBalanceScaleTheSamples) {
    struct Case {
        std::int32_t volume, balance;
        bool mute;
        double left, right;
    };
    const Case cases[] = {
        {0, 0, false, 1.0, 1.0},        {-10000, 0, false, 0.0, 0.0}, {0, 0, true, 0.0, 0.0},
        {-600, 0, false, 0.501, 0.501}, {0, -2000, false, 1.0, 0.1},  {0, 10000, false, 0.0, 1.0},
    };
    for (const Case& c : cases) {
        double l = 0, r = 0;
        ChannelGains(c.volume, c.balance, c.mute, &l, &r);
        EXPECT_NEAR(l, c.left, 0.001) << c.volume << " " << c.balance;
        EXPECT_NEAR(r, c.right, 0.001) << c.volume << " " << c.balance;
    }
    CAudioRing ring(16, 2);
    const std::int16_t in[4] = {1000, 1000, -32768, 32767};
    ASSERT_EQ(ring.Write(in, 2), 2u);
    ring.SetGains(0.5, 2.0);
    std::int16_t out[8];
    EXPECT_EQ(ring.Pull(out, 4), 2u); // two frames, then silence
    EXPECT_EQ(out[0], 500);
    EXPECT_EQ(out[1], 2000);
    EXPECT_EQ(out[2], -16384);
    EXPECT_EQ(out[3], 32767); // clipped
    EXPECT_EQ(out[4], 0);
    EXPECT_EQ(ring.ConsumedFrames(), 2u);

    Rig rig;
    Ref<Object> obj;
    ASSERT_EQ(rig.player->GetAudioOutput(obj), S_OK);
    auto output = Query<IPlayerAudioOutput>(obj);
    ASSERT_TRUE(output);
    EXPECT_EQ(output->SetVolume(kVolumeSilent), S_OK);
    EXPECT_EQ(output->SetWindowOption(40), S_OK);
    EXPECT_EQ(output->SetInt32Property("UseAudioAPI", 0), S_OK);
    std::int32_t api = -1;
    EXPECT_EQ(output->GetInt32Property("UseAudioAPI", &api), S_OK);
    EXPECT_EQ(api, 0);
    ASSERT_EQ(rig.player->Start(kStartPlay), S_OK);
    ASSERT_TRUE(rig.sink->WaitQueued(4800, [] { return false; }));
    ASSERT_TRUE(rig.sink->Pull(4800));
    for (std::int16_t s : rig.sink->pulled)
        ASSERT_EQ(s, 0);
}

// Sources and devices that do not work end playback cleanly or are refused before anything is
// allocated.
TEST(PlayerTest, BadInputs) {
    { // No audio device: the video plays on the monotonic clock.
        Rig rig;
        rig.sink->fail = true;
        ASSERT_EQ(rig.player->Start(kStartPlay), S_OK);
        rig.RunClockToEnd(40);
        ASSERT_TRUE(rig.events->WaitFor(kPlayerEventEnd));
        EXPECT_EQ(rig.presenter->Count(), 75u);
    }
    { // Sound only.
        SourceSpec spec;
        spec.video = false;
        spec.audioMs = 100;
        Rig rig(spec);
        ASSERT_EQ(rig.player->Start(kStartPlay), S_OK);
        while (rig.State() != kPlayerStopped && rig.sink->Pull(480))
            rig.sink->WaitQueued(480, [&] { return rig.State() == kPlayerStopped; });
        ASSERT_TRUE(rig.events->WaitFor(kPlayerEventEnd));
        EXPECT_EQ(rig.presenter->Count(), 0u);
        EXPECT_EQ(rig.sink->pulled.size(), 4800u * 2);
    }
    { // A source failing at frame 10 ends playback.
        SourceSpec spec;
        spec.audio = false;
        spec.failVideoAt = 10;
        Rig rig(spec);
        ASSERT_EQ(rig.player->Start(kStartPlay), S_OK);
        rig.RunClockToEnd(40);
        ASSERT_TRUE(rig.events->WaitFor(kPlayerEventEnd));
        EXPECT_EQ(rig.State(), kPlayerStopped);
        EXPECT_EQ(rig.presenter->Count(), 10u);
    }
    { // Seeking beyond the end shows the last frame and ends; NaN is refused.
        Rig rig;
        ASSERT_EQ(rig.player->Start(kStartCue), S_OK);
        EXPECT_EQ(rig.player->Seek(std::nan("")), E_INVALIDARG);
        ASSERT_EQ(rig.player->Seek(99999), S_OK);
        ASSERT_TRUE(rig.events->WaitFor(kPlayerEventEnd));
        EXPECT_EQ(rig.FrameNumber(rig.presenter->Count() - 1), 74);
        EXPECT_EQ(rig.State(), kPlayerStopped);
        EXPECT_DOUBLE_EQ(rig.Position(), 3000);
    }
    // Formats refused before anything is allocated.
    for (SourceSpec spec : {SourceSpec{.width = 0}, SourceSpec{.height = 20000},
                            SourceSpec{.sampleRate = 0}, SourceSpec{.channels = 9}}) {
        Rig rig(spec);
        EXPECT_EQ(rig.player->Start(kStartPlay), E_INVALIDARG);
        EXPECT_EQ(rig.State(), kPlayerStopped);
        EXPECT_FALSE(rig.sink->opened);
    }
    {
        Rig rig;
        AudioFormatInfo nine;
        nine.sampleRate = 48000;
        nine.channels = 9;
        EXPECT_EQ(rig.player->SetAudioOutputFormat(CreateAudioFormat(nine).Get()), E_INVALIDARG);
        EXPECT_EQ(rig.player->SetSource(CreateAudioFormat().Get()), E_NOINTERFACE);
    }
    { // Calls after release.
        Rig rig;
        ASSERT_EQ(rig.player->Start(kStartPlay), S_OK);
        ASSERT_EQ(rig.player->Close(), S_OK);
        EXPECT_EQ(rig.player->Start(kStartPlay), E_UNEXPECTED);
        EXPECT_EQ(rig.player->Seek(10), E_UNEXPECTED);
        EXPECT_EQ(rig.player->SetSource(rig.source.Get()), E_UNEXPECTED);
        EXPECT_EQ(rig.State(), kPlayerStopped);
    }
}

// Replacing the source while playing stops the threads first: nothing reads the old source after.
TEST(PlayerTest, ReplacingTheSourceJoinsTheThreads) {
    Rig rig;
    ASSERT_EQ(rig.player->Start(kStartPlay), S_OK);
    ASSERT_TRUE(rig.presenter->WaitForCount(1, 20000));
    ASSERT_EQ(rig.player->SetSource(nullptr), S_OK);
    const int reads = rig.source->reads.load();
    rig.source->onRead = [] { ADD_FAILURE() << "read after release"; };
    EXPECT_EQ(rig.State(), kPlayerStopped);
    EXPECT_EQ(rig.source->reads.load(), reads);
    EXPECT_EQ(rig.player->Start(kStartPlay), E_FAIL);
}

// A handler may release the last reference to the player: the player closes on its event thread.
TEST(PlayerTest, HandlerMayReleaseThePlayer) {
    class CReleasingSink final : public IEventSink {
    public:
        Ref<IPlayer> player;
        std::mutex lock;
        std::condition_variable cv;
        bool released = false;
        void* Query(const GUID& iid) override {
            MEDIA_ANSWER(IEventSink);
            return Object::Query(iid);
        }
        Result Invoke(std::int32_t id, std::span<Value>, std::span<const bool>) override {
            if (id != kPlayerEventEnd)
                return S_OK;
            Ref<IPlayer> last = std::move(player);
            last.Reset();
            std::lock_guard l(lock);
            released = true;
            cv.notify_all();
            return S_OK;
        }
    };
    auto sink = MakeRef<CReleasingSink>();
    {
        Rig rig;
        std::uint32_t cookie = 0;
        ASSERT_EQ(rig.player->Advise(IID_IPlayerEvents, sink.Get(), &cookie), S_OK);
        sink->player = rig.player;
        ASSERT_EQ(rig.player->Start(kStartCue), S_OK);
        ASSERT_EQ(rig.player->Seek(5000), S_OK); // beyond the end: event 3
        rig.player.Reset();
    }
    std::unique_lock l(sink->lock);
    EXPECT_TRUE(sink->cv.wait_for(l, std::chrono::seconds(20), [&] { return sink->released; }));
}

// With SDL's disk driver reading a file, the capture gives the file's samples; volume 0 and mute
// give zeros.
TEST(CaptureTest, DiskDriverCapturesTheFile) {
    const std::string path = ::testing::TempDir() + "/mic.raw";
    std::vector<std::int16_t> mic(48000 * 2);
    for (std::size_t i = 0; i < mic.size(); ++i)
        mic[i] = std::int16_t(i * 7 + 3);
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(mic.data(), 2, mic.size(), f);
        std::fclose(f);
    }
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", path.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    struct Case {
        std::int32_t volume;
        bool mute;
        bool zeros;
    };
    for (const Case c : {Case{100, false, false}, Case{0, false, true}, Case{100, true, true}}) {
        auto capture = Query<ICapture>(CreateCapture());
        ASSERT_TRUE(capture);
        ASSERT_EQ(capture->RefreshDevices(), S_OK);
        std::int32_t devices = 0, lines = 0;
        ASSERT_EQ(capture->GetDeviceCount(&devices), S_OK);
        ASSERT_EQ(devices, 1);
        ASSERT_EQ(capture->SelectDevice(0), S_OK);
        ASSERT_EQ(capture->RefreshLines(), S_OK);
        ASSERT_EQ(capture->GetLineCount(&lines), S_OK);
        std::string line;
        ASSERT_EQ(capture->GetLineName(0, &line), S_OK);
        EXPECT_EQ(line, "Default");
        EXPECT_EQ(capture->Start(-1), E_UNEXPECTED); // not opened yet
        auto file = Query<IMediaFile>(capture);
        auto bag = CreatePropertyBag();
        ASSERT_EQ(bag->Put("Operation", 0, Value(std::int32_t(1))), S_OK);
        ASSERT_EQ(bag->Put("OperationMode", 0, Value(std::int32_t(3))), S_OK);
        ASSERT_EQ(file->Command(kFileCommandOpen, bag.Get(), nullptr), S_OK);
        ASSERT_EQ(capture->SetVolume(c.volume), S_OK);
        ASSERT_EQ(capture->SetMute(c.mute), S_OK);
        ASSERT_EQ(capture->Start(-1), S_OK);
        std::int32_t state = -1;
        ASSERT_EQ(capture->GetState(&state), S_OK);
        EXPECT_EQ(state, kPlayerPaused);
        ASSERT_EQ(capture->Start(0), S_OK);
        auto source = Query<IMediaSource>(capture);
        Ref<Object> obj;
        ASSERT_EQ(source->ReadAudio(500, obj), S_OK);
        auto sample = Query<IAudioSample>(obj);
        ASSERT_TRUE(sample);
        ASSERT_EQ(sample->GetSize(), 24000u * 4);
        const auto* got = reinterpret_cast<const std::int16_t*>(sample->GetData());
        for (std::size_t i = 0; i < 48000; ++i)
            ASSERT_EQ(got[i], c.zeros ? 0 : mic[i]) << i;
        double length = 0;
        ASSERT_EQ(source->GetAudioDuration(-1, &length), S_OK);
        EXPECT_DOUBLE_EQ(length, 500);
        ASSERT_EQ(capture->Pause(), S_OK);
        ASSERT_EQ(capture->Stop(), S_OK);
        EXPECT_EQ(source->ReadAudio(100, obj), S_FALSE);
    }
    unsetenv("SDL_DISKAUDIOFILEIN");
    unsetenv("SDL_DISKAUDIODELAY");
    unsetenv("SDL_AUDIODRIVER");
}

// The SDL device (disk driver) receives the source's samples as one run with silence around it.
TEST(PlayerTest, SdlDiskDriverWritesTheSound) {
    const std::string path = ::testing::TempDir() + "/out.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    {
        auto player = Query<IPlayer>(CreatePlayer());
        SourceSpec spec;
        spec.frames = 5;
        spec.audioMs = 200;
        auto source = MakeRef<CTestSource>(spec);
        auto events = MakeRef<CEventLog>();
        std::uint32_t cookie = 0;
        ASSERT_EQ(player->Advise(IID_IPlayerEvents, events.Get(), &cookie), S_OK);
        ASSERT_EQ(player->SetSource(source.Get()), S_OK);
        ASSERT_EQ(player->Start(kStartPlay), S_OK);
        ASSERT_TRUE(events->WaitFor(kPlayerEventEnd));
    }
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_AUDIODRIVER");
    std::vector<std::int16_t> out;
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_TRUE(f);
        std::int16_t v;
        while (std::fread(&v, 2, 1, f) == 1)
            out.push_back(v);
        std::fclose(f);
    }
    // The source's sample i is i: the run starts one value before the first non-zero one.
    auto first = std::find_if(out.begin(), out.end(), [](std::int16_t v) { return v != 0; });
    ASSERT_NE(first, out.end());
    const std::size_t start = std::size_t(first - out.begin()) - 1;
    const std::size_t n = 9600 * 2;
    ASSERT_GE(out.size(), start + n);
    for (std::size_t i = 0; i < n; ++i)
        ASSERT_EQ(out[start + i], std::int16_t(i)) << i;
    for (std::size_t i = start + n; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0) << i;
}

// A driver that does not start: one log line, and the video plays on the monotonic clock.
TEST(PlayerTest, FailingAudioDriverPlaysVideoOnly) {
    setenv("SDL_AUDIODRIVER", "nonexistent", 1);
    qc::test::LogCapture log;
    auto player = Query<IPlayer>(CreatePlayer());
    SourceSpec spec;
    spec.frames = 3;
    auto source = MakeRef<CTestSource>(spec);
    auto presenter = MakeRef<CRecordingPresenter>(0, 0);
    ASSERT_EQ(player->AttachWindow(presenter.Get()), S_OK);
    ASSERT_EQ(player->SetSource(source.Get()), S_OK);
    auto events = MakeRef<CEventLog>();
    std::uint32_t cookie = 0;
    ASSERT_EQ(player->Advise(IID_IPlayerEvents, events.Get(), &cookie), S_OK);
    ASSERT_EQ(player->Start(kStartPlay), S_OK);
    ASSERT_TRUE(events->WaitFor(kPlayerEventEnd));
    EXPECT_EQ(presenter->Count(), 3u);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Has("Audio driver not available"));
    unsetenv("SDL_AUDIODRIVER");
}

// Two players starting at once (the scene preview beside the source viewer): each open either
// gets a device of its own or fails (the dummy driver has one device), and closing the sinks
// closes every device they opened. SDL hands out its devices without a lock: two opens at the
// same moment both took the one device, and the device left behind played on into a sink that
// was gone.
TEST(PlayerTest, SinksOpenedAtOnceEachGetADeviceOfTheirOwnOrNone) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Held across the rounds, as another user of the sound would: a device left open stays.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0);
    const auto openDevices = [] {
        int n = 0;
        for (SDL_AudioDeviceID id = 1; id <= 64; ++id)
            n += SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED;
        return n;
    };
    for (int round = 0; round < 100; ++round) {
        std::unique_ptr<IAudioSink> sinks[2] = {CreateSdlAudioSink(), CreateSdlAudioSink()};
        Result results[2] = {E_FAIL, E_FAIL};
        std::atomic<int> ready{0};
        std::thread openers[2];
        for (int i = 0; i < 2; ++i)
            openers[i] = std::thread([&, i] {
                std::int32_t rate = 48000, channels = 2;
                ready.fetch_add(1);
                while (ready.load() < 2) {
                }
                results[i] = sinks[i]->Open(-1, &rate, &channels);
            });
        for (std::thread& t : openers)
            t.join();
        const int opened = int(results[0] == S_OK) + int(results[1] == S_OK);
        ASSERT_GE(opened, 1) << "round " << round;
        ASSERT_EQ(openDevices(), opened) << "round " << round;
        sinks[0]->Close();
        sinks[1]->Close();
        ASSERT_EQ(openDevices(), 0) << "round " << round;
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    unsetenv("SDL_AUDIODRIVER");
}

// A display without a sound server has one output device: a second player finds it held by the
// first and plays without sound. That is told as a warning, not as an error of the program (a
// preview that played as it should left an error line in the trace).
TEST(PlayerTest, ASecondPlayerBesideTheOnlyDeviceGoesOnWithoutSound) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    qc::test::LogCapture log;
    {
        std::unique_ptr<IAudioSink> first = CreateSdlAudioSink(), second = CreateSdlAudioSink();
        std::int32_t rate = 48000, channels = 2;
        ASSERT_EQ(first->Open(-1, &rate, &channels), S_OK);
        rate = 48000, channels = 2;
        EXPECT_EQ(second->Open(-1, &rate, &channels), E_FAIL);
        first->Close();
    }
    unsetenv("SDL_AUDIODRIVER");
    bool told = false;
    for (const qc::test::LogEntry& e : log.Entries()) {
        EXPECT_LT(e.level, qc::log::Error) << e;
        told = told || (e.level == qc::log::Warning &&
                        e.message.find("going on without sound") != std::string::npos);
    }
    EXPECT_TRUE(told);
}

// While SDL's sound device is open, SIGTERM and SIGINT keep the process's own handling: SDL took
// them and turned them into quit events nobody reads, so a close signal did nothing.
TEST(PlayerTest, AnOpenSoundDeviceLeavesTheCloseSignalsAlone) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    struct sigaction before[2]{};
    const int signals[2] = {SIGTERM, SIGINT};
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(sigaction(signals[i], nullptr, &before[i]), 0);
    {
        std::unique_ptr<IAudioSink> sink = CreateSdlAudioSink();
        std::int32_t rate = 48000, channels = 2;
        ASSERT_EQ(sink->Open(-1, &rate, &channels), S_OK);
        for (int i = 0; i < 2; ++i) {
            struct sigaction now {};
            ASSERT_EQ(sigaction(signals[i], nullptr, &now), 0);
            EXPECT_EQ(now.sa_handler, before[i].sa_handler) << "signal " << signals[i];
        }
        sink->Close();
    }
    unsetenv("SDL_AUDIODRIVER");
}

} // namespace
} // namespace media
