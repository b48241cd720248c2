// The filler / silence source: a generating media file ("Operation" 1, "OperationMode" 3) whose
// streams are those of a stream-information document (one video and one audio stream without
// one). Video is opaque black BGRA at the document's size and frame rate (320x240 at 25 fps by
// default); audio is zero PCM in the output format (44.1 kHz stereo by default). Both last the
// duration set through IDurationControl (0 until set).

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/media/core/Frames.h"
#include "platform/media/core/GeneratedFile.h"
#include "platform/media/core/MediaFile.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/reader/FfmpegUtil.h"
#include "platform/media/sequence/SequenceObjects.h"

namespace media {

namespace {

// Command refuses an open request unless it carries both this operation and the mode below.
constexpr std::int32_t kOperationRead = 1;
constexpr std::int32_t kOperationModeSource = 3;

// Both streams are made on demand from two counters, m_videoNext in frames and m_audioNext in
// samples per channel, so a seek only sets a counter and a read builds its sample from it.
// Profile, durations and output formats can be set whether or not the file is open; only ReadFrame
// and ReadAudio look at m_open, and they also need a stream of their own kind.
class CSilenceSource final : public CGeneratedFile, public IDurationControl {
public:
    // Adds IDurationControl to what the generated-file base answers; other ids fall through to the
    // base.
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IDurationControl);
        return CGeneratedFile::Query(iid);
    }

    // ---- Open ----
    Result Command(std::int32_t code, Object* input, Ref<Object>* output) override {
        if (output)
            output->Reset();
        // Closing only drops the open flag. Profile, durations and positions stay, and reads fail
        // until the next open.
        if (code == kFileCommandClose) {
            m_open = false;
            return S_OK;
        }
        if (code != kFileCommandOpen)
            return E_NOTIMPL;
        // Both refusals come before any state changes, so a failed open leaves an already open
        // source open and at its position.
        auto request = media::Query<IPropertyBag>(input);
        if (!request)
            return E_INVALIDARG;
        if (request->GetInt(media::keys::Operation, 0, 0) != kOperationRead ||
            request->GetInt(media::keys::OperationMode, 0, 0) != kOperationModeSource)
            return E_INVALIDARG;
        // "GlobalConfig" is accepted: nothing of it applies to generated streams.
        m_open = true;
        // A repeated open starts both streams at zero again instead of going on where the last
        // read stopped.
        Rewind();
        return S_OK;
    }

    // The document is read into locals that are stored only at the end, so a refused document
    // leaves the previous streams as they were. However many video entries it has, they yield one
    // video stream described by entry 0, while each audio entry becomes a stream of its own.
    Result SetProfile(Object* document) override {
        auto doc = media::Query<IPropertyBag>(document);
        if (!doc)
            return document ? E_NOINTERFACE : E_POINTER;
        bool video = doc->GetCount(media::keys::VideoStreamInfo) > 0;
        int audios = doc->GetCount(media::keys::AudioStreamInfo);
        // Starting from the current format means that a document without a usable size or frame
        // rate keeps the present one.
        VideoFormatInfo v = m_video;
        if (video)
            if (auto f = media::Query<IVideoFormat>(StreamInfoFormat(*doc, "VideoStreamInfo", 0))) {
                VideoFormatInfo in = f->GetInfo();
                if (in.width < 0 || in.height < 0 || in.width > kMaxFrameDimension ||
                    in.height > kMaxFrameDimension)
                    return E_INVALIDARG;
                // Width and height are taken only as a pair: 640x0 keeps the current size rather
                // than joining a new width to an old height.
                if (in.width > 0 && in.height > 0) {
                    v.width = in.width;
                    v.height = in.height;
                }
                // A rate outside this range, or NaN, is ignored rather than refused, unlike a bad
                // size.
                if (in.frameRate > 0 && in.frameRate <= 1000)
                    v.frameRate = in.frameRate;
            }
        std::vector<AudioFormatInfo> a;
        for (int i = 0; i < audios; ++i) {
            // An entry without a usable audio format still becomes a stream with the default
            // format, so stream indices match those of the document.
            AudioFormatInfo info = DefaultAudio();
            if (auto f = media::Query<IAudioFormat>(StreamInfoFormat(*doc, "AudioStreamInfo", i))) {
                AudioFormatInfo in = f->GetInfo();
                if (in.sampleRate < 0 || in.sampleRate > 768000 || in.channels < 0 ||
                    in.channels > 64)
                    return E_INVALIDARG;
                if (in.sampleRate > 0)
                    info.sampleRate = in.sampleRate;
                // The mask describes the channels, so it is replaced only together with their
                // count.
                if (in.channels > 0) {
                    info.channels = in.channels;
                    info.channelMask = in.channelMask;
                }
            }
            a.push_back(info);
        }
        m_video = v;
        m_videoStreams = video ? 1 : 0;
        m_audio = a;
        // The old index could lie past the end of the new list. Without audio streams the output
        // format still gets a real rate, which SeekAudio multiplies by.
        m_curAudio = 0;
        m_audioOut = m_audio.empty() ? DefaultAudio() : m_audio.front();
        return S_OK;
    }

    // ---- Durations ----
    Result SetVideoDuration(std::int32_t, double ms) override {
        // An infinite duration would keep ReadFrame from ever reaching its end. Zero is valid and
        // makes the first read return S_FALSE.
        if (!std::isfinite(ms) || ms < 0)
            return E_INVALIDARG;
        m_videoDuration = ms;
        return S_OK;
    }
    // One duration serves all audio streams; the stream index is ignored.
    Result SetAudioDuration(std::int32_t, double ms) override {
        if (!std::isfinite(ms) || ms < 0)
            return E_INVALIDARG;
        m_audioDuration = ms;
        return S_OK;
    }

    // ---- Streams ----
    Result GetFileType(std::int32_t* type) override { return SetOut(type, 0); }
    Result GetVideoStreamCount(std::int32_t* count) override {
        return SetOut(count, m_videoStreams);
    }
    Result GetAudioStreamCount(std::int32_t* count) override {
        return SetOut(count, std::int32_t(m_audio.size()));
    }
    Result SelectVideoStream(std::int32_t index) override {
        return index == 0 && m_videoStreams ? S_OK : E_INVALIDARG;
    }
    Result SelectAudioStream(std::int32_t index) override {
        if (index < 0 || std::size_t(index) >= m_audio.size())
            return E_INVALIDARG;
        // Selecting a stream, even the current one, drops a format set through
        // SetAudioOutputFormat and restarts audio at zero.
        m_curAudio = std::size_t(index);
        m_audioOut = m_audio[m_curAudio];
        m_audioNext = 0;
        return S_OK;
    }
    Result ReleaseResources(std::int32_t, std::uint32_t) override { return S_OK; }
    Result GetVideoDuration(std::int32_t, double* ms) override {
        return SetOut(ms, m_videoDuration, m_videoStreams ? S_OK : E_FAIL);
    }
    Result GetAudioDuration(std::int32_t, double* ms) override {
        return SetOut(ms, m_audioDuration, m_audio.empty() ? E_FAIL : S_OK);
    }
    Result GetTotalDuration(std::int32_t, double* ms) override {
        // A missing stream counts as 0 whatever its stored duration: 2000 ms of video and 3000 ms
        // of audio give 3000, but 2000 once the document has no audio.
        return SetOut(ms, std::max(m_videoStreams ? m_videoDuration : 0.0,
                                   m_audio.empty() ? 0.0 : m_audioDuration));
    }
    Result GetVideoFormat(std::int32_t, Ref<Object>& format) override {
        return RawVideoFormat(m_videoStreams != 0, m_video, format);
    }
    Result GetAudioFormat(std::int32_t, Ref<Object>& format) override {
        format.Reset();
        if (m_audio.empty())
            return E_FAIL;
        // This is the stream's own format from the profile; a change made by SetAudioOutputFormat
        // shows only in GetAudioOutputFormat.
        AudioFormatInfo info = m_audio[m_curAudio];
        info.codecName = "pcm_s16le";
        format = CreateAudioFormat(info);
        return S_OK;
    }
    Result GetSourceFormat(std::int32_t stream, Ref<Object>& format) override {
        return GetAudioFormat(stream, format);
    }

    // ---- Video ----
    Result SetVideoOutputFormat(const VideoFormatInfo& format) override {
        if (FAILED(CheckVideoOutputFormat(format)))
            return E_INVALIDARG;
        // A zero in either dimension keeps the current size. The frame rate is never taken from
        // here, so m_videoNext keeps its meaning in time.
        if (format.width > 0 && format.height > 0) {
            m_video.width = format.width;
            m_video.height = format.height;
        }
        m_video.pixelFormat = format.pixelFormat;
        return S_OK;
    }
    Result GetVideoOutputFormat(VideoFormatInfo* format) override {
        return SetOut(format, m_video);
    }
    Result Seek(std::int32_t, std::int32_t, double ms) override {
        if (std::isnan(ms))
            return E_INVALIDARG;
        // At 25 fps the step is 40 ms, so 100 ms gives floor(2.5) = 2, the frame covering 80 to
        // 120. The small addend keeps a quotient that rounding left just under a whole number from
        // falling to the frame before. Negative times go to frame 0, and a time past the end is
        // accepted and shows up as S_FALSE in ReadFrame.
        double step = FrameMs();
        // The frame shown at ms.
        m_videoNext = std::max<std::int64_t>(0, ff::RoundSaturating(std::floor(ms / step + 1e-9)));
        return S_OK;
    }
    Result ReadFrame(std::int32_t, std::int32_t, Ref<Object>& frame) override {
        frame.Reset();
        if (!m_open || !m_videoStreams)
            return E_FAIL;
        double step = FrameMs();
        // The start is computed from the frame number instead of being summed up, so rounding
        // errors do not build up over a long clip.
        double start = double(m_videoNext) * step;
        if (start >= m_videoDuration)
            return S_FALSE;
        auto out = CreateVideoFrame();
        Result r = out->Allocate(m_video.width, m_video.height, m_video.pixelFormat);
        if (FAILED(r))
            return r;
        std::int32_t pitch = 0;
        std::uint8_t* row = out->GetPlane(0, &pitch);
        // Rows advance by the plane's own pitch, so padding at the end of a row would be skipped.
        for (std::int32_t y = 0; y < m_video.height; ++y, row += pitch)
            for (std::int32_t x = 0; x < m_video.width; ++x)
                row[4 * x + 3] = 0xFF; // black (zeroed), opaque
        // The last frame is cut to the duration: 100 ms at 25 fps gives frames at 0, 40 and 80,
        // the last one lasting 20 ms.
        media::Query<IMediaSample>(out)->SetTimes(start, std::min(step, m_videoDuration - start));
        // Advanced only on success, so a failed allocation leaves the same frame to be read again.
        ++m_videoNext;
        frame = Ref<Object>(out.Get());
        return S_OK;
    }

    // ---- Audio ----
    Result SetAudioOutputFormat(const AudioFormatInfo& format) override {
        if (FAILED(CheckAudioOutputFormat(format)))
            return E_INVALIDARG;
        // The base is the selected stream, not the previous output format, so a field left at zero
        // returns to the stream's value. After asking for 48000 Hz, a call that gives only a
        // channel count brings the stream's rate back.
        AudioFormatInfo base = m_audio.empty() ? DefaultAudio() : m_audio[m_curAudio];
        if (format.sampleRate > 0)
            base.sampleRate = format.sampleRate;
        if (format.channels > 0) {
            base.channels = format.channels;
            base.channelMask = format.channelMask;
        }
        m_audioOut = base;
        return S_OK;
    }
    Result GetAudioOutputFormat(AudioFormatInfo* format) override {
        return SetOut(format, m_audioOut);
    }
    Result SeekAudio(double ms) override {
        if (std::isnan(ms))
            return E_INVALIDARG;
        // Rounds to the nearest sample at the output rate: 10 ms at 44100 Hz is position 441.
        m_audioNext =
            std::max<std::int64_t>(0, ff::RoundSaturating(ms * m_audioOut.sampleRate / 1000.0));
        return S_OK;
    }
    Result ReadAudio(double ms, Ref<Object>& sample) override {
        sample.Reset();
        if (!m_open || m_audio.empty())
            return E_FAIL;
        if (!std::isfinite(ms) || ms <= 0)
            return E_INVALIDARG;
        const std::int32_t rate = m_audioOut.sampleRate;
        std::int64_t total = ff::RoundSaturating(m_audioDuration * rate / 1000.0);
        // At least one sample is asked for, since 0.01 ms at 44100 Hz rounds to 0 and would look
        // like the end of the stream.
        std::int64_t count = std::max<std::int64_t>(1, ff::RoundSaturating(ms * rate / 1000.0));
        // Clips to what is left: with a total of 44100 and position 44000, a request for 441 gives
        // 100. After a seek past the end the rest is negative, which the next test also treats as
        // the end.
        count = std::min(count, total - m_audioNext);
        if (count <= 0)
            return S_FALSE;
        // Two bytes per 16-bit value: 441 stereo samples take 1764 bytes. An oversized request is
        // refused before the allocation and leaves the position alone.
        std::size_t bytes = std::size_t(count) * std::size_t(m_audioOut.channels) * 2;
        if (bytes > kMaxAudioSampleBytes)
            return E_INVALIDARG;
        auto audio = CreateAudioSample();
        Result r = audio->Allocate(bytes); // zero-filled
        if (FAILED(r))
            return r;
        audio->SetFormat(m_audioOut);
        media::Query<IMediaSample>(audio)->SetTimes(double(m_audioNext) * 1000.0 / rate,
                                                    double(count) * 1000.0 / rate);
        m_audioNext += count;
        sample = Ref<Object>(audio.Get());
        return S_OK;
    }

private:
    static VideoFormatInfo DefaultVideo() {
        VideoFormatInfo info;
        info.width = 320;
        info.height = 240;
        info.frameRate = 25.0;
        return info;
    }
    static AudioFormatInfo DefaultAudio() {
        AudioFormatInfo info;
        info.sampleRate = 44100;
        info.channels = 2;
        info.channelMask = 0x3;
        info.bitsPerSample = 16;
        return info;
    }
    double FrameMs() const { return 1000.0 / (m_video.frameRate > 0 ? m_video.frameRate : 25.0); }
    void Rewind() {
        m_videoNext = 0;
        m_audioNext = 0;
    }

    bool m_open = false;
    // Holds source and output format in one, so SetVideoOutputFormat overwrites the profile's
    // size. Audio keeps the two apart in m_audio and m_audioOut.
    VideoFormatInfo m_video = DefaultVideo();
    std::int32_t m_videoStreams = 1;
    std::vector<AudioFormatInfo> m_audio{DefaultAudio()};
    // A valid index into m_audio whenever that is not empty.
    std::size_t m_curAudio = 0;
    // Rate and channel count stay positive, because only positive values ever replace the
    // defaults; ReadAudio divides by the rate.
    AudioFormatInfo m_audioOut = DefaultAudio();
    double m_videoDuration = 0;
    double m_audioDuration = 0;
    std::int64_t m_videoNext = 0;
    // Counted at the rate of m_audioOut, in samples per channel.
    std::int64_t m_audioNext = 0;
};

} // namespace

Ref<Object> CreateSilenceSource() {
    return Ref<Object>::Adopt(static_cast<IMediaFile*>(new CSilenceSource()));
}

} // namespace media
