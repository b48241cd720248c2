#pragma once
// The passes that fill a WaveformCache from an audio reader: the waveform pass (peaks of blocks of
// L frames per channel, with or without a progress display, or on a background worker that
// publishes into a display cache after every block), the peak-only pass, and copying one cache
// into another.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "audio/reader/WaveformCache.h"
#include "base/threads/WaveformJobOwner.h"

namespace qc::audio {

// Texts of the progress display.
constexpr std::uint32_t kCreatingPeaksText = 24066; // "Creating the peak file. Please wait..."
constexpr std::uint32_t kReadingPeaksText = 24068;  // "Reading the peaks file. Please wait..."

// A modal progress display owned by the scene window, with the main window disabled while it is
// shown (the interface supplies it; without one the passes run without a display).
class IWaveformProgress {
public:
    virtual ~IWaveformProgress() = default;
    virtual void SetPos(int percent) = 0;
    // Dispatches pending window messages so that a press of cancel is seen.
    virtual void PumpMessages() = 0;
    virtual bool IsCanceled() = 0;
};
// Shows a display with the text of a string id; null when none can be shown. Destroying it
// closes it and enables the main window again.
using WaveformProgressFactory = std::function<std::unique_ptr<IWaveformProgress>(std::uint32_t)>;
void SetWaveformProgressFactory(WaveformProgressFactory factory);

// How a background pass reaches its display cache, its owner and its worker.
struct WaveformJobLink {
    WaveformCache* Display = nullptr;
    WaveformJobOwner* Owner = nullptr;
    // 1 when only a time window of the audio is read, from WindowStart ms.
    std::uint8_t Window = 0;
    double WindowStart = 0.0;
    // The worker's stop word: the pass ends when it is not 0.
    const std::atomic<std::int32_t>* StopWord = nullptr;
    // How long the pass sleeps between looks at the pause counters and the display (tests
    // shorten it).
    int SleepMs = 100;
};

// Results of the waveform pass.
enum WaveformResult : std::int32_t {
    kWaveformNothing = 0,
    kWaveformDone = 1,
    kWaveformCancelled = 2
};

// The waveform pass over the reader: 0 no reader (or no block length, or nothing to expect), 1
// peaks present or pass completed, 2 cancelled (the cache is then invalidated).
std::int32_t ComputeWaveformPeaks(WaveformCache& cache, WaveformJobLink* link, int mode,
                                  int effectIndex, IAudioReader* reader, double durationMs,
                                  int sampleRate, int channels, bool sourcePane);
// The peak-only pass: the sample of largest magnitude of the whole audio into the overall peak.
// False without a reader or when the user cancelled.
bool ComputeOverallPeak(WaveformCache& cache, bool withoutDialog, int mode, int effectIndex,
                        IAudioReader* reader, double durationMs, int sampleRate, int channels);
// Copies the source's peaks and header into the target unless the target is dirty.
void CopyWaveformCache(WaveformCache& target, const WaveformCache& source);
inline void InvalidateWaveformCache(WaveformCache& cache, int level) {
    cache.Invalidate(level);
}

} // namespace qc::audio
