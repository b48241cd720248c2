#pragma once
// The sound path of the player and the capture: a single-producer single-consumer ring of
// interleaved 16-bit samples with the gains applied where the device takes them, and the sink
// (the audio device, or a test double pulled on virtual time) that drains it.
//
// The device's consumer never blocks: it takes what the ring holds and pads with silence. The
// count of consumed frames (never the padding) is the player's audio clock.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/core/Object.h"

namespace media {

// A gain factor for hundredths of a decibel (0 -> 1, -10000 and below -> 0).
double GainFromCentibels(std::int32_t centibels);
// Left and right factors of a volume and balance (negative balance lowers the right channel).
void ChannelGains(std::int32_t volume, std::int32_t balance, bool mute, double* left,
                  double* right);
// Applies left/right gains to interleaved frames (channel 0 left, 1 right, others the louder of
// the two); a gain of exactly 1 leaves the samples as they are.
void ApplyGains(std::int16_t* samples, std::size_t frames, std::int32_t channels, double left,
                double right);

class CAudioRing {
public:
    CAudioRing(std::size_t capacityFrames, std::int32_t channels);
    std::int32_t Channels() const { return m_channels; }
    std::size_t CapacityFrames() const { return m_capacity; }
    std::size_t FreeFrames() const;
    std::size_t QueuedFrames() const;
    // Producer: copies up to `frames` frames; returns how many fitted.
    std::size_t Write(const std::int16_t* samples, std::size_t frames);
    // Consumer: fills `frames` frames, the ring's first and then silence, applying the gains;
    // returns the frames taken from the ring.
    std::size_t Pull(std::int16_t* out, std::size_t frames);
    // Frames the consumer has taken since the ring was made.
    std::uint64_t ConsumedFrames() const { return m_consumed.load(std::memory_order_acquire); }
    void SetGains(double left, double right);

private:
    std::vector<std::int16_t> m_data;
    std::size_t m_capacity;
    std::int32_t m_channels;
    std::atomic<std::uint64_t> m_readPos{0};
    std::atomic<std::uint64_t> m_writePos{0};
    std::atomic<std::uint64_t> m_consumed{0};
    std::atomic<double> m_left{1.0};
    std::atomic<double> m_right{1.0};
};

// The device side of a playing player: opened for a wanted rate and channel count, it answers
// the format it runs at and drains the ring it is given.
class IAudioSink {
public:
    virtual ~IAudioSink() = default;
    // Opens the device; rate and channels are in/out (the device's format). E_FAIL when there is
    // no device. device: an index into the output devices, -1 for the default.
    virtual Result Open(std::int32_t device, std::int32_t* rate, std::int32_t* channels) = 0;
    // The ring the device drains (after Open), owned by the sink.
    virtual CAudioRing* Ring() = 0;
    virtual void SetPaused(bool paused) = 0;
    virtual void Close() = 0;
    // On an open, paused device: an empty ring in place of the one it drained, so that the
    // device serves the next session without being closed and opened again. False when the sink
    // cannot (it is then opened again).
    virtual bool FreshRing() { return false; }
};

// Makes the sink of a playing player (one per playing player).
using AudioSinkFactory = std::function<std::unique_ptr<IAudioSink>()>;

} // namespace media
