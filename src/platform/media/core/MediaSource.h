#pragma once
// The media source interface (sources, sample readers, the sequence's outputs): release of
// resources and the audio side of reading. Audio comes out as interleaved signed 16-bit PCM in the
// output format the caller sets (sample rate, channels, channel mask); the audio position is
// independent of the video one.

#include <cstdint>

#include "platform/media/core/Formats.h"
#include "platform/media/core/Ids.h"
#include "platform/media/core/Object.h"

namespace media {

class IMediaSource : public virtual Object {
public:
    static constexpr GUID IID = IID_IMediaSource;
    // Stream -2 for all; the mask as for IMediaFile::ReleaseResources.
    virtual Result ReleaseResources(std::int32_t stream, std::uint32_t mask) = 0;

    // The PCM format ReadAudio gives (codec fields ignored); zero fields take the stream's values.
    // E_INVALIDARG for rates outside 1..768000 or channel counts outside 1..64.
    virtual Result SetAudioOutputFormat(const AudioFormatInfo& format) = 0;
    virtual Result GetAudioOutputFormat(AudioFormatInfo* format) = 0;
    // The next ReadAudio starts with the sample at this time of the current audio stream.
    virtual Result SeekAudio(double ms) = 0;
    // Up to ms of audio (rounded to whole samples) as an IAudioSample with its start time; shorter
    // at the end; S_FALSE and no sample after the end.
    virtual Result ReadAudio(double ms, Ref<Object>& sample) = 0;
};

} // namespace media
