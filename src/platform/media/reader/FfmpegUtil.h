#pragma once
// Helpers shared by the reader's files. FFmpeg types are only declared here; their headers stay in
// the .cpp files of this folder.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include "platform/media/core/Frames.h"

struct AVFormatContext;
struct AVFrame;
struct SwsContext;

namespace media::ff {

// Opens a file for reading with the protocol and demuxer restrictions of the layer and reads the
// stream information. STG_E_FILENOTFOUND (missing), E_INVALIDARG (not a regular file),
// E_ACCESSDENIED, STG_E_READFAULT (an input error), HRESULT_ERROR_BAD_FORMAT for a file in no
// format FFmpeg reads (an empty one too), HRESULT_ERROR_FILE_CORRUPT for a file of a known format
// whose content cannot be read.
Result OpenInput(const std::string& path, AVFormatContext** context);
void CloseInput(AVFormatContext** context);

// The stream information of a file as OpenInput reads it, probed once and shared by every caller
// that asks for the same unchanged file (the same name, device, inode, size and modification
// time) while one of them holds it: a project of thousands of objects over a few clips probes
// each clip once. The context is only looked at, never read from or sought (a reader opens its
// own with OpenInput), and stays open while a holder keeps it. Errors as OpenInput's. With
// `status`, the file's status as it was when probed goes there, and with `identity` its
// FileIdentity (on S_OK).
Result ProbeShared(const std::string& path, std::shared_ptr<AVFormatContext>* probe,
                   struct stat* status = nullptr, std::string* identity = nullptr);
// A file's identity on disk: "device:inode:size:seconds.nanoseconds" of its last change.
std::string FileIdentity(const struct stat& st);
// How many probes are held now (files with at least one holder).
std::size_t HeldProbeCount();

Result FromAvError(int error);
// Sends FFmpeg's own messages (warnings and errors) to the program's log in place of the standard
// error; every user of FFmpeg calls it before its first FFmpeg call.
void RouteFfmpegLogs();

// The demuxers files are opened with (FFmpeg's, minus those the layer refuses), each as FFmpeg
// names it ("name[,alias...]").
std::vector<std::string> OpenableDemuxers();
// The program's container code of a file a demuxer read (its names as FFmpeg gives them), refined
// by the file's extension (lower case, without the dot) for the families one demuxer reads; 0 when
// the program has no code for that container.
std::int32_t ContainerCodeOfDemuxer(std::string_view names, std::string_view extension);
std::string AvErrorText(int error);
// A date and time text as FFmpeg's time parser reads it ("2019-05-03T10:20:30Z", "now", ...) in
// microseconds since 1970 UTC; false when the parser refuses it.
bool ParseTimeText(const std::string& text, std::int64_t* microseconds);

// Rounds to the nearest integer; values beyond the 64-bit range give its ends, NaN gives 0.
std::int64_t RoundSaturating(double v);
// Milliseconds to ticks of a time base num/den and back, saturating (a time base with a zero part
// gives 0).
std::int64_t FromMs(double ms, int num, int den);
double ToMs(std::int64_t ticks, int num, int den);
// The latest time stamp, in ticks of a time base num/den, of a picture shown at a time in
// milliseconds: stamps are the pictures' times rounded to the nearest tick (whole milliseconds in
// Matroska: 0, 33, 67 ms at 30 fps), so a stamp up to half a tick after the time, the half
// included, belongs to a picture that starts at it. Saturating like FromMs.
std::int64_t LatestStampShownAt(double ms, int num, int den);

// Scaler of a resize mode: the top four bits of a video format's flag word hold the mode + 1.
//   none -> bicubic (the layer's default), 0 -> fast bilinear, 1 -> bilinear, 2 -> bicubic,
//   3 -> lanczos, 4 -> area, 5 -> point, 6 -> spline; other modes -> bicubic.
// The result is a set of SWS_* flags.
int ResizeModeFlags(std::uint32_t formatFlags);
constexpr std::uint32_t ResizeModeBits(int mode) {
    return std::uint32_t(mode + 1) << 28;
}

// Converts a decoded picture to a new frame of a packed pixel format at the given size, using the
// picture's colour matrix and range and the SWS_* flags (0 = bicubic). E_INVALIDARG for sizes
// beyond kMaxFrameDimension.
Result ScalePicture(const AVFrame* picture, std::int32_t width, std::int32_t height,
                    std::uint32_t pixelFormat, SwsContext** cache, Ref<IVideoFrame>& out,
                    int swsFlags = 0);
// Converts a packed frame to a new one of another size or packed pixel format (bottom-up allowed),
// with the SWS_* flags (0 = bicubic); the new frame keeps the sample times.
Result ScaleFrame(IVideoFrame* frame, std::int32_t width, std::int32_t height,
                  std::uint32_t pixelFormat, int swsFlags, SwsContext** cache,
                  Ref<IVideoFrame>& out);
// The matrix (H.273 code point) ScalePicture reads a YUV picture with: the picture's own where the
// scaler has coefficients for it, else BT.601 (6).
std::int32_t ScalerMatrix(const AVFrame* picture);
// A copy of an 8-bit YUV 4:2:0 picture of the limited range at exactly this size as a planar frame
// (pixel format 0) whose flags name ScalerMatrix; S_FALSE and none for any other picture.
Result CopyPlanarPicture(const AVFrame* picture, std::int32_t width, std::int32_t height,
                         Ref<IVideoFrame>& out);
void FreeScaler(SwsContext** cache);
// Turns a packed frame clockwise by 90, 180 or 270 degrees (a new frame in place of the old one).
Result RotateFrame(Ref<IVideoFrame>& frame, int clockwise);

} // namespace media::ff
