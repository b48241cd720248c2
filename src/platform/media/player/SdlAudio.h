#pragma once
// SDL2 audio: the output sink of a playing player, the names of the output and capture devices,
// and a capture device feeding a ring. With no usable driver (SDL_AUDIODRIVER naming one that
// fails, or no device) opening fails and the callers go on without sound.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/player/AudioSink.h"

namespace media {

std::unique_ptr<IAudioSink> CreateSdlAudioSink();
// Device names as SDL lists them; empty when the audio driver does not start.
std::vector<std::string> SdlOutputDeviceNames();
std::vector<std::string> SdlCaptureDeviceNames();

// A capture device writing interleaved 16-bit frames into a ring as they arrive; frames that do
// not fit are dropped (counted).
class CSdlCaptureDevice {
public:
    ~CSdlCaptureDevice();
    // device: an index into SdlCaptureDeviceNames, -1 the default. rate and channels in/out.
    Result Open(std::int32_t device, std::int32_t* rate, std::int32_t* channels,
                std::size_t ringFrames);
    CAudioRing* Ring() { return m_ring.get(); }
    void SetPaused(bool paused);
    void Close();
    std::uint64_t DroppedFrames() const { return m_dropped.load(); }

private:
    static void Callback(void* self, std::uint8_t* stream, int len);
    std::uint32_t m_device = 0;
    bool m_sdl = false;
    std::unique_ptr<CAudioRing> m_ring;
    std::atomic<std::uint64_t> m_dropped{0};
};

} // namespace media
