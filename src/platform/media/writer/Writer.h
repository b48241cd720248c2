#pragma once
// The writer: encodes video frames and 16-bit PCM into a container through FFmpeg.
//
// Set the container (0 = by the file name's extension) and the streams (a stream-information or
// profile document with "VideoStreamInfo" / "AudioStreamInfo" entries and their "AVFormat"), then
// open with command 0 and a document holding "FileName" and optionally "ChaptersDesc" (children
// "Chapter" with "ChapterTime", "ChapterEndTime", "ChapterName", "ChapterDesc", in ms) and
// "FStrict", "SphericalMapping", "Stereo3D" and "GlobalConfig" (the application's configuration
// document). What the run asks of the encoder is given with SetEncodeChoices. The video format's
// display aspect becomes the stream's sample aspect (aspect x height / width); its XviD
// profile-and-level code and its H.264 level reach the MPEG-4 and H.264 encoders, and the preset
// its properties name (kPresetProperty) reaches libx264 and libx265. A codec without an encoder
// here fails the open with kNoEncoder, before any file is made. The file is written under a
// temporary name ("temp_<random>.tmp") in the output folder and renamed over "FileName" only when
// command 3 closes it successfully.

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/media/core/MediaFile.h"

namespace media {

// What one run asks of the encoder: VAAPI encoding (used only when a device opens; software
// otherwise) and the deinterlacing of the frames before encoding (0 none, 1 blends the lines of
// each field pair, 2 to 8 the other modes; a mode outside that range is none).
struct EncodeChoices {
    bool useHardware = false;
    std::int32_t deinterlacing = 0;
};

// What the open file holds and will hold, in bytes. `written` counts every byte handed to the
// muxer: the container's header and the framing the muxer has added so far, and every packet the
// encoders gave (those the muxer still holds for interleaving included). `pending` is what closing
// the file adds on top: the frames and samples still inside the encoders at the mean size of the
// packets they gave so far, and the container's index. `largestVideoPacket` bounds what the next
// frame adds.
struct WrittenSize {
    std::uint64_t written = 0;
    std::uint64_t pending = 0;
    std::uint64_t largestVideoPacket = 0;
    std::uint64_t Expected() const { return written + pending; }
};

class IMediaWriter : public virtual Object {
public:
    static constexpr GUID IID = {
        0x3f0b6a52, 0x7d1e, 0x4b8c, {0x9a, 0x21, 0x5e, 0x64, 0xc3, 0x0d, 0x8b, 0x17}};
    virtual Result SetContainer(std::int32_t id) = 0;
    virtual Result SetProfile(Object* document) = 0;
    virtual Result SetExtra(Object* extra) = 0;
    // The output's tags (a property document: "Title", "Artist", "Publisher", "Copyright",
    // "Comment", "Keywords", "Encoder", "Date", "CreationTime", "ISRC"; other names are not
    // written). Set before opening.
    virtual Result SetTags(Object* tags) = 0;
    // The run's encoder choices, for every file opened after (none until set).
    virtual Result SetEncodeChoices(const EncodeChoices& choices) = 0;
    virtual Result GetVideoStreamCount(std::int32_t* count) = 0;
    virtual Result GetAudioStreamCount(std::int32_t* count) = 0;
    // 0 opens with the open document; 3 closes (finishes the file and gives it its name).
    virtual Result Command(std::int32_t code, Object* input, Ref<Object>* output) = 0;
    virtual bool IsOpen() const = 0;
    // A BGRA frame (top-down or bottom-up) or a YUV420P frame of the stream's size. A frame that
    // is a media sample with a duration lasts that long (a frame cut at a split marker), any
    // other one frame period.
    virtual Result WriteVideoFrame(std::int32_t stream, Object* frame) = 0;
    // Interleaved 16-bit PCM at the stream's sample rate and channel count; E_INVALIDARG for a
    // sample whose format names another rate, channel count or sample size.
    virtual Result WriteAudio(std::int32_t stream, Object* sample) = 0;
    // Where the next frame / the next audio of the open file starts, in ms: sums of the written
    // durations (not rounded time stamps), so "video position - audio position" is the audio the
    // output lacks.
    virtual Result GetVideoPosition(double* ms) = 0;
    virtual Result GetAudioPosition(double* ms) = 0;
    // How much video / audio the open (or last closed) file holds, in ms.
    virtual Result GetVideoDuration(double* ms) = 0;
    virtual Result GetAudioDuration(double* ms) = 0;
    // The size of the open file in bytes (zeros when none is open).
    virtual Result GetWrittenSize(WrittenSize* size) = 0;
    // Told while command 3 finishes the file, on the closing thread: the share (0..100) of the
    // finishing done, from the bytes the container's last pass writes against the file's size
    // when the pass begins (an MP4's index moving to the front rewrites the whole file); 100 once
    // the file is finished. Empty: nothing is told.
    virtual Result SetCloseProgress(std::function<void(std::int32_t percent)> report) {
        (void)report;
        return E_NOTIMPL;
    }
};

// The open's result when a stream's codec has no encoder in this build (RealVideo 8 to 10, cook,
// AMR, VP6, ...); the log names the codec.
constexpr Result kNoEncoder = E_NOTIMPL;

// Rate-control modes of a video format's encoderMode.
constexpr std::int32_t kEncoderModeAverageBitrate = 1;
constexpr std::int32_t kEncoderModeTargetSize = 3;

// Passes of an encoding, answered by the writer. Set the pass before opening: pass 0 of two
// writes the statistics file (libx264 adds "<name>.mbtree", libx265 "<name>.cutree"), pass 1 reads
// it.
class IEncoderOptions : public virtual Object {
public:
    static constexpr GUID IID = {
        0x8c41d2e7, 0x2b96, 0x4f0a, {0xb3, 0x5d, 0x61, 0x0e, 0x9a, 0x7c, 0x24, 0xf8}};
    // 2 for a video format (IVideoFormat) in encoder mode 3, else 1.
    virtual Result GetPassCount(Object* videoFormat, std::int32_t* count) = 0;
    // Pass index (0-based, of `count` passes) and statistics file name; E_INVALIDARG for an index
    // outside 0..count-1 or a multi-pass encoding without a name.
    virtual Result SetPass(std::int32_t index, std::int32_t count, std::string_view statsFile) = 0;
};

Ref<IMediaWriter> CreateMediaWriter();

} // namespace media
