#pragma once
// Converts interleaved 16-bit PCM between sample rates and channel counts with libswresample.
// Resampling is needed when the rates or the channel counts differ; otherwise `Process` hands the
// input back untouched. Channel layouts come from the masks, or from the count when no mask
// (or one of another channel count) was given:
//   1 0x4, 2 0x3, 3 0xB, 4 0xF, 5 0x10F, 6 0x60F, 7 0x70F, 8 0x63F; other counts none.
// Results: 0 success, 2 an FFmpeg allocation or call failed, 8 libswresample refused the formats,
// E_OUTOFMEMORY when the output buffer cannot grow.

#include <memory>

#include "media/resample/BaseFilter.h"

namespace media {
class CAudioConverter;
}

namespace qc {

constexpr HRESULT kResamplerFailed = 2;
constexpr HRESULT kResamplerRefused = 8;

// The layout of a channel count when no mask was given (0 when there is none).
std::uint64_t DefaultChannelLayout(int channels);

class CResampler final : public CBaseFilter {
public:
    explicit CResampler(media::Object* ioCore = nullptr);
    ~CResampler() override;

    HRESULT SetInputFormat(const WaveFormat& format, std::uint64_t channelMask) override;
    HRESULT SetOutputFormat(media::Object* audioFormat) override;
    HRESULT Init() override;
    HRESULT Process(const void* input, std::size_t bytes) override;
    // Drains what the converter still holds into the output and frees the converter.
    HRESULT Flush() override;

    bool IsInitialized() const { return m_bInitialized; }
    bool NeedsResampling() const { return m_bNeedResample; }

private:
    HRESULT ProcessImpl(const void* input, std::size_t bytes, bool flushing);

    bool m_bInitialized = false;
    bool m_bNeedResample = false;
    std::unique_ptr<media::CAudioConverter> m_pConverter;
    std::vector<std::int16_t> m_OutputBuffer; // its capacity only grows
};

} // namespace qc
