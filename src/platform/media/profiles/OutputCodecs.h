#pragma once
// The encoders that an output format offers to the profile editors, as the media-file object lists
// them once its output format number is set: Windows Media (130) offers the video codecs
// "Windows Media Video 7" (WMV1) and "Windows Media Video 8" (WMV2) and the audio codecs
// "Windows Media Audio 1" and "Windows Media Audio 2" (codec tags 0x160 and 0x161); Real Media
// (103) offers the one RealAudio codec this build encodes, "RealAudio 1.0" (8 kbps, 8000 Hz mono).
// Every other number offers nothing.
//
// A video codec is one video format object; an audio codec is a fixed list of audio formats (bit
// rate, sample rate and channels, with their description, codec tag and wave format), the codec's
// name and id being those of its formats. Every call makes new objects.

#include <cstdint>

#include "platform/media/core/Object.h"

namespace media {

std::int32_t OutputVideoCodecCount(std::int32_t outputFormat);
std::int32_t OutputAudioCodecCount(std::int32_t outputFormat);
// 0 for a codec outside the list.
std::int32_t OutputAudioFormatCount(std::int32_t outputFormat, std::int32_t codec);
// Null outside the lists.
Ref<Object> MakeOutputVideoCodec(std::int32_t outputFormat, std::int32_t codec);
Ref<Object> MakeOutputAudioFormat(std::int32_t outputFormat, std::int32_t codec,
                                  std::int32_t format);

} // namespace media
