/*
 * Implements the media samples that carry video frames, audio and raw data, each with a start, a
 * duration and a mark. Video frames lay out their planes in a single buffer, which they draw from
 * and give back to a process-wide pool. A view lets several owners show one decoded picture with
 * times and flags of their own. Only the pool has a lock: the samples have none, so threads
 * sharing one must agree among themselves. Planes and sizes mean something only after Allocate has
 * succeeded.
 */
#include "platform/media/core/Frames.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace media {

// Ignores the bottom-up bit. The result 0 means the format is not a packed one, and callers branch
// on that, among them Allocate, which then tries the planar layout.
std::size_t PackedBytesPerPixel(std::uint32_t pixelFormat) {
    switch (pixelFormat & ~kPixelFormatBottomUp) {
    case 25:
    case 26:
    case 27:
    case 28:
        return 4;
    case 2:
    case 3:
        return 3;
    case 8:
        return 1;
    default:
        return 0;
    }
}

namespace {

// Pixel buffers of frames that have gone, kept for the next frames of the same sizes so that a
// stream of frames reuses a few buffers instead of faulting in fresh zeroed pages for every
// frame. Bounded in bytes; a buffer that does not fit is freed.
class FrameBufferPool {
public:
    // The pool is never deleted, so a frame released while the program shuts down can still give
    // its buffer back.
    static FrameBufferPool& Instance() {
        static FrameBufferPool* pool = new FrameBufferPool(); // outlives every frame
        return *pool;
    }
    // A kept buffer that holds at least bytes (and not more than twice), else an empty one.
    std::vector<std::uint8_t> Take(std::size_t bytes) {
        std::lock_guard lock(m_mutex);
        // The first fit wins. The upper limit keeps a small frame from tying up a large buffer: a
        // request for 1,000,000 bytes does not take one of 3,000,000.
        for (auto it = m_free.begin(); it != m_free.end(); ++it)
            if (it->capacity() >= bytes && it->capacity() / 2 <= bytes) {
                std::vector<std::uint8_t> buffer = std::move(*it);
                m_free.erase(it);
                // Moving the vector carried its capacity along, so this takes off exactly what
                // Give added.
                m_bytes -= buffer.capacity();
                return buffer;
            }
        return {};
    }
    // Leaves the caller's vector empty whichever way it goes. The contents are not cleared, so a
    // later frame may find old pixels in the buffer.
    void Give(std::vector<std::uint8_t>&& buffer) {
        // Declared before the lock so that it is destroyed after it; freeing a large buffer then
        // holds up no other thread.
        std::vector<std::uint8_t> dropped;
        std::lock_guard lock(m_mutex);
        const std::size_t bytes = buffer.capacity();
        // An empty vector has capacity 0 and falls out here, so a frame that never had a buffer
        // may call Give as well.
        if (bytes < kMinBytes || m_bytes + bytes > kMaxBytes) {
            dropped = std::move(buffer); // freed after the lock is released
            return;
        }
        m_bytes += bytes;
        m_free.push_back(std::move(buffer));
    }

private:
    static constexpr std::size_t kMinBytes = 64 * 1024;
    // A 1920 by 1080 frame at 4 bytes a pixel takes 8,294,400 bytes and the tail, so six of them
    // fit.
    static constexpr std::size_t kMaxBytes = 48 * 1024 * 1024;
    std::mutex m_mutex;
    std::vector<std::vector<std::uint8_t>> m_free;
    // The sum of the capacities in m_free, not of their sizes; it changes only under the lock.
    std::size_t m_bytes = 0;
};

// The shared times and mark of all samples in this file. The end is computed from start and
// duration, so the two cannot disagree: SetTimes(1000, 40) ends at 1040.
class CSampleTimes : public virtual IMediaSample {
public:
    double GetStart() const override { return m_start; }
    double GetEnd() const override { return m_start + m_duration; }
    double GetDuration() const override { return m_duration; }
    void SetTimes(double start, double duration) override {
        m_start = start;
        m_duration = duration;
    }
    std::int32_t GetMark() const override { return m_mark; }
    void SetMark(std::int32_t mark) override { m_mark = mark; }

private:
    double m_start = 0;
    double m_duration = 0;
    std::int32_t m_mark = 0;
};

class CVideoFrame final : public IVideoFrame, public CSampleTimes {
public:
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IVideoFrame);
        MEDIA_ANSWER(IMediaSample);
        return Object::Query(iid);
    }

    // Extra bytes after the last plane. They count towards the buffer but belong to no plane.
    static constexpr std::size_t kScalerTail = 128;

    CVideoFrame() = default;
    // With false, Allocate skips the zeroing, and whoever fills the frame must write every pixel
    // that will be read.
    explicit CVideoFrame(bool cleared) : m_cleared(cleared) {}

    ~CVideoFrame() override { FrameBufferPool::Instance().Give(std::move(m_buffer)); }

    // May be called again to change size or format; pointers from an earlier GetPlane are then no
    // longer valid. A size of 0 is refused here.
    Result Allocate(std::int32_t width, std::int32_t height, std::uint32_t pixelFormat) override {
        if (width <= 0 || height <= 0 || width > kMaxFrameDimension || height > kMaxFrameDimension)
            return E_INVALIDARG;
        std::uint32_t base = pixelFormat & ~kPixelFormatBottomUp;
        std::size_t w = std::size_t(width), h = std::size_t(height);
        std::size_t planes[3] = {0, 0, 0};
        std::size_t pitches[3] = {0, 0, 0};
        if (std::size_t bpp = PackedBytesPerPixel(pixelFormat)) {
            // Rows are padded to a multiple of 32 bytes: 9 pixels of 4 bytes make 36 and get a
            // pitch of 64.
            pitches[0] = (w * bpp + 31) & ~std::size_t(31);
            planes[0] = pitches[0] * h;
        } else if (base == 0) {
            // The planar layout is supported top-down only.
            if (pixelFormat & kPixelFormatBottomUp)
                return E_INVALIDARG;
            pitches[0] = (w + 31) & ~std::size_t(31);
            // The second and third planes have half the width and height, rounded up so that odd
            // sizes keep their last column and row. At 1919 by 1079 the pitches are 1920 and 960,
            // with 1079 and 540 rows.
            pitches[1] = pitches[2] = ((w + 1) / 2 + 31) & ~std::size_t(31);
            planes[0] = pitches[0] * h;
            planes[1] = planes[2] = pitches[1] * ((h + 1) / 2);
        } else {
            return E_INVALIDARG;
        }
        try {
            // The scaler's vector stores run up to 64 bytes past a row that is not a multiple of
            // 16 pixels, the last row's past the planes: a tail keeps them in the buffer.
            const std::size_t bytes = planes[0] + planes[1] + planes[2] + kScalerTail;
            // A buffer that is large enough is kept. Otherwise the old one goes to the pool before
            // a new one is asked for, and if the pool has none, assign or resize below allocates
            // it.
            if (m_buffer.capacity() < bytes) {
                FrameBufferPool::Instance().Give(std::move(m_buffer));
                m_buffer = FrameBufferPool::Instance().Take(bytes);
            }
            if (m_cleared)
                m_buffer.assign(bytes, 0);
            else
                m_buffer.resize(bytes); // what it held stays, what it grows by is zeroed
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        std::size_t off = 0;
        for (int i = 0; i < 3; ++i) {
            m_offset[i] = off;
            m_pitch[i] = pitches[i];
            // Planes the format does not use have pitch 0 and so get 0 rows; this also avoids a
            // division by zero.
            m_rows[i] = pitches[i] ? planes[i] / pitches[i] : 0;
            off += planes[i];
        }
        m_width = width;
        m_height = height;
        m_format = pixelFormat;
        return S_OK;
    }

    std::int32_t GetWidth() const override { return m_width; }
    std::int32_t GetHeight() const override { return m_height; }
    std::uint32_t GetPixelFormat() const override { return m_format; }

    // Gives the picture's top row and the step to the next row down, whatever the order in memory.
    // Planes the format lacks, and frames not yet allocated, give null and a pitch of 0.
    std::uint8_t* GetPlane(int plane, std::int32_t* pitch) override {
        if (plane < 0 || plane > 2 || m_pitch[plane] == 0) {
            if (pitch)
                *pitch = 0;
            return nullptr;
        }
        std::uint8_t* start = m_buffer.data() + m_offset[plane];
        auto p = static_cast<std::int32_t>(m_pitch[plane]);
        if (m_format & kPixelFormatBottomUp) {
            if (pitch)
                *pitch = -p;
            // The top row of a bottom-up picture lies last in memory. With a pitch of 32 and 3
            // rows this is start + 64, and the caller steps by -32.
            return start + (m_rows[plane] - 1) * m_pitch[plane];
        }
        if (pitch)
            *pitch = p;
        return start;
    }

    std::uint32_t GetFlags() const override { return m_flags; }
    void SetFlags(std::uint32_t flags) override { m_flags = flags; }

private:
    std::vector<std::uint8_t> m_buffer;
    // Set once by the constructor and obeyed at each Allocate.
    bool m_cleared = true; // Allocate zeroes the whole buffer
    std::size_t m_offset[3] = {};
    std::size_t m_pitch[3] = {};
    std::size_t m_rows[3] = {};
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::uint32_t m_format = kPixelFormatBGRA;
    std::uint32_t m_flags = 0;
};

// A frame whose pixels are another frame's, with times, flags and mark of its own: readers of one
// file that ask for the same picture each get one of these over a single decoded frame. Allocate
// gives it a buffer of its own.
class CVideoFrameView final : public IVideoFrame, public CSampleTimes {
public:
    // The flags are read from m_pixels, not from the parameter, which has been moved from by then.
    // This relies on m_pixels being declared before m_flags. The frame passed in must not be null.
    explicit CVideoFrameView(Ref<IVideoFrame> pixels)
        : m_pixels(std::move(pixels)), m_flags(m_pixels->GetFlags()) {}
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IVideoFrame);
        MEDIA_ANSWER(IMediaSample);
        return Object::Query(iid);
    }
    // Allocates a separate frame and switches to it only on success. The shared picture is never
    // resized under its other readers, and after a failure the view still shows it.
    Result Allocate(std::int32_t width, std::int32_t height, std::uint32_t pixelFormat) override {
        auto own = CreateVideoFrame();
        Result r = own->Allocate(width, height, pixelFormat);
        if (SUCCEEDED(r))
            m_pixels = own;
        return r;
    }
    std::int32_t GetWidth() const override { return m_pixels->GetWidth(); }
    std::int32_t GetHeight() const override { return m_pixels->GetHeight(); }
    std::uint32_t GetPixelFormat() const override { return m_pixels->GetPixelFormat(); }
    // Points into the shared picture, so writing through it changes what every other holder sees.
    // Check SharesPixels first.
    std::uint8_t* GetPlane(int plane, std::int32_t* pitch) override {
        return m_pixels->GetPlane(plane, pitch);
    }
    std::uint32_t GetFlags() const override { return m_flags; }
    void SetFlags(std::uint32_t flags) override { m_flags = flags; }
    // Counts this view's own reference as one; more means somebody else holds the picture too.
    // After a successful Allocate the view is its frame's sole owner.
    bool SharesPixels() const { return m_pixels->GetRefCount() > 1; }

private:
    Ref<IVideoFrame> m_pixels;
    std::uint32_t m_flags;
};

class CAudioSample final : public IAudioSample, public CSampleTimes {
public:
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IAudioSample);
        MEDIA_ANSWER(IMediaSample);
        return Object::Query(iid);
    }
    // Gives zeroed data and sets the size to all of it. 0 bytes is allowed and makes an empty
    // sample.
    Result Allocate(std::size_t bytes) override {
        if (bytes > kMaxAudioSampleBytes)
            return E_INVALIDARG;
        try {
            m_data.assign(bytes, 0);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        m_size = bytes;
        return S_OK;
    }
    std::size_t GetSize() const override { return m_size; }
    // Changes how much of the allocated data counts, without touching it. After Allocate(4096) the
    // size can go to 1000 and back to 4096, but 4097 is refused.
    Result SetSize(std::size_t bytes) override {
        if (bytes > m_data.size())
            return E_INVALIDARG;
        m_size = bytes;
        return S_OK;
    }
    std::uint8_t* GetData() override { return m_data.data(); }
    AudioFormatInfo GetFormat() const override { return m_format; }
    void SetFormat(const AudioFormatInfo& format) override { m_format = format; }

private:
    std::vector<std::uint8_t> m_data;
    // The part of m_data in use, never more than m_data.size().
    std::size_t m_size = 0;
    AudioFormatInfo m_format;
};

class CDataChunk final : public IDataChunk, public CSampleTimes {
public:
    explicit CDataChunk(Bytes bytes) : m_bytes(std::move(bytes)) {}
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IDataChunk);
        MEDIA_ANSWER(IMediaSample);
        return Object::Query(iid);
    }
    // A reference into the chunk, valid only as long as the chunk lives.
    const Bytes& GetBytes() const override { return m_bytes; }

private:
    Bytes m_bytes;
};

} // namespace

Ref<IVideoFrame> CreateVideoFrame() {
    return Ref<IVideoFrame>::Adopt(new CVideoFrame());
}
// For callers that write the whole picture anyway and can spare the zeroing.
Ref<IVideoFrame> CreateVideoFrameForOverwrite() {
    return Ref<IVideoFrame>::Adopt(new CVideoFrame(false));
}
// The view starts with the flags and times of the frame it shows; the mark is not taken over. Null
// gives null.
Ref<IVideoFrame> CreateSharedFrameView(const Ref<IVideoFrame>& pixels) {
    if (!pixels)
        return {};
    auto* view = new CVideoFrameView(pixels);
    if (auto times = media::Query<IMediaSample>(pixels))
        view->SetTimes(times->GetStart(), times->GetDuration());
    return Ref<IVideoFrame>::Adopt(view);
}
// True only for a view whose picture has another holder. A plain frame gives false even if views
// are showing it.
bool SharesPixels(Object* frame) {
    auto* view = dynamic_cast<CVideoFrameView*>(frame);
    return view && view->SharesPixels();
}
// Returns null for planar formats and for frames without a picture, whose size of 0 makes Allocate
// fail.
Ref<IVideoFrame> CopyPackedFrame(IVideoFrame* frame) {
    if (!frame)
        return {};
    const std::size_t bpp = PackedBytesPerPixel(frame->GetPixelFormat());
    if (!bpp)
        return {};
    auto copy = CreateVideoFrameForOverwrite();
    if (FAILED(copy->Allocate(frame->GetWidth(), frame->GetHeight(), frame->GetPixelFormat())))
        return {};
    std::int32_t from = 0, to = 0;
    const std::uint8_t* src = frame->GetPlane(0, &from);
    std::uint8_t* dst = copy->GetPlane(0, &to);
    if (!src || !dst)
        return {};
    // Only the pixels are copied, not the row padding, as the two frames may have different
    // pitches. Both pitches are negative for a bottom-up format, and the loop then still runs from
    // the top row down.
    const std::size_t row = std::size_t(frame->GetWidth()) * bpp;
    for (std::int32_t y = 0; y < frame->GetHeight(); ++y, src += from, dst += to)
        std::memcpy(dst, src, row);
    copy->SetFlags(frame->GetFlags());
    if (auto times = media::Query<IMediaSample>(frame))
        media::Query<IMediaSample>(copy)->SetTimes(times->GetStart(), times->GetDuration());
    return copy;
}

Ref<IAudioSample> CreateAudioSample() {
    return Ref<IAudioSample>::Adopt(new CAudioSample());
}
Ref<IDataChunk> CreateDataChunk(Bytes bytes, double start, double duration) {
    auto* c = new CDataChunk(std::move(bytes));
    c->SetTimes(start, duration);
    return Ref<IDataChunk>::Adopt(c);
}

// The count covers all channels together, and pcm must hold that many values. The sample is
// cleared first, so after an error the caller holds none.
Result CreatePcmSample(const std::int16_t* pcm, std::size_t values, const AudioFormatInfo& format,
                       double startMs, Ref<Object>& sample) {
    sample.Reset();
    if (format.channels <= 0 || format.sampleRate <= 0)
        return E_INVALIDARG;
    auto audio = CreateAudioSample();
    Result r = audio->Allocate(values * sizeof(std::int16_t));
    if (FAILED(r))
        return r;
    // With no values pcm may be null, which memcpy must not be given.
    if (values)
        std::memcpy(audio->GetData(), pcm, values * sizeof(std::int16_t));
    audio->SetFormat(format);
    // Values that do not fill a whole frame are left out of the duration, though they stay in the
    // data. 8820 stereo values are 4410 frames, or 100 ms at 44100 Hz.
    std::size_t frames = values / std::size_t(format.channels);
    Query<IMediaSample>(audio)->SetTimes(startMs, double(frames) * 1000.0 / format.sampleRate);
    sample = Ref<Object>(audio.Get());
    return S_OK;
}

} // namespace media
