/*
 * Feeds interleaved 16-bit PCM through one libswresample context that lives across calls, so the
 * filter state at the end of one block carries into the next. Init stores the two formats and
 * builds the context by way of Reset; until that has succeeded, Convert returns E_FAIL. Flush is
 * Convert with a null input.
 */
#include "platform/media/sequence/AudioConverter.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "platform/media/reader/FfmpegUtil.h"

namespace media {

namespace {

// The mask counts only when it names as many channels as the format has: mask 0x3 with 6 channels
// is passed over for FFmpeg's default layout of 6.
AVChannelLayout LayoutOf(const AudioFormatInfo& f) {
    AVChannelLayout layout{};
    if (f.channelMask && av_channel_layout_from_mask(&layout, f.channelMask) == 0 &&
        layout.nb_channels == f.channels)
        return layout;
    av_channel_layout_uninit(&layout);
    av_channel_layout_default(&layout, f.channels);
    return layout;
}

} // namespace

CAudioConverter::~CAudioConverter() {
    swr_free(&m_swr);
}

Result CAudioConverter::Init(const AudioFormatInfo& in, const AudioFormatInfo& out) {
    swr_free(&m_swr);
    if (in.sampleRate <= 0 || in.channels <= 0 || out.sampleRate <= 0 || out.channels <= 0 ||
        in.channels > 64 || out.channels > 64)
        return E_INVALIDARG;
    m_in = in;
    m_out = out;
    return Reset();
}

Result CAudioConverter::Reset() {
    swr_free(&m_swr);
    ff::RouteFfmpegLogs(); // swresample's refusals go to the log, not the terminal
    AVChannelLayout inLayout = LayoutOf(m_in), outLayout = LayoutOf(m_out);
    int err = swr_alloc_set_opts2(&m_swr, &outLayout, AV_SAMPLE_FMT_S16, m_out.sampleRate,
                                  &inLayout, AV_SAMPLE_FMT_S16, m_in.sampleRate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (err < 0 || swr_init(m_swr) < 0) {
        swr_free(&m_swr);
        return E_FAIL;
    }
    return S_OK;
}

Result CAudioConverter::Convert(const std::int16_t* in, std::int64_t frames,
                                std::vector<std::int16_t>& out) {
    if (!m_swr)
        return E_FAIL;
    // The bound keeps the later casts to int within range.
    if (frames < 0 || frames > (1 << 24))
        return E_INVALIDARG;
    // An upper bound that includes samples still held inside the resampler, so out is grown to it
    // first and cut to the real count afterwards.
    int room = swr_get_out_samples(m_swr, int(frames));
    if (room < 0)
        return E_FAIL;
    std::size_t at = out.size();
    out.resize(at + std::size_t(room) * std::size_t(m_out.channels));
    auto* dst = reinterpret_cast<std::uint8_t*>(out.data() + at);
    const auto* src = reinterpret_cast<const std::uint8_t*>(in);
    int got = swr_convert(m_swr, &dst, room, in ? &src : nullptr, int(frames));
    if (got < 0) {
        // A failed call leaves out at the length it came with.
        out.resize(at);
        return E_FAIL;
    }
    out.resize(at + std::size_t(got) * std::size_t(m_out.channels));
    return S_OK;
}

Result CAudioConverter::Flush(std::vector<std::int16_t>& out) {
    return Convert(nullptr, 0, out);
}

} // namespace media
