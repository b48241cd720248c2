/*
 * Gives tests a media source whose output can be predicted from a frame or sample number alone,
 * and a helper that opens a silence file. A test sets the public fields, lets the code under test
 * select, seek and read, and then inspects the recorded vectors. Seeks set the two position
 * counters and reads move them on until S_FALSE marks the end. OpenSilence checks its steps with
 * EXPECT_EQ, so it belongs inside a GoogleTest test.
 */
#pragma once
// Sources for the sequence's tests (tests only). A recording media source: video frames of 8x8 BGRA
// whose first byte is the frame's number, and audio whose every value is the number of its frame
// (or given PCM). It records the formats, seeks, releases and commands it receives, and can refuse
// the audio output format or fail a read.

#include <cstring>
#include <string>
#include <vector>

#include "platform/media/classes/Create.h"
#include "platform/media/core/Frames.h"
#include "platform/media/core/MediaFile.h"
#include "platform/media/core/MediaSource.h"

namespace media::testsources {

// The public fields are consulted on each call, so a test may change the frame count or the
// failing frame between two reads.
class CRecordingSource final : public IMediaSource {
public:
    // Video: `frames` frames of frameMs each. Audio: `pcm` interleaved at `format` (the source's
    // own format), or, when empty, a ramp of `audioFrames` frames.
    double frameMs = 40;
    int frames = 5;
    // At 1000 Hz one audio frame lasts one millisecond, so the default 200 frames last 200 ms, as
    // long as the default 5 video frames of 40 ms.
    AudioFormatInfo format = [] {
        AudioFormatInfo f;
        f.sampleRate = 1000;
        f.channels = 1;
        return f;
    }();
    std::int64_t audioFrames = 200;
    // When filled, its length sets the duration and audioFrames is ignored.
    std::vector<std::int16_t> pcm;
    bool refuseAudioFormat = false;
    int failVideoAt = -1; // the read of this frame fails
    // Planar frames (pixel format 0, flags naming this matrix) while "PlanarFrames" is 1, or
    // always.
    std::int32_t planarMatrix = 0;
    // Has an effect only with a non-zero planarMatrix.
    bool alwaysPlanar = false;

    // What reached the source.
    std::vector<AudioFormatInfo> audioFormats;
    std::vector<double> videoSeeks;
    std::vector<double> audioSeeks;
    std::vector<std::uint32_t> releases;
    std::vector<std::int32_t> commands;
    std::vector<std::string> properties; // the names put, in order

    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IMediaSource);
        return Object::Query(iid);
    }
    Result ReleaseResources(std::int32_t, std::uint32_t mask) override {
        releases.push_back(mask);
        return S_OK;
    }
    Result GetVideoStreamCount(std::int32_t* n) override { return *n = 1, S_OK; }
    Result GetAudioStreamCount(std::int32_t* n) override { return *n = 1, S_OK; }
    Result SelectVideoStream(std::int32_t i) override { return i == 0 ? S_OK : E_INVALIDARG; }
    Result SelectAudioStream(std::int32_t i) override { return i == 0 ? S_OK : E_INVALIDARG; }
    Result GetVideoDuration(std::int32_t, double* ms) override {
        return *ms = frames * frameMs, S_OK;
    }
    Result GetAudioDuration(std::int32_t, double* ms) override {
        return *ms = double(AudioFrames()) * 1000.0 / format.sampleRate, S_OK;
    }
    // Follows the video alone, even when the audio is longer.
    Result GetTotalDuration(std::int32_t s, double* ms) override { return GetVideoDuration(s, ms); }
    Result GetVideoFormat(std::int32_t, Ref<Object>& f) override {
        VideoFormatInfo info;
        info.width = info.height = 8;
        info.frameRate = 1000.0 / frameMs;
        f = CreateVideoFormat(info);
        return S_OK;
    }
    Result GetAudioFormat(std::int32_t, Ref<Object>& f) override {
        f = CreateAudioFormat(format);
        return S_OK;
    }
    Result GetSourceFormat(std::int32_t s, Ref<Object>& f) override { return GetAudioFormat(s, f); }
    // Every video format is refused, so a caller has to work with the 8x8 frames as they come.
    Result SetVideoOutputFormat(const VideoFormatInfo&) override { return E_NOTIMPL; }
    Result GetVideoOutputFormat(VideoFormatInfo*) override { return E_NOTIMPL; }
    Result Seek(std::int32_t, std::int32_t, double ms) override {
        // The time is recorded as received, before it is turned into a frame number: 100 ms at 40
        // ms per frame is frame 2.
        videoSeeks.push_back(ms);
        m_nextFrame = int(ms / frameMs + 1e-9);
        return S_OK;
    }
    Result ReadFrame(std::int32_t, std::int32_t, Ref<Object>& frame) override {
        frame.Reset();
        // Tested before the end, so with 5 frames a failVideoAt of 5 makes the sixth read fail
        // instead of returning S_FALSE. The counter does not move, so the read keeps failing until
        // a seek or a changed failVideoAt.
        if (m_nextFrame == failVideoAt)
            return E_FAIL;
        if (m_nextFrame >= frames)
            return S_FALSE;
        auto f = CreateVideoFrame();
        std::int32_t pitch = 0;
        // Planar output needs a matrix to name and either the "PlanarFrames" property or
        // alwaysPlanar; otherwise the frame is BGRA.
        if (planarMatrix && (m_planar || alwaysPlanar)) {
            f->Allocate(8, 8, 0);
            f->SetFlags(WithFrameMatrix(0, planarMatrix));
        } else {
            f->Allocate(8, 8, kPixelFormatBGRA);
        }
        // Only one byte carries the number, so it wraps: frame 256 reads as 0.
        f->GetPlane(0, &pitch)[0] = std::uint8_t(m_nextFrame);
        media::Query<IMediaSample>(f)->SetTimes(m_nextFrame * frameMs, frameMs);
        ++m_nextFrame;
        frame = Ref<Object>(f.Get());
        return S_OK;
    }
    Result SetAudioOutputFormat(const AudioFormatInfo& f) override {
        // Recorded before the refusal, so a test also sees the formats that were turned down.
        audioFormats.push_back(f);
        if (refuseAudioFormat)
            return E_NOTIMPL;
        // Zero keeps the current value. The source's own format is overwritten and nothing is
        // resampled: the 200 default frames last 100 ms once the rate is 2000.
        format.sampleRate = f.sampleRate ? f.sampleRate : format.sampleRate;
        format.channels = f.channels ? f.channels : format.channels;
        return S_OK;
    }
    Result GetAudioOutputFormat(AudioFormatInfo* f) override { return *f = format, S_OK; }
    Result SeekAudio(double ms) override {
        audioSeeks.push_back(ms);
        // Adding a half before the cast rounds to the nearest frame: 10.6 ms at 1000 Hz is frame
        // 11.
        m_nextSample = std::int64_t(ms * format.sampleRate / 1000.0 + 0.5);
        return S_OK;
    }
    Result ReadAudio(double ms, Ref<Object>& sample) override {
        sample.Reset();
        // The rounded request is clipped to what remains; one under half a frame rounds to zero
        // and returns S_FALSE.
        std::int64_t n = std::min<std::int64_t>(std::int64_t(ms * format.sampleRate / 1000.0 + 0.5),
                                                AudioFrames() - m_nextSample);
        if (n <= 0)
            return S_FALSE;
        auto s = CreateAudioSample();
        s->Allocate(std::size_t(n * format.channels) * 2);
        auto* out = reinterpret_cast<std::int16_t*>(s->GetData());
        for (std::int64_t i = 0; i < n * format.channels; ++i) {
            // Index into the interleaved values; dividing by the channels gives the frame number,
            // so all channels of a frame hold the same value. In stereo at position 10, i = 3
            // gives 23 and the value 11.
            std::int64_t at = m_nextSample * format.channels + i;
            out[i] = pcm.empty() ? std::int16_t(at / format.channels) : pcm[std::size_t(at)];
        }
        s->SetFormat(format);
        media::Query<IMediaSample>(s)->SetTimes(double(m_nextSample) * 1000.0 / format.sampleRate,
                                                double(n) * 1000.0 / format.sampleRate);
        m_nextSample += n;
        sample = Ref<Object>(s.Get());
        return S_OK;
    }
    Result PutProperty(std::string_view key, const Value& value) override {
        // Each name is recorded and accepted, but only "PlanarFrames" changes anything; a value
        // that is not an integer turns it off.
        properties.emplace_back(key);
        if (key == "PlanarFrames")
            m_planar = value.AsInt64().value_or(0) != 0;
        return S_OK;
    }
    Result GetProperty(std::string_view, Value&) override { return E_FAIL; }
    Result Execute(std::int32_t command, Object*, Ref<Object>*) override {
        commands.push_back(command);
        return S_OK;
    }

private:
    std::int64_t AudioFrames() const {
        // Values that do not fill a whole frame are left out: 7 values in stereo make 3 frames.
        return pcm.empty() ? audioFrames : std::int64_t(pcm.size()) / format.channels;
    }
    int m_nextFrame = 0;
    bool m_planar = false;
    std::int64_t m_nextSample = 0;
};

// A silence source with a profile (or none), opened with the given operation and mode.
inline Ref<IMediaFile> OpenSilence(IPropertyBag* profile, int operation = 1, int mode = 3,
                                   Result* opened = nullptr) {
    Ref<IMediaFile> file;
    EXPECT_EQ(create(CLSID_SilenceSource, file), S_OK);
    if (profile) {
        EXPECT_EQ(file->SetProfile(profile), S_OK);
    }
    auto request = CreatePropertyBag();
    request->PutInt("Operation", 0, operation);
    request->PutInt("OperationMode", 0, mode);
    // An empty configuration is passed along because the source has to accept the property
    // although it uses nothing of it.
    request->Put("GlobalConfig", 0, Value(Ref<Object>(CreatePropertyBag().Get())));
    // The result goes to the caller instead of being checked here, so a test can pass a wrong
    // operation or mode and look at the refusal. The file is returned either way.
    Result r = file->Command(kFileCommandOpen, request.Get(), nullptr);
    if (opened)
        *opened = r;
    return file;
}

} // namespace media::testsources
