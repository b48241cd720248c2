/*
 * Converts 16-bit PCM through a converter object, or passes it through when rate and channel count
 * already agree. The setters only store the formats; Init compares them and builds the converter,
 * and the first Process runs Init itself if nobody has. Process and Flush share one routine that
 * fills the output pointer and size. Since the setters leave a running converter alone, a format
 * change has to be followed by Init, or come after Flush.
 */
#include "media/resample/Resampler.h"

#include <bit>
#include <climits>
#include <new>

#include "platform/media/core/Formats.h"
#include "platform/media/sequence/AudioConverter.h"

namespace qc {

namespace {

// The mask, unless it names another number of channels than the data holds: libswresample would
// then read and write a different number of samples than the buffers have.
std::uint64_t LayoutFor(const WaveFormat& format, std::uint64_t mask) {
    // Six-channel data with mask 0x3 has two bits set against six channels, so it gets 0x60F
    // instead.
    if (mask && std::popcount(mask) == format.nChannels)
        return mask;
    return DefaultChannelLayout(format.nChannels);
}

media::AudioFormatInfo ConverterFormat(const WaveFormat& format, std::uint64_t layout) {
    media::AudioFormatInfo info;
    info.channels = format.nChannels;
    info.sampleRate = std::int32_t(format.nSamplesPerSec);
    info.channelMask = layout;
    return info;
}

} // namespace

std::uint64_t DefaultChannelLayout(int channels) {
    // Indexed by channel count; the 0 for no channels or an unlisted count makes Init refuse the
    // conversion.
    static constexpr std::uint64_t kLayouts[] = {0, 0x4, 0x3, 0xB, 0xF, 0x10F, 0x60F, 0x70F, 0x63F};
    return channels >= 0 && channels <= 8 ? kLayouts[channels] : 0;
}

CResampler::CResampler(media::Object* ioCore) : CBaseFilter(ioCore) {}

CResampler::~CResampler() = default;

HRESULT CResampler::SetInputFormat(const WaveFormat& format, std::uint64_t channelMask) {
    // Only the bit depth is overridden. The block align stays as given, which is why ProcessImpl
    // computes its frame size from the channel count.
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
    // Checked before anything is stored, so a refused format leaves the previous output format in
    // place.
    if (FAILED(media::CheckAudioOutputFormat(info)))
        return E_INVALIDARG;
    m_OutputFormat = PcmWaveFormat(WORD(info.channels), DWORD(info.sampleRate));
    m_OutputChannelMask = info.channelMask;
    return S_OK;
}

HRESULT CResampler::Init() {
    // Dropping the old state first means a failed Init leaves the filter uninitialized, and the
    // next Process tries again.
    m_pConverter.reset();
    m_bInitialized = false;
    m_bNeedResample = m_OutputFormat.nSamplesPerSec != m_InputFormat.nSamplesPerSec ||
                      m_OutputFormat.nChannels != m_InputFormat.nChannels;
    if (m_bNeedResample) {
        const std::uint64_t in = LayoutFor(m_InputFormat, m_InputChannelMask);
        const std::uint64_t out = LayoutFor(m_OutputFormat, m_OutputChannelMask);
        // A count without a layout of its own is refused rather than guessed.
        if (!in || !out)
            return kResamplerRefused;
        try {
            m_pConverter = std::make_unique<media::CAudioConverter>();
        } catch (const std::bad_alloc&) {
            return kResamplerFailed;
        }
        if (FAILED(m_pConverter->Init(ConverterFormat(m_InputFormat, in),
                                      ConverterFormat(m_OutputFormat, out)))) {
            m_pConverter.reset();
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
        // The output is the caller's own buffer here, so it lasts only as long as the input does.
        m_pOutput = input;
        m_OutputBytes = bytes;
        return S_OK;
    }
    // Cleared before the checks, so a call that fails from here on does not leave the previous
    // output showing.
    m_pOutput = nullptr;
    m_OutputBytes = 0;
    if (!flushing && !input && bytes)
        return E_POINTER;
    // Samples per channel, rounded down: 100 bytes of six-channel data are 8 samples of 12 bytes,
    // and the last 4 bytes are dropped.
    const std::size_t inSamples = bytes / (std::size_t(m_InputFormat.nChannels) * 2);
    if (inSamples > std::size_t(INT_MAX))
        return E_INVALIDARG;
    if (!flushing && inSamples == 0)
        return S_OK;        // the converter would take an empty call for the end of the input
    m_OutputBuffer.clear(); // keeps its capacity, so steady streaming allocates nothing
    HRESULT hr;
    try {
        hr = flushing ? m_pConverter->Flush(m_OutputBuffer)
                      : m_pConverter->Convert(static_cast<const std::int16_t*>(input),
                                              std::int64_t(inSamples), m_OutputBuffer);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (FAILED(hr))
        return kResamplerFailed;
    m_OutputBytes = m_OutputBuffer.size() * sizeof(std::int16_t);
    m_pOutput = m_OutputBytes ? m_OutputBuffer.data() : nullptr;
    return S_OK;
}

HRESULT CResampler::Flush() {
    // Cleared here because an uninitialized filter returns before ProcessImpl, which would
    // otherwise call Init and build a converter just to drain it.
    m_pOutput = nullptr;
    m_OutputBytes = 0;
    if (!m_bInitialized)
        return S_OK;
    HRESULT hr = ProcessImpl(nullptr, 0, true);
    // The drained samples live in m_OutputBuffer, so they stay readable after the converter is
    // gone. It is freed even when draining failed, and the next Process starts with a new one.
    m_pConverter.reset();
    m_bInitialized = false;
    return hr;
}

} // namespace qc
