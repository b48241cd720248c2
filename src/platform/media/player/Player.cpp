// The player: a playing (or paused) session runs two threads over the source, a decoder that
// fills a bounded frame queue and the audio ring, and a presenter that shows each frame when the
// clock reaches its time and raises the events. The clock is the audio device's consumed samples
// while there is sound, else a monotonic clock (also once the sound has run out). Seeking, stepping
// back, stopping and replacing the source end the session (its threads joined) before anything
// touches the source on the caller's thread. Events are raised by an event thread of the player,
// so handlers never run on the caller's thread nor inside the player's locks.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/MediaSource.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/media/core/SeekAbandon.h"
#include "platform/media/player/PlayerObjects.h"
#include "platform/media/player/Presenters.h"
#include "platform/media/player/SdlAudio.h"
#include "platform/win/Log.h"

namespace media {

namespace {

// One read of sound asks for this span: 960 frames at 48000 per second.
constexpr double kAudioBlockMs = 20;
// The sound kept queued ahead of the device before video is read (a frame that takes longer than
// this to read makes the device run dry, and the clock wait).
constexpr double kAudioLeadMs = 200;
constexpr double kPositionEventMs = 100;
// Playing from a start, the first frame waits (at most this long, real time) until the queue
// holds kStartFrames frames or the video has ended: the frames prepared meanwhile are slack
// against a frame that takes longer than its time to prepare.
constexpr std::size_t kStartFrames = 3;
constexpr double kStartWaitMs = 150;
// Both session threads wait at most this long before they look again: the device drains the ring
// and time passes without anyone notifying m_cv.
constexpr auto kPoll = std::chrono::milliseconds(2);

// The default for the environment's clock. PresentLoop also calls it directly for the head start,
// which so stays in real time when the environment brings a clock of its own.
double SteadyMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// What the output control, the render settings and the player share; the control may outlive
// the player.
struct COutputState {
    // Guards presenter and properties; the atomics are used without it.
    std::mutex lock;
    Ref<IVideoPresenter> presenter;
    std::map<std::string, std::int32_t, std::less<>> properties{{"UseAudioAPI", 1}};
    std::atomic<std::int32_t> volume{0};
    std::atomic<std::int32_t> balance{0};
    std::atomic<bool> mute{false};
    std::atomic<std::int32_t> device{-1};
    std::atomic<std::uint32_t> background{0};
    std::atomic<std::int32_t> crop{0};

    void Gains(double* left, double* right) const {
        ChannelGains(volume.load(), balance.load(), mute.load(), left, right);
    }
};

// The setters write no further than the shared state. Volume, balance and mute reach the ring on
// the presenter thread's next pass, a new presenter is used from the next frame shown, and the
// device index is read when a session starts, so changing it does not move sound that is playing.
class CPlayerOutput final : public IPlayerAudioOutput {
public:
    explicit CPlayerOutput(std::shared_ptr<COutputState> state) : m_state(std::move(state)) {}
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IPlayerAudioOutput);
        return Object::Query(iid);
    }
    Result SetWindow(IVideoPresenter* presenter) override {
        std::lock_guard l(m_state->lock);
        m_state->presenter = Ref<IVideoPresenter>(presenter);
        return S_OK;
    }
    Result SetWindowOption(std::int32_t) override { return S_OK; }
    Result SetVolume(std::int32_t v) override {
        // 0 is the upper end: the volume can only lower the sound, and a request of 500 becomes 0.
        m_state->volume = std::clamp(v, kVolumeSilent, 0);
        return S_OK;
    }
    Result GetVolume(std::int32_t* v) override { return SetOut(v, m_state->volume.load()); }
    Result SetMute(bool mute) override {
        m_state->mute = mute;
        return S_OK;
    }
    Result GetMute(bool* mute) override { return SetOut(mute, m_state->mute.load()); }
    Result SetBalance(std::int32_t b) override {
        m_state->balance = std::clamp(b, kVolumeSilent, -kVolumeSilent);
        return S_OK;
    }
    Result GetBalance(std::int32_t* b) override { return SetOut(b, m_state->balance.load()); }
    Result SetInt32Property(std::string_view name, std::int32_t value) override {
        std::lock_guard l(m_state->lock);
        m_state->properties[std::string(name)] = value;
        return S_OK;
    }
    Result GetInt32Property(std::string_view name, std::int32_t* value) override {
        std::lock_guard l(m_state->lock);
        auto it = m_state->properties.find(name);
        if (it == m_state->properties.end())
            return E_INVALIDARG;
        return SetOut(value, it->second);
    }
    Result SetAudioDevice(std::int32_t device) override {
        m_state->device = device;
        return S_OK;
    }
    Result GetAudioDevice(std::int32_t* device) override {
        return SetOut(device, m_state->device.load());
    }
    Result GetAudioDeviceCount(std::int32_t* count) override {
        return SetOut(count, std::int32_t(SdlOutputDeviceNames().size()));
    }
    Result GetAudioDeviceName(std::int32_t index, std::string* name) override {
        // Listed anew, so the index is checked against this list and not against an earlier count.
        const auto names = SdlOutputDeviceNames();
        if (index < 0 || std::size_t(index) >= names.size())
            return E_INVALIDARG;
        return SetOut(name, names[std::size_t(index)]);
    }

private:
    std::shared_ptr<COutputState> m_state;
};

class CRenderSettings final : public IFrameConverter {
public:
    explicit CRenderSettings(std::shared_ptr<COutputState> state) : m_state(std::move(state)) {}
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IFrameConverter);
        return Object::Query(iid);
    }
    Result Command(std::int32_t, Object*, Ref<Object>* output) override {
        if (output)
            output->Reset();
        return E_NOTIMPL;
    }
    Result SetOption(std::int32_t option, std::int64_t value) override {
        // Keeps the low 24 bits of a colour (0xFF112233 becomes 0x112233) and limits the crop to
        // 0..100 percent; ShowFrame reads both at the next frame.
        if (option == kRenderBackgroundColor)
            m_state->background = std::uint32_t(value) & 0xFFFFFF;
        else if (option == kRenderCropScale)
            m_state->crop = std::int32_t(std::clamp<std::int64_t>(value, 0, 100));
        else
            return E_NOTIMPL;
        return S_OK;
    }

private:
    std::shared_ptr<COutputState> m_state;
};

// Raises queued events on its own thread, in order. The queue lives as long as the thread, so the
// player may be released from inside a handler: the thread then ends without raising more.
class CEventThread {
public:
    using Raiser = std::function<void(std::int32_t, Value)>;
    // The thread holds its own share of State, filled in before it starts, and does not touch the
    // CEventThread, which may be gone before the thread ends.
    explicit CEventThread(Raiser raise) : m_state(std::make_shared<State>()) {
        m_state->raise = std::move(raise);
        m_thread = std::thread([state = m_state] { Run(state); });
    }
    ~CEventThread() { Stop(); }
    void Post(std::int32_t id, Value arg) {
        std::lock_guard l(m_state->lock);
        m_state->queue.emplace_back(id, std::move(arg));
        m_state->cv.notify_one();
    }
    // Raises what is queued, then ends the thread; called on the thread itself, it drops the rest.
    void Stop() {
        // A handler that releases the player brings Stop onto the event thread itself, where a
        // join would wait for its own end; the thread is detached instead.
        const bool onThread = m_thread.get_id() == std::this_thread::get_id();
        {
            std::lock_guard l(m_state->lock);
            m_state->quit = true;
            if (onThread)
                m_state->queue.clear();
            m_state->cv.notify_one();
        }
        if (m_thread.joinable()) {
            if (onThread)
                m_thread.detach();
            else
                m_thread.join();
        }
    }

private:
    struct State {
        std::mutex lock;
        std::condition_variable cv;
        std::deque<std::pair<std::int32_t, Value>> queue;
        bool quit = false;
        Raiser raise;
    };
    static void Run(std::shared_ptr<State> state) {
        std::unique_lock l(state->lock);
        for (;;) {
            // Quitting does not end the loop while events are queued: it returns once the queue is
            // empty, so events posted before a Stop from another thread are still raised.
            state->cv.wait(l, [&] { return state->quit || !state->queue.empty(); });
            if (state->queue.empty())
                return;
            auto [id, arg] = std::move(state->queue.front());
            state->queue.pop_front();
            // The handler runs on a copy and without the lock, so it may post events or stop this
            // thread.
            Raiser raise = state->raise;
            l.unlock();
            raise(id, std::move(arg));
            l.lock();
        }
    }
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

// Locks are taken in the order m_api, m_presentLock, m_lock. m_api serialises the transport calls,
// m_lock guards what the two session threads share, and m_presentLock keeps two threads from
// drawing at once. Locked in a method name refers to m_lock for PositionLocked, ClockLocked and
// ApplyGainsLocked, but to m_api for PauseLocked, SeekLocked and StepFrameLocked. The threads are
// joined with m_api held and m_lock free, since they need m_lock to notice m_quit.
class CPlayer final : public IPlayer {
public:
    explicit CPlayer(PlayerEnvironment env)
        : m_env(std::move(env)), m_out(std::make_shared<COutputState>()),
          m_events([this](std::int32_t id, Value arg) { RaiseNow(id, std::move(arg)); }) {
        // Both defaults are filled in once here, so the code below calls them without testing.
        if (!m_env.makeSink)
            m_env.makeSink = [] { return CreateSdlAudioSink(); };
        if (!m_env.monotonicMs)
            m_env.monotonicMs = SteadyMs;
    }
    ~CPlayer() override { (void)Close(); }

    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IPlayer);
        return Object::Query(iid);
    }

    // ---- Events ----
    Result Advise(const GUID& iid, IEventSink* sink, std::uint32_t* cookie) override {
        if (!sink || !cookie)
            return E_POINTER;
        if (iid != IID_IPlayerEvents)
            return E_NOINTERFACE;
        std::lock_guard l(m_sinkLock);
        *cookie = ++m_lastCookie;
        m_sinks.emplace_back(*cookie, Ref<IEventSink>(sink));
        return S_OK;
    }
    Result Unadvise(std::uint32_t cookie) override {
        std::lock_guard l(m_sinkLock);
        return std::erase_if(m_sinks, [&](const auto& s) { return s.first == cookie; })
                   ? S_OK
                   : E_INVALIDARG;
    }
    Result Raise(std::int32_t id, std::span<Value> args, std::span<const bool> byRef) override {
        // The sinks are copied so that handlers run without m_sinkLock and may call Advise or
        // Unadvise; a sink removed meanwhile can still get this one event.
        std::vector<Ref<IEventSink>> sinks;
        {
            std::lock_guard l(m_sinkLock);
            for (auto& s : m_sinks)
                sinks.push_back(s.second);
        }
        for (auto& s : sinks)
            (void)s->Invoke(id, args, byRef);
        return S_OK;
    }

    // ---- Output ----
    Result SetRendererKind(std::int32_t kind) override {
        std::lock_guard api(m_api);
        if (m_closed)
            return E_UNEXPECTED;
        m_rendererKind = kind;
        return S_OK;
    }
    Result AttachWindow(IVideoPresenter* presenter) override {
        std::lock_guard api(m_api);
        if (m_closed)
            return E_UNEXPECTED;
        std::lock_guard l(m_out->lock);
        m_out->presenter = Ref<IVideoPresenter>(presenter);
        return S_OK;
    }
    Result GetAudioOutput(Ref<Object>& output) override {
        std::lock_guard api(m_api);
        if (m_closed)
            return E_UNEXPECTED;
        output = Ref<Object>::Adopt(new CPlayerOutput(m_out));
        return S_OK;
    }
    Result GetRenderSettings(Ref<Object>& settings) override {
        std::lock_guard api(m_api);
        if (m_closed)
            return E_UNEXPECTED;
        settings = Ref<Object>::Adopt(new CRenderSettings(m_out));
        return S_OK;
    }
    Result OnWindowNotice(std::int32_t notice, std::int64_t wParam, std::int64_t lParam) override {
        if (notice < kNoticeRepaint || notice > kNoticeDisplayChange)
            return E_INVALIDARG;
        std::lock_guard api(m_api);
        if (m_closed)
            return E_UNEXPECTED;
        Ref<IVideoPresenter> presenter = Presenter();
        if (!presenter)
            return S_FALSE;
        presenter->OnWindowNotice(notice, wParam, lParam);
        Ref<IVideoFrame> last;
        double ms = 0;
        {
            // The presenter thread may replace the last frame at any time, so frame and time are
            // copied as a pair.
            std::lock_guard l(m_lock);
            last = m_lastFrame;
            ms = m_lastFrameMs;
        }
        // A repaint or a new size shows the last frame again (in the new layout).
        if (last && (notice == kNoticeRepaint || notice == kNoticeSize))
            ShowFrame(last, ms, false);
        return S_OK;
    }
    // Works on the last frame shown, so it also answers while paused or after the end, and gives
    // S_FALSE until the source has shown one. It does not take m_api and so does not wait for a
    // seek in progress.
    Result GrabFrame(std::uint32_t pixelFormat, Ref<Object>& frame) override {
        frame.Reset();
        Ref<IVideoFrame> last;
        {
            std::lock_guard l(m_lock);
            last = m_lastFrame;
        }
        if (!last)
            return S_FALSE;
        Ref<IVideoFrame> out = ConvertGrabbedFrame(last.Get(), pixelFormat);
        if (!out)
            return E_INVALIDARG;
        frame = Ref<Object>(out.Get());
        return S_OK;
    }

    Result GetPresentationCounts(PresentationCounts* counts) override {
        std::lock_guard l(m_lock);
        return SetOut(counts, m_counts);
    }

    // ---- Source and formats ----
    Result SetSource(Object* source) override { return SetSourceOf(source, false); }
    Result SetAudioSource(Object* source) override { return SetSourceOf(source, true); }
    Result SetVideoOutputFormat(Object* format) override {
        auto f = media::Query<IVideoFormat>(format);
        // Null is let through and clears the wish, so that the source's own format is used. A new
        // format counts from the next session on.
        if (format && !f)
            return E_NOINTERFACE;
        std::lock_guard api(m_api);
        if (m_closed)
            return E_UNEXPECTED;
        if (f && FAILED(CheckVideoOutputFormat(f->GetInfo())))
            return E_INVALIDARG;
        m_videoOut = f;
        return S_OK;
    }
    Result SetAudioOutputFormat(Object* format) override {
        auto f = media::Query<IAudioFormat>(format);
        if (format && !f)
            return E_NOINTERFACE;
        std::lock_guard api(m_api);
        if (m_closed)
            return E_UNEXPECTED;
        if (f && !PlayableSound(f->GetInfo()))
            return E_INVALIDARG;
        m_audioOut = f;
        return S_OK;
    }

    // ---- Transport ----
    Result GetState(std::int32_t* state) override {
        std::lock_guard l(m_lock);
        return SetOut(state, m_state);
    }
    Result GetPosition(double* ms) override {
        std::lock_guard l(m_lock);
        return SetOut(ms, PositionLocked());
    }
    Result GetDuration(double* ms) override {
        std::lock_guard api(m_api);
        if (!ms)
            return E_POINTER;
        *ms = m_closed ? 0.0 : m_sourceDuration;
        return m_closed ? E_UNEXPECTED : S_OK;
    }
    Result Start(std::int32_t mode) override {
        std::lock_guard api(m_api);
        if (m_closed)
            return E_UNEXPECTED;
        if (mode != kStartPlay && mode != kStartCue)
            return E_INVALIDARG;
        // A cue pauses a playing player, leaves a paused one alone and opens a stopped one on the
        // frame at its position. Play resumes a live paused session as it is; after a step, or
        // when no live session is left, it starts a new one.
        const std::int32_t state = State();
        if (mode == kStartCue) {
            if (state == kPlayerPlaying)
                return PauseLocked();
            if (state == kPlayerPaused)
                return S_OK;
            return StartSession(StoppedPosition(), true);
        }
        if (state == kPlayerPlaying)
            return S_OK;
        if (state == kPlayerPaused && Live()) {
            Resume();
            return S_OK;
        }
        // After a step this is the held time of the frame shown. Only a stopped player goes back
        // from the end to 0.
        const double from = state == kPlayerPaused ? Position() : StoppedPosition();
        return StartSession(from, false);
    }
    Result Pause() override {
        std::lock_guard api(m_api);
        if (m_closed)
            return E_UNEXPECTED;
        return PauseLocked();
    }
    Result Stop() override {
        std::lock_guard api(m_api);
        if (m_closed)
            return E_UNEXPECTED;
        // Read before TearDown, during which the clock may run on until the threads are joined.
        // The position is kept, so a later Start goes on from here.
        const double position = Position();
        TearDown();
        SetState(kPlayerStopped, position);
        return S_OK;
    }
    Result Seek(double ms) override {
        // std::max(0.0, NaN) gives 0, which would turn a bad time into a jump to the start.
        if (std::isnan(ms))
            return E_INVALIDARG;
        std::lock_guard api(m_api);
        if (m_closed)
            return E_UNEXPECTED;
        // Unless the time is past the end, a playing player goes on playing from the new place, a
        // paused one shows the frame there, and a stopped one only moves its position.
        return TellPosition(SeekLocked(std::max(0.0, ms), State() == kPlayerPlaying));
    }
    Result StepFrame(std::int32_t direction) override {
        if (direction != 1 && direction != -1)
            return E_INVALIDARG;
        std::lock_guard api(m_api);
        if (m_closed)
            return E_UNEXPECTED;
        return TellPosition(StepFrameLocked(direction));
    }
    Result StepFrameLocked(std::int32_t direction) {
        if (!m_source)
            return E_FAIL;
        if (State() == kPlayerPlaying)
            (void)PauseLocked();
        bool alive;
        {
            // A finished session stays active until it is torn down, hence both flags.
            std::lock_guard l(m_lock);
            alive = m_active && !m_finished;
        }
        if (!alive) {
            // This already shows the frame at the position; a forward step then goes on to the one
            // after it.
            const Result r = StartSession(StoppedPosition(), true);
            if (FAILED(r))
                return r;
        }
        if (direction < 0) {
            // The session only reads forward, so a step back is a new paused session one frame
            // earlier: from 1000 ms with 40 ms frames it starts at 960. Near the start it stays at
            // 0.
            double target;
            {
                std::lock_guard l(m_lock);
                target = std::max(0.0, m_lastFrameMs - m_frameMs);
            }
            TearDown();
            return StartSession(target, true);
        }
        std::unique_lock l(m_lock);
        // The presenter thread answers by showing a frame and setting the count back to 0. When
        // the video has ended it sets the count back with m_stepped false, which gives S_FALSE
        // here.
        ++m_stepRequests;
        m_cv.notify_all();
        m_cv.wait(l, [&] { return m_stepRequests == 0 || m_finished; });
        return m_stepped ? S_OK : S_FALSE;
    }
    Result ApplySettings(Object* document, std::int32_t command) override {
        auto bag = media::Query<IPropertyBag>(document);
        if (!bag)
            return E_INVALIDARG;
        if (command != kPlayerApplySettings && command != kPlayerSeekAndRun)
            return E_INVALIDARG;
        std::lock_guard api(m_api);
        if (m_closed)
            return E_UNEXPECTED;
        // Each key is optional, and a value that does not convert is passed over without an error.
        Value v;
        if (SUCCEEDED(bag->Get(media::keys::BackgroundColor, 0, v)))
            if (auto c = v.AsInt64())
                m_out->background = std::uint32_t(*c) & 0xFFFFFF;
        if (SUCCEEDED(bag->Get(media::keys::UseDblBuffering, 0, v)))
            if (auto b = v.AsInt64())
                m_doubleBuffering = *b != 0;
        if (SUCCEEDED(bag->Get(media::keys::SetMaxVideoBufferSize, 0, v)))
            if (auto n = v.AsInt64()) {
                std::lock_guard l(m_lock);
                m_maxQueue = std::int32_t(std::clamp<std::int64_t>(*n, 1, kMaxVideoBufferFrames));
            }
        if (SUCCEEDED(bag->Get(media::keys::SetCritVideoBufferSize, 0, v)))
            if (auto n = v.AsInt64()) {
                std::lock_guard l(m_lock);
                // 0 turns off the preference for video on a low queue; frames are then read by
                // their time against the sound written.
                m_critQueue = std::int32_t(std::clamp<std::int64_t>(*n, 0, kMaxVideoBufferFrames));
            }
        if (command == kPlayerApplySettings)
            return S_OK;
        double seek = Position();
        if (SUCCEEDED(bag->Get(media::keys::SetSeekPosition, 0, v)))
            if (auto d = v.AsDouble())
                seek = *d;
        if (std::isnan(seek))
            return E_INVALIDARG;
        // Play is asked for whatever the state was, unlike in Seek.
        return SeekLocked(std::max(0.0, seek), true);
    }
    Result Close() override {
        {
            std::lock_guard api(m_api);
            if (m_closed)
                return S_FALSE;
            const double position = Position();
            TearDown();
            SetState(kPlayerStopped, position);
            m_closed = true;
            m_source.Reset();
            m_audioSource.Reset();
            std::lock_guard l(m_out->lock);
            m_out->presenter.Reset();
        }
        // Outside m_api: a handler still running may be waiting for that lock in a call to the
        // player, and joining its thread while holding the lock would never return.
        m_events.Stop();
        std::lock_guard l(m_sinkLock);
        // Cleared after the event thread was stopped, so the sinks still hear of the state change
        // above, unless Close runs on that thread.
        m_sinks.clear();
        return S_OK;
    }

private:
    // The lower bounds matter as much as the limits: rate and channel count are divisors in the
    // clock and in DecodeLoop.
    static bool PlayableSound(const AudioFormatInfo& f) {
        return f.sampleRate > 0 && f.sampleRate <= kMaxPlayerSampleRate && f.channels > 0 &&
               f.channels <= kMaxPlayerChannels;
    }

    void RaiseNow(std::int32_t id, Value arg) {
        Value args[1] = {std::move(arg)};
        const bool byRef[1] = {false};
        (void)Raise(id, args, byRef);
    }

    // Hands out a reference of its own, so that calls on the presenter run without m_out->lock
    // while another thread may replace it.
    Ref<IVideoPresenter> Presenter() {
        std::lock_guard l(m_out->lock);
        return m_out->presenter;
    }

    Result SetSourceOf(Object* source, bool audio) {
        auto s = media::Query<IMediaSource>(source);
        if (source && !s)
            return E_NOINTERFACE;
        std::lock_guard api(m_api);
        if (m_closed)
            return E_UNEXPECTED;
        // No thread may read a source once it is replaced or released.
        TearDown();
        (audio ? m_audioSource : m_source) = s;
        m_sourceDuration = ComputeDuration();
        SetState(kPlayerStopped, 0.0);
        std::lock_guard l(m_lock);
        // Otherwise a repaint or GrabFrame would still give a picture of the old source.
        m_lastFrame.Reset();
        return S_OK;
    }

    std::int32_t State() {
        std::lock_guard l(m_lock);
        return m_state;
    }
    double Position() {
        std::lock_guard l(m_lock);
        return PositionLocked();
    }
    // A session that has not reached its end.
    bool Live() {
        std::lock_guard l(m_lock);
        return m_active && !m_finished && !m_needsRestart;
    }
    // While a session runs, time comes from its clock and m_position is out of date; after its
    // end, or without a session, m_position holds.
    double PositionLocked() { return m_active && !m_finished ? ClockLocked() : m_position; }
    // Where play starts from a stopped player: its position, or 0 once the end was reached.
    double StoppedPosition() {
        std::lock_guard l(m_lock);
        // With a duration of 10000, a position of 10000 gives 0 and one of 9000 stays. An unknown
        // duration (0) keeps the position.
        const double duration = m_duration;
        return duration > 0 && m_position >= duration ? 0.0 : m_position;
    }
    // Takes m_lock itself, so callers must not hold it. An event is posted only when the state
    // changes, while the position is stored each time.
    void SetState(std::int32_t state, double position) {
        bool changed;
        {
            std::lock_guard l(m_lock);
            changed = m_state != state;
            m_state = state;
            m_position = position;
        }
        if (changed)
            m_events.Post(kPlayerEventState, Value(state));
    }

    // Only while no session runs: the source is the caller's then.
    double ComputeDuration() {
        if (!m_source)
            return 0;
        // Both start at 0, so a stream that is missing or gives no duration does not count. The
        // longer one wins: video of 9000 ms with sound of 9500 ms gives 9500.
        double v = 0, a = 0;
        std::int32_t vc = 0, ac = 0;
        (void)m_source->GetVideoStreamCount(&vc);
        if (vc > 0)
            (void)m_source->GetVideoDuration(-1, &v);
        IMediaSource* audio = m_audioSource ? m_audioSource.Get() : m_source.Get();
        (void)audio->GetAudioStreamCount(&ac);
        if (ac > 0)
            (void)audio->GetAudioDuration(-1, &a);
        return std::max(v, a);
    }

    // Media time in ms. A step holds it at the frame shown. With sound it is the start plus the
    // frames consumed: from 2000 ms, 24000 frames at 48000 per second give 2500. Otherwise the
    // monotonic clock counts on from its base: a base of 2000, started at 10000 and read at 10250,
    // gives 2250.
    double ClockLocked() {
        if (!std::isnan(m_heldPosition))
            return m_heldPosition;
        if (m_ring && !m_audioClockDone)
            return m_startMs + double(m_ring->ConsumedFrames()) * 1000.0 / m_rate;
        return m_monoBase + (m_monoRunning ? m_env.monotonicMs() - m_monoStart : 0.0);
    }

    Result PauseLocked() {
        std::unique_lock l(m_lock);
        if (m_state != kPlayerPlaying)
            return S_FALSE;
        if (m_active && !m_finished) {
            // Taken before m_monoRunning goes false, as ClockLocked would otherwise leave out the
            // time since m_monoStart.
            m_monoBase = ClockLocked();
            m_monoRunning = false;
            m_paused = true;
            if (m_sink)
                m_sink->SetPaused(true);
        }
        // SetState and Position take m_lock themselves.
        l.unlock();
        SetState(kPlayerPaused, Position());
        return S_OK;
    }

    void Resume() {
        {
            std::lock_guard l(m_lock);
            m_paused = false;
            // Counting starts again from now on the base that PauseLocked stored, so the time
            // spent paused is left out.
            m_monoStart = m_env.monotonicMs();
            m_monoRunning = true;
            // A device that has not had its lead yet stays paused; PresentLoop starts it.
            if (m_sink && m_sinkStarted)
                m_sink->SetPaused(false);
            m_cv.notify_all();
        }
        SetState(kPlayerPlaying, Position());
    }

    // A seek or a step moves the position without playback: it is told at once (playback tells
    // it as it runs), so that whatever shows the time follows, paused as well.
    Result TellPosition(Result r) {
        // S_FALSE passes as success too, so a step without a further frame still tells the
        // position.
        if (SUCCEEDED(r))
            m_events.Post(kPlayerEventPosition, Value(Position()));
        return r;
    }

    Result SeekLocked(double ms, bool play) {
        if (!m_source) {
            std::lock_guard l(m_lock);
            m_position = ms;
            return S_OK;
        }
        const double duration = m_sourceDuration;
        std::int32_t state = State();
        if (duration > 0 && ms >= duration) {
            // Beyond the end: the last frame, then the end of the media.
            TearDown();
            double frameMs = 0;
            {
                std::lock_guard l(m_lock);
                // Set here as well because StartSession may fail before it does so;
                // StoppedPosition needs it to send the next Start back to 0.
                m_duration = duration;
                frameMs = m_frameMs;
            }
            // One frame before the end: 10000 ms with 40 ms frames gives 9960. The cue shows that
            // frame before it returns, so the session can be ended at once.
            const double last = std::max(0.0, duration - std::max(frameMs, 1.0));
            (void)StartSession(last, true);
            TearDown();
            SetState(kPlayerStopped, duration);
            m_events.Post(kPlayerEventEnd, Value(duration));
            return S_OK;
        }
        if (state == kPlayerStopped && !play) {
            TearDown();
            std::lock_guard l(m_lock);
            m_position = ms;
            return S_OK;
        }
        // StartSession ends this session and keeps its sound device open for the next one.
        return StartSession(ms, !play);
    }

    // Ends the session: threads joined, device closed (with keepSink, paused and kept for the
    // next session, which takes it or closes it). Caller holds m_api.
    void TearDown(bool keepSink = false) {
        if (!keepSink && m_spareSink) {
            m_spareSink->Close();
            m_spareSink.reset();
        }
        {
            std::lock_guard l(m_lock);
            if (!m_active)
                return;
            // Both threads look at m_quit after they take m_lock again, and the notify cuts their
            // poll short.
            m_quit = true;
            m_cv.notify_all();
        }
        // A read in progress may then return E_ABORT, which DecodeLoop takes as the end of the
        // session and not as an error.
        if (m_abandonable && m_playVideo)
            (void)m_playVideo->PutProperty(kKeyAbandonSeek, Value(true));
        // Joined without m_lock, which the threads need to get out of their waits. After both
        // joins the sources are the caller's again.
        if (m_decoder.joinable())
            m_decoder.join();
        if (m_presenter.joinable())
            m_presenter.join();
        if (m_sink && keepSink) {
            m_sink->SetPaused(true);
            m_spareSink = std::move(m_sink);
            m_spareRequest = m_sinkRequest;
        } else if (m_sink) {
            m_sink->Close();
        }
        std::lock_guard l(m_lock);
        // Freezes the time before the sink, which owns the ring, is let go. For a session that
        // reached its end, Finish has already stored the position.
        if (!m_finished)
            m_position = ClockLocked();
        m_sink.reset();
        m_ring = nullptr;
        m_queue.clear();
        // The session's sources go with it: a detached source is not kept alive by the player.
        m_playVideo.Reset();
        m_playAudio.Reset();
        m_active = false;
        m_cv.notify_all();
    }

    // Starts a session at `ms`, paused (showing the first frame before returning) or playing.
    Result StartSession(double ms, bool paused) {
        TearDown(true);
        // The device of the session before, when kept: taken below for the same request, closed
        // with this variable otherwise.
        std::unique_ptr<IAudioSink> spare = std::move(m_spareSink);
        const SinkRequest spareRequest = m_spareRequest;
        if (!m_source)
            return E_FAIL;
        m_sourceDuration = ComputeDuration();
        IMediaSource* video = m_source.Get();
        IMediaSource* audio = m_audioSource ? m_audioSource.Get() : m_source.Get();
        std::int32_t vc = 0, ac = 0;
        (void)video->GetVideoStreamCount(&vc);
        (void)audio->GetAudioStreamCount(&ac);
        bool hasVideo = vc > 0, hasAudio = ac > 0;
        // Assumed when the source gives no usable frame rate: 25 frames a second.
        double frameMs = 40;
        if (hasVideo) {
            if (m_videoOut) {
                const Result r = video->SetVideoOutputFormat(m_videoOut->GetInfo());
                if (FAILED(r))
                    return r;
            }
            VideoFormatInfo info;
            // A width of 0 counts as no output format yet; the source's own format is then checked
            // in its place.
            if (FAILED(video->GetVideoOutputFormat(&info)) || info.width == 0) {
                Ref<Object> f;
                if (SUCCEEDED(video->GetVideoFormat(-1, f)))
                    if (auto vf = media::Query<IVideoFormat>(f))
                        info = vf->GetInfo();
            }
            if (info.width <= 0 || info.height <= 0 || info.width > kMaxFrameDimension ||
                info.height > kMaxFrameDimension)
                return E_INVALIDARG;
            // 50 frames a second give 20 ms. An infinite rate would give frames of 0 ms, and NaN
            // fails the first test.
            if (info.frameRate > 0 && std::isfinite(info.frameRate))
                frameMs = 1000.0 / info.frameRate;
            (void)video->Seek(-1, kSeekShown, ms);
        }
        std::unique_ptr<IAudioSink> sink;
        std::int32_t rate = 0, channels = 0;
        SinkRequest request;
        if (hasAudio) {
            AudioFormatInfo want;
            if (m_audioOut) {
                want = m_audioOut->GetInfo();
            } else {
                Ref<Object> f;
                if (SUCCEEDED(audio->GetAudioFormat(-1, f)))
                    if (auto af = media::Query<IAudioFormat>(f))
                        want = af->GetInfo();
            }
            // An unplayable format fails the whole start, while a missing device below only drops
            // the sound.
            if (!PlayableSound(want))
                return E_INVALIDARG;
            rate = want.sampleRate;
            channels = want.channels;
            request = {m_out->device.load(), rate, channels, 0, 0};
            // Compared by what was asked for, because the device may run at another format, which
            // is then carried over. The ring has to be a fresh one: the clock counts the frames
            // consumed from it, and sound from before a seek must not play after it.
            if (spare && spareRequest.SameAs(request) && spare->FreshRing() && spare->Ring()) {
                sink = std::move(spare);
                rate = spareRequest.rate;
                channels = spareRequest.channels;
            } else {
                spare.reset();
                sink = m_env.makeSink();
                if (sink && FAILED(sink->Open(request.device, &rate, &channels)))
                    sink.reset();
            }
            // Kept for the next session, which may take this device over without calling Open.
            request.rate = rate;
            request.channels = channels;
            if (!sink || !sink->Ring() || rate <= 0 || channels <= 0 ||
                channels > kMaxPlayerChannels) {
                // No device: the video plays on the monotonic clock.
                sink.reset();
                hasAudio = false;
            } else {
                AudioFormatInfo device;
                device.sampleRate = rate;
                device.channels = channels;
                device.channelMask = DefaultChannelMask(channels);
                AudioFormatInfo got;
                // A refusal is accepted when the source already delivers the device's rate and
                // channels. Otherwise its samples would not match the ring, and the video plays
                // alone.
                if (FAILED(audio->SetAudioOutputFormat(device)) &&
                    (FAILED(audio->GetAudioOutputFormat(&got)) || got.sampleRate != rate ||
                     got.channels != channels)) {
                    QC_LOG_ERROR("Sound of %d Hz, %d channels not available: playing without it",
                                 rate, channels);
                    sink->Close();
                    sink.reset();
                    hasAudio = false;
                } else {
                    (void)audio->SeekAudio(ms);
                }
            }
        }
        {
            // The shared session state is set before the threads exist, so neither sees a value
            // from the session before.
            std::lock_guard l(m_lock);
            m_active = true;
            m_quit = false;
            m_finished = false;
            m_failed = false;
            m_paused = paused;
            m_prerolled = false;
            m_firstQueuedMs = std::numeric_limits<double>::quiet_NaN();
            m_needsRestart = false;
            m_stepRequests = 0;
            m_stepped = false;
            m_heldPosition = std::numeric_limits<double>::quiet_NaN();
            m_hasVideo = hasVideo;
            m_hasAudio = hasAudio;
            m_videoEnded = !hasVideo;
            m_audioEnded = !hasAudio;
            m_audioClockDone = !hasAudio;
            m_startMs = ms;
            m_monoBase = ms;
            m_monoStart = m_env.monotonicMs();
            m_monoRunning = !paused;
            m_nextVideoMs = ms;
            m_audioWrittenMs = ms;
            m_videoEndMs = ms;
            m_frameMs = frameMs;
            m_duration = m_sourceDuration;
            m_queue.clear();
            m_counts = {};
            m_lastCountedMs = std::numeric_limits<double>::quiet_NaN();
            m_sink = std::move(sink);
            m_sinkRequest = request;
            m_ring = m_sink ? m_sink->Ring() : nullptr;
            m_rate = rate;
            m_channels = channels;
            m_playVideo = Ref<IMediaSource>(video);
            m_playAudio = Ref<IMediaSource>(audio);
            // A new ring has gains of 1; they have to be right before the device pulls its first
            // sample.
            ApplyGainsLocked();
            // The device starts once the ring holds a lead (see PresentLoop), so that the sound
            // does not begin with a short block followed by a gap.
            m_sinkStarted = false;
            if (m_sink)
                m_sink->SetPaused(true);
        }
        // A source that can give up a read from another thread lets a later seek or stop go on
        // without waiting for the frame in progress.
        Value abandon;
        m_abandonable = hasVideo && SUCCEEDED(video->GetProperty(kKeyAbandonSeek, abandon)) &&
                        abandon == Value(true);
        m_decoder = std::thread([this] { DecodeLoop(); });
        m_presenter = std::thread([this] { PresentLoop(); });
        SetState(paused ? kPlayerPaused : kPlayerPlaying, ms);
        if (paused) {
            std::unique_lock l(m_lock);
            // m_prerolled is also set when the video ends without a frame, so a source that gives
            // none does not block the caller.
            m_cv.wait(l, [&] { return m_prerolled || m_finished; });
        }
        return S_OK;
    }

    void ApplyGainsLocked() {
        if (!m_ring)
            return;
        double left = 1, right = 1;
        m_out->Gains(&left, &right);
        m_ring->SetGains(left, right);
    }

    // ---- Decoder thread ----
    void DecodeLoop() {
        // pending holds the last block read, and pendingAt tells how many of its values are
        // already in the ring. A block that does not fit is written over several passes, and no
        // new one is read before it is used up.
        std::vector<std::int16_t> pending;
        std::size_t pendingAt = 0;
        std::unique_lock l(m_lock);
        for (;;) {
            if (m_quit)
                return;
            const bool videoNeed =
                !m_videoEnded && std::int32_t(m_queue.size()) < std::max(1, m_maxQueue);
            const bool audioNeed = !m_audioEnded && m_ring && m_ring->FreeFrames() > 0;
            // Nothing to read now: the thread ends once both streams have ended and no sound is
            // pending, otherwise it waits for room.
            if (!videoNeed && !audioNeed) {
                if (m_videoEnded && m_audioEnded && pending.size() == pendingAt)
                    return;
                m_cv.wait_for(l, kPoll);
                continue;
            }
            // The sound comes first while the ring's lead is short: the device then never runs
            // dry, and its clock (the samples consumed) keeps to real time however long a frame
            // takes to read. Beyond that lead, video first while few frames wait or the video is
            // behind the sound written.
            const bool audioShort =
                audioNeed && m_ring->QueuedFrames() < std::size_t(m_rate * kAudioLeadMs / 1000);
            // With enough sound queued (9600 frames at 48000 per second), video is read if the
            // sound needs nothing, if fewer than m_critQueue frames wait, or if the last frame
            // read starts no later than the sound written. With that frame at 1000 ms and sound up
            // to 1100 ms, video is next.
            const bool video = videoNeed && !audioShort &&
                               (!audioNeed || std::int32_t(m_queue.size()) < m_critQueue ||
                                m_nextVideoMs <= m_audioWrittenMs);
            // A plain pointer is enough over the unlocked read: TearDown joins this thread before
            // it drops m_playVideo and m_playAudio.
            IMediaSource* source = video ? m_playVideo.Get() : m_playAudio.Get();
            l.unlock();
            if (video) {
                Ref<Object> obj;
                const Result r = source->ReadFrame(-1, 0, obj);
                auto frame = media::Query<IVideoFrame>(obj);
                const bool usable =
                    frame && frame->GetWidth() > 0 && frame->GetHeight() > 0 &&
                    (frame->GetPixelFormat() & ~kPixelFormatBottomUp) == kPixelFormatBGRA;
                l.lock();
                // Only together with m_quit; an abort at another time is treated as a failed read.
                if (r == E_ABORT && m_quit)
                    return; // given up for the session's end
                if (SUCCEEDED(r) && usable) {
                    auto times = media::Query<IMediaSample>(frame);
                    // A frame without a time is placed one frame after the one before.
                    m_nextVideoMs = times ? times->GetStart() : m_nextVideoMs + m_frameMs;
                    m_queue.push_back(frame);
                } else {
                    // No frame is the end (some sources answer S_OK with none); a failure or a
                    // frame that cannot be shown ends playback.
                    if (FAILED(r) || frame) {
                        QC_LOG_ERROR("Reading a frame failed: 0x%.8X", unsigned(r));
                        // Ending both streams lets PresentLoop finish once what is queued has been
                        // used.
                        m_failed = true;
                        m_audioEnded = true;
                    }
                    m_videoEnded = true;
                }
            } else {
                if (pending.size() == pendingAt) {
                    Ref<Object> obj;
                    const Result r = source->ReadAudio(kAudioBlockMs, obj);
                    auto sample = media::Query<IAudioSample>(obj);
                    l.lock();
                    // No sample without a failure is the normal end of the sound; a failure ends
                    // the video as well.
                    if (FAILED(r) || !sample) {
                        if (FAILED(r)) {
                            QC_LOG_ERROR("Reading sound failed: 0x%.8X", unsigned(r));
                            m_failed = true;
                            m_videoEnded = true;
                        }
                        m_audioEnded = true;
                        m_cv.notify_all();
                        continue;
                    }
                    l.unlock();
                    // From bytes to 16-bit values. A tail that makes no whole frame is cut off, so
                    // that the channels cannot slip: 961 values in 2 channels become 960.
                    const std::size_t values = sample->GetSize() / 2;
                    pending.assign(reinterpret_cast<const std::int16_t*>(sample->GetData()),
                                   reinterpret_cast<const std::int16_t*>(sample->GetData()) +
                                       values - values % std::size_t(m_channels));
                    pendingAt = 0;
                    l.lock();
                } else {
                    l.lock();
                }
                if (m_quit)
                    return;
                const std::size_t ch = std::size_t(m_channels);
                // Written in frames, counted in values: 960 stereo frames move pendingAt by 1920
                // and, at 48000 per second, m_audioWrittenMs by 20. With little room in the ring,
                // written is smaller and the rest waits.
                const std::size_t written =
                    m_ring->Write(pending.data() + pendingAt, (pending.size() - pendingAt) / ch);
                pendingAt += written * ch;
                m_audioWrittenMs += double(written) * 1000.0 / m_rate;
            }
            m_cv.notify_all();
        }
    }

    // ---- Presenter thread ----
    void PresentLoop() {
        double lastEvent = -1e18;
        std::unique_lock l(m_lock);
        for (;;) {
            if (m_quit)
                return;
            ApplyGainsLocked();
            // Frames are gathered here up to the first one shown. A session without video passes
            // through at once, as m_videoEnded is set from its start.
            if (!m_prerolled) {
                if (!m_queue.empty() && std::isnan(m_firstQueuedMs))
                    m_firstQueuedMs = SteadyMs();
                // A queue bounded to 2 could not reach kStartFrames, so 2 are enough then.
                const std::size_t start =
                    std::min(kStartFrames, std::size_t(std::max(1, m_maxQueue)));
                // A cue does not wait for slack. While no frame has been queued m_firstQueuedMs is
                // NaN and the last test is false.
                const bool headStart = m_paused || m_videoEnded || m_queue.size() >= start ||
                                       SteadyMs() - m_firstQueuedMs >= kStartWaitMs;
                if (!m_queue.empty() && headStart) {
                    // The monotonic clock too starts with the first frame.
                    if (!m_paused)
                        m_monoStart = m_env.monotonicMs();
                    PresentFront(l);
                    m_prerolled = true;
                    m_cv.notify_all();
                    continue;
                }
                if (m_videoEnded) {
                    // No frame is queued and none will come; StartSession may be waiting for this
                    // flag.
                    m_prerolled = true;
                    m_cv.notify_all();
                }
                if (!m_queue.empty()) {
                    // The first frame waits for its head start; nothing is shown before it.
                    m_cv.wait_for(l, kPoll);
                    continue;
                }
            }
            // Paused, the loop serves steps only: no frame is shown by its time, no device is
            // started and no position event is posted.
            if (m_paused) {
                if (m_stepRequests > 0) {
                    if (!m_queue.empty()) {
                        const double ms = PresentFront(l);
                        // The step did not move the sound, so the clock is held at the frame, and
                        // Start has to begin a new session instead of resuming this one.
                        m_heldPosition = ms;
                        m_needsRestart = true;
                        m_stepped = true;
                        m_stepRequests = 0;
                        m_cv.notify_all();
                        continue;
                    }
                    if (m_videoEnded) {
                        m_stepped = false;
                        m_stepRequests = 0;
                        m_cv.notify_all();
                    }
                }
                m_cv.wait_for(l, kPoll);
                continue;
            }
            // The clock starts with the first frame: a source slow to give it does not make the
            // frames after it late.
            const bool firstFrameReady = !m_hasVideo || m_prerolled;
            // The lead is a tenth of a second of sound: 4800 frames at 48000 per second. Sound
            // that has ended sooner starts with what there is.
            if (m_sink && !m_sinkStarted && firstFrameReady &&
                (m_audioEnded || m_ring->QueuedFrames() >= std::size_t(m_rate) / 10)) {
                m_sinkStarted = true;
                m_sink->SetPaused(false);
            }
            if (m_ring && !m_audioClockDone && m_audioEnded && m_ring->QueuedFrames() == 0) {
                // The sound has run out: the monotonic clock carries on from it.
                m_monoBase = ClockLocked();
                m_monoStart = m_env.monotonicMs();
                m_monoRunning = true;
                // Set last, because ClockLocked above still has to read the ring. With sound
                // ending at 5000 ms and video at 8000, time goes on from 5000.
                m_audioClockDone = true;
            }
            const double now = ClockLocked();
            if (!m_queue.empty()) {
                // A frame is due when its start is reached; one without a time is shown at once.
                // An overdue frame is shown and not skipped, and the loop comes straight back for
                // the next.
                auto times = media::Query<IMediaSample>(m_queue.front());
                if (!times || times->GetStart() <= now) {
                    PresentFront(l);
                    continue;
                }
            } else if (m_videoEnded && m_audioEnded && (!m_ring || m_ring->QueuedFrames() == 0) &&
                       (m_failed || now >= m_videoEndMs)) {
                // Reached when all is read and played and the last frame has had its full time;
                // after a failure that time is not waited for.
                Finish(l, now);
                return;
            }
            const double wall = m_env.monotonicMs();
            if (wall - lastEvent >= kPositionEventMs) {
                lastEvent = wall;
                m_events.Post(kPlayerEventPosition, Value(now));
            }
            m_cv.wait_for(l, kPoll);
        }
    }

    // Shows the first queued frame; called with m_lock held, which it releases meanwhile.
    double PresentFront(std::unique_lock<std::mutex>& l) {
        Ref<IVideoFrame> frame = m_queue.front();
        m_queue.pop_front();
        m_cv.notify_all();
        auto times = media::Query<IMediaSample>(frame);
        const double ms = times ? times->GetStart() : m_nextVideoMs;
        const double duration =
            times && times->GetDuration() > 0 ? times->GetDuration() : m_frameMs;
        // Kept as the latest end seen; without a failure PresentLoop does not finish before it.
        m_videoEndMs = std::max(m_videoEndMs, ms + duration);
        // Noted before the lock is released, as a pause may come while the frame is shown.
        const bool playing = !m_paused;
        l.unlock();
        ShowFrame(frame, ms, true);
        l.lock();
        if (playing)
            CountPresented(ms, duration);
        return ms;
    }

    // Counts a frame shown while playing, once it is shown; called with m_lock held.
    void CountPresented(double ms, double duration) {
        ++m_counts.presented;
        // A frame at 1000 ms lasting 40 is late when the clock is past 1040 once it has been
        // shown.
        if (ClockLocked() > ms + duration)
            ++m_counts.late;
        if (!std::isnan(m_lastCountedMs) && duration > 0) {
            // Gaps in the frame times count as dropped frames: from 1000 to 1120 with 40 ms frames
            // is 3 slots, so 2 are missing. The first frame has nothing to be compared with.
            const std::int64_t slots = std::llround((ms - m_lastCountedMs) / duration);
            if (slots > 1)
                m_counts.dropped += slots - 1;
        }
        m_lastCountedMs = ms;
    }

    // Runs on the presenter thread and, for a repaint, on the caller's; m_presentLock keeps their
    // drawing apart. Without a presenter the frame is still remembered when asked, so GrabFrame
    // works without a window.
    void ShowFrame(const Ref<IVideoFrame>& frame, double ms, bool remember) {
        std::lock_guard present(m_presentLock);
        if (Ref<IVideoPresenter> presenter = Presenter()) {
            std::int32_t tw = 0, th = 0;
            (void)presenter->GetTargetSize(&tw, &th);
            const std::int32_t w = frame->GetWidth(), h = frame->GetHeight();
            RECT dest{0, 0, w, h};
            if (tw > 0 && th > 0) {
                // Fit shows the whole frame, fill covers the target, and the crop moves between
                // the two. A 400x300 frame in 800x800 has a fit of 2 and a fill of 2.67: crop 0
                // gives 800x600 with top 100, crop 100 gives 1067x800 with left -133.
                const double fit = std::min(double(tw) / w, double(th) / h);
                const double fill = std::max(double(tw) / w, double(th) / h);
                const double scale = fit + (fill - fit) * m_out->crop.load() / 100.0;
                const LONG dw = LONG(std::lround(w * scale)), dh = LONG(std::lround(h * scale));
                dest.left = (tw - dw) / 2;
                dest.top = (th - dh) / 2;
                dest.right = dest.left + dw;
                dest.bottom = dest.top + dh;
                if (dest.left > 0 || dest.top > 0 || dest.right < tw || dest.bottom < th)
                    (void)presenter->Clear(m_out->background.load());
            }
            (void)presenter->Present(frame.Get(), ms, dest);
        }
        // A repaint passes false: its copy may be older than the frame the presenter thread has
        // stored since, and must not replace it.
        if (remember) {
            std::lock_guard l(m_lock);
            m_lastFrame = frame;
            m_lastFrameMs = ms;
        }
    }

    void Finish(std::unique_lock<std::mutex>& l, double now) {
        // m_active stays set: the presenter thread cannot join itself, so a later call on the
        // player tears the session down.
        m_finished = true;
        // The position becomes the end of the last frame, or the clock if the sound ran longer.
        // After a failure it is the clock.
        m_position = m_failed ? now : std::max(now, m_videoEndMs);
        if (m_sink)
            m_sink->SetPaused(true);
        // Copied for the events, which are posted without the lock, when another call may already
        // have moved m_position.
        const double position = m_position;
        const bool changed = m_state != kPlayerStopped;
        // Set directly, since SetState would take m_lock a second time.
        m_state = kPlayerStopped;
        m_cv.notify_all();
        l.unlock();
        m_events.Post(kPlayerEventPosition, Value(position));
        m_events.Post(kPlayerEventEnd, Value(position));
        if (changed)
            m_events.Post(kPlayerEventState, Value(kPlayerStopped));
        l.lock();
    }

    PlayerEnvironment m_env;
    std::shared_ptr<COutputState> m_out;

    std::mutex m_sinkLock;
    std::vector<std::pair<std::uint32_t, Ref<IEventSink>>> m_sinks;
    std::uint32_t m_lastCookie = 0;

    // Public calls one at a time; the session's threads never take this lock.
    std::recursive_mutex m_api;
    bool m_closed = false;
    Ref<IMediaSource> m_source, m_audioSource;
    Ref<IVideoFormat> m_videoOut;
    Ref<IAudioFormat> m_audioOut;
    std::int32_t m_rendererKind = 0;
    double m_sourceDuration = 0;
    bool m_doubleBuffering = true;
    std::int32_t m_maxQueue = kDefaultVideoBufferFrames;
    std::int32_t m_critQueue = kDefaultCritVideoBufferFrames;
    std::mutex m_presentLock;

    // State and session, under m_lock.
    std::mutex m_lock;
    // One condition for all waiters, the two threads and the callers of a cue or a step, hence
    // notify_all throughout.
    std::condition_variable m_cv;
    std::int32_t m_state = kPlayerStopped;
    double m_position = 0;
    double m_duration = 0;
    Ref<IVideoFrame> m_lastFrame;
    double m_lastFrameMs = 0;
    bool m_active = false, m_quit = false, m_finished = false, m_failed = false;
    bool m_abandonable = false; // the session's video source takes kKeyAbandonSeek
    bool m_paused = false, m_prerolled = false, m_needsRestart = false, m_stepped = false;
    std::int32_t m_stepRequests = 0;
    double m_heldPosition = std::numeric_limits<double>::quiet_NaN();
    bool m_hasVideo = false, m_hasAudio = false;
    bool m_videoEnded = true, m_audioEnded = true, m_audioClockDone = true;
    // m_startMs and m_monoBase are media times, m_monoStart a reading of the environment's clock.
    double m_startMs = 0, m_monoBase = 0, m_monoStart = 0;
    bool m_monoRunning = false;
    bool m_sinkStarted = false;
    double m_firstQueuedMs = std::numeric_limits<double>::quiet_NaN();
    // m_nextVideoMs is the start of the last frame read and m_audioWrittenMs the end of the sound
    // written; DecodeLoop compares them to choose what to read.
    double m_nextVideoMs = 0, m_audioWrittenMs = 0, m_videoEndMs = 0, m_frameMs = 40;
    std::deque<Ref<IVideoFrame>> m_queue;
    PresentationCounts m_counts;
    double m_lastCountedMs = std::numeric_limits<double>::quiet_NaN();
    // What a sink was opened for (device index, wanted rate and channels) and the format the
    // device runs at.
    struct SinkRequest {
        std::int32_t device = -1, wantRate = 0, wantChannels = 0, rate = 0, channels = 0;
        bool SameAs(const SinkRequest& o) const {
            return device == o.device && wantRate == o.wantRate && wantChannels == o.wantChannels;
        }
    };
    std::unique_ptr<IAudioSink> m_sink;
    SinkRequest m_sinkRequest;
    // The device of the session before, paused, between a seek's two sessions.
    std::unique_ptr<IAudioSink> m_spareSink;
    SinkRequest m_spareRequest;
    // Owned by m_sink and cleared together with it.
    CAudioRing* m_ring = nullptr;
    std::int32_t m_rate = 0, m_channels = 0;
    Ref<IMediaSource> m_playVideo, m_playAudio;
    std::thread m_decoder, m_presenter;

    // Declared last, so that its thread starts when the members used by the raiser exist and is
    // stopped before they are destroyed.
    CEventThread m_events;
};

} // namespace

Ref<Object> CreatePlayer(const PlayerEnvironment& environment) {
    return Ref<Object>::Adopt(static_cast<IPlayer*>(new CPlayer(environment)));
}

// The state belongs to this object alone: the device lists work without a player, while a volume
// or window set here reaches none.
Ref<Object> CreateAudioOutputDevices() {
    return Ref<Object>::Adopt(
        static_cast<IPlayerAudioOutput*>(new CPlayerOutput(std::make_shared<COutputState>())));
}

} // namespace media
