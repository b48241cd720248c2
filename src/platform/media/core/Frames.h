#pragma once
// Frames and samples: a video frame (planes in one owned buffer), a timed media sample, an audio
// sample (bytes of PCM in a given format), and a byte chunk of a data stream that reads as a
// stream. Times are milliseconds as doubles.

#include <cstddef>
#include <cstdint>

#include "platform/media/core/Formats.h"

namespace media {

// Largest frame side the layer allocates; larger declared sizes are refused before any allocation.
constexpr std::int32_t kMaxFrameDimension = 16384;
// Frame flag: the picture carries alpha.
constexpr std::uint32_t kFrameHasAlpha = 0x2;
// Frame flags of a planar YUV 4:2:0 frame (pixel format 0) of the limited range whose reader names
// the matrix its samples are in: the matrix's H.273 code point in bits 16 to 23. 0 names none: the
// samples are in the matrix the consumer converts to (as for every frame made without it).
constexpr std::uint32_t kFrameMatrixShift = 16;
constexpr std::uint32_t kFrameMatrixMask = 0xFFu << kFrameMatrixShift;
constexpr std::int32_t FrameMatrix(std::uint32_t flags) {
    return std::int32_t((flags & kFrameMatrixMask) >> kFrameMatrixShift);
}
constexpr std::uint32_t WithFrameMatrix(std::uint32_t flags, std::int32_t matrix) {
    return (flags & ~kFrameMatrixMask) | ((std::uint32_t(matrix) & 0xFFu) << kFrameMatrixShift);
}

class IMediaSample : public virtual Object {
public:
    static constexpr GUID IID = IID_IMediaSample;
    virtual double GetStart() const = 0;
    virtual double GetEnd() const = 0;
    virtual double GetDuration() const = 0;
    virtual void SetTimes(double start, double duration) = 0;
    virtual std::int32_t GetMark() const = 0;
    virtual void SetMark(std::int32_t mark) = 0;
};

class IVideoFrame : public virtual Object {
public:
    static constexpr GUID IID = IID_IVideoFrame;
    // Allocates the planes for a width, height and pixel format (28 BGRA, 26 RGBA, 25 ARGB, 27
    // ABGR, 2 RGB24, 3 BGR24, 8 GRAY8, 0 YUV420P; top bit = bottom-up rows). E_INVALIDARG for a
    // size outside 1..kMaxFrameDimension or an unsupported format, E_OUTOFMEMORY when the buffer
    // cannot be had.
    virtual Result Allocate(std::int32_t width, std::int32_t height, std::uint32_t pixelFormat) = 0;
    virtual std::int32_t GetWidth() const = 0;
    virtual std::int32_t GetHeight() const = 0;
    virtual std::uint32_t GetPixelFormat() const = 0;
    // Start of the first row as displayed (the last stored row for bottom-up frames) and the pitch
    // from one displayed row to the next (negative for bottom-up); null for a missing plane.
    virtual std::uint8_t* GetPlane(int plane, std::int32_t* pitch) = 0;
    virtual std::uint32_t GetFlags() const = 0;
    virtual void SetFlags(std::uint32_t flags) = 0;
};

class IAudioSample : public virtual Object {
public:
    static constexpr GUID IID = IID_IAudioSample;
    // E_INVALIDARG above kMaxAudioSampleBytes.
    virtual Result Allocate(std::size_t bytes) = 0;
    virtual std::size_t GetSize() const = 0;
    virtual Result SetSize(std::size_t bytes) = 0; // within the allocation
    virtual std::uint8_t* GetData() = 0;
    virtual AudioFormatInfo GetFormat() const = 0;
    virtual void SetFormat(const AudioFormatInfo& format) = 0;
};
constexpr std::size_t kMaxAudioSampleBytes = 64u << 20;

// Bytes of a piece of a data stream (callers that want a stream wrap them in a memory stream).
class IDataChunk : public virtual Object {
public:
    static constexpr GUID IID = {
        0x3c1f6f0e, 0x5d59, 0x4e0a, {0x9b, 0x1e, 0x51, 0x6a, 0x0d, 0x44, 0x7b, 0x21}};
    virtual const Bytes& GetBytes() const = 0;
};

Ref<IVideoFrame> CreateVideoFrame();
// A frame for a caller that writes every pixel after Allocate (a scaler's output): a buffer it
// takes over from an earlier frame is not cleared first (the bytes past each row's pixels, which
// no reader takes, may hold that frame's). A new buffer still starts zeroed.
Ref<IVideoFrame> CreateVideoFrameForOverwrite();
// A frame over the pixels of another (kept alive by it) with times, flags and mark of its own,
// first those of the other. The pixels may be shown by further views at once: a caller that
// changes them in place asks SharesPixels first and copies.
Ref<IVideoFrame> CreateSharedFrameView(const Ref<IVideoFrame>& pixels);
// True for a view whose pixels other views or their source hold too.
bool SharesPixels(Object* frame);
// A frame of its own with the pixels, flags and times of a packed-format frame (null for another
// format or when the memory cannot be had).
Ref<IVideoFrame> CopyPackedFrame(IVideoFrame* frame);
Ref<IAudioSample> CreateAudioSample();
Ref<IDataChunk> CreateDataChunk(Bytes bytes, double start, double duration);
// An audio sample holding interleaved 16-bit PCM of a format, starting at startMs and lasting its
// frames.
Result CreatePcmSample(const std::int16_t* pcm, std::size_t values, const AudioFormatInfo& format,
                       double startMs, Ref<Object>& sample);

// Bytes of one row of a packed pixel format (0 for planar or unknown), and the plane count of a
// format.
std::size_t PackedBytesPerPixel(std::uint32_t pixelFormat);

} // namespace media
