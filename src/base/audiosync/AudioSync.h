#pragma once
// Synchronisation of two recordings by their sound: finds by how much the second source's audio is
// shifted against the first's. A ten-second reference from the first source is slid over the whole
// second source by FFT cross-correlation; a correlation peak that stands out is confirmed block by
// block with a comparer. All audio is analysed as mono 16-bit PCM at 8000 samples per second.

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/win/WinTypes.h"

namespace qc {

constexpr int kSyncSampleRate = 8000;

// What the synchronisation needs of a media source whose audio is delivered as 8000 Hz mono 16-bit
// PCM.
class IAudioSyncSource {
public:
    virtual ~IAudioSyncSource() = default;
    // Seeks all streams to a position in milliseconds.
    virtual HRESULT SeekAudio(double positionMs) = 0;
    // Reads up to durationMs of audio into samples (replacing their content); false when nothing
    // comes (the end, or audio that cannot be decoded any further).
    virtual bool ReadAudio(double durationMs, std::vector<std::int16_t>& samples) = 0;
    // The duration in milliseconds.
    virtual double GetDuration() = 0;
};

// Progress: always 0, the current amount and the total amount.
using AudioSyncProgress =
    std::function<void(std::int32_t, std::uint64_t current, std::uint64_t total)>;

// Collects audio and hands out its oldest part.
class CAudioAccumulator {
public:
    void Append(const std::vector<std::int16_t>& samples);
    double HeldDurationMs() const;
    // Removes and returns the oldest durationMs of the held audio (less when less is held).
    std::vector<std::int16_t> TakeOldest(double durationMs);

private:
    std::deque<std::int16_t> m_samples;
};

// Compares two blocks of float samples. The distance is 10 × ‖a − b‖ / (‖a‖ + ‖b‖): 0 for equal
// blocks, about 7.07 for unrelated blocks of equal energy, 10 for opposite ones. For blocks of
// equal energy a distance below 5.0 (the threshold the search uses) means a correlation coefficient
// above 0.5. Two silent blocks are alike (0).
class CAudioComparer {
public:
    double Distance(const float* a, std::size_t lengthA, const float* b, std::size_t lengthB) const;
};

struct AudioSyncCandidate {
    float peak = 0;
    std::uint64_t index = 0; // global sample index of the correlation peak in the second source
    double fraction = 0;     // share of alike blocks
    double timeMs = 0;       // where the match starts in the second source
};

struct AudioSyncSearch {
    const float* reference = nullptr;
    std::uint64_t referenceLength = 0;
    std::int64_t budget = 0; // samples of the second source to search
    double foundPeak = 0;
    std::uint64_t foundIndex = 0;
    double foundTimeMs = 0;
    std::deque<AudioSyncCandidate> candidates; // newest first, at most 3
};

struct AudioSyncResult {
    bool found = false;
    double offsetMs = 0; // match time in the second source minus the reference start in the first
};

// Result codes of ScanForReference.
enum : std::int32_t {
    kScanFound = 0,
    kScanEnded = 1,
    kScanNoComparer = -100,
    kScanNoWorkSize = -200,
    kScanNoMemory = -300,
    kScanCorrelationFailed = -500,
};

// accurate selects the detection threshold 1.3; otherwise 0.55.
AudioSyncResult SyncSourcesByAudio(bool accurate, IAudioSyncSource& first, IAudioSyncSource& second,
                                   AudioSyncProgress progress);
bool AccumulateReferenceAudio(CAudioAccumulator& accumulator, IAudioSyncSource& first,
                              AudioSyncProgress progress);
std::int32_t ScanForReference(double threshold, IAudioSyncSource& second, AudioSyncSearch& search,
                              std::uint64_t refill, std::uint64_t windowLength,
                              AudioSyncProgress progress);
// Appends up to count samples (as floats in −1 … 1) to the window.
void ReadSourceAudio(IAudioSyncSource& source, std::vector<float>& window, std::uint64_t count);
struct AudioMatch {
    bool confirmed = false;
    double fraction = 0;
};
AudioMatch ConfirmAudioMatch(const CAudioComparer* comparer, const float* reference,
                             std::uint64_t referenceLength, const float* segment,
                             std::uint64_t length);

} // namespace qc
