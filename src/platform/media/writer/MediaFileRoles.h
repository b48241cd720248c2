#pragma once
// The object registered for the media-file class: one object in three roles. Command 0 with
// "Operation" 1 opens a file for reading (the reader), with "Operation" 2 opens a file for
// writing (the writer, IMediaWriter and IEncoderOptions); without an open file it holds an output
// profile (IMediaProfile). Interfaces of the reader (IMediaSource, ISourceProvider, IGrowingFile)
// are answered by the reader.

#include "platform/media/core/MediaFile.h"

namespace media {

Ref<Object> CreateMediaFileRoles();

} // namespace media
