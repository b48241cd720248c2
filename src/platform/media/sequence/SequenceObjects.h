#pragma once
// The sequence library: the sequence object (ISequence, IMediaSource) that joins media sources
// into cut outputs, and the filler / silence source (IMediaFile, IMediaSource, IDurationControl)
// that makes black frames and silent audio of any duration.

#include "platform/media/core/Sequence.h"

namespace media {

Ref<Object> CreateSequence();
Ref<Object> CreateSilenceSource();

// A stream-information document with one "VideoStreamInfo" and/or one "AudioStreamInfo" entry
// holding the given formats under "AVFormat" (null: no entry of that kind).
Ref<IPropertyBag> CreateStreamInfo(const VideoFormatInfo* video, const AudioFormatInfo* audio);

// The format object under "AVFormat" of entry `index` of a stream-information list
// ("VideoStreamInfo" / "AudioStreamInfo"), or null.
Ref<Object> StreamInfoFormat(IPropertyBag& doc, const char* list, int index);

} // namespace media
