/*
 * Volume, balance and mute become two linear factors, and sound passes from a producer thread to
 * the device through a ring that carries those factors. Write copies frames in and then publishes
 * a write position; Pull copies them out, publishes a read position, scales its own output buffer
 * and adds to the consumed count. Both positions only grow and are taken modulo the capacity when
 * a slot is addressed, so their difference is the fill level.
 */
#include "platform/media/player/AudioSink.h"

#include <algorithm>
#include <cmath>

#include "platform/media/core/Player.h"

namespace media {

double GainFromCentibels(std::int32_t centibels) {
    if (centibels <= kVolumeSilent)
        return 0.0;
    if (centibels >= 0)
        return 1.0;
    // Hundredths of a decibel on amplitude, hence 2000: -600 gives 10^-0.3, about 0.501.
    return std::pow(10.0, centibels / 2000.0);
}

void ChannelGains(std::int32_t volume, std::int32_t balance, bool mute, double* left,
                  double* right) {
    const double v = mute ? 0.0 : GainFromCentibels(volume);
    *left = v * (balance > 0 ? GainFromCentibels(-balance) : 1.0);
    *right = v * (balance < 0 ? GainFromCentibels(balance) : 1.0);
}

void ApplyGains(std::int16_t* samples, std::size_t frames, std::int32_t channels, double left,
                double right) {
    if (left == 1.0 && right == 1.0)
        return;
    const double other = std::max(left, right);
    for (std::size_t f = 0; f < frames; ++f)
        for (std::int32_t c = 0; c < channels; ++c) {
            // Mono has no sides, so it takes the louder factor; balance alone does not quiet it.
            const double g = channels == 1 ? other : c == 0 ? left : c == 1 ? right : other;
            std::int16_t& s = samples[f * std::size_t(channels) + std::size_t(c)];
            s = std::int16_t(std::clamp(std::lround(s * g), -32768L, 32767L));
        }
}

CAudioRing::CAudioRing(std::size_t capacityFrames, std::int32_t channels)
    : m_data(capacityFrames * std::size_t(channels)), m_capacity(capacityFrames),
      m_channels(channels) {}

std::size_t CAudioRing::QueuedFrames() const {
    return std::size_t(m_writePos.load(std::memory_order_acquire) -
                       m_readPos.load(std::memory_order_acquire));
}

std::size_t CAudioRing::FreeFrames() const {
    return m_capacity - QueuedFrames();
}

std::size_t CAudioRing::Write(const std::int16_t* samples, std::size_t frames) {
    const std::uint64_t w = m_writePos.load(std::memory_order_relaxed);
    const std::size_t n = std::min(frames, FreeFrames());
    const std::size_t ch = std::size_t(m_channels);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t slot = std::size_t((w + i) % m_capacity);
        std::copy_n(samples + i * ch, ch, m_data.data() + slot * ch);
    }
    // The release pairs with the acquire in QueuedFrames: a consumer that sees the new position
    // also sees the samples behind it.
    m_writePos.store(w + n, std::memory_order_release);
    return n;
}

std::size_t CAudioRing::Pull(std::int16_t* out, std::size_t frames) {
    const std::uint64_t r = m_readPos.load(std::memory_order_relaxed);
    const std::size_t n = std::min(frames, QueuedFrames());
    const std::size_t ch = std::size_t(m_channels);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t slot = std::size_t((r + i) % m_capacity);
        std::copy_n(m_data.data() + slot * ch, ch, out + i * ch);
    }
    std::fill(out + n * ch, out + frames * ch, std::int16_t(0));
    // The slots are given back only once copied out; the producer may overwrite them from here on.
    m_readPos.store(r + n, std::memory_order_release);
    ApplyGains(out, n, m_channels, m_left.load(), m_right.load());
    m_consumed.fetch_add(n, std::memory_order_acq_rel);
    return n;
}

void CAudioRing::SetGains(double left, double right) {
    m_left.store(left);
    m_right.store(right);
}

} // namespace media
