#pragma once
// Converts interleaved signed 16-bit PCM between sample rates and channel layouts with
// libswresample and its default options, for sources that cannot give the asked format themselves.

#include <cstdint>
#include <vector>

#include "platform/media/core/Formats.h"

struct SwrContext;

namespace media {

class CAudioConverter {
public:
    CAudioConverter() = default;
    ~CAudioConverter();
    CAudioConverter(const CAudioConverter&) = delete;
    CAudioConverter& operator=(const CAudioConverter&) = delete;

    // E_INVALIDARG for formats without a rate or channels.
    Result Init(const AudioFormatInfo& in, const AudioFormatInfo& out);
    // Appends the converted frames of `frames` input frames to out.
    Result Convert(const std::int16_t* in, std::int64_t frames, std::vector<std::int16_t>& out);
    // Appends what the resampler still holds (at the end of the input).
    Result Flush(std::vector<std::int16_t>& out);
    // Drops the held state (after a seek of the input).
    Result Reset();

private:
    SwrContext* m_swr = nullptr;
    AudioFormatInfo m_in;
    AudioFormatInfo m_out;
};

} // namespace media
