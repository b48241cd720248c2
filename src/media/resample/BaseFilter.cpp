/*
 * Works out the derived sizes of a 16-bit format and stores a filter's setting; six channels at
 * 48000 give 12-byte blocks and 576000 bytes per second.
 */
#include "media/resample/BaseFilter.h"

namespace qc {

WaveFormat PcmWaveFormat(WORD channels, DWORD samplesPerSec) {
    WaveFormat f;
    f.nChannels = channels;
    f.nSamplesPerSec = samplesPerSec;
    f.wBitsPerSample = 16;
    f.nBlockAlign = WORD(channels * 2);
    f.nAvgBytesPerSec = DWORD(f.nBlockAlign) * samplesPerSec;
    return f;
}

CBaseFilter::CBaseFilter(media::Object*) {}

HRESULT CBaseFilter::SetSetting(std::int32_t value) {
    m_Setting = value;
    m_SettingCopy = value;
    return S_OK;
}

} // namespace qc
