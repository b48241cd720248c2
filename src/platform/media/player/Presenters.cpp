/*
 * One presenter here drops what it gets and the other keeps it, next to the pixel conversion that
 * the second needs. Present passes the caller's frame through CopyBgraFrame, which is
 * ConvertGrabbedFrame asked for top-down BGRA, then scales the copy into m_target and appends it
 * to m_frames. The pixels, frames, notices and clock share m_lock, and m_changed wakes
 * WaitForCount once a frame is stored.
 */
#include "platform/media/player/Presenters.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace media {

namespace {

class CNullPresenter final : public IVideoPresenter {
public:
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IVideoPresenter);
        return Object::Query(iid);
    }
    Result GetTargetSize(std::int32_t* width, std::int32_t* height) override {
        if (!width || !height)
            return E_POINTER;
        *width = *height = 0;
        return S_OK;
    }
    Result Clear(std::uint32_t) override { return S_OK; }
    Result Present(IVideoFrame*, double, const RECT&) override { return S_OK; }
};

// The row-order flag is masked off first, so top-down and bottom-up BGRA both pass.
bool IsBgra(std::uint32_t format) {
    return (format & ~kPixelFormatBottomUp) == kPixelFormatBGRA;
}

// Clamping comes before the narrowing cast, which alone would wrap 256 to 0.
std::uint8_t Clamp8(int v) {
    return std::uint8_t(std::clamp(v, 0, 255));
}

} // namespace

Ref<IVideoPresenter> CreateNullPresenter() {
    return Ref<IVideoPresenter>::Adopt(new CNullPresenter());
}

Ref<IVideoFrame> CopyBgraFrame(IVideoFrame* frame) {
    return ConvertGrabbedFrame(frame, kPixelFormatBGRA);
}

// Callers must test the result: it is also null when the source has no plane 0 or the output
// cannot be allocated.
Ref<IVideoFrame> ConvertGrabbedFrame(IVideoFrame* frame, std::uint32_t pixelFormat) {
    if (!frame || !IsBgra(frame->GetPixelFormat()))
        return {};
    const std::uint32_t base = pixelFormat & ~kPixelFormatBottomUp;
    if (base != kPixelFormatBGRA && base != 0)
        return {};
    const std::int32_t w = frame->GetWidth(), h = frame->GetHeight();
    std::int32_t inPitch = 0;
    const std::uint8_t* in = frame->GetPlane(0, &inPitch);
    if (!in)
        return {};
    Ref<IVideoFrame> out = CreateVideoFrame();
    if (FAILED(out->Allocate(w, h, pixelFormat)))
        return {};
    // Start and duration carry over only when both frames answer for IMediaSample; otherwise the
    // copy keeps the times it was created with.
    if (auto inTimes = Query<IMediaSample>(frame))
        if (auto outTimes = Query<IMediaSample>(out))
            outTimes->SetTimes(inTimes->GetStart(), inTimes->GetDuration());
    // Both frames' planes are addressed in displayed order, so bottom-up output only changes how
    // the rows are stored.
    if (base == kPixelFormatBGRA) {
        std::int32_t outPitch = 0;
        std::uint8_t* o = out->GetPlane(0, &outPitch);
        // Rows are copied one by one because the two pitches may differ; only the w * 4 bytes of
        // pixels move, not the padding.
        for (std::int32_t y = 0; y < h; ++y)
            std::memcpy(o + std::ptrdiff_t(y) * outPitch, in + std::ptrdiff_t(y) * inPitch,
                        std::size_t(w) * 4);
        return out;
    }
    std::int32_t py = 0, pu = 0, pv = 0;
    std::uint8_t* yp = out->GetPlane(0, &py);
    std::uint8_t* up = out->GetPlane(1, &pu);
    std::uint8_t* vp = out->GetPlane(2, &pv);
    if (!yp || !up || !vp)
        return {};
    auto pixel = [&](std::int32_t x, std::int32_t y) {
        return in + std::ptrdiff_t(y) * inPitch + std::ptrdiff_t(x) * 4;
    };
    // Luma in 8-bit fixed point, where + 128 rounds before the shift. White gives (220 * 255 +
    // 128) >> 8 = 219, plus 16 = 235; black gives 16.
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            const std::uint8_t* p = pixel(x, y);
            yp[std::ptrdiff_t(y) * py + x] =
                Clamp8(((66 * p[2] + 129 * p[1] + 25 * p[0] + 128) >> 8) + 16);
        }
    // One chroma sample covers a 2 x 2 block, with odd sizes rounded up: a width of 5 gives 3
    // columns, the last averaging only the source column 4.
    for (std::int32_t y = 0; y < (h + 1) / 2; ++y)
        for (std::int32_t x = 0; x < (w + 1) / 2; ++x) {
            int r = 0, g = 0, b = 0, n = 0;
            for (std::int32_t dy = 0; dy < 2; ++dy)
                for (std::int32_t dx = 0; dx < 2; ++dx)
                    if (2 * x + dx < w && 2 * y + dy < h) {
                        const std::uint8_t* p = pixel(2 * x + dx, 2 * y + dy);
                        b += p[0], g += p[1], r += p[2], ++n;
                    }
            // n is at least 1, since the block's top left pixel lies inside the frame for every x
            // and y of these loops.
            r /= n, g /= n, b /= n;
            // The weights of each chroma row sum to zero, so greys land on 128; pure blue gives
            // (112 * 255 + 128) >> 8 = 112, plus 128 = 240.
            up[std::ptrdiff_t(y) * pu + x] =
                Clamp8(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
            vp[std::ptrdiff_t(y) * pv + x] = Clamp8(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
        }
    return out;
}

// Negative sizes become 0. m_target is sized from the members, which works because they are
// declared before it.
CRecordingPresenter::CRecordingPresenter(std::int32_t width, std::int32_t height)
    : m_width(std::max(0, width)), m_height(std::max(0, height)),
      m_target(std::size_t(m_width) * std::size_t(m_height)) {}

Result CRecordingPresenter::GetTargetSize(std::int32_t* width, std::int32_t* height) {
    if (!width || !height)
        return E_POINTER;
    *width = m_width;
    *height = m_height;
    return S_OK;
}

Result CRecordingPresenter::Clear(std::uint32_t rgb) {
    std::lock_guard l(m_lock);
    // Alpha is forced opaque and the top byte of rgb ignored: 0x102030 is stored as 0xFF102030.
    // Recorded frames stay.
    std::fill(m_target.begin(), m_target.end(), 0xFF000000u | (rgb & 0xFFFFFF));
    return S_OK;
}

Result CRecordingPresenter::Present(IVideoFrame* frame, double mediaMs, const RECT& dest) {
    // The private copy keeps the record intact if the caller reuses its frame. A null or non-BGRA
    // frame is refused before anything is recorded.
    Ref<IVideoFrame> copy = CopyBgraFrame(frame);
    if (!copy)
        return E_INVALIDARG;
    std::function<double()> clock;
    {
        // The clock is copied out and called with m_lock released, so one that calls back into
        // this presenter does not deadlock on the non-recursive mutex.
        std::lock_guard l(m_lock);
        clock = m_clock;
    }
    const double clockMs = clock ? clock() : 0.0;
    std::lock_guard l(m_lock);
    // Nearest-neighbour scaling into dest, clipped to the target.
    const std::int32_t dw = dest.right - dest.left, dh = dest.bottom - dest.top;
    std::int32_t pitch = 0;
    const std::uint8_t* src = copy->GetPlane(0, &pitch);
    // An empty or inverted dest draws nothing and avoids dividing by zero, yet the frame is still
    // recorded below.
    if (dw > 0 && dh > 0)
        for (std::int32_t y = std::max(0, dest.top); y < std::min(m_height, dest.bottom); ++y)
            for (std::int32_t x = std::max(0, dest.left); x < std::min(m_width, dest.right); ++x) {
                // The 64-bit product cannot overflow. With dest.left 100, dw 200 and a frame 50
                // wide, x = 150 reads column 50 * 50 / 200 = 12.
                const std::int32_t sx =
                    std::int32_t(std::int64_t(x - dest.left) * copy->GetWidth() / dw);
                const std::int32_t sy =
                    std::int32_t(std::int64_t(y - dest.top) * copy->GetHeight() / dh);
                std::uint32_t v;
                std::memcpy(&v, src + std::ptrdiff_t(sy) * pitch + std::ptrdiff_t(sx) * 4, 4);
                m_target[std::size_t(y) * std::size_t(m_width) + std::size_t(x)] = v;
            }
    // Stored under the same lock as the drawing, so a waiter woken for this frame also finds it in
    // Target().
    m_frames.push_back({copy, mediaMs, clockMs, dest});
    m_changed.notify_all();
    return S_OK;
}

void CRecordingPresenter::OnWindowNotice(std::int32_t notice, std::int64_t, std::int64_t) {
    std::lock_guard l(m_lock);
    m_notices.push_back(notice);
}

void CRecordingPresenter::SetClock(std::function<double()> clock) {
    std::lock_guard l(m_lock);
    m_clock = std::move(clock);
}

std::vector<PresentedFrame> CRecordingPresenter::Frames() const {
    std::lock_guard l(m_lock);
    return m_frames;
}

std::size_t CRecordingPresenter::Count() const {
    std::lock_guard l(m_lock);
    return m_frames.size();
}

bool CRecordingPresenter::WaitForCount(std::size_t count, int timeoutMs) const {
    // The predicate is tested before sleeping and after each wakeup, so a count already reached
    // returns at once. m_frames only grows, so count is a total since construction, not a number
    // of new frames.
    std::unique_lock l(m_lock);
    return m_changed.wait_for(l, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_frames.size() >= count; });
}

std::vector<std::uint32_t> CRecordingPresenter::Target() const {
    std::lock_guard l(m_lock);
    return m_target;
}

std::vector<std::int32_t> CRecordingPresenter::Notices() const {
    std::lock_guard l(m_lock);
    return m_notices;
}

} // namespace media
