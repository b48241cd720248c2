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

// Media-file property (PutProperty, an integer 0..8, 0 unless set): while reads go on from frame
// to frame, a worker thread decodes and scales up to this many of the following frames ahead, in
// the order and from the packets the reads would decode them; any other request (a seek that sends
// the demuxer elsewhere, a release, a stream or decoder change, closing) stops it first. The
// frames given are those a reader without it gives, byte for byte. Only for MP4/MOV, Matroska and
// AVI files decoded in software.
inline constexpr const char* kKeyDecodeAheadFrames = "DecodeAheadFrames";

// Media-file property (PutProperty, 0 or 1, 0 unless set): while 1, a read whose decoded picture
// is 8-bit YUV 4:2:0 of the limited range, at the output size and not turned, gives that picture
// as it is, a planar frame (pixel format 0) whose flags name the matrix the BGRA conversion would
// have read it with (WithFrameMatrix); every other picture is converted as asked. A consumer that
// sends the picture on to an encoder in YUV so saves both conversions through BGRA.
inline constexpr const char* kKeyPlanarFrames = "PlanarFrames";

// A new media-file object (IMediaFile, ISourceProvider, IGrowingFile).
Ref<Object> CreateMediaFile();
// A new frame converter (IFrameConverter).
Ref<Object> CreateFrameConverter();

} // namespace media
