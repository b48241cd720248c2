#pragma once
// The player, audio-output and capture objects (registered with the class registry) and what
// tests and tools give them in place of the audio device and the monotonic clock.

#include <functional>

#include "platform/media/core/Player.h"
#include "platform/media/player/AudioSink.h"

namespace media {

struct PlayerEnvironment {
    // The sink of each playing session; empty: the SDL audio device.
    AudioSinkFactory makeSink;
    // Milliseconds of the clock used without sound; empty: the steady clock.
    std::function<double()> monotonicMs;
};

Ref<Object> CreatePlayer(const PlayerEnvironment& environment = {});
// The audio-output object of its own (device list, "UseAudioAPI").
Ref<Object> CreateAudioOutputDevices();
Ref<Object> CreateCapture();

} // namespace media
