#pragma once
// Helpers shared by the reader's files. FFmpeg types are only declared here; their headers stay in
// the .cpp files of this folder.

#include <string>

#include "platform/media/core/Frames.h"

struct AVFormatContext;
struct AVFrame;
struct SwsContext;

namespace media::ff {

// Opens a file for reading with the protocol and demuxer restrictions of the layer and reads the
// stream information. STG_E_FILENOTFOUND (missing), E_INVALIDARG (not a regular file),
// E_ACCESSDENIED, or E_FAIL for a file FFmpeg cannot read.
Result OpenInput(const std::string& path, AVFormatContext** context);
void CloseInput(AVFormatContext** context);

Result FromAvError(int error);
std::string AvErrorText(int error);

// Converts a decoded picture to a new frame of a packed pixel format at the given size (bicubic),
// using the picture's colour matrix and range. E_INVALIDARG for sizes beyond kMaxFrameDimension.
Result ScalePicture(const AVFrame* picture, std::int32_t width, std::int32_t height,
                    std::uint32_t pixelFormat, SwsContext** cache, Ref<IVideoFrame>& out);
void FreeScaler(SwsContext** cache);
// Turns a packed frame clockwise by 90, 180 or 270 degrees (a new frame in place of the old one).
Result RotateFrame(Ref<IVideoFrame>& frame, int clockwise);

} // namespace media::ff
