/*
 * Stands in for a real joiner in tests by writing down what it is told and producing no frames. A
 * test sets the public counts, duration and current input, hands the object to the code under test
 * as a sequence or as a media source, and then reads the lists and maps. Both interfaces feed the
 * same records. Setters answer S_OK, whereas reads of frames, formats and single stream durations
 * answer E_NOTIMPL, so code that needs them fails visibly.
 */
#pragma once
// A joined stream for tests: a sequence with fixed output counts that records its configuration,
// the named values it is given and its release requests.

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/media/core/Frames.h"
#include "platform/media/core/MediaSource.h"
#include "platform/media/core/RangeList.h"
#include "platform/media/core/Sequence.h"
#include "platform/media/core/Value.h"

namespace qc::test {

using media::Object;
using media::Ref;
using media::Result;

// A joiner with fixed output counts that records its configuration.
class CRecordingJoiner final : public media::ISequence, public media::IMediaSource {
public:
    using Ranges = std::vector<std::pair<double, double>>;

    // These counts are what the object reports, whatever inputs are added; a test sets them before
    // the code under test asks.
    std::int32_t videoOutputs = 1;
    std::int32_t audioOutputs = 1;

    // Holds the last value given for each key; earlier values for the same key are overwritten.
    std::map<std::string, media::Value> properties;
    // Pairs of stream and mask in the order of the calls, repeats included.
    std::vector<std::pair<std::int32_t, std::uint32_t>> releases;
    // Grows in step with commandSettings: entry i of both lists belongs to the same call, and the
    // settings entry is null when none were passed.
    std::vector<std::int32_t> commands;
    std::vector<Object*> commandSettings;
    std::vector<std::int32_t> containers;
    std::vector<std::string> inputs; // "v0:<ms>" / "a1:<ms>" with f for filler objects
    // Entry i is the source behind the label inputs[i]. The pointers are plain and hold no
    // reference, so a test may follow one only while something else keeps the object alive.
    std::vector<Object*> inputObjects;
    // Keyed by output. A second call for the same output replaces its list, and an output that was
    // never set has no entry.
    std::map<std::int32_t, Ranges> videoZones, audioZones;
    double duration = 0;
    std::vector<media::VideoFormatInfo> videoFormats;
    std::vector<media::AudioFormatInfo> audioFormats;
    std::int32_t currentInput = -1;

    // One object answers for both interfaces, so calls made through either end up in the same
    // records. Other identifiers go to the base.
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(media::ISequence);
        MEDIA_ANSWER(media::IMediaSource);
        return Object::Query(iid);
    }
    // ISequence
    Result Command(std::int32_t code, Object* settings, Ref<Object>*) override {
        commands.push_back(code);
        commandSettings.push_back(settings);
        return S_OK;
    }
    Ref<Object> GetSettings() const override { return {}; }
    // The comma expression stores the value and then yields S_OK. The pointer is not tested, so
    // callers must pass a valid one; the count and duration getters below work the same way.
    Result GetCurrentInput(std::int32_t* index) override { return *index = currentInput, S_OK; }
    Result SetContainer(std::int32_t code) override { return containers.push_back(code), S_OK; }
    // Profile, tags and stream information are accepted without being recorded, so a test cannot
    // check them here.
    Result SetProfile(Object*) override { return S_OK; }
    Result SetTags(Object*) override { return S_OK; }
    Result SetStreamInfo(Object*) override { return S_OK; }
    Result AddVideoInput(std::int32_t output, Object* source, double ms,
                         std::int32_t* index) override {
        return AddInput("v", output, source, ms, index);
    }
    Result AddAudioInput(std::int32_t output, Object* source, double ms,
                         std::int32_t* index) override {
        return AddInput("a", output, source, ms, index);
    }
    Result GetInputVideoFormat(std::int32_t, Ref<Object>&) override { return E_NOTIMPL; }
    Result SetVideoDeletedZones(std::int32_t output, media::IRangeList* zones) override {
        videoZones[output] = Read(zones);
        return S_OK;
    }
    Result SetAudioDeletedZones(std::int32_t output, media::IRangeList* zones) override {
        audioZones[output] = Read(zones);
        return S_OK;
    }
    // IMediaSource: counts and named values; the rest is not asked for.
    Result ReleaseResources(std::int32_t stream, std::uint32_t mask) override {
        releases.emplace_back(stream, mask);
        return S_OK;
    }
    Result GetVideoStreamCount(std::int32_t* n) override { return *n = videoOutputs, S_OK; }
    Result GetAudioStreamCount(std::int32_t* n) override { return *n = audioOutputs, S_OK; }
    Result SelectVideoStream(std::int32_t) override { return S_OK; }
    Result SelectAudioStream(std::int32_t) override { return S_OK; }
    Result GetVideoDuration(std::int32_t, double*) override { return E_NOTIMPL; }
    Result GetAudioDuration(std::int32_t, double*) override { return E_NOTIMPL; }
    // The stream number is ignored: the one duration set by the test answers for each stream.
    Result GetTotalDuration(std::int32_t, double* ms) override { return *ms = duration, S_OK; }
    Result GetVideoFormat(std::int32_t, Ref<Object>&) override { return E_NOTIMPL; }
    Result GetAudioFormat(std::int32_t, Ref<Object>&) override { return E_NOTIMPL; }
    Result GetSourceFormat(std::int32_t, Ref<Object>&) override { return E_NOTIMPL; }
    // The format is stored by value, so the caller may reuse its structure for the next call.
    Result SetVideoOutputFormat(const media::VideoFormatInfo& f) override {
        return videoFormats.push_back(f), S_OK;
    }
    Result GetVideoOutputFormat(media::VideoFormatInfo*) override { return E_NOTIMPL; }
    Result Seek(std::int32_t, std::int32_t, double) override { return E_NOTIMPL; }
    Result ReadFrame(std::int32_t, std::int32_t, Ref<Object>&) override { return E_NOTIMPL; }
    Result SetAudioOutputFormat(const media::AudioFormatInfo& f) override {
        return audioFormats.push_back(f), S_OK;
    }
    Result GetAudioOutputFormat(media::AudioFormatInfo*) override { return E_NOTIMPL; }
    Result SeekAudio(double) override { return E_NOTIMPL; }
    Result ReadAudio(double, Ref<Object>&) override { return E_NOTIMPL; }
    // The key is copied into a string of its own, because a string_view need not outlive the call.
    Result PutProperty(std::string_view key, const media::Value& value) override {
        properties[std::string(key)] = value;
        return S_OK;
    }
    Result GetProperty(std::string_view, media::Value&) override { return E_NOTIMPL; }
    Result Execute(std::int32_t, Object*, Ref<Object>*) override { return E_NOTIMPL; }

private:
    // Builds a label from kind, output and rounded length: an audio filler of 39.6 ms on output 1
    // becomes "a1:40f". Video and audio share one list, so the index handed back counts across
    // both: a video input and then an audio input get 0 and 1.
    Result AddInput(const char* kind, std::int32_t output, Object* source, double ms,
                    std::int32_t* index) {
        // A source that answers IDurationControl is taken for a filler object; others get no
        // suffix.
        bool filler = media::Query<media::IDurationControl>(source) != nullptr;
        inputs.push_back(std::string(kind) + std::to_string(output) + ":" +
                         std::to_string(std::lround(ms)) + (filler ? "f" : ""));
        inputObjects.push_back(source);
        // The index is optional, and a caller that does not need it may pass null.
        if (index)
            *index = std::int32_t(inputs.size()) - 1;
        return S_OK;
    }
    // Copies the times at once, so later changes to the caller's list do not alter the record. A
    // null list gives an empty one, which still leaves an entry for that output in the map.
    static Ranges Read(media::IRangeList* zones) {
        Ranges r;
        for (std::int32_t i = 0; zones && i < zones->GetCount(); ++i) {
            double s = 0, l = 0;
            zones->GetTime(i, &s, &l);
            r.emplace_back(s, l);
        }
        return r;
    }
};

} // namespace qc::test
