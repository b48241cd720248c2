// qcmedia play: plays a file through the media layer's player with no window. Each presented
// frame prints "frame <media ms> <md5 of its BGRA rows, top-down>", each event
// "event <id> position <ms> <off-thread|caller-thread>", and the end "state <s> position <ms>".
// The sound goes to SDL's device: SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=out.raw writes it to a
// file.

#include "PlayCommand.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "ToolArgs.h"
#include "base/digest/Hashes.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/MediaSource.h"
#include "platform/media/core/Player.h"
#include "platform/media/core/PropertyBag.h"

namespace qcmedia {

namespace {

using namespace media;

const char kUsage[] =
    "usage: qcmedia play FILE [--seek MS] [--cue] [--step N] [--until MS] [--volume CB] [--mute]\n"
    "  Plays FILE with no window and prints one line per presented frame (media time in ms and\n"
    "  the MD5 of its BGRA rows), one per player event (id, position in ms, whether it came on\n"
    "  a player thread) and the final state (0 stopped, 1 playing, 2 paused) and position.\n"
    "  --seek MS    start at MS (ms)\n"
    "  --cue        do not play: show the frame at the start position and stay paused\n"
    "  --step N     then step N frames (negative: back), one at a time; may be repeated\n"
    "  --until MS   stop once the position reaches MS\n"
    "  --volume CB  volume in hundredths of a decibel, -10000 (silent) to 0\n"
    "  --mute       mute the sound\n"
    "  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=out.raw sends the sound to out.raw.\n"
    "Exit status: 0 played, 1 the file or the player failed, 2 bad arguments.\n";

// Taken around each printf and its flush by the presenter, the event sink and the last line of
// RunPlayCommand, because frames and events may come on different threads and their lines must not
// mix.
std::mutex g_print;

// Stands in for a window: the player hands it each frame to show, and it prints a digest of the
// pixels instead.
class CPrintingPresenter final : public IVideoPresenter {
public:
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IVideoPresenter);
        return Object::Query(iid);
    }
    // There is no window to measure, so the size given is 0 by 0 with a success code.
    Result GetTargetSize(std::int32_t* w, std::int32_t* h) override {
        *w = *h = 0;
        return S_OK;
    }
    Result Clear(std::uint32_t) override { return S_OK; }
    Result Present(IVideoFrame* frame, double ms, const RECT&) override {
        std::int32_t pitch = 0;
        const std::uint8_t* p = frame->GetPlane(0, &pitch);
        // BGRA takes 4 bytes a pixel. The rows are packed without the gap that the pitch may leave
        // between them, so the digest depends on the pixels alone: a frame 100 pixels wide hashes
        // 400 bytes a row whatever its pitch.
        const std::size_t row = std::size_t(frame->GetWidth()) * 4;
        std::vector<std::uint8_t> packed(row * std::size_t(frame->GetHeight()));
        for (std::int32_t y = 0; y < frame->GetHeight(); ++y)
            std::copy_n(p + std::ptrdiff_t(y) * pitch, row, packed.data() + std::size_t(y) * row);
        const std::string md5 = qc::hashes::MD5HexOfBuffer(packed.data(), packed.size());
        // Locked only after the copy and the digest are done, so a large frame does not hold up
        // event lines from other threads.
        std::lock_guard l(g_print);
        std::printf("frame %.3f %s\n", ms, md5.c_str());
        std::fflush(stdout);
        return S_OK;
    }
};

// Prints each player event and keeps what Wait needs: whether the end has come and the last
// position reported. Invoke may run on a player thread while RunPlayCommand sleeps in Wait, so
// both fields are guarded by m_lock.
class CPrintingEvents final : public IEventSink {
public:
    // The player is kept as a plain pointer without a reference, so it must outlive the calls to
    // Invoke. RunPlayCommand declares its player reference before the one to this sink and so
    // releases it later.
    explicit CPrintingEvents(IPlayer* player) : m_player(player) {}
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IEventSink);
        return Object::Query(iid);
    }
    Result Invoke(std::int32_t id, std::span<Value> args, std::span<const bool>) override {
        double position = 0;
        // A state event, or one without arguments, carries no position to read, so the player is
        // asked for it. Other events give it as their first argument, and one that is not a number
        // counts as 0.
        if (id == kPlayerEventState || args.empty())
            (void)m_player->GetPosition(&position);
        else
            position = args[0].AsDouble().value_or(0);
        {
            // This lock ends with its block, before m_lock is taken, so the two are never held
            // together and cannot deadlock.
            std::lock_guard l(g_print);
            std::printf("event %d position %.3f %s\n", id, position,
                        std::this_thread::get_id() == m_caller ? "caller-thread" : "off-thread");
            std::fflush(stdout);
        }
        std::lock_guard l(m_lock);
        // Once set, this stays set, so an end that arrives before Wait is called is not lost.
        if (id == kPlayerEventEnd)
            m_ended = true;
        if (id == kPlayerEventPosition)
            m_position = position;
        m_cv.notify_all();
        return S_OK;
    }
    // Waits for the end, or for the position to reach `until` (when not negative).
    void Wait(double until) {
        std::unique_lock l(m_lock);
        // The condition is tested before sleeping and after each wake-up. With --until 500,
        // position events of 480 and then 520 end the wait at the second; a negative value leaves
        // only the end event.
        m_cv.wait(l, [&] { return m_ended || (until >= 0 && m_position >= until); });
    }

private:
    IPlayer* m_player;
    // The thread that constructs the sink, which is the one running RunPlayCommand; Invoke
    // compares against it to print "caller-thread" or "off-thread".
    std::thread::id m_caller = std::this_thread::get_id();
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_ended = false;
    // Starts below any --until value, so even --until 0 waits for a position event or the end.
    double m_position = -1;
};

// Writes to stderr, so stdout holds only the result lines, and returns the exit status for the
// caller to pass on.
int Fail(const char* what, Result r) {
    std::fprintf(stderr, "qcmedia: %s failed: 0x%08X\n", what, unsigned(r));
    return 1;
}

} // namespace

int RunPlayCommand(const std::vector<std::string>& args) {
    std::string path;
    // Negative means not given. --seek 0 therefore still makes a Seek call, while leaving the
    // option out makes none.
    double seek = -1, until = -1;
    bool cue = false, mute = false;
    long long volume = 0;
    std::vector<long long> steps;
    try {
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            if (qctools::IsHelp(a))
                return qctools::PrintHelp(kUsage);
            if (a == "--seek")
                seek = qctools::WholeArgument(qctools::ValueAfter(args, i), 0, 1LL << 40, "--seek");
            else if (a == "--until")
                until =
                    qctools::WholeArgument(qctools::ValueAfter(args, i), 0, 1LL << 40, "--until");
            else if (a == "--step")
                steps.push_back(qctools::WholeArgument(qctools::ValueAfter(args, i), -100000,
                                                       100000, "--step"));
            else if (a == "--volume")
                volume =
                    qctools::WholeArgument(qctools::ValueAfter(args, i), -10000, 0, "--volume");
            else if (a == "--cue")
                cue = true;
            else if (a == "--mute")
                mute = true;
            else if (!a.empty() && a[0] == '-')
                return qctools::Refuse("qcmedia", "unknown option \"" + a + "\"");
            else if (!path.empty())
                return qctools::Refuse("qcmedia", "play takes one FILE");
            else
                path = a;
        }
    } catch (const qctools::Usage& u) {
        return qctools::Refuse("qcmedia", u.text);
    }
    if (path.empty())
        return qctools::Refuse("qcmedia", "play needs a FILE");

    Ref<IMediaFile> file;
    if (Result r = create(CLSID_MediaFile, file); FAILED(r))
        return Fail("creating the media file", r);
    auto request = CreatePropertyBag();
    (void)request->PutInt(media::keys::Operation, 0, 1);
    (void)request->PutInt(media::keys::OperationMode, 0, 1);
    (void)request->PutString(media::keys::FileName, 0, path);
    if (Result r = file->Command(kFileCommandOpen, request.Get(), nullptr); FAILED(r))
        return Fail(("opening " + path).c_str(), r);
    Ref<IPlayer> player;
    if (Result r = create(CLSID_Player, player); FAILED(r))
        return Fail("creating the player", r);
    auto events = MakeRef<CPrintingEvents>(player.Get());
    std::uint32_t cookie = 0;
    (void)player->Advise(IID_IPlayerEvents, events.Get(), &cookie);
    auto presenter = MakeRef<CPrintingPresenter>();
    (void)player->AttachWindow(presenter.Get());
    Ref<Object> outputObject;
    (void)player->GetAudioOutput(outputObject);
    // Volume and mute are applied only if the player's output answers this interface; otherwise
    // both options have no effect and playback goes on.
    if (auto output = Query<IPlayerAudioOutput>(outputObject)) {
        (void)output->SetVolume(std::int32_t(volume));
        (void)output->SetMute(mute);
    }
    if (Result r = player->SetSource(Query<IMediaSource>(file).Get()); FAILED(r))
        return Fail("setting the source", r);
    if (seek >= 0)
        if (Result r = player->Seek(seek); FAILED(r))
            return Fail("seeking", r);
    if (Result r = player->Start(cue ? kStartCue : kStartPlay); FAILED(r))
        return Fail("starting", r);
    // Each --step is broken into single steps in the order given: --step 3 --step -2 makes three
    // calls with 1 and then two with -1. The first failure ends the command.
    for (long long step : steps)
        for (long long n = 0; n < (step < 0 ? -step : step); ++n)
            if (Result r = player->StepFrame(step < 0 ? -1 : 1); FAILED(r))
                return Fail("stepping", r);
    // Only plain playback waits. After --cue or --step the command goes straight on to report the
    // state it has reached.
    if (!cue && steps.empty()) {
        events->Wait(until);
        if (until >= 0)
            (void)player->Stop();
    }
    // State and position are read before Close, so the last line describes the player as playback
    // or stepping left it.
    std::int32_t state = 0;
    double position = 0;
    (void)player->GetState(&state);
    (void)player->GetPosition(&position);
    (void)player->Close();
    std::lock_guard l(g_print);
    std::printf("state %d position %.3f\n", state, position);
    return 0;
}

} // namespace qcmedia
