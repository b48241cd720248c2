// The sequence: inputs joined per output, deleted zones cut out, outputs read through
// IMediaSource.
//
// Video: the output frame at an output time is the input's frame shown at the joined time it maps
// to. Frames are read one after another while the wanted time follows on; a zone or a change of
// input seeks the input. A frame keeps its output start and is cut short where its span or input
// ends. Frames come in the output size and pixel format: the input is asked for them first
// (IMediaSource::SetVideoOutputFormat), and frames of another size or layout are scaled here with
// the scaler of the format's resize mode.
//
// Audio works on whole samples of the output rate: a joined time t is sample round(t * rate /
// 1000). Each input is asked for the output format; an input that refuses it is converted here
// with libswresample. An input whose audio ends before its given duration is filled with silence
// up to that duration, so later inputs keep their place on the time line.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/core/Frames.h"
#include "platform/media/core/MediaFile.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/reader/FfmpegUtil.h"
#include "platform/media/sequence/AudioConverter.h"
#include "platform/media/sequence/SequenceObjects.h"
#include "platform/media/sequence/TimeMap.h"

namespace media {

namespace {

// While 1, the inputs are asked to give their plain 4:2:0 pictures as decoded (the media file's
// "PlanarFrames"), and such pictures of the output size are given out unconverted.
constexpr std::string_view kPlanarFramesKey = "PlanarFrames";

// Amount of source audio pulled at once through a converter.
constexpr double kConvertChunkMs = 100;

// The per-input option object a joiner input hands out.
class CInputOption final : public IFrameConverter {
public:
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IFrameConverter);
        return Object::Query(iid);
    }
    // 201 passes frames through unchanged; the output format is the sequence's.
    Result Command(std::int32_t code, Object* input, Ref<Object>* output) override {
        if (output)
            output->Reset();
        if (code == kConverterConvert)
            return input ? S_OK : E_POINTER;
        return E_NOTIMPL;
    }
    Result SetOption(std::int32_t option, std::int64_t value) override {
        if (option != 0)
            return E_NOTIMPL;
        m_value = value;
        return S_OK;
    }
    std::int64_t Value() const { return m_value; }

private:
    std::int64_t m_value = 0;
};

// One source with its place on the joined time line. start follows from the durations of the
// inputs before it and is set by Output::Rebuild. formatAsked and convert remember how the source
// answered, so that it is not asked again for each read.
struct Input {
    Ref<IMediaSource> source;
    double start = 0; // on the joined time line
    double duration = 0;
    Ref<CInputOption> option;
    bool formatAsked = false;
    bool convert = false; // the input refused the output format
    // What the input was told of "PlanarFrames": nothing yet when the sequence takes it (an
    // earlier sequence over the same source may have asked for planar pictures), then 0 or 1.
    std::optional<bool> planarTold;
};

// One output stream: inputs and zones are what was set, while total, map and the inputs' start
// values are derived from them. Rebuild has to follow each change of inputs or zones, or reads go
// by old times.
struct Output {
    std::vector<Input> inputs;
    std::vector<TimeSpan> zones;
    CTimeMap map;
    double total = 0;
    // Lays the inputs end to end: durations of 2000 and 3000 ms give starts of 0 and 2000 and a
    // total of 5000. Deleted zones are in these joined times, so the map is set after the sum.
    void Rebuild() {
        total = 0;
        for (auto& in : inputs) {
            in.start = total;
            total += in.duration;
        }
        map.Set(total, zones);
    }
    // The input holding a joined time (-1 past the end).
    int InputAt(double t) const {
        // An input holds its start but not its end: with inputs of 2000 and 3000 ms, time 2000
        // belongs to the second. An input of zero duration holds no time and is passed over.
        for (std::size_t i = 0; i < inputs.size(); ++i)
            if (t < inputs[i].start + inputs[i].duration && inputs[i].duration > 0)
                if (t >= inputs[i].start)
                    return int(i);
        return -1;
    }
};

// Where video reading stands. The time is a joined one, before zones are cut out, so a step over a
// zone shows as a jump and sets needSeek.
struct VideoState {
    double next = 0; // joined time of the next frame
    int current = -1;
    bool needSeek = true;
    // Used for the next seek of an input, then set back to kSeekShown.
    std::int32_t seekMode = kSeekShown;
};

// Where one audio output stands. The position is a whole sample count at the output rate, so no
// rounding error builds up over many reads; it means nothing once the rate changes.
struct AudioState {
    std::int64_t next = 0; // joined sample of the next frame
    int current = -1;
    bool needSeek = true;
    bool inputEnded = false;                    // the current input gave all it has
    std::unique_ptr<CAudioConverter> converter; // for an input that refused the format
    // Already in the output format and directly following the last sample given out, so a seek has
    // to empty it.
    std::vector<std::int16_t> held;             // converted frames not given out yet
};

// Both the end of one piece and the start of the next go through this rounding, so neighbours meet
// without a gap or an overlap: at 48000 Hz a border at 10.01 ms (480.48) is sample 480 for both.
std::int64_t SampleAt(double ms, std::int32_t rate) {
    return ff::RoundSaturating(ms * rate / 1000.0);
}

// Turns start and length pairs into start and end. A null list means no zones. On failure the
// vector may be partly filled, which is why the callers pass a local one and move it in on
// success.
Result ZonesOf(IRangeList* list, std::vector<TimeSpan>& zones) {
    zones.clear();
    if (!list)
        return S_OK;
    std::int32_t n = list->GetCount();
    if (n > kMaxDeletedZones)
        return E_INVALIDARG;
    for (std::int32_t i = 0; i < n; ++i) {
        double start = 0, length = 0;
        if (FAILED(list->GetTime(i, &start, &length)))
            return E_INVALIDARG;
        // A sum past the double range is infinite and cuts to the end of the time line.
        zones.push_back({start, start + length});
    }
    return S_OK;
}

// The next audio of a source; S_FALSE at its end (an empty sample counts as the end).
Result ReadSourceAudio(IMediaSource& source, double ms, Ref<IAudioSample>& audio) {
    Ref<Object> s;
    Result r = source.ReadAudio(ms, s);
    if (FAILED(r))
        return r;
    audio = media::Query<IAudioSample>(s);
    return r == S_OK && audio && audio->GetSize() > 0 ? S_OK : S_FALSE;
}

// The row order flag is masked off, so top-down and bottom-up BGRA both match.
bool IsBgra(std::uint32_t pixelFormat) {
    return (pixelFormat & ~kPixelFormatBottomUp) == kPixelFormatBGRA;
}

// Works in three times: output time (zones removed), joined time (inputs end to end) and the
// input's own time. Callers seek and get stamps in output time, the positions are kept in joined
// time, and an input is sought at the joined time less its start. Seeks only mark the state; the
// next read prepares and seeks the input. m_audio, m_audioState and m_audioFormat share one index,
// the audio output, and have to keep equal lengths.
class CSequence final : public ISequence, public IMediaSource {
public:
    ~CSequence() override { ff::FreeScaler(&m_sws); }

    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(ISequence);
        MEDIA_ANSWER(IMediaSource);
        return Object::Query(iid);
    }

    // ---- ISequence ----
    Result GetCurrentInput(std::int32_t* index) override {
        // The input the last read came from, or -1 before the first read. With video inputs
        // present the video decides; otherwise it is the first audio output, whichever one is
        // selected.
        if (!index)
            return E_POINTER;
        if (!m_video.inputs.empty())
            *index = m_videoState.current;
        else
            *index = m_audioState.empty() ? -1 : m_audioState.front().current;
        return S_OK;
    }
    Result Command(std::int32_t code, Object* settings, Ref<Object>* output) override {
        if (output)
            output->Reset();
        // Drops the inputs and zones of all outputs, but the number of audio outputs and the
        // chosen formats stay, so inputs can be added again without setting those anew.
        if (code == kSequencePrepare) {
            m_video = Output();
            m_audio.assign(m_audio.size(), Output());
            ResetPositions();
            return S_OK;
        }
        // Keeps the inputs and goes back to the start of each output.
        if (code == kSequenceStart) {
            m_settings = Ref<Object>(settings);
            ResetPositions();
            return S_OK;
        }
        return E_NOTIMPL;
    }
    Ref<Object> GetSettings() const override { return m_settings; }
    Result SetContainer(std::int32_t code) override {
        m_container = code;
        return S_OK;
    }
    Result SetProfile(Object* document) override {
        m_profile = Ref<Object>(document);
        return S_OK;
    }
    Result SetDestinationOptions(std::uint32_t options) override {
        m_options = options;
        return S_OK;
    }
    Result GetDestinationOptions(std::uint32_t* options) override {
        return SetOut(options, m_options);
    }
    Result SetDurationLimit(double ms) override {
        if (!std::isfinite(ms) || ms < 0)
            return E_INVALIDARG;
        m_durationLimit = ms;
        return S_OK;
    }
    Result GetDurationLimit(double* ms) override { return SetOut(ms, m_durationLimit); }
    // Null clears the markers; an object that is not a range list is refused and the old markers
    // stay.
    Result SetMarkers(Object* markers) override {
        if (markers && !media::Query<IRangeList>(markers))
            return E_NOINTERFACE;
        m_markers = Ref<Object>(markers);
        return S_OK;
    }
    Result GetMarkers(Ref<Object>& markers) override {
        markers = m_markers;
        return S_OK;
    }
    // Gives back the object SetProfile took, with S_FALSE when there is none.
    Result GetDestinationBag(Ref<Object>& bag) override {
        bag = m_profile;
        return bag ? S_OK : S_FALSE;
    }
    Result GetContainer(std::int32_t* code) override { return SetOut(code, m_container); }
    Result SetExtra(Object* extra) override {
        m_extra = Ref<Object>(extra);
        return S_OK;
    }
    Result GetExtra(Ref<Object>& extra) override {
        extra = m_extra;
        return S_OK;
    }
    Result SetTags(Object* tags) override {
        m_tags = Ref<Object>(tags);
        return S_OK;
    }

    // Takes the formats from a stream description: the first video entry and each audio entry. A
    // video layout other than BGRA is replaced by BGRA. Entries without a format still count as
    // streams, so their formats are filled in later from the inputs.
    Result SetStreamInfo(Object* document) override {
        auto doc = media::Query<IPropertyBag>(document);
        if (!doc)
            return document ? E_NOINTERFACE : E_POINTER;
        int videos = doc->GetCount(media::keys::VideoStreamInfo);
        int audios = doc->GetCount(media::keys::AudioStreamInfo);
        if (videos > 0) {
            if (auto f = media::Query<IVideoFormat>(StreamInfoFormat(*doc, "VideoStreamInfo", 0))) {
                VideoFormatInfo info = f->GetInfo();
                info.pixelFormat = IsBgra(info.pixelFormat) ? info.pixelFormat : kPixelFormatBGRA;
                Result r = SetVideoOutputFormat(info);
                if (FAILED(r))
                    return r;
                // Kept apart from m_videoFormat so that GetVideoFormat can still fall back on it
                // after a later SetVideoOutputFormat without a rate.
                m_videoRate = info.frameRate;
            }
            m_hasVideo = true;
        }
        EnsureAudioOutputs(std::size_t(audios));
        for (int i = 0; i < audios; ++i) {
            if (auto f = media::Query<IAudioFormat>(StreamInfoFormat(*doc, "AudioStreamInfo", i))) {
                AudioFormatInfo info = f->GetInfo();
                // Zero is allowed and means unset; ResolveAudioFormat fills it in.
                if (info.sampleRate < 0 || info.sampleRate > 768000 || info.channels < 0 ||
                    info.channels > 64)
                    return E_INVALIDARG;
                m_audioFormat[std::size_t(i)] = info;
            }
        }
        return S_OK;
    }

    // Appends an input that lasts `ms` on the joined time line, whatever the source's own length.
    // The input is built in a local first, so a refused source changes nothing. Earlier inputs
    // keep their start, so the read position stays valid.
    Result AddVideoInput(std::int32_t output, Object* source, double ms,
                         std::int32_t* index) override {
        if (output != 0)
            return E_INVALIDARG;
        Input in;
        Result r = MakeInput(source, ms, in);
        if (FAILED(r))
            return r;
        m_video.inputs.push_back(std::move(in));
        m_video.Rebuild();
        AskPlanarFrames();
        m_hasVideo = true;
        if (index)
            *index = std::int32_t(m_video.inputs.size() - 1);
        return S_OK;
    }

    // Naming an output creates the ones below it too: output 2 on an empty sequence makes three
    // audio streams.
    Result AddAudioInput(std::int32_t output, Object* source, double ms,
                         std::int32_t* index) override {
        if (output < 0 || output >= 64)
            return E_INVALIDARG;
        Input in;
        Result r = MakeInput(source, ms, in);
        if (FAILED(r))
            return r;
        // Has to come before the reference is taken, since growing the vector can move its
        // elements.
        EnsureAudioOutputs(std::size_t(output) + 1);
        Output& out = m_audio[std::size_t(output)];
        out.inputs.push_back(std::move(in));
        out.Rebuild();
        if (index)
            *index = std::int32_t(out.inputs.size() - 1);
        return S_OK;
    }

    // Hands out the option object made together with the input, the same one at each call.
    Result GetInputVideoFormat(std::int32_t index, Ref<Object>& option) override {
        option.Reset();
        if (index < 0 || std::size_t(index) >= m_video.inputs.size())
            return E_INVALIDARG;
        option = Ref<Object>(static_cast<IFrameConverter*>(m_video.inputs[index].option.Get()));
        return S_OK;
    }

    // The zones are joined times and replace the earlier ones; a null list removes them all.
    // Reading goes back to the start, as the old position may now lie in a zone.
    Result SetVideoDeletedZones(std::int32_t output, IRangeList* zones) override {
        if (output != 0)
            return E_INVALIDARG;
        std::vector<TimeSpan> spans;
        Result r = ZonesOf(zones, spans);
        if (FAILED(r))
            return r;
        m_video.zones = std::move(spans);
        m_video.Rebuild();
        m_videoState = VideoState();
        return S_OK;
    }

    // Can be called before the output has inputs: the output is created, and the zones are applied
    // again by Rebuild as inputs are added.
    Result SetAudioDeletedZones(std::int32_t output, IRangeList* zones) override {
        if (output < 0 || output >= 64)
            return E_INVALIDARG;
        std::vector<TimeSpan> spans;
        Result r = ZonesOf(zones, spans);
        if (FAILED(r))
            return r;
        EnsureAudioOutputs(std::size_t(output) + 1);
        m_audio[std::size_t(output)].zones = std::move(spans);
        m_audio[std::size_t(output)].Rebuild();
        ResetAudio(std::size_t(output));
        return S_OK;
    }

    // ---- IMediaSource: streams ----
    Result ReleaseResources(std::int32_t, std::uint32_t mask) override {
        // All sources are visited even after one fails, and the last failure is returned. A source
        // that does not implement the call is no failure.
        Result result = S_OK;
        ForEachSource([&](IMediaSource& s) {
            Result r = s.ReleaseResources(-2, mask);
            if (FAILED(r) && r != E_NOTIMPL)
                result = r;
        });
        if (mask & kReleaseDecoders) {
            // The inputs go on where they were; only the scaler is rebuilt.
            ff::FreeScaler(&m_sws);
        }
        return result;
    }

    Result GetVideoStreamCount(std::int32_t* count) override {
        return SetOut(count, m_hasVideo ? 1 : 0);
    }
    Result GetAudioStreamCount(std::int32_t* count) override {
        return SetOut(count, std::int32_t(m_audio.size()));
    }
    Result SelectVideoStream(std::int32_t index) override {
        return m_hasVideo && index == 0 ? S_OK : E_INVALIDARG;
    }
    // The audio calls without an output number work on the selected output. Each output has its
    // own state, so selecting another and coming back leaves the position where it was.
    Result SelectAudioStream(std::int32_t index) override {
        if (index < 0 || std::size_t(index) >= m_audio.size())
            return E_INVALIDARG;
        m_curAudio = std::size_t(index);
        return S_OK;
    }

    // The length after the zones are cut out: inputs of 5000 ms with a zone of 1000 ms give 4000.
    Result GetVideoDuration(std::int32_t, double* ms) override {
        return SetOut(ms, m_video.map.Duration(), m_hasVideo ? S_OK : E_FAIL);
    }
    Result GetAudioDuration(std::int32_t, double* ms) override {
        if (!ms)
            return E_POINTER;
        *ms = 0;
        if (m_audio.empty())
            return E_FAIL;
        *ms = m_audio[m_curAudio].map.Duration();
        return S_OK;
    }
    Result GetTotalDuration(std::int32_t, double* ms) override {
        if (!ms)
            return E_POINTER;
        // The longer of the video and the selected audio output: 5000 ms of video with 4800 ms of
        // audio gives 5000.
        double a = m_audio.empty() ? 0 : m_audio[m_curAudio].map.Duration();
        *ms = std::max(m_video.map.Duration(), a);
        return m_hasVideo || !m_audio.empty() ? S_OK : E_FAIL;
    }

    // Each value comes from the output format if set there, else from the first input; the rate
    // falls back once more on the one from SetStreamInfo. The size reported is also the display
    // size, so the output has square pixels.
    Result GetVideoFormat(std::int32_t, Ref<Object>& format) override {
        format.Reset();
        if (!m_hasVideo)
            return E_FAIL;
        VideoFormatInfo info = m_videoFormat;
        Ref<Object> first;
        if (!m_video.inputs.empty() &&
            SUCCEEDED(m_video.inputs.front().source->GetVideoFormat(-1, first))) {
            if (auto f = media::Query<IVideoFormat>(first)) {
                VideoFormatInfo in = f->GetInfo();
                // Width and height are replaced together when either is unset. The display size
                // goes first: a picture stored as 720x576 and shown as 1024x576 makes a 1024x576
                // output.
                if (info.width <= 0 || info.height <= 0) {
                    info.width = in.displayWidth ? in.displayWidth : in.width;
                    info.height = in.displayHeight ? in.displayHeight : in.height;
                }
                if (info.frameRate <= 0)
                    info.frameRate = in.frameRate;
            }
        }
        if (info.frameRate <= 0)
            info.frameRate = m_videoRate;
        info.pixelFormat = FramePixelFormat();
        info.displayWidth = info.width;
        info.displayHeight = info.height;
        format = CreateVideoFormat(info);
        return S_OK;
    }
    Result GetAudioFormat(std::int32_t, Ref<Object>& format) override {
        format.Reset();
        if (m_audio.empty())
            return E_FAIL;
        AudioFormatInfo info;
        Result r = ResolveAudioFormat(m_curAudio, info);
        if (FAILED(r))
            return r;
        format = CreateAudioFormat(info);
        return S_OK;
    }
    // The selected output's current input before any conversion; the first one while nothing has
    // been read (current is -1).
    Result GetSourceFormat(std::int32_t, Ref<Object>& format) override {
        format.Reset();
        if (m_audio.empty() || m_audio[m_curAudio].inputs.empty())
            return E_FAIL;
        const Output& out = m_audio[m_curAudio];
        int i = std::max(0, m_audioState[m_curAudio].current);
        return out.inputs[std::size_t(i)].source->GetAudioFormat(-1, format);
    }

    // ---- Video ----
    Result SetVideoOutputFormat(const VideoFormatInfo& format) override {
        if (FAILED(CheckVideoOutputFormat(format)))
            return E_INVALIDARG;
        m_videoFormat = format;
        // Makes ReadFrame pass the new format to each input before its next frame. The read
        // position is kept, unlike with SetAudioOutputFormat.
        for (auto& in : m_video.inputs)
            in.formatAsked = false;
        // The output size decides which inputs may give planar pictures, so a new size can change
        // the answer.
        AskPlanarFrames();
        return S_OK;
    }
    Result GetVideoOutputFormat(VideoFormatInfo* format) override {
        if (!format)
            return E_POINTER;
        *format = m_videoFormat;
        format->pixelFormat = FramePixelFormat();
        return S_OK;
    }

    // Only notes the target, converted from output to joined time; the input is sought by the next
    // ReadFrame, which also returns any failure of it. Several seeks in a row therefore cost one
    // seek of the source. Infinite times pass, as only a NaN has no place on the time line.
    Result Seek(std::int32_t, std::int32_t mode, double ms) override {
        if (std::isnan(ms))
            return E_INVALIDARG;
        m_videoState.next = m_video.map.ToJoined(ms);
        m_videoState.needSeek = true;
        m_videoState.seekMode = mode;
        return S_OK;
    }

    // Finds the next kept joined time, picks its input, seeks if the time does not follow on, and
    // gives one frame with output times. The loop runs again only when an input has run out. Say a
    // zone covers 1000 to 1500 and a frame ended at 1000: the wanted time becomes 1500, the input
    // is sought there, and the frame gets output start 1000.
    Result ReadFrame(std::int32_t, std::int32_t, Ref<Object>& frame) override {
        frame.Reset();
        VideoState& st = m_videoState;
        const CTimeMap& map = m_video.map;
        for (;;) {
            double want = map.NextKept(st.next);
            if (want >= map.Total())
                return S_FALSE;
            // The position lay in a zone and was moved to its end; reading on without a seek would
            // give the deleted frames.
            if (want != st.next)
                st.needSeek = true;
            st.next = want;
            int index = m_video.InputAt(want);
            if (index < 0)
                return S_FALSE;
            if (index != st.current)
                st.needSeek = true;
            st.current = index;
            Input& in = m_video.inputs[std::size_t(index)];
            AskVideoFormat(in);
            double inputEnd = in.start + in.duration;
            if (st.needSeek) {
                // In the input's own time: joined time 2500 in an input that starts at 2000 is
                // 500.
                Result r = in.source->Seek(-1, st.seekMode, want - in.start);
                if (FAILED(r))
                    return r;
                st.needSeek = false;
                // The caller's mode is for the place it asked for. Later seeks, after zones and at
                // input borders, need the frame shown at that very time.
                st.seekMode = kSeekShown;
            }
            Ref<Object> got;
            Result r = in.source->ReadFrame(-1, 0, got);
            if (FAILED(r))
                return r;
            auto sample = media::Query<IMediaSample>(got);
            auto picture = media::Query<IVideoFrame>(got);
            // A frame starting at or after the end of the given duration counts as the end too: an
            // input added with 1000 ms gives no frame that starts at 1000, even if its source goes
            // on.
            if (r == S_FALSE || !sample || !picture || in.start + sample->GetStart() >= inputEnd) {
                // The input has nothing more within its duration: go on with the next one.
                st.next = inputEnd;
                st.needSeek = true;
                continue;
            }
            double frameEnd = in.start + sample->GetStart() + sample->GetDuration();
            // The frame is shown until the first of its own end, the input's end and the start of
            // the next zone. A frame from 960 to 1000 with a zone from 980 lasts 20 ms.
            double end = std::min({frameEnd, inputEnd, map.SpanEnd(want)});
            // A frame without a duration, or one ending at or before the wanted time, still gets a
            // small positive one (at most 0.001 ms).
            if (!(end > want))
                end = std::min(inputEnd, want + 1e-3);
            double outStart = map.ToOutput(want);
            // Goes to the frame's own end, not to the shortened one, so a frame cut by a zone is
            // not read a second time. The least step of 1e-6 ms keeps the loop moving when a frame
            // has no duration. It is set before shaping, so after a shaping failure the next call
            // goes on behind this frame.
            st.next = std::max(std::min(frameEnd, inputEnd), want + 1e-6);
            Ref<IVideoFrame> shaped;
            r = Shape(picture, shaped);
            if (FAILED(r))
                return r;
            // Shape may return the very object the input gave, and this overwrites its times;
            // everything needed from them has been read above. The duration runs from the wanted
            // time, not from the start of the frame, which may lie earlier.
            media::Query<IMediaSample>(shaped)->SetTimes(outStart, end - want);
            frame = Ref<Object>(static_cast<IVideoFrame*>(shaped.Get()));
            return S_OK;
        }
    }

    // ---- Audio ----
    Result SetAudioOutputFormat(const AudioFormatInfo& format) override {
        if (FAILED(CheckAudioOutputFormat(format)))
            return E_INVALIDARG;
        // Lets the format be set before any input is added; the sequence then has one audio
        // stream.
        EnsureAudioOutputs(1);
        m_audioFormat[m_curAudio] = format;
        // The position is counted in samples of the old rate, so it cannot be kept: sample 48000
        // is 1 s at 48000 Hz but 2 s at 24000 Hz. The inputs are also asked for the format again.
        ResetAudio(m_curAudio);
        return S_OK;
    }
    Result GetAudioOutputFormat(AudioFormatInfo* format) override {
        if (!format)
            return E_POINTER;
        if (m_audio.empty())
            return E_FAIL;
        return ResolveAudioFormat(m_curAudio, *format);
    }

    // The target is stored as a sample number, which needs the resolved rate. As with Seek, the
    // source itself is moved by the next read.
    Result SeekAudio(double ms) override {
        if (std::isnan(ms))
            return E_INVALIDARG;
        if (m_audio.empty())
            return E_FAIL;
        AudioFormatInfo fmt;
        Result r = ResolveAudioFormat(m_curAudio, fmt);
        if (FAILED(r))
            return r;
        AudioState& st = m_audioState[m_curAudio];
        st.next = SampleAt(m_audio[m_curAudio].map.ToJoined(ms), fmt.sampleRate);
        st.needSeek = true;
        return S_OK;
    }

    // Fills one sample of the asked length, going on over zones and from input to input as needed.
    // Each round takes the longest piece that stays within one kept span and one input, so it adds
    // at least one frame. The result is shorter only at the end of the output, and S_FALSE comes
    // when nothing is left.
    Result ReadAudio(double ms, Ref<Object>& sample) override {
        sample.Reset();
        if (m_audio.empty())
            return E_FAIL;
        if (!std::isfinite(ms) || ms <= 0)
            return E_INVALIDARG;
        AudioFormatInfo fmt;
        Result r = ResolveAudioFormat(m_curAudio, fmt);
        if (FAILED(r))
            return r;
        // At least one frame, so that a tiny length does not read as the end: 0.001 ms at 48000 Hz
        // rounds to 0 and becomes 1.
        std::int64_t count = std::max<std::int64_t>(1, SampleAt(ms, fmt.sampleRate));
        // Reckoned in double, where a huge count cannot overflow. 100 ms of 48000 Hz stereo is
        // 4800 frames of 4 bytes, 19200 in all.
        if (double(count) * fmt.channels * 2 > double(kMaxAudioSampleBytes))
            return E_INVALIDARG;
        Output& out = m_audio[m_curAudio];
        AudioState& st = m_audioState[m_curAudio];
        const std::int32_t rate = fmt.sampleRate;
        std::vector<std::int16_t> pcm;
        double startMs = -1;
        while (std::int64_t(pcm.size()) < count * fmt.channels) {
            // The next kept sample, in samples of the output rate.
            std::int64_t want = -1, spanEnd = 0;
            // The spans are compared after rounding to samples, and one that holds no whole sample
            // is passed over: at 48000 Hz, 10.001 to 10.005 ms is sample 480 at both ends.
            for (const auto& k : out.map.Kept()) {
                std::int64_t a = SampleAt(k.start, rate), b = SampleAt(k.end, rate);
                if (st.next < b && a < b) {
                    want = std::max(st.next, a);
                    spanEnd = b;
                    break;
                }
            }
            if (want < 0)
                break;
            if (want != st.next)
                st.needSeek = true;
            st.next = want;
            double wantMs = double(want) * 1000.0 / rate;
            int index = -1;
            // Compares sample numbers and not times as InputAt does, since rounding can put a
            // sample's time just before the border. With a border at 10.01 ms and 48000 Hz the
            // second input starts at sample 480, whose time is 10.0 ms; InputAt would still choose
            // the first input.
            for (std::size_t i = 0; i < out.inputs.size(); ++i)
                if (want >= SampleAt(out.inputs[i].start, rate) &&
                    want < SampleAt(out.inputs[i].start + out.inputs[i].duration, rate))
                    index = int(i);
            if (index < 0)
                break;
            if (index != st.current) {
                st.needSeek = true;
                st.current = index;
            }
            Input& in = out.inputs[std::size_t(index)];
            std::int64_t inStart = SampleAt(in.start, rate);
            // The piece ends at the end of the span or of the input, whichever comes first.
            std::int64_t limit = std::min(spanEnd, SampleAt(in.start + in.duration, rate));
            std::int64_t n =
                std::min(count - std::int64_t(pcm.size()) / fmt.channels, limit - want);
            if (st.needSeek) {
                // The format goes before the seek, because setting it can move a source's
                // position, as it does in this class. It also starts the converter afresh, without
                // samples from the old place.
                r = PrepareAudioInput(in, fmt, st);
                if (FAILED(r))
                    return r;
                r = in.source->SeekAudio(double(want - inStart) * 1000.0 / rate);
                if (FAILED(r))
                    return r;
                // These samples came from before the jump and would sound at the new place.
                st.held.clear();
                st.inputEnded = false;
                st.needSeek = false;
            }
            // Taken from the first piece only. Later pieces follow it without a gap in output
            // time, even when a zone lies between them in joined time.
            if (startMs < 0)
                startMs = out.map.ToOutput(wantMs);
            std::size_t before = pcm.size();
            r = PullAudio(in, fmt, st, n, pcm);
            if (FAILED(r))
                return r;
            // Silence for what the input did not give within its duration.
            pcm.resize(before + std::size_t(n) * std::size_t(fmt.channels), 0);
            // Advances by the full piece, silence included, so an input that ends early does not
            // shift what follows.
            st.next = want + n;
        }
        if (pcm.empty())
            return S_FALSE;
        return CreatePcmSample(pcm.data(), pcm.size(), fmt, startMs, sample);
    }

    // ---- Named values and commands ----
    Result PutProperty(std::string_view key, const Value& value) override {
        // The one key that acts at once; it is stored like the others too. A value that is no
        // integer is refused before anything changes.
        if (key == kPlanarFramesKey) {
            const auto on = value.AsInt64();
            if (!on)
                return E_INVALIDARG;
            m_planarFrames = *on != 0;
            AskPlanarFrames();
        }
        return m_props.Put(key, value);
    }
    Result GetProperty(std::string_view key, Value& value) override {
        return m_props.Get(key, value);
    }

    Result Execute(std::int32_t command, Object* input, Ref<Object>* output) override {
        if (output)
            output->Reset();
        // Other commands are refused before a source sees them.
        if (command != kExecuteApply && command != kExecuteBeginPass && command != kExecuteEndPass)
            return E_NOTIMPL;
        Result result = S_OK;
        // As in ReleaseResources, a failure does not keep the command from the remaining sources.
        ForEachSource([&](IMediaSource& s) {
            Result r = s.Execute(command, input, nullptr);
            if (FAILED(r) && r != E_NOTIMPL)
                result = r;
        });
        if (command == kExecuteApply)
            ResetPositions();
        return result;
    }

private:
    // Checks a source and its duration and fills the input except for start, which Rebuild sets. A
    // duration of zero is accepted: the input gets an index but no time on the line.
    static Result MakeInput(Object* source, double ms, Input& in) {
        if (!source)
            return E_POINTER;
        if (!std::isfinite(ms) || ms < 0)
            return E_INVALIDARG;
        in.source = media::Query<IMediaSource>(source);
        if (!in.source)
            return E_NOINTERFACE;
        in.duration = ms;
        in.option = MakeRef<CInputOption>();
        return S_OK;
    }

    // Calls f once for each distinct source, compared by address. The same file is often both a
    // video and an audio input, or is joined several times, and must not get a command twice.
    template <class F> void ForEachSource(F f) {
        std::vector<IMediaSource*> seen;
        auto visit = [&](const Output& out) {
            for (const auto& in : out.inputs) {
                if (std::find(seen.begin(), seen.end(), in.source.Get()) != seen.end())
                    continue;
                seen.push_back(in.source.Get());
                f(*in.source);
            }
        };
        visit(m_video);
        for (const auto& out : m_audio)
            visit(out);
    }

    // Grows the audio outputs to at least `count`.
    void EnsureAudioOutputs(std::size_t count) {
        if (count <= m_audio.size())
            return;
        // The three vectors grow together because one index is used for all of them; new outputs
        // start with an empty format and the position at 0.
        m_audio.resize(count);
        m_audioState.resize(count);
        m_audioFormat.resize(count);
    }

    void ResetPositions() {
        m_videoState = VideoState();
        for (std::size_t i = 0; i < m_audio.size(); ++i)
            ResetAudio(i);
    }
    // Back to the start of one output, with the format to be asked anew. inputEnded can stay as it
    // is: needSeek makes ReadAudio clear it before the next pull.
    void ResetAudio(std::size_t output) {
        if (output >= m_audioState.size())
            return;
        AudioState& st = m_audioState[output];
        st.next = 0;
        st.current = -1;
        st.needSeek = true;
        st.held.clear();
        for (auto& in : m_audio[output].inputs)
            in.formatAsked = false;
    }

    // The frames' pixel layout: "DefaultColorSpace" when it names BGRA, else the output format's.
    std::uint32_t FramePixelFormat() const {
        // The value may have been stored as signed or unsigned, so both readings are tried. One
        // that does not name BGRA is ignored.
        if (const Value* space = m_props.Find("DefaultColorSpace")) {
            if (auto v = space->AsUInt64(); v && IsBgra(std::uint32_t(*v)))
                return std::uint32_t(*v);
            if (auto v = space->AsInt64(); v && IsBgra(std::uint32_t(*v)))
                return std::uint32_t(*v);
        }
        return m_videoFormat.pixelFormat;
    }

    // The inputs decide picture by picture which they can give as decoded; only those whose
    // pictures have the output size are asked (a planar picture of another size would have to be
    // scaled here, which takes packed pictures only), and told again when that changes. A new
    // input is told at once, whatever it gave before.
    void AskPlanarFrames() {
        for (auto& in : m_video.inputs) {
            bool fits = false;
            if (m_planarFrames) {
                Ref<Object> format;
                if (SUCCEEDED(in.source->GetVideoFormat(-1, format)))
                    if (auto f = media::Query<IVideoFormat>(format)) {
                        const VideoFormatInfo info = f->GetInfo();
                        fits = info.width > 0 && info.height > 0 &&
                               (m_videoFormat.width <= 0 || m_videoFormat.width == info.width) &&
                               (m_videoFormat.height <= 0 || m_videoFormat.height == info.height);
                    }
            }
            // An input not told yet differs from false as well, so a new one gets an explicit 0,
            // which ends what an earlier user of the source may have asked for.
            if (in.planarTold == fits)
                continue;
            in.planarTold = fits;
            (void)in.source->PutProperty(kPlanarFramesKey, Value(std::int32_t(fits ? 1 : 0)));
        }
    }

    void AskVideoFormat(Input& in) {
        if (in.formatAsked)
            return;
        // Set whatever the answer will be, so an input that refuses is not asked again for each
        // frame.
        in.formatAsked = true;
        // Frames of another size or layout than asked are shaped here.
        VideoFormatInfo want = m_videoFormat;
        // The layout can come from "DefaultColorSpace", which goes before the one in
        // m_videoFormat.
        want.pixelFormat = FramePixelFormat();
        in.source->SetVideoOutputFormat(want);
    }

    // The frame in the output size and layout (the same frame when it has them already).
    Result Shape(const Ref<IVideoFrame>& picture, Ref<IVideoFrame>& out) {
        // An unset side is taken from the picture itself, so with no output size each input keeps
        // its own.
        std::int32_t w = m_videoFormat.width > 0 ? m_videoFormat.width : picture->GetWidth();
        std::int32_t h = m_videoFormat.height > 0 ? m_videoFormat.height : picture->GetHeight();
        std::uint32_t pf = FramePixelFormat();
        // Pixel format 0 marks a picture given as decoded. It is let through only while planar
        // frames are on.
        const bool planar = m_planarFrames && picture->GetPixelFormat() == 0;
        // (A planar picture of another size fails in ScaleFrame below: asked for, it never comes.)
        if (picture->GetWidth() == w && picture->GetHeight() == h &&
            (picture->GetPixelFormat() == pf || planar)) {
            out = picture;
            return S_OK;
        }
        // The scaler in m_sws is kept between calls, and freed by the destructor or by
        // ReleaseResources.
        return ff::ScaleFrame(picture.Get(), w, h, pf, ff::ResizeModeFlags(m_videoFormat.flags),
                              &m_sws, out);
    }

    // The output format of an audio output with its zero fields filled from the first input.
    Result ResolveAudioFormat(std::size_t output, AudioFormatInfo& fmt) {
        // Looks at the set format, then at the first input's, then takes 44100 Hz and 2 channels.
        // With 48000 Hz set and a first input of 44100 Hz mono, the result is 48000 Hz mono.
        fmt = m_audioFormat[output];
        if (fmt.sampleRate <= 0 || fmt.channels <= 0) {
            AudioFormatInfo first;
            const Output& out = m_audio[output];
            if (!out.inputs.empty() &&
                SUCCEEDED(out.inputs.front().source->GetAudioOutputFormat(&first))) {
                if (fmt.sampleRate <= 0)
                    fmt.sampleRate = first.sampleRate;
                // Channel count and mask are taken over together, since a mask from elsewhere
                // could name another number of channels.
                if (fmt.channels <= 0) {
                    fmt.channels = first.channels;
                    fmt.channelMask = first.channelMask;
                }
            }
        }
        if (fmt.sampleRate <= 0)
            fmt.sampleRate = 44100;
        if (fmt.channels <= 0)
            fmt.channels = 2;
        if (!fmt.channelMask)
            fmt.channelMask = DefaultChannelMask(fmt.channels);
        fmt.bitsPerSample = 16;
        return S_OK;
    }

    // Gives the input the output format, or sets up the conversion when it refuses.
    Result PrepareAudioInput(Input& in, const AudioFormatInfo& fmt, AudioState& st) {
        // The answer is remembered until ResetAudio clears it, so later seeks within the same
        // format do not ask the source again.
        if (!in.formatAsked) {
            in.formatAsked = true;
            in.convert = FAILED(in.source->SetAudioOutputFormat(fmt));
        }
        if (!in.convert)
            return S_OK;
        AudioFormatInfo from;
        Result r = in.source->GetAudioOutputFormat(&from);
        if (FAILED(r))
            return r;
        // One converter for each audio output, made when first needed and shared by its refusing
        // inputs. Init sets it to this input's format and drops what it held, which is right
        // because this runs before a seek.
        if (!st.converter)
            st.converter = std::make_unique<CAudioConverter>();
        return st.converter->Init(from, fmt);
    }

    // Appends up to n frames of the input to pcm (fewer at its end).
    Result PullAudio(Input& in, const AudioFormatInfo& fmt, AudioState& st, std::int64_t n,
                     std::vector<std::int16_t>& pcm) {
        // wanted and got count single 16-bit values, while n counts frames: 4800 stereo frames are
        // 9600 values.
        const std::size_t ch = std::size_t(fmt.channels);
        std::size_t wanted = std::size_t(n) * ch;
        if (!in.convert) {
            std::size_t got = 0;
            while (got < wanted && !st.inputEnded) {
                // Asks for just what is still missing: with 6000 of 9600 stereo values read, 1800
                // frames or 37.5 ms at 48000 Hz.
                double ms = double((wanted - got) / ch) * 1000.0 / fmt.sampleRate;
                Ref<IAudioSample> audio;
                Result r = ReadSourceAudio(*in.source, ms, audio);
                if (FAILED(r))
                    return r;
                if (r == S_FALSE) {
                    // Stays set until the next seek, so an input that has ended is not read again
                    // while ReadAudio fills the rest with silence.
                    st.inputEnded = true;
                    break;
                }
                // A source may give more than was asked; the rest is cut so that no more than n
                // frames are added.
                std::size_t values = std::min(audio->GetSize() / 2, wanted - got);
                const auto* data = reinterpret_cast<const std::int16_t*>(audio->GetData());
                pcm.insert(pcm.end(), data, data + values);
                got += values;
            }
            return S_OK;
        }
        // The converter's output does not match the wanted count, so whole chunks are converted
        // and the surplus waits in held. From 44100 to 48000 Hz a chunk of 4410 frames gives about
        // 4800; when 1024 are wanted, the others serve the next calls.
        while (st.held.size() < wanted && !st.inputEnded) {
            Ref<IAudioSample> audio;
            Result r = ReadSourceAudio(*in.source, kConvertChunkMs, audio);
            if (FAILED(r))
                return r;
            if (r == S_FALSE) {
                st.inputEnded = true;
                // The resampler still holds the last frames of the input; without this they would
                // be lost and replaced by silence.
                r = st.converter->Flush(st.held);
            } else {
                AudioFormatInfo from = audio->GetFormat();
                // Bytes to frames: 17640 bytes of stereo are 8820 values and 4410 frames. The
                // lower bound of 1 avoids a division by zero.
                std::int64_t frames =
                    std::int64_t(audio->GetSize() / 2 / std::size_t(std::max(1, from.channels)));
                r = st.converter->Convert(reinterpret_cast<const std::int16_t*>(audio->GetData()),
                                          frames, st.held);
            }
            if (FAILED(r))
                return r;
        }
        std::size_t take = std::min(wanted, st.held.size());
        pcm.insert(pcm.end(), st.held.begin(), st.held.begin() + std::ptrdiff_t(take));
        st.held.erase(st.held.begin(), st.held.begin() + std::ptrdiff_t(take));
        return S_OK;
    }

    Output m_video;
    VideoState m_videoState;
    VideoFormatInfo m_videoFormat; // zero size: the inputs' size
    double m_videoRate = 0;
    // Set by a video input or a video entry in the stream description, and kept by
    // kSequencePrepare.
    bool m_hasVideo = false;
    std::vector<Output> m_audio;
    std::vector<AudioState> m_audioState;
    // As set by the caller, with zeros for unset fields; reads go through ResolveAudioFormat
    // instead of using it directly.
    std::vector<AudioFormatInfo> m_audioFormat;
    std::size_t m_curAudio = 0;
    // Made by ff::ScaleFrame at need and owned here.
    SwsContext* m_sws = nullptr;
    NamedValues m_props;
    bool m_planarFrames = false; // "PlanarFrames"; the pictures of the output size pass as given
    Ref<Object> m_settings;
    Ref<Object> m_profile;
    Ref<Object> m_tags;
    std::int32_t m_container = 0;
    std::uint32_t m_options = 0;
    double m_durationLimit = 0;
    Ref<Object> m_markers;
    Ref<Object> m_extra;
};

} // namespace

// The format object in entry `index` of the named list, or an empty reference when the entry or
// its format is missing.
Ref<Object> StreamInfoFormat(IPropertyBag& doc, const char* list, int index) {
    Ref<IPropertyBag> entry;
    if (FAILED(doc.GetChild(list, index, kChildElement, entry)))
        return {};
    Value v;
    if (FAILED(entry->Get(media::keys::AVFormat, 0, v)))
        return {};
    return v.AsObject();
}

// Builds the kind of document that SetStreamInfo reads, with at most one video and one audio
// entry; a null argument leaves its entry out.
Ref<IPropertyBag> CreateStreamInfo(const VideoFormatInfo* video, const AudioFormatInfo* audio) {
    auto doc = CreatePropertyBag();
    Ref<IPropertyBag> entry;
    if (video && SUCCEEDED(doc->AddChild(media::keys::VideoStreamInfo, -1, kChildElement, entry)))
        entry->Put(media::keys::AVFormat, 0, Value(CreateVideoFormat(*video)));
    if (audio && SUCCEEDED(doc->AddChild(media::keys::AudioStreamInfo, -1, kChildElement, entry)))
        entry->Put(media::keys::AVFormat, 0, Value(CreateAudioFormat(*audio)));
    return doc;
}

// The caller gets the object by its ISequence side and reaches the IMediaSource one through Query.
Ref<Object> CreateSequence() {
    return Ref<Object>::Adopt(static_cast<ISequence*>(new CSequence()));
}

} // namespace media
