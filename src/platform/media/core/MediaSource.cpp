/*
 * Queries a format object's interfaces to pick which setter of the source receives its info.
 */
#include "platform/media/core/MediaSource.h"

namespace media {

Result IMediaSource::SetOutputFormat(std::int32_t, Object* format) {
    if (!format)
        return E_POINTER;
    // Video is asked first, so an object offering both never sets audio.
    if (auto video = media::Query<IVideoFormat>(format))
        return SetVideoOutputFormat(video->GetInfo());
    if (auto audio = media::Query<IAudioFormat>(format))
        return SetAudioOutputFormat(audio->GetInfo());
    return E_NOINTERFACE;
}

} // namespace media
