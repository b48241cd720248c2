/*
 * Stands in for the media file and the player so that window code can run without real media.
 * Tests write the public fields, the code under test calls the interfaces, and both classes answer
 * from those fields while adding short texts to calls for comparison. FakePlayer changes state and
 * position in its transport calls and sends events to the one sink it was given. Time does not run
 * here: a position moves when a test writes it or Seek is called. FakePlayer's reading calls leave
 * no entry, so a window may poll it without disturbing an expected list.
 */
#pragma once
// Test doubles of the player window's tests: a media file with the streams, tags and type a test
// gives it, and a player that records its calls and answers from a state the test sets.

#include <string>
#include <vector>

#include "platform/media/core/GeneratedFile.h"
#include "platform/media/core/Player.h"

namespace qc::ui::test {

// Counts, formats and titles are worked out from the fields at each call, so a field changed after
// the file was opened shows in the next answer.
class FakeMediaFile final : public media::CGeneratedFile, public media::IDvdTitles {
public:
    void* Query(const GUID& iid) override {
        // The class derives from IDvdTitles in any case, so the interface has to be withheld here
        // while dvd is false; otherwise each fake file would pass for a disc.
        if (iid == media::IDvdTitles::IID)
            return dvd ? static_cast<media::IDvdTitles*>(this) : nullptr;
        return CGeneratedFile::Query(iid);
    }
    std::int32_t type = 1;
    std::vector<media::VideoFormatInfo> video;
    std::vector<media::AudioFormatInfo> audio;
    // Milliseconds, answered alike for the video, the audio and the whole file.
    double durationMs = 4000;
    media::Ref<media::IPropertyBag> tags = media::CreatePropertyBag();
    // Makes both format calls fail while the stream counts stay as they are, which gives a file
    // that has streams but cannot describe them.
    bool missingFormat = false;
    bool dvd = false;
    int titles = 0, title = 0;
    // Refuses the open command alone. Other commands still succeed, and the refused one is
    // recorded too.
    bool failOpen = false;
    // Holds commands, type questions, video count questions and audio selections in call order.
    // The other methods add nothing, so an expected list must not name them.
    std::vector<std::string> calls;
    int selectedAudio = 0, selectedVideo = 0;
    media::AudioFormatInfo output;

    media::Result Command(std::int32_t code, Object*, media::Ref<Object>*) override {
        calls.push_back("command " + std::to_string(code));
        return failOpen && code == media::kFileCommandOpen ? E_FAIL : S_OK;
    }
    media::Result GetFileType(std::int32_t* t) override {
        calls.push_back("type");
        return media::SetOut(t, type);
    }
    media::Result GetTags(media::Ref<Object>& t) override {
        // Hands out the bag itself and not a copy, so a change made through the answer shows in
        // tags.
        t = media::Ref<Object>(tags.Get());
        return S_OK;
    }
    media::Result GetVideoStreamCount(std::int32_t* n) override {
        calls.push_back("streams");
        return media::SetOut(n, video.size());
    }
    media::Result GetAudioStreamCount(std::int32_t* n) override {
        return media::SetOut(n, audio.size());
    }
    media::Result SelectVideoStream(std::int32_t i) override {
        // The index is stored unchecked; GetVideoFormat folds it into the list when it is used.
        selectedVideo = i;
        return S_OK;
    }
    media::Result SelectAudioStream(std::int32_t i) override {
        selectedAudio = i;
        calls.push_back("audio " + std::to_string(i));
        return S_OK;
    }
    media::Result ReleaseResources(std::int32_t, std::uint32_t) override { return S_OK; }
    media::Result Seek(std::int32_t, std::int32_t, double) override { return S_OK; }
    media::Ref<Object> frame; // the frame ReadFrame answers (none: S_FALSE)
    media::Result ReadFrame(std::int32_t, std::int32_t, media::Ref<Object>& f) override {
        f = frame;
        return frame ? S_OK : S_FALSE;
    }
    media::Result GetVideoDuration(std::int32_t, double* ms) override {
        return media::SetOut(ms, durationMs);
    }
    media::Result GetAudioDuration(std::int32_t, double* ms) override {
        return media::SetOut(ms, durationMs);
    }
    media::Result GetTotalDuration(std::int32_t, double* ms) override {
        return media::SetOut(ms, durationMs);
    }
    media::Result GetVideoFormat(std::int32_t, media::Ref<Object>& f) override {
        // Cleared before the check, so a failing call leaves no stale format with the caller.
        f.Reset();
        if (missingFormat || video.empty())
            return E_FAIL;
        // The stream argument is ignored and the last selection decides. With two streams a
        // selection of 3 gives entry 1, as 3 % 2 is 1. The empty check above keeps the modulo from
        // dividing by zero.
        f = media::CreateVideoFormat(video[std::size_t(selectedVideo) % video.size()]);
        return S_OK;
    }
    media::Result GetAudioFormat(std::int32_t, media::Ref<Object>& f) override {
        f.Reset();
        if (missingFormat || audio.empty())
            return E_FAIL;
        f = media::CreateAudioFormat(audio[std::size_t(selectedAudio) % audio.size()]);
        return S_OK;
    }
    media::Result GetSourceFormat(std::int32_t s, media::Ref<Object>& f) override {
        // Source and decoded format are the same here, with the same failures.
        return GetVideoFormat(s, f);
    }
    media::Result SetProfile(Object*) override { return E_NOTIMPL; }
    media::Result SetVideoOutputFormat(const media::VideoFormatInfo&) override { return S_OK; }
    media::Result GetVideoOutputFormat(media::VideoFormatInfo*) override { return E_NOTIMPL; }
    media::Result SetAudioOutputFormat(const media::AudioFormatInfo& f) override {
        // Kept for the test and for GetAudioOutputFormat, which answers a default-built format
        // until this has run.
        output = f;
        return S_OK;
    }
    media::Result GetAudioOutputFormat(media::AudioFormatInfo* f) override {
        return media::SetOut(f, output);
    }
    media::Result SeekAudio(double) override { return S_OK; }
    media::Result ReadAudio(double, media::Ref<Object>& s) override {
        // No sound is delivered at any position: the sample is empty and the result is S_FALSE,
        // not an error.
        s.Reset();
        return S_FALSE;
    }
    // Disc titles.
    media::Result GetTitleCount(std::int32_t* n) override { return media::SetOut(n, titles); }
    media::Result GetCurrentTitle(std::uint32_t* t) override { return media::SetOut(t, title); }
    media::Result SelectTitle(std::uint32_t t) override {
        title = int(t);
        return S_OK;
    }
};

// Records its calls; GetState, GetPosition and GetDuration answer the test's values, and the
// calls that change them change them as a player would.
class FakePlayer final : public media::IPlayer, public media::IPlayerAudioOutput {
public:
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(media::IPlayer);
        // GetAudioOutput reads the same flag, so with withOutput off both ways to the audio output
        // are shut, although the class implements it.
        if (iid == media::IPlayerAudioOutput::IID)
            return withOutput ? static_cast<media::IPlayerAudioOutput*>(this) : nullptr;
        return Object::Query(iid);
    }
    std::vector<std::string> calls;
    std::int32_t state = media::kPlayerStopped;
    // Milliseconds. This duration is the player's own and does not follow the length of the media
    // file a test uses.
    double position = 0, duration = 10000;
    bool withOutput = true;
    // A bare pointer that is not owned: Advise stores it, Unadvise and Close clear it.
    media::IEventSink* sink = nullptr;
    media::Ref<media::Object> source;
    media::AudioFormatInfo audioFormat;
    std::int32_t volume = 0;
    media::IVideoPresenter* presenter = nullptr;
    bool closed = false;
    media::Ref<Object> grabbed; // the frame GrabFrame answers (none: S_FALSE)

    // The test's way to send an event. It calls the sink directly, without values, and does
    // nothing when there is no sink. The Raise with three arguments belongs to the interface and
    // sends nothing.
    void Raise(std::int32_t id) {
        if (sink)
            (void)sink->Invoke(id, {}, {});
    }

    // ---- IEventSource
    media::Result Advise(const GUID&, media::IEventSink* s, std::uint32_t* cookie) override {
        // There is one sink at a time: a second Advise replaces the first, whatever id it names.
        // The cookie is a fixed 7, which Unadvise does not compare.
        sink = s;
        return media::SetOut(cookie, 7);
    }
    media::Result Unadvise(std::uint32_t) override {
        sink = nullptr;
        calls.push_back("unadvise");
        return S_OK;
    }
    media::Result Raise(std::int32_t, std::span<media::Value>, std::span<const bool>) override {
        return S_OK;
    }
    // ---- IPlayer
    media::Result SetRendererKind(std::int32_t k) override {
        calls.push_back("kind " + std::to_string(k));
        return S_OK;
    }
    media::Result AttachWindow(media::IVideoPresenter* p) override {
        presenter = p;
        calls.push_back("attach");
        return S_OK;
    }
    media::Result SetSource(Object* s) override {
        source = media::Ref<Object>(s);
        calls.push_back(s ? "source" : "no source");
        return S_OK;
    }
    media::Result SetAudioSource(Object*) override { return S_OK; }
    media::Result SetVideoOutputFormat(Object*) override { return S_OK; }
    media::Result SetAudioOutputFormat(Object* f) override {
        // An object that gives no IAudioFormat leaves the former audioFormat in place, and the
        // call still succeeds.
        if (auto a = media::Query<media::IAudioFormat>(f))
            audioFormat = a->GetInfo();
        return S_OK;
    }
    media::Result GetState(std::int32_t* s) override { return media::SetOut(s, state); }
    media::Result GetPosition(double* ms) override { return media::SetOut(ms, position); }
    media::Result GetDuration(double* ms) override { return media::SetOut(ms, duration); }
    media::Result Start(std::int32_t mode) override {
        calls.push_back("start " + std::to_string(mode));
        // A cue ends in pause, every other mode in play. The position is left alone, so a start at
        // the end of a clip does not rewind by itself.
        state = mode == media::kStartCue ? media::kPlayerPaused : media::kPlayerPlaying;
        return S_OK;
    }
    media::Result Pause() override {
        calls.push_back("pause");
        state = media::kPlayerPaused;
        return S_OK;
    }
    media::Result Stop() override {
        calls.push_back("stop");
        state = media::kPlayerStopped;
        return S_OK;
    }
    media::Result Seek(double ms) override {
        // The text drops fractions: 1999.9 is recorded as "seek 1999" while position keeps 1999.9.
        // Nothing is clamped to duration here, so a clamped number in calls was clamped by the
        // caller.
        calls.push_back("seek " + std::to_string(int(ms)));
        position = ms;
        return S_OK;
    }
    media::Result StepFrame(std::int32_t d) override {
        calls.push_back("step " + std::to_string(d));
        // A step pauses but leaves position where it was, so tests check the recorded step and not
        // a new position.
        state = media::kPlayerPaused;
        return S_OK;
    }
    media::Result ApplySettings(Object*, std::int32_t) override { return S_OK; }
    media::Result OnWindowNotice(std::int32_t n, std::int64_t, std::int64_t) override {
        calls.push_back("notice " + std::to_string(n));
        return S_OK;
    }
    media::Result GetAudioOutput(media::Ref<Object>& o) override {
        // The output is the player itself, handed out through its IPlayer base. Query then leads
        // from there to the volume calls.
        o = withOutput ? media::Ref<Object>(static_cast<media::IPlayer*>(this))
                       : media::Ref<Object>();
        return withOutput ? S_OK : E_NOTIMPL;
    }
    media::Result GetRenderSettings(media::Ref<Object>& o) override {
        o.Reset();
        return E_NOTIMPL;
    }
    media::Result GrabFrame(std::uint32_t, media::Ref<Object>& f) override {
        f = grabbed;
        return grabbed ? S_OK : S_FALSE;
    }
    media::Result GetPresentationCounts(media::PresentationCounts* c) override {
        return media::SetOut(c, media::PresentationCounts{});
    }
    media::Result Close() override {
        calls.push_back("close");
        closed = true;
        // With the sink gone a later Raise does nothing. State and source stay, so a test can
        // still read them after the close.
        sink = nullptr;
        return S_OK;
    }
    // ---- IPlayerAudioOutput
    media::Result SetWindow(media::IVideoPresenter*) override { return S_OK; }
    media::Result SetWindowOption(std::int32_t) override { return S_OK; }
    media::Result SetVolume(std::int32_t v) override {
        volume = v;
        calls.push_back("volume " + std::to_string(v));
        return S_OK;
    }
    media::Result GetVolume(std::int32_t* v) override { return media::SetOut(v, volume); }
    media::Result SetMute(bool) override { return S_OK; }
    // SetMute stores nothing, so this reads false at all times. Tests of muting have to look at
    // the setting or at the bar instead.
    media::Result GetMute(bool* m) override { return media::SetOut(m, false); }
    media::Result SetBalance(std::int32_t) override { return S_OK; }
    media::Result GetBalance(std::int32_t* b) override { return media::SetOut(b, 0); }
    media::Result SetInt32Property(std::string_view, std::int32_t) override { return S_OK; }
    media::Result GetInt32Property(std::string_view, std::int32_t* v) override {
        return media::SetOut(v, 0);
    }
    media::Result SetAudioDevice(std::int32_t) override { return S_OK; }
    // There are no devices: the current one is -1, the count is 0, and asking for a name clears
    // the text and fails.
    media::Result GetAudioDevice(std::int32_t* d) override { return media::SetOut(d, -1); }
    media::Result GetAudioDeviceCount(std::int32_t* n) override { return media::SetOut(n, 0); }
    media::Result GetAudioDeviceName(std::int32_t, std::string* n) override {
        n->clear();
        return E_INVALIDARG;
    }
};

} // namespace qc::ui::test
