#include "media/convert/FrameRetimer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/media/core/Frames.h"

namespace qc {

using media::Ref;

Ref<media::Object> CopyVideoFrame(media::Object* input) {
    auto in = media::Query<media::IVideoFrame>(input);
    if (!in)
        return {};
    auto out = media::CreateVideoFrame();
    std::int32_t w = in->GetWidth(), h = in->GetHeight();
    std::uint32_t format = in->GetPixelFormat();
    if (FAILED(out->Allocate(w, h, format)))
        return {};
    std::size_t packed = media::PackedBytesPerPixel(format);
    int planes = packed ? 1 : 3;
    for (int p = 0; p < planes; ++p) {
        std::int32_t inPitch = 0, outPitch = 0;
        const std::uint8_t* src = in->GetPlane(p, &inPitch);
        std::uint8_t* dst = out->GetPlane(p, &outPitch);
        if (!src || !dst)
            return {};
        std::int32_t rows = p == 0 ? h : (h + 1) / 2;
        std::size_t bytes =
            packed ? std::size_t(w) * packed : std::size_t(p == 0 ? w : (w + 1) / 2);
        for (std::int32_t y = 0; y < rows; ++y)
            std::memcpy(dst + std::ptrdiff_t(y) * outPitch, src + std::ptrdiff_t(y) * inPitch,
                        bytes);
    }
    out->SetFlags(in->GetFlags());
    auto inTimes = media::Query<media::IMediaSample>(in);
    auto outTimes = media::Query<media::IMediaSample>(out);
    if (inTimes && outTimes)
        outTimes->SetTimes(inTimes->GetStart(), inTimes->GetDuration());
    return Ref<media::Object>(out.Get());
}

void CFrameRetimer::Start(double rate) {
    m_Rate = std::isfinite(rate) && rate > 0 ? rate : 25.0;
    m_Next = 0;
    m_Current.Reset();
    m_CurrentShown = false;
    m_Ahead.Reset();
    m_AheadSlot = 0;
    m_Ended = false;
    m_LatestEnd = 0;
}

std::int64_t CFrameRetimer::SlotOf(double ms) const {
    // Half a slot goes up, as ffmpeg rounds a time stamp to the nearest; the slack absorbs the
    // error of times in ms that are exact in the source's own time base (520 ms at 25 fps).
    return std::int64_t(std::floor(ms * m_Rate / 1000.0 + 0.5 + 1e-7));
}

HRESULT CFrameRetimer::ReadAhead(const Reader& read) {
    if (m_Ahead || m_Ended)
        return S_OK;
    Ref<media::Object> got;
    HRESULT r = read(got);
    if (FAILED(r))
        return r;
    auto times = media::Query<media::IMediaSample>(got);
    if (!got || !times) {
        m_Ended = true;
        return S_OK;
    }
    const double start = times->GetStart();
    const double duration = times->GetDuration();
    m_LatestEnd = std::max(m_LatestEnd, start + (std::isfinite(duration) ? duration : 0.0));
    m_Ahead = got;
    m_AheadSlot = SlotOf(std::isfinite(start) ? start : 0.0);
    return S_OK;
}

HRESULT CFrameRetimer::Next(const Reader& read, Ref<media::Object>& picture) {
    picture.Reset();
    for (;;) {
        HRESULT r = ReadAhead(read);
        if (FAILED(r))
            return r;
        // The first picture fills the slots from 0; a later one takes over from the slot its
        // start rounds to (the last of several rounding to one slot wins it).
        if (m_Ahead && (!m_Current || m_AheadSlot <= m_Next)) {
            m_Current = std::move(m_Ahead);
            m_Ahead.Reset();
            m_CurrentShown = false;
            continue;
        }
        if (!m_Current)
            return S_OK; // an empty source
        if (m_Ended && m_Next >= std::max<std::int64_t>(SlotOf(m_LatestEnd), 1))
            return S_OK;
        break;
    }
    Ref<media::Object> out = m_CurrentShown ? CopyVideoFrame(m_Current.Get()) : m_Current;
    if (!out)
        return E_OUTOFMEMORY;
    m_CurrentShown = true;
    const double period = 1000.0 / m_Rate;
    if (auto times = media::Query<media::IMediaSample>(out))
        times->SetTimes(double(m_Next) * period, period);
    ++m_Next;
    picture = out;
    return S_OK;
}

} // namespace qc
