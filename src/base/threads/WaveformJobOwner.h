#pragma once
// What the background threads' owner shares with a waveform pass: its lock, the two refresh flags
// it sets, and the two pause counters it waits on (the caching pause and the waveform pause). The
// rendering threads are the program's owner; the audio layer's passes reach it through their link.

#include <atomic>
#include <cstdint>
#include <mutex>

namespace qc::audio {

struct WaveformJobOwner {
    std::mutex Lock;
    bool TimelineRefresh = false;
    bool SourcePaneRefresh = false;
    std::atomic<std::int32_t> PauseA{0};
    std::atomic<std::int32_t> PauseB{0};
};

} // namespace qc::audio
