/*
 * Lets a test run the conversion driver on generated input and then look at what the driver asked
 * for. Public fields set up the scenario beforehand and collect counts and logs during the run,
 * while private cursors follow the seeks and reads of picture and sound. ReadAudio sizes its
 * blocks from the format last given to SetAudioOutputFormat, so that call has to come first. The
 * free functions build formats and marker lists to hand over, and the owner logs its callbacks in
 * one ordered list and can ask for a stop at a chosen one.
 */
#pragma once
// Test doubles of the conversion driver's tests (tests only): a job item that is its own source
// and destination, with frames and audio made on the fly, and an owner that records the calls it
// receives.

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "media/convert/FormatsConverterEx.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/Frames.h"
#include "platform/media/core/RangeList.h"
#include "platform/media/core/Tables.h"
#include "platform/media/sequence/SequenceObjects.h"

namespace qc::converttest {

using media::Ref;

// A job item: `frames` BGRA frames starting at firstStart, frameMs each, and audioMs of silent
// 16-bit PCM in the output format asked for; the destination answers the bag, options, limits and
// markers set here.
class CFakeItem final : public media::ISequence, public media::IMediaSource {
public:
    int frames = 0;
    // Start of frame 0 in milliseconds; a value above 0 leaves a gap before the picture.
    double firstStart = 0;
    double frameMs = 40;
    int width = 16;
    int height = 16;
    int failVideoAt = -1; // the read of this frame fails with failResult
    HRESULT failResult = E_FAIL;
    bool frameWithoutPicture = false; // frames answer no video-frame interface
    // While "PlanarFrames" is 1: planar frames of BT.709's red (their flags naming BT.709).
    bool planarWhenAsked = false;
    std::vector<std::int64_t> planarAsks; // the "PlanarFrames" values put, in order
    // At 0 the item reports no audio stream at all.
    double audioMs = 0;
    std::uint32_t options = 0;
    double durationLimit = 0;
    Ref<media::IRangeList> markers;
    Ref<media::IPropertyBag> bag;
    std::int32_t container = 0;
    // Codes from both Command and Execute, in call order and not told apart.
    std::vector<std::int32_t> executed;
    // Successful reads only; a frame read again after a Seek back counts again.
    int framesRead = 0;

    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(media::ISequence);
        MEDIA_ANSWER(media::IMediaSource);
        return Object::Query(iid);
    }

    // The end of the last frame measured from 0, not from firstStart: 10 frames of 40 ms starting
    // at 100 give 500. Without frames it is 0, whatever firstStart holds.
    double VideoDuration() const { return frames ? firstStart + frames * frameMs : 0; }

    // ---- Destination ----
    media::Result Command(std::int32_t code, Object*, Ref<Object>*) override {
        executed.push_back(code);
        return S_OK;
    }
    Ref<Object> GetSettings() const override { return {}; }
    media::Result SetContainer(std::int32_t) override { return S_OK; }
    media::Result SetProfile(Object*) override { return S_OK; }
    media::Result SetTags(Object*) override { return S_OK; }
    media::Result SetStreamInfo(Object*) override { return S_OK; }
    // The item makes its own picture and sound, so inputs and deleted zones are turned down.
    media::Result AddVideoInput(std::int32_t, Object*, double, std::int32_t*) override {
        return E_NOTIMPL;
    }
    media::Result AddAudioInput(std::int32_t, Object*, double, std::int32_t*) override {
        return E_NOTIMPL;
    }
    media::Result GetInputVideoFormat(std::int32_t, Ref<Object>&) override { return E_NOTIMPL; }
    media::Result SetVideoDeletedZones(std::int32_t, media::IRangeList*) override {
        return E_NOTIMPL;
    }
    media::Result SetAudioDeletedZones(std::int32_t, media::IRangeList*) override {
        return E_NOTIMPL;
    }
    media::Result GetDestinationOptions(std::uint32_t* o) override {
        return media::SetOut(o, options);
    }
    media::Result GetDurationLimit(double* ms) override { return media::SetOut(ms, durationLimit); }
    // Answers S_OK even when no markers were set, and m is then null; GetDestinationBag reports
    // that case by its result instead.
    media::Result GetMarkers(Ref<Object>& m) override {
        m = Ref<Object>(markers.Get());
        return S_OK;
    }
    media::Result GetDestinationBag(Ref<Object>& b) override {
        b = Ref<Object>(bag.Get());
        // S_FALSE is a success code, so a caller that only tests for failure goes on with a null
        // bag.
        return b ? S_OK : S_FALSE;
    }
    media::Result GetContainer(std::int32_t* code) override {
        return media::SetOut(code, container);
    }
    media::Result GetExtra(Ref<Object>& extra) override {
        extra.Reset();
        return S_OK;
    }

    // ---- Source ----
    media::Result ReleaseResources(std::int32_t, std::uint32_t) override { return S_OK; }
    // Leaving frames or audioMs at 0 is how a test gets a sound-only or picture-only item.
    media::Result GetVideoStreamCount(std::int32_t* c) override {
        return media::SetOut(c, frames > 0 ? 1 : 0);
    }
    media::Result GetAudioStreamCount(std::int32_t* c) override {
        return media::SetOut(c, audioMs > 0 ? 1 : 0);
    }
    media::Result SelectVideoStream(std::int32_t) override { return S_OK; }
    media::Result SelectAudioStream(std::int32_t) override { return S_OK; }
    media::Result GetVideoDuration(std::int32_t, double* ms) override {
        return media::SetOut(ms, VideoDuration());
    }
    media::Result GetAudioDuration(std::int32_t, double* ms) override {
        return media::SetOut(ms, audioMs);
    }
    media::Result GetTotalDuration(std::int32_t, double* ms) override {
        return media::SetOut(ms, std::max(VideoDuration(), audioMs));
    }
    media::Result GetVideoFormat(std::int32_t, Ref<Object>&) override { return E_NOTIMPL; }
    media::Result GetAudioFormat(std::int32_t, Ref<Object>&) override { return E_NOTIMPL; }
    media::Result GetSourceFormat(std::int32_t, Ref<Object>&) override { return E_NOTIMPL; }
    media::Result SetVideoOutputFormat(const media::VideoFormatInfo&) override { return S_OK; }
    media::Result GetVideoOutputFormat(media::VideoFormatInfo*) override { return E_NOTIMPL; }
    media::Result Seek(std::int32_t, std::int32_t, double ms) override {
        // Rounds down to the frame that covers ms: with firstStart 0 and 40 ms frames, 100 gives
        // frame 2 (80 to 120). A time at or past the end puts the cursor at or beyond the frame
        // count, where reads find no more frames.
        m_next = ms <= firstStart ? 0 : int((ms - firstStart) / frameMs);
        return S_OK;
    }
    media::Result ReadFrame(std::int32_t, std::int32_t, Ref<Object>& frame) override {
        frame.Reset();
        // Tested before the end of the stream, so failVideoAt equal to frames makes the read at
        // the end fail. The cursor does not move, so a second try fails too until a Seek changes
        // the position.
        if (m_next == failVideoAt)
            return failResult;
        if (m_next >= frames)
            return S_FALSE;
        ++framesRead;
        // An audio sample goes out in the picture's place; the read still succeeds, counts and
        // moves the cursor.
        if (frameWithoutPicture) {
            frame = Ref<Object>(media::CreateAudioSample().Get());
            ++m_next;
            return S_OK;
        }
        auto f = media::CreateVideoFrame();
        std::int32_t pitch = 0;
        // Both are needed: the test must allow planar frames and the driver must have put a
        // nonzero "PlanarFrames". Otherwise the frame is BGRA.
        if (planarWhenAsked && m_planar) {
            f->Allocate(width, height, 0);
            // Y, Cb and Cr of full red in limited range: Y is 16 + 219 × 0.2126 = 62.6, stored as
            // 63, and Cr is 128 + 112 = 240.
            const std::uint8_t red[3] = {63, 102, 240};
            for (int plane = 0; plane < 3; ++plane) {
                std::uint8_t* p = f->GetPlane(plane, &pitch);
                // The two colour planes have half the size, rounded up, so a width of 15 fills 8
                // bytes a row. Rows are filled one at a time because the pitch may be larger than
                // the width.
                for (int y = 0; y < (plane ? (height + 1) / 2 : height); ++y)
                    std::memset(p + y * pitch, red[plane], plane ? (width + 1) / 2 : width);
            }
            // Names the matrix the bytes were made with; read in another matrix they would give a
            // different colour.
            f->SetFlags(media::WithFrameMatrix(0, 1));
            // Uses the cursor before it moves on: with 40 ms frames, frame 2 starts at firstStart
            // + 80.
            media::Query<media::IMediaSample>(f)->SetTimes(firstStart + m_next * frameMs, frameMs);
            frame = Ref<Object>(f.Get());
            ++m_next;
            return S_OK;
        }
        f->Allocate(width, height, media::kPixelFormatBGRA);
        std::uint8_t* p = f->GetPlane(0, &pitch);
        // Each byte, alpha included, depends on column, row and frame number. The first byte is 0,
        // 7, 14 and so on from frame to frame, so neighbouring frames differ; the pattern repeats
        // after 256 frames.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width * 4; ++x)
                p[y * pitch + x] = std::uint8_t((x * 3 + y * 5 + m_next * 7) & 0xFF);
        media::Query<media::IMediaSample>(f)->SetTimes(firstStart + m_next * frameMs, frameMs);
        frame = Ref<Object>(f.Get());
        ++m_next;
        return S_OK;
    }
    media::Result SetAudioOutputFormat(const media::AudioFormatInfo& f) override {
        m_audioFormat = f;
        return S_OK;
    }
    media::Result GetAudioOutputFormat(media::AudioFormatInfo* f) override {
        return media::SetOut(f, m_audioFormat);
    }
    media::Result SeekAudio(double ms) override {
        // Not clamped: from a position at or past audioMs, the next ReadAudio returns S_FALSE.
        m_audioPos = ms;
        return S_OK;
    }
    media::Result ReadAudio(double ms, Ref<Object>& sample) override {
        sample.Reset();
        // Cuts the last block to what is left: with audioMs 1000, position 900 and 500 ms asked
        // for, the span is 100 ms, or 800 samples per channel at 8000 Hz.
        double span = std::min(ms, audioMs - m_audioPos);
        auto count = std::int64_t(std::llround(span * m_audioFormat.sampleRate / 1000.0));
        // A remainder of less than half a sample rounds to 0 and ends the stream as well.
        if (count <= 0)
            return S_FALSE;
        std::vector<std::int16_t> pcm(std::size_t(count * m_audioFormat.channels), 0);
        media::Result r =
            media::CreatePcmSample(pcm.data(), pcm.size(), m_audioFormat, m_audioPos, sample);
        // Advances by the samples delivered, not the time asked for, so blocks join without a gap:
        // 10.1 ms at 8000 Hz gives 81 samples and a step of 10.125 ms.
        m_audioPos += double(count) * 1000.0 / m_audioFormat.sampleRate;
        return r;
    }
    media::Result PutProperty(std::string_view key, const media::Value& value) override {
        if (key == "PlanarFrames") {
            // A value that is not an integer is logged as -1 but switches planar frames off. Other
            // keys are accepted and ignored.
            planarAsks.push_back(value.AsInt64().value_or(-1));
            m_planar = value.AsInt64().value_or(0) != 0;
        }
        return S_OK;
    }
    media::Result GetProperty(std::string_view, media::Value&) override { return E_FAIL; }
    media::Result Execute(std::int32_t command, Object*, Ref<Object>*) override {
        executed.push_back(command);
        return S_OK;
    }

private:
    // Index of the frame the next ReadFrame hands out; picture and sound have separate positions,
    // so seeking one leaves the other alone.
    int m_next = 0;
    bool m_planar = false;
    double m_audioPos = 0;
    media::AudioFormatInfo m_audioFormat;
};

inline media::VideoFormatInfo Ffv1Video(int width = 16, int height = 16) {
    media::VideoFormatInfo v;
    v.codecId = media::FindCodecByName("ffv1")->id;
    v.width = width;
    v.height = height;
    v.frameRate = 25;
    v.encoderMode = media::kEncoderModeAverageBitrate;
    return v;
}

inline media::AudioFormatInfo PcmAudio(int rate = 8000, int channels = 1) {
    media::AudioFormatInfo a;
    a.codecId = media::FindCodecByName("pcm_s16le")->id;
    a.sampleRate = rate;
    a.channels = channels;
    // Exact for uncompressed 16-bit sound: 8000 × 1 × 16 = 128,000 bits per second.
    a.bitrate = rate * channels * 16;
    return a;
}

// A marker list of (time, type, chapter, name) entries.
struct MarkerSpec {
    double time;
    std::int32_t type;
    bool chapter;
    std::string name;
};
// Each marker becomes a range of length 0 with its own property bag for type, chapter flag and
// name.
inline Ref<media::IRangeList> Markers(const std::vector<MarkerSpec>& specs) {
    auto list = media::CreateRangeList();
    list->Initialize(-1);
    for (const auto& s : specs) {
        auto bag = media::CreatePropertyBag();
        bag->PutInt("MarkerType", 0, s.type);
        bag->PutBool("MarkerChapterType", 0, s.chapter);
        bag->PutString("MarkerName", 0, s.name);
        std::int32_t index = 0;
        list->Add(s.time, 0, bag.Get(), 0, &index);
        // Enables the entry by the index Add reported, so nothing here relies on where the list
        // placed it.
        list->SetEnabled(index, true);
    }
    return list;
}

// Records every call as its name; names files "<folder>/out<N>.mkv" (or by `extension`).
class CRecordingOwner : public CConverterEvents {
public:
    std::filesystem::path folder;
    std::string extension = ".mkv";
    std::vector<std::string> calls;
    std::vector<std::pair<std::int32_t, HRESULT>> errors;
    std::vector<std::string> files;
    std::vector<std::string> splitNames;
    std::vector<double> totals;
    std::string stopAt;                   // set the stop flag in this call
    std::map<int, std::int32_t> requests; // progress call number -> request
    // The three hooks may be empty. Each runs before its callback is added to calls, so a hook
    // that reads the list does not find its own call there yet.
    std::function<void()> onError;
    std::function<void()> onProgress;
    std::function<void()> onBeforeClose;
    std::vector<std::size_t> audioBytes;
    int progressCalls = 0;

    HRESULT QueryCancel(StopFlag& stop) override { return Call("QueryCancel", stop); }
    HRESULT QueryCancelItem(std::int32_t&, StopFlag& stop) override {
        return Call("QueryCancelItem", stop);
    }
    HRESULT OnWriterCreated(StopFlag& stop) override { return Call("OnWriterCreated", stop); }
    HRESULT OnWriterConfigured(StopFlag& stop) override { return Call("OnWriterConfigured", stop); }
    HRESULT OnPrepareOutput(media::Object*, media::IPropertyBag*, media::Object*, std::string&,
                            std::vector<CMarkerRecord>&) override {
        // There is no stop flag to set here, so stopAt has no effect on this callback, nor on
        // GetDefaultChapterInfo.
        calls.push_back("OnPrepareOutput");
        return 0;
    }
    HRESULT OnBeforeCloseOutput(StopFlag& stop) override {
        if (onBeforeClose)
            onBeforeClose();
        return Call("OnBeforeCloseOutput", stop);
    }
    HRESULT OnOutputClosed(StopFlag& stop) override { return Call("OnOutputClosed", stop); }
    HRESULT GetOutputFileName(std::optional<std::string>& name, StopFlag& stop) override {
        // The number is the count of names given so far, taken before this one is added: out0.mkv,
        // then out1.mkv.
        name = (folder / ("out" + std::to_string(files.size()) + extension)).string();
        files.push_back(*name);
        return Call("GetOutputFileName", stop);
    }
    HRESULT GetSplitOutputFileName(const std::string& marker, std::optional<std::string>&,
                                   StopFlag& stop) override {
        // Only the marker's name is recorded; the file name stays as the caller passed it.
        splitNames.push_back(marker);
        return Call("GetSplitOutputFileName", stop);
    }
    HRESULT OnBeforeOpenOutput(media::IPropertyBag*, std::int32_t, std::int32_t,
                               StopFlag& stop) override {
        return Call("OnBeforeOpenOutput", stop);
    }
    HRESULT OnAfterOpenOutput(std::int32_t, std::int32_t, StopFlag& stop) override {
        return Call("OnAfterOpenOutput", stop);
    }
    HRESULT OnProgress(double, double, double, double total, std::int32_t, std::int32_t,
                       std::int32_t& request, StopFlag& stop) override {
        // Raised before the lookup, so the keys of requests count from 1: key 3 acts on the third
        // progress call.
        ++progressCalls;
        totals.push_back(total);
        if (auto it = requests.find(progressCalls); it != requests.end())
            request = it->second;
        if (onProgress)
            onProgress();
        return Call("OnProgress", stop);
    }
    HRESULT OnError(std::int32_t code, HRESULT result, StopFlag& stop) override {
        errors.emplace_back(code, result);
        if (onError)
            onError();
        return Call("OnError", stop);
    }
    HRESULT OnAudioSamples(media::Object* samples, StopFlag& stop) override {
        // An object without the audio-sample interface adds no size, though the call is still
        // logged.
        if (auto s = media::Query<media::IAudioSample>(samples))
            audioBytes.push_back(s->GetSize());
        return Call("OnAudioSamples", stop);
    }
    HRESULT GetDefaultChapterInfo(std::optional<std::string>&,
                                  std::optional<std::string>&) override {
        calls.push_back("GetDefaultChapterInfo");
        return 0;
    }

    // The calls without the progress ones.
    std::vector<std::string> Without(const std::string& name) const {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c != name)
                out.push_back(c);
        return out;
    }

private:
    HRESULT Call(const char* name, StopFlag& stop) {
        calls.push_back(name);
        // The flag is written only on a match, at every call of that name. The result is 0 either
        // way, so a stop reaches the driver through the flag alone.
        if (stopAt == name)
            stop = kStop;
        return 0;
    }
};

} // namespace qc::converttest
