#pragma once
// The sequence: one object that joins media sources into outputs (one video output, audio outputs
// by index) and serves them through IMediaSource. It is the file joiner of the destination
// descriptor, the audio sequence of the audio reader and the range player of area play.
//
// Time line: the inputs of an output follow one another in the order they were added, each for the
// duration given when adding it (fillers count like any input). Deleted zones are ranges of that
// time line; overlapping or touching zones cut their union, zones are clipped to the time line, and
// the output is what remains, with no gaps. Output times map to input times around the zones.
//
// Commands: 0 prepares (removes every input and zone, keeps the output formats); 200 starts the
// outputs with a settings document or none. The document is kept (GetSettings) and not read: the
// joined outputs do not encode; the writer reads its settings from it.

#include <cstdint>

#include "platform/media/core/MediaSource.h"
#include "platform/media/core/RangeList.h"

namespace media {

constexpr std::int32_t kSequencePrepare = 0;
constexpr std::int32_t kSequenceStart = 200;
// Most deleted zones one output takes; more give E_INVALIDARG and change nothing.
constexpr std::int32_t kMaxDeletedZones = 10000;

// Destination option bits.
constexpr std::uint32_t kDestinationJoin = 0x1;
constexpr std::uint32_t kDestinationSplitBySize = 0x2;
constexpr std::uint32_t kDestinationSplitAtMarkers = 0x4;
constexpr std::uint32_t kDestinationDurationLimit = 0x8;

class ISequence : public virtual Object {
public:
    static constexpr GUID IID = IID_ISequence;

    virtual Result Command(std::int32_t code, Object* settings, Ref<Object>* output) = 0;
    virtual Ref<Object> GetSettings() const = 0;
    // Output configuration kept for the writer: container code, profile document, tags document.
    virtual Result SetContainer(std::int32_t code) = 0;
    virtual Result SetProfile(Object* document) = 0;
    virtual Result SetTags(Object* tags) = 0;
    // A stream-information document: its "VideoStreamInfo" / "AudioStreamInfo" entries (each with a
    // format under "AVFormat") make the outputs and their formats.
    virtual Result SetStreamInfo(Object* document) = 0;

    // Appends a source (IMediaSource) to video output `output` (only 0) or audio output `output`,
    // for ms of its time; index gets the input's number (per kind, from 0). A source may be added
    // several times: each input plays it from its time 0.
    virtual Result AddVideoInput(std::int32_t output, Object* source, double ms,
                                 std::int32_t* index) = 0;
    virtual Result AddAudioInput(std::int32_t output, Object* source, double ms,
                                 std::int32_t* index) = 0;
    // The per-input video option object of a video input (IFrameConverter; option 0 is kept with
    // the input).
    virtual Result GetInputVideoFormat(std::int32_t index, Ref<Object>& option) = 0;
    // Replaces the deleted zones of a video / audio output with the entries of a range list (null
    // = none); E_INVALIDARG for more than kMaxDeletedZones entries.
    virtual Result SetVideoDeletedZones(std::int32_t output, IRangeList* zones) = 0;
    virtual Result SetAudioDeletedZones(std::int32_t output, IRangeList* zones) = 0;

    // ---- Destination of a conversion job item ----
    // The driver notifies the destination with Command(kSequenceStart) before a run. Options: bit
    // values kDestinationSplitBySize (at the size the run gives), kDestinationSplitAtMarkers,
    // kDestinationDurationLimit (the join bit 1 is kept for the caller). E_INVALIDARG for a
    // negative or non-finite limit.
    virtual Result SetDestinationOptions(std::uint32_t options) {
        (void)options;
        return E_NOTIMPL;
    }
    virtual Result GetDestinationOptions(std::uint32_t* options) {
        (void)options;
        return E_NOTIMPL;
    }
    virtual Result SetDurationLimit(double ms) {
        (void)ms;
        return E_NOTIMPL;
    }
    virtual Result GetDurationLimit(double* ms) {
        (void)ms;
        return E_NOTIMPL;
    }
    // The markers (an IRangeList, or null).
    virtual Result SetMarkers(Object* markers) {
        (void)markers;
        return E_NOTIMPL;
    }
    virtual Result GetMarkers(Ref<Object>& markers) {
        (void)markers;
        return E_NOTIMPL;
    }
    // The destination's property bag: the profile document (S_FALSE and null when none is set).
    virtual Result GetDestinationBag(Ref<Object>& bag) {
        (void)bag;
        return E_NOTIMPL;
    }
    virtual Result GetContainer(std::int32_t* code) {
        (void)code;
        return E_NOTIMPL;
    }
    // An object handed on to the writer (may be null).
    virtual Result SetExtra(Object* extra) {
        (void)extra;
        return E_NOTIMPL;
    }
    virtual Result GetExtra(Ref<Object>& extra) {
        (void)extra;
        return E_NOTIMPL;
    }
    // The input the video output read its last frame from (the audio output 0's when there is no
    // video input), -1 before the first read; inputs counted per kind as AddVideoInput gives them.
    virtual Result GetCurrentInput(std::int32_t* index) {
        (void)index;
        return E_NOTIMPL;
    }
    // ---- The audio sequence's forms ----
    Result AddStream(std::int32_t reserved, Object* stream, double ms, std::int32_t* part) {
        (void)reserved;
        return AddAudioInput(0, stream, ms, part);
    }
    Result Start(std::int32_t code, Object* settings, Ref<Object>* output) {
        return Command(code, settings, output);
    }
};

// Duration of a filler or silence source; stream -1 is the current one.
class IDurationControl : public virtual Object {
public:
    static constexpr GUID IID = IID_IDurationControl;
    // E_INVALIDARG for a negative or non-finite duration.
    virtual Result SetVideoDuration(std::int32_t stream, double ms) = 0;
    virtual Result SetAudioDuration(std::int32_t stream, double ms) = 0;
    // Both durations at once (the silence source's form).
    Result SetDuration(std::int32_t stream, double ms) {
        Result r = SetVideoDuration(stream, ms);
        return FAILED(r) ? r : SetAudioDuration(stream, ms);
    }
};

} // namespace media
