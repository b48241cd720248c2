/*
 * Resets a cached waveform to empty while holding both locks, so no other holder of either sees it
 * half cleared.
 */
#include "audio/reader/WaveformCache.h"

#include <algorithm>
#include <mutex>

namespace qc::audio {

void WaveformCache::Invalidate(int level) {
    std::lock_guard computation(ComputationLock);
    std::lock_guard data(DataLock);
    (void)Peaks.Resize(0); // back to the inline room: cannot fail
    Capacity = 0;
    Duration = 0.0;
    Count = 0;
    Total = 0;
    WaveformPeak = 0;
    OverallPeak = 0;
    // A lower level keeps the stored one: 10, then 2, leaves 10.
    InvalidationLevel.store(std::max(InvalidationLevel.load(), level));
    Dirty.store(1);
}

} // namespace qc::audio
