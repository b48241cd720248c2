#pragma once
// The base of the program's audio filters: an input and an output wave format with their channel
// masks, and the output of the last call, which stays valid until the next one.

#include <cstdint>
#include <vector>

#include "platform/media/core/Object.h"
#include "platform/win/WinTypes.h"

namespace qc {

constexpr WORD kWaveFormatPcm = 1;

// A wave-format record with its extra bytes.
struct WaveFormat {
    WORD wFormatTag = kWaveFormatPcm;
    WORD nChannels = 2;
    DWORD nSamplesPerSec = 44100;
    DWORD nAvgBytesPerSec = 176400;
    WORD nBlockAlign = 4;
    WORD wBitsPerSample = 16;
    std::vector<BYTE> extra;
    friend bool operator==(const WaveFormat&, const WaveFormat&) = default;
};

// 16-bit PCM of a channel count and rate: block align and bytes per second follow from them.
WaveFormat PcmWaveFormat(WORD channels, DWORD samplesPerSec);

class CBaseFilter {
public:
    // The IO-core object is accepted for the callers' sake; FFmpeg is linked, so it is not needed.
    explicit CBaseFilter(media::Object* ioCore);
    virtual ~CBaseFilter() = default;
    CBaseFilter(const CBaseFilter&) = delete;
    CBaseFilter& operator=(const CBaseFilter&) = delete;

    virtual HRESULT SetInputFormat(const WaveFormat& format, std::uint64_t channelMask) = 0;
    // Takes the wave format and channel mask of a media audio-format object.
    virtual HRESULT SetOutputFormat(media::Object* audioFormat) = 0;
    virtual HRESULT Init() = 0;
    virtual HRESULT Process(const void* input, std::size_t bytes) = 0;
    virtual HRESULT Flush() = 0;
    virtual HRESULT SetSetting(std::int32_t value);

    const WaveFormat& InputFormat() const { return m_InputFormat; }
    const WaveFormat& OutputFormat() const { return m_OutputFormat; }
    const void* Output() const { return m_pOutput; }
    std::size_t OutputBytes() const { return m_OutputBytes; }

protected:
    WaveFormat m_InputFormat;
    WaveFormat m_OutputFormat;
    std::uint64_t m_InputChannelMask = 0;
    std::uint64_t m_OutputChannelMask = 0;
    const void* m_pOutput = nullptr;
    std::size_t m_OutputBytes = 0;
    std::int32_t m_Setting = 0;
    std::int32_t m_SettingCopy = 0;
};

} // namespace qc
