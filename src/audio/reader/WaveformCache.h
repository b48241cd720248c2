#pragma once
// WaveformCache: the waveform of an object's audio as 16-bit peaks, one per channel for every block
// of L frames (L = sample rate / 172, made even), with the overall peak and the milliseconds of
// audio covered. The timeline and the source pane draw from it; the waveform passes fill it.
// Locks: the computation lock (a whole pass, a copy into the cache, an invalidation), then the data
// lock (the header or the storage changing); both recursive, always taken in that order.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "audio/reader/InlineArray.h"
#include "model/objectbase/ModelInterfaces.h"

namespace qc::audio {

// Inline room of the peak array, in values.
constexpr std::size_t kWaveformInlinePeaks = 64;
// Room the peak array always has beyond its capacity.
constexpr std::size_t kWaveformSlack = 1024;

struct WaveformCache : public IWaveformCache {
    WaveformCache() = default;
    WaveformCache(const WaveformCache&) = delete;
    WaveformCache& operator=(const WaveformCache&) = delete;

    // Empties the cache, marks it dirty and raises its invalidation level to at least `level`.
    void Invalidate(int level) override;

    std::recursive_mutex ComputationLock;
    std::recursive_mutex DataLock;
    TInlineArray<std::int16_t, kWaveformInlinePeaks> Peaks;
    // Peaks a pass may store before the array grows (room: capacity + kWaveformSlack).
    std::int32_t Capacity = 0;
    std::atomic<std::uint8_t> Busy{0};
    double Duration = 0.0;
    // Peaks stored; 0 = no waveform.
    std::int32_t Count = 0;
    // Peaks expected for the whole audio (the count once a pass completes).
    std::int32_t Total = 0;
    std::int32_t WaveformPeak = 0;
    std::int32_t OverallPeak = 0;
    std::atomic<std::uint8_t> Dirty{0};
    std::atomic<std::int32_t> InvalidationLevel{0};
    // Background peak commands of the object that a caching worker has taken and not finished.
    std::atomic<std::int32_t> PeakJobs{0};
    // What a background job has shown so far, in percent (0 when one is queued).
    std::atomic<std::int32_t> Progress{0};
};

// The block length in frames for a sample rate (0 below 344 Hz).
constexpr int WaveformBlockFrames(int sampleRate) {
    return sampleRate <= 0 ? 0 : (sampleRate / 172) & ~1;
}

} // namespace qc::audio
