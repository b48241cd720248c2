#pragma once
// Interfaces of the media-file object (reader, writer and output-profile holder by role), its
// events, the decoder control of a stream, the decoder of a data stream, the underlying source and
// the frame converter.
//
// Streams: an index, or -1 for the current stream, or -2 for all streams (release and
// capabilities). Times are milliseconds as doubles.

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/media/core/Formats.h"
#include "platform/media/core/Frames.h"

namespace media {

// Media-file commands.
constexpr std::int32_t kFileCommandOpen = 0;
constexpr std::int32_t kFileCommandClose = 3;
// A writer's file that did not reach its end (stopped, failed or on a full disk): what was written
// is dropped and the file of the output's name is left as it was.
constexpr std::int32_t kFileCommandDiscard = 4;
// Capabilities.
constexpr std::int32_t kCapabilitySeek = 7;
// Release masks: 256 closes the decoders (they reopen on the next read); 0x10777 releases
// everything the reader can rebuild, the file's demuxer too (the next read opens it again and goes
// on where reading was).
constexpr std::uint32_t kReleaseDecoders = 0x100;
constexpr std::uint32_t kReleaseAll = 0x10777;
// Seek modes: 0 = the frame shown at the time; 1 = the key frame at or before it; 2 = as 0.
constexpr std::int32_t kSeekShown = 0;
constexpr std::int32_t kSeekKeyFrame = 1;
// Decoder commands.
constexpr std::uint64_t kDecoderCameraMetadata = 15;
constexpr std::uint64_t kDecoderStreamDescription = 17;
constexpr std::uint64_t kDecoderCanUseProxy = 21;
constexpr std::uint64_t kDecoderProxySize = 22;
constexpr std::uint64_t kDecoderFullSize = 24;
// 25 with the decoder type in the upper 32 bits: 0 software, 1 CUDA, 3 VAAPI, 6 QSV (any other type
// decodes in software); a hardware type falls back to software when its device does not start.
constexpr std::uint64_t kDecoderSelectType = 25;
// Command 15 with this value in the upper 32 bits gives the stream's embedded-LUT view ("LutSize",
// "LutData", "LutName", "LutTitle").
constexpr std::uint64_t kDecoderLutViewFlag = 1;
constexpr std::uint64_t kDecoderParameters = 101;
// Data decoder read command.
constexpr std::int32_t kDataReadSeconds = 8;

// Receives events: arguments are by reference where the source passes them so (the sink may change
// them).
class IEventSink : public virtual Object {
public:
    static constexpr GUID IID = {
        0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}; // IDispatch
    virtual Result Invoke(std::int32_t dispatchId, std::span<Value> args,
                          std::span<const bool> byRef) = 0;
};

// Connection point of an event source.
class IEventSource {
public:
    virtual ~IEventSource() = default;
    // iid is the events interface the sink implements (IID_IMediaFileEvents for a media file).
    virtual Result Advise(const GUID& iid, IEventSink* sink, std::uint32_t* cookie) = 0;
    virtual Result Unadvise(std::uint32_t cookie) = 0;
    // Calls every advised sink in order of advising; by-reference arguments carry the sinks'
    // changes.
    virtual Result Raise(std::int32_t dispatchId, std::span<Value> args,
                         std::span<const bool> byRef) = 0;
};

class IMediaFile : public virtual Object, public IEventSource {
public:
    static constexpr GUID IID = IID_IMediaFile;

    // 0 opens the file the property document describes; 3 closes.
    virtual Result Command(std::int32_t code, Object* input, Ref<Object>* output) = 0;
    virtual Result GetFileType(std::int32_t* type) = 0;
    virtual Result GetTags(Ref<Object>& tags) = 0;
    virtual Result GetVideoStreamCount(std::int32_t* count) = 0;
    virtual Result GetAudioStreamCount(std::int32_t* count) = 0;
    virtual Result SelectVideoStream(std::int32_t index) = 0;
    virtual Result SelectAudioStream(std::int32_t index) = 0;
    // Decoder control of a video stream (-1 = current).
    virtual Result GetVideoDecoder(std::int32_t reserved, std::int32_t index,
                                   Ref<Object>& decoder) = 0;
    virtual Result ReleaseResources(std::int32_t stream, std::uint32_t mask) = 0;
    virtual Result GetCapability(std::int32_t stream, std::int32_t capability,
                                 std::int16_t* flag) = 0;
    virtual Result Seek(std::int32_t stream, std::int32_t mode, double ms) = 0;
    // The next frame of the current video stream after a seek (the frame shown at the seek time),
    // then the following ones; S_FALSE and no frame at the end.
    virtual Result ReadFrame(std::int32_t stream, std::int32_t reserved, Ref<Object>& frame) = 0;
    virtual Result GetVideoDuration(std::int32_t stream, double* ms) = 0;
    virtual Result GetAudioDuration(std::int32_t stream, double* ms) = 0;
    virtual Result GetVideoFormat(std::int32_t stream, Ref<Object>& format) = 0;
    virtual Result GetAudioFormat(std::int32_t stream, Ref<Object>& format) = 0;
    virtual Result PutProperty(std::string_view key, const Value& value) = 0;
    virtual Result GetProperty(std::string_view key, Value& value) = 0;
    // Data streams.
    virtual Result GetDataStreamCount(std::int32_t* count) = 0;
    virtual Result GetDataFormat(std::int32_t index, Ref<Object>& format) = 0;
    virtual Result GetDataDecoder(std::int32_t index, Ref<Object>& decoder) = 0;
    // The stream-information or profile document ("VideoStreamInfo" / "AudioStreamInfo" entries
    // with their "AVFormat") of the streams a generating source or a writer makes; E_NOTIMPL from
    // the reader.
    virtual Result SetProfile(Object* document) = 0;
};

// The profile role of the media-file object: it holds an output profile (IMediaFile::SetProfile)
// and answers for the output it describes. While no file is open, IMediaFile's stream counts,
// stream selection and stream formats are those of the profile's "VideoStreamInfo" /
// "AudioStreamInfo" entries. Once its output format number is set (SetContainerType), it also
// lists the encoders that output format offers to the profile editors (Windows Media and Real
// Media; none for other numbers; see platform/media/profiles/OutputCodecs.h).
class IMediaProfile : public virtual Object {
public:
    static constexpr GUID IID = {
        0x9b7e2c14, 0x6a3d, 0x4f51, {0x8e, 0x0c, 0x27, 0xd4, 0x5b, 0x91, 0x3a, 0x66}};
    // The output's container code: the document's "ContainerType" when it holds a positive one,
    // else the code set (0 = by the file's extension). stereoOnly makes the resulting profile's
    // audio streams stereo at most.
    virtual Result GetContainerType(bool stereoOnly, Object* document, std::int32_t* code) = 0;
    virtual Result SetContainerType(std::int32_t code) = 0;
    // A new document: the profile with the container code and, when stereo only was asked, audio
    // of at most two channels; S_FALSE and null without a profile.
    virtual Result GetResultProfile(Ref<Object>& document) = 0;

    // The encoders of the output format number set: counts, and new format objects (video codec
    // c, its second argument 0; format k of audio codec c). E_INVALIDARG outside the lists.
    virtual Result GetVideoCodecCount(std::int32_t* count) = 0;
    virtual Result GetAudioCodecCount(std::int32_t* count) = 0;
    virtual Result GetAudioFormatCount(std::int32_t codec, std::int32_t* count) = 0;
    virtual Result GetVideoCodec(std::int32_t codec, std::int32_t reserved,
                                 Ref<Object>& format) = 0;
    virtual Result GetAudioCodecFormat(std::int32_t codec, std::int32_t index,
                                       Ref<Object>& format) = 0;
};

class IDecoderControl : public virtual Object {
public:
    static constexpr GUID IID = IID_IDecoderControl;
    virtual Result Command(std::uint64_t code, std::int64_t param, Ref<Object>* output) = 0;
    virtual Result PutProperty(std::string_view key, const Value& value) = 0;
    virtual Result GetProperty(std::string_view key, Value& value) = 0;
};

class IDataDecoder : public virtual Object {
public:
    static constexpr GUID IID = {
        0x5e2d8c61, 0x0b7a, 0x4c43, {0x9f, 0x55, 0x1d, 0x6e, 0x2a, 0x90, 0x47, 0x13}};
    virtual Result GetDuration(double* ms) = 0;
    // Reads the next piece covering `seconds` of the stream (command 8) as an IDataChunk; S_FALSE
    // and no object at the end.
    virtual Result Read(std::int32_t command, double seconds, Ref<Object>& chunk) = 0;
};

class ISourceProvider : public virtual Object {
public:
    static constexpr GUID IID = IID_ISourceProvider;
    virtual Result GetSource(Ref<Object>& source) = 0;
};

class IGrowingFile : public virtual Object {
public:
    static constexpr GUID IID = IID_IGrowingFile;
    virtual Result Refresh() = 0;
};

class IDvdTitles : public virtual Object {
public:
    static constexpr GUID IID = IID_IDvdTitles;
    virtual Result GetTitleCount(std::int32_t* count) = 0;
    virtual Result GetCurrentTitle(std::uint32_t* title) = 0;
    virtual Result SelectTitle(std::uint32_t title) = 0;
};

class IIndexToFile : public virtual Object {
public:
    static constexpr GUID IID = IID_IIndexToFile;
    virtual Result IndexToFile(std::string_view path) = 0;
};

// Frame converter commands: 16 takes the output video format; 201 converts a frame (the output is a
// new frame, or none when the input already has the output format).
constexpr std::int32_t kConverterSetOutput = 16;
constexpr std::int32_t kConverterConvert = 201;

class IFrameConverter : public virtual Object {
public:
    static constexpr GUID IID = IID_IFrameConverter;
    virtual Result Command(std::int32_t code, Object* input, Ref<Object>* output) = 0;
    // Integer option by number (option 0: the per-stream option a joiner input keeps); E_NOTIMPL
    // for options the object does not take.
    virtual Result SetOption(std::int32_t option, std::int64_t value) {
        (void)option;
        (void)value;
        return E_NOTIMPL;
    }
};

} // namespace media
