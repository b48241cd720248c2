#include "media/resample/Resampler.h"

#include <bit>
#include <climits>
#include <new>

#include "platform/media/core/Formats.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace qc {

namespace {

// Slack kept beyond the largest output so that steady streaming does not reallocate.
constexpr std::size_t kOutputSlack = 1088;

// The mask, unless it names another number of channels than the data holds: libswresample would
// then read and write a different number of samples than the buffers have.
std::uint64_t LayoutFor(const WaveFormat& format, std::uint64_t mask) {
    if (mask && std::popcount(mask) == format.nChannels)
        return mask;
    return DefaultChannelLayout(format.nChannels);
}

int SetLayout(SwrContext* ctx, const char* name, std::uint64_t mask) {
    AVChannelLayout layout{};
    if (mask && av_channel_layout_from_mask(&layout, mask) < 0)
        return -1;
    int err = av_opt_set_chlayout(ctx, name, &layout, 0);
    av_channel_layout_uninit(&layout);
    return err;
}

} // namespace

std::uint64_t DefaultChannelLayout(int channels) {
    static constexpr std::uint64_t kLayouts[] = {0, 0x4, 0x3, 0xB, 0xF, 0x10F, 0x60F, 0x70F, 0x63F};
    return channels >= 0 && channels <= 8 ? kLayouts[channels] : 0;
}

CResampler::CResampler(media::Object* ioCore) : CBaseFilter(ioCore) {}

CResampler::~CResampler() {
    FreeContext();
}

void CResampler::FreeContext() {
    swr_free(&m_pContext);
}

HRESULT CResampler::SetInputFormat(const WaveFormat& format, std::uint64_t channelMask) {
    m_InputFormat = format;
    m_InputFormat.wBitsPerSample = 16;
    m_InputChannelMask = channelMask;
    return S_OK;
}

HRESULT CResampler::SetOutputFormat(media::Object* audioFormat) {
    auto format = media::Query<media::IAudioFormat>(audioFormat);
    if (!format)
        return E_POINTER;
    media::AudioFormatInfo info = format->GetInfo();
    if (FAILED(media::CheckAudioOutputFormat(info)))
        return E_INVALIDARG;
    m_OutputFormat = PcmWaveFormat(WORD(info.channels), DWORD(info.sampleRate));
    m_OutputChannelMask = info.channelMask;
    return S_OK;
}

HRESULT CResampler::Init() {
    FreeContext();
    m_bInitialized = false;
    m_bNeedResample = m_OutputFormat.nSamplesPerSec != m_InputFormat.nSamplesPerSec ||
                      m_OutputFormat.nChannels != m_InputFormat.nChannels;
    if (m_bNeedResample) {
        m_pContext = swr_alloc();
        if (!m_pContext)
            return kResamplerFailed;
        if (SetLayout(m_pContext, "in_chlayout", LayoutFor(m_InputFormat, m_InputChannelMask)) <
                0 ||
            SetLayout(m_pContext, "out_chlayout", LayoutFor(m_OutputFormat, m_OutputChannelMask)) <
                0 ||
            av_opt_set_int(m_pContext, "in_sample_rate", m_InputFormat.nSamplesPerSec, 0) < 0 ||
            av_opt_set_int(m_pContext, "out_sample_rate", m_OutputFormat.nSamplesPerSec, 0) < 0 ||
            av_opt_set_sample_fmt(m_pContext, "in_sample_fmt", AV_SAMPLE_FMT_S16, 0) < 0 ||
            av_opt_set_sample_fmt(m_pContext, "out_sample_fmt", AV_SAMPLE_FMT_S16, 0) < 0 ||
            swr_init(m_pContext) < 0) {
            FreeContext();
            return kResamplerRefused;
        }
    }
    m_bInitialized = true;
    return S_OK;
}

HRESULT CResampler::Process(const void* input, std::size_t bytes) {
    return ProcessImpl(input, bytes, false);
}

HRESULT CResampler::ProcessImpl(const void* input, std::size_t bytes, bool flushing) {
    if (!m_bInitialized) {
        if (HRESULT hr = Init(); hr != S_OK)
            return hr;
    }
    if (!m_bNeedResample) {
        m_pOutput = input;
        m_OutputBytes = bytes;
        return S_OK;
    }
    m_pOutput = nullptr;
    m_OutputBytes = 0;
    if (!flushing && !input && bytes)
        return E_POINTER;
    const std::size_t inBlock = std::size_t(m_InputFormat.nChannels) * 2;
    const std::size_t inSamples = flushing ? 0 : bytes / inBlock;
    if (inSamples > std::size_t(INT_MAX))
        return E_INVALIDARG;
    const int n = int(inSamples);
    const int m = swr_get_out_samples(m_pContext, n);
    if (m < 0)
        return kResamplerFailed;
    const int outChannels = m_OutputFormat.nChannels;
    // FFmpeg calls a size of no samples invalid; nothing to hold is simply 0 bytes.
    const int size =
        m ? av_samples_get_buffer_size(nullptr, outChannels, m, AV_SAMPLE_FMT_S16, 1) : 0;
    if (size < 0)
        return kResamplerFailed;
    if (std::size_t(size) > m_MaxOutputSize) {
        try {
            m_OutputBuffer.resize(std::size_t(size) + kOutputSlack);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        m_MaxOutputSize = std::size_t(size);
    }
    std::uint8_t* out = m_OutputBuffer.data();
    // No input at all is libswresample's signal to drain, so an empty call still passes a pointer.
    static const std::uint8_t kNothing = 0;
    const auto* in = input ? static_cast<const std::uint8_t*>(input) : &kNothing;
    const int converted = swr_convert(m_pContext, &out, m, flushing ? nullptr : &in, n);
    if (converted < 0)
        return kResamplerFailed;
    m_OutputBytes = std::size_t(converted) * 2 * std::size_t(outChannels);
    m_pOutput = m_OutputBytes ? m_OutputBuffer.data() : nullptr;
    return S_OK;
}

HRESULT CResampler::Flush() {
    m_pOutput = nullptr;
    m_OutputBytes = 0;
    if (!m_bInitialized)
        return S_OK;
    HRESULT hr = ProcessImpl(nullptr, 0, true);
    FreeContext();
    m_bInitialized = false;
    return hr;
}

} // namespace qc
