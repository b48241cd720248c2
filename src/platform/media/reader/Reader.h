#pragma once
// The reader side of the media layer over FFmpeg: the media-file object (open from a property
// document, streams, tags, chapters, seek and read BGRA frames, data streams) and the frame
// converter over swscale. Files are opened through the "file" protocol only, and demuxers that open
// further files or network resources (playlists, concat lists, manifests, streaming sessions) are
// not used.

#include "platform/media/core/MediaFile.h"

namespace media {

// Open request keys (property document).
inline constexpr const char* kKeyOperation = "Operation";         // 1 read
inline constexpr const char* kKeyOperationMode = "OperationMode"; // 1 file
inline constexpr const char* kKeyFileName = "FileName";

// A new media-file object (IMediaFile, ISourceProvider, IGrowingFile).
Ref<Object> CreateMediaFile();
// A new frame converter (IFrameConverter).
Ref<Object> CreateFrameConverter();

} // namespace media
