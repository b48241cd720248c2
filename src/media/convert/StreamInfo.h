#pragma once
// The stream lists of an output profile or a conversion destination: "VideoStreamInfo" and
// "AudioStreamInfo", one entry per stream, each holding the stream's format under "AVFormat".

#include <cstdint>

#include "platform/media/core/Formats.h"

namespace qc {

inline constexpr const char* kVideoStreamInfo = "VideoStreamInfo";
inline constexpr const char* kAudioStreamInfo = "AudioStreamInfo";

// Number of entries of a list; 0 for a null bag.
std::int32_t GetVideoStreamCount(media::IPropertyBag* bag);
std::int32_t GetAudioStreamCount(media::IPropertyBag* bag);
// The "AVFormat" of the entry at index, as a video / audio format; null when the bag, the entry
// or the format is missing or the format is of the other kind.
media::Ref<media::IVideoFormat> GetVideoStreamFormat(media::IPropertyBag* bag, std::int32_t index,
                                                     std::int32_t flag);
media::Ref<media::IAudioFormat> GetAudioStreamFormat(media::IPropertyBag* bag, std::int32_t index,
                                                     std::int32_t flag);

} // namespace qc
