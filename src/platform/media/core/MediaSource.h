#pragma once
// The media source interface: what readers, players and the writer pull from. The media-file
// object, the sequence (its joined outputs) and the program's file emulator answer it.
//
// Video comes out as frames of the video output format (BGRA by default, at the stream's size);
// audio as interleaved signed 16-bit PCM in the output format the caller sets (sample rate,
// channels, channel mask). Video and audio positions are independent. After a seek the next read
// gives the frame shown at (or the audio sample at) the seek time; at the end a read returns
// S_FALSE and no sample. Streams: an index, -1 for the current one, -2 for all (release).

#include <cstdint>
#include <string_view>

#include "platform/media/core/Formats.h"
#include "platform/media/core/Ids.h"
#include "platform/media/core/Object.h"
#include "platform/media/core/Value.h"

namespace media {

// Commands of Execute: 1 starts, 3 stops, 200 starts the output with a settings document, 2000 and
// 2001 are the notifications a destination sends before and after a pass.
constexpr std::int32_t kExecuteStart = 1;
constexpr std::int32_t kExecuteStop = 3;
constexpr std::int32_t kExecuteApply = 200;
constexpr std::int32_t kExecuteBeginPass = 2000;
constexpr std::int32_t kExecuteEndPass = 2001;

class IMediaSource : public virtual Object {
public:
    static constexpr GUID IID = IID_IMediaSource;
    // Stream -2 for all; the mask as for IMediaFile::ReleaseResources.
    virtual Result ReleaseResources(std::int32_t stream, std::uint32_t mask) = 0;

    // ---- Streams (outputs of a sequence) ----
    virtual Result GetVideoStreamCount(std::int32_t* count) = 0;
    virtual Result GetAudioStreamCount(std::int32_t* count) = 0;
    // Later format, seek and read calls refer to the selected stream.
    virtual Result SelectVideoStream(std::int32_t index) = 0;
    virtual Result SelectAudioStream(std::int32_t index) = 0;
    // The stream's duration in ms (for a sequence: of the cut and joined output).
    virtual Result GetVideoDuration(std::int32_t stream, double* ms) = 0;
    virtual Result GetAudioDuration(std::int32_t stream, double* ms) = 0;
    // The longer of the two.
    virtual Result GetTotalDuration(std::int32_t stream, double* ms) = 0;
    // Description of the stream as stored (IVideoFormat / IAudioFormat).
    virtual Result GetVideoFormat(std::int32_t stream, Ref<Object>& format) = 0;
    virtual Result GetAudioFormat(std::int32_t stream, Ref<Object>& format) = 0;
    // The audio format of the current audio input as it comes from its source (IAudioFormat).
    virtual Result GetSourceFormat(std::int32_t stream, Ref<Object>& format) = 0;

    // ---- Video ----
    // The frames ReadFrame gives: width, height, pixel format (BGRA, with kPixelFormatBottomUp for
    // rows stored bottom-up) and, in the top four bits of flags, the resize mode + 1 that picks the
    // scaler (see ff::ResizeModeFlags). Zero sizes keep the stream's. E_NOTIMPL from a source that
    // cannot scale; E_INVALIDARG for sizes beyond kMaxFrameDimension or another pixel format.
    virtual Result SetVideoOutputFormat(const VideoFormatInfo& format) = 0;
    virtual Result GetVideoOutputFormat(VideoFormatInfo* format) = 0;
    // Mode 0 (and 2): the next read gives the frame shown at ms; 1: the key frame at or before it.
    virtual Result Seek(std::int32_t stream, std::int32_t mode, double ms) = 0;
    // The next video frame (IVideoFrame with IMediaSample times); S_FALSE and none at the end.
    virtual Result ReadFrame(std::int32_t stream, std::int32_t reserved, Ref<Object>& frame) = 0;

    // ---- Audio ----
    // The PCM format ReadAudio gives (codec fields ignored); zero fields take the stream's values.
    // E_INVALIDARG for rates outside 1..768000 or channel counts outside 1..64; E_NOTIMPL from a
    // source that cannot convert.
    virtual Result SetAudioOutputFormat(const AudioFormatInfo& format) = 0;
    virtual Result GetAudioOutputFormat(AudioFormatInfo* format) = 0;
    // The next ReadAudio starts with the sample at this time of the current audio stream.
    virtual Result SeekAudio(double ms) = 0;
    // Up to ms of audio (rounded to whole samples) as an IAudioSample with its start time; shorter
    // at the end; S_FALSE and no sample after the end.
    virtual Result ReadAudio(double ms, Ref<Object>& sample) = 0;

    // ---- Named values and commands ----
    virtual Result PutProperty(std::string_view key, const Value& value) = 0;
    virtual Result GetProperty(std::string_view key, Value& value) = 0;
    // E_NOTIMPL from a source without commands.
    virtual Result Execute(std::int32_t command, Object* input, Ref<Object>* output) = 0;

    // ---- The sample-reader forms of the calls above ----
    Result SelectTrack(std::int32_t track) { return SelectAudioStream(track); }
    // An IVideoFormat or IAudioFormat object sets the output format of its kind.
    Result SetOutputFormat(std::int32_t stream, Object* format);
    Result SeekTo(std::int32_t stream, std::int32_t mode, double ms) {
        (void)stream;
        (void)mode;
        return SeekAudio(ms);
    }
    Result ReadSample(std::int32_t stream, std::int32_t reserved, double ms, Ref<Object>& sample) {
        (void)stream;
        (void)reserved;
        return ReadAudio(ms, sample);
    }
};

} // namespace media
