#pragma once
// AudioLevelHistory: the peak level of the audio in short blocks of time, read from an audio reader
// and drawn as a filled envelope mirrored about the horizontal centre line, the current time at the
// centre of the picture, one window of the past to its left and the audio read ahead to its right.
// The blocks live in one aligned float buffer that advances in whole seconds, so reading and moving
// happen about once a second rather than every frame.

#include <cstddef>
#include <cstdint>

#include "model/objectbase/ModelInterfaces.h"

namespace qc::levelstrip {

// Mixing mode that counts every sample of every channel.
constexpr int kMixChannels = 256;
// Most blocks one history holds (64 MiB of peaks); larger settings do not allocate.
constexpr std::int64_t kMaxLevelBlocks = std::int64_t(1) << 24;

struct AudioLevelHistory {
    int Resolution = 200;           // blocks per second
    double EndTime = -1.0;          // ms where the last stored block ends; -1 when empty
    double StartTime = 0.0;         // ms where block 0 starts
    double LookAhead = 2000.0;      // ms read beyond two windows on a restart
    double Window = 5000.0;         // ms shown on each side of the current time
    std::int64_t Capacity = 0;      // blocks the buffer holds
    std::int64_t Count = 0;         // blocks stored
    int BlockDuration = 5;          // ms per block
    float* Peaks = nullptr;         // one peak per block (0 to 32768), 128-byte aligned
    float PeakHoldThreshold = 0.2f; // a new maximum replaces the held one at (1 - this) of it
    double MarkerHalfWidth = 0.5;   // pixels
    std::uint32_t MarkerColor = 0xFF0040FF; // red in the low byte, then green, blue, alpha
    bool DrawMarker = true;
    bool DrawCentreBand = false;
    std::uint32_t BandColor = 0; // blue in the low byte, red in byte 2; drawn opaque
    double BandHalfHeight = 1.0; // pixels
    bool DrawOutline = true;
    double OutlineWidth = 1.0;               // pixels
    std::uint32_t OutlineColor = 0xFF00FF00; // as the band colour
    int ChannelStride = 1;                   // step between the samples read
    int ChannelOffset = 0;                   // first sample read of each buffer
    std::uint32_t FillColor = 0xFF96FF96;    // as the marker colour
    bool PerPixelMaximum = false;            // one envelope point per pixel column
    bool AntiAliasing = true;                // else all-or-nothing pixel coverage
    double PeakTime = -1.0;                  // ms of the held peak
    float PeakValue = -1.0f;                 // the held peak; -1 = none

    // Where the reader stands (ms): the last seek plus the audio taken from it since.
    double ReaderPosition = 0.0;
    // Times the stored peaks were moved forward (the history advanced).
    std::int64_t BlockMoves = 0;

    AudioLevelHistory();
    ~AudioLevelHistory();
    AudioLevelHistory(const AudioLevelHistory&) = delete;
    AudioLevelHistory& operator=(const AudioLevelHistory&) = delete;

    // Frees the peak buffer.
    void Destroy();
    // Blocks per second; the block duration is max(1, ceil(1000 / resolution)). When either
    // changes, the stored peaks go (and the buffer too with release) and a buffer is allocated.
    void SetResolution(int resolution, bool release);
    void SetFillColor(std::uint32_t value) { FillColor = value; }
    // The settings of another history (not its peaks).
    void CopySettings(const AudioLevelHistory& from);
    // Blocks the window, its twin and the look-ahead need at the resolution; -1 when that does not
    // fit (beyond kMaxLevelBlocks, or not a number).
    std::int64_t NeededCapacity() const;
    // Makes sure the buffer holds the needed blocks; false (capacity, window and look-ahead 0)
    // when it cannot be had.
    bool Allocate();
    bool HasBuffer() const { return Peaks != nullptr && Capacity != 0; }
    void ReleaseBuffer();
    void Reset();
    // Mixing mode kMixChannels reads every sample; any other reads one channel of `channels`.
    void SelectChannel(int mixingMode, int channels);
    // Brings the stored blocks in line with the current time (ms); audio is read up to `limit` ms.
    void Update(IAudioReader& reader, double now, double limit);
    // Reads ms of audio in steps of at most a second and appends their blocks.
    void Fill(IAudioReader& reader, double ms);
    // Appends the blocks of the first ms of the reader's buffered audio.
    void AddBlocks(IAudioReader& reader, int ms);
    // Draws the strip into a 32-bit BGRA picture; row y is at pixels + y × stride (a negative
    // stride is a bottom-up picture). Clear fills it with background, else with zeros.
    void Draw(std::uint8_t* pixels, std::ptrdiff_t stride, int width, int height, bool clear,
              std::uint32_t background, double now) const;

private:
    void StorePeak(float peak);
    void FindHeldPeak();
};

// The history's initial settings, its peaks dropped.
void InitAudioLevelHistory(AudioLevelHistory& history);
// Reads until the reader holds at least ms of audio; the ms it holds, or -1 when it fails.
int ReadAudioMilliseconds(const AudioLevelHistory& history, IAudioReader& reader, double ms);
// Copies row centreRow + i to row centreRow - 1 - i for every i below
// min(height - centreRow, centreRow).
void MirrorRows(std::uint8_t* pixels, std::ptrdiff_t stride, int centreRow, int height, int width);

} // namespace qc::levelstrip
