#include "platform/media/player/SdlAudio.h"

#include <SDL.h>

#include <mutex>

#include "platform/win/Log.h"

namespace media {

namespace {

// SDL's audio subsystem is counted: each user starts it and quits it once. Every call into SDL's
// sound takes the lock: SDL hands out device numbers without one, and two devices opened at once
// could fail or get the same number (closing one then closed the other's, whose device played on
// into a sink that was gone).
std::mutex g_sdlLock;

bool StartSdlAudio() {
    std::lock_guard l(g_sdlLock);
    // The audio subsystem starts SDL's events, which would otherwise catch SIGINT and SIGTERM
    // and turn them into quit events that nothing reads: the process keeps its own signals.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        QC_LOG_ERROR("Audio driver not available: %s", SDL_GetError());
        return false;
    }
    return true;
}

void QuitSdlAudio() {
    std::lock_guard l(g_sdlLock);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::vector<std::string> DeviceNames(int capture) {
    std::vector<std::string> names;
    if (!StartSdlAudio())
        return names;
    {
        std::lock_guard l(g_sdlLock);
        const int n = SDL_GetNumAudioDevices(capture);
        for (int i = 0; i < n; ++i)
            if (const char* name = SDL_GetAudioDeviceName(i, capture))
                names.emplace_back(name);
    }
    QuitSdlAudio();
    return names;
}

// Pauses or resumes, and closes, an open device.
void PauseDevice(SDL_AudioDeviceID id, bool paused) {
    std::lock_guard l(g_sdlLock);
    SDL_PauseAudioDevice(id, paused ? 1 : 0);
}

void CloseDevice(SDL_AudioDeviceID id) {
    std::lock_guard l(g_sdlLock);
    SDL_CloseAudioDevice(id);
}

// Opens device `index` (or the default) of a kind; 0 when it does not open.
SDL_AudioDeviceID OpenDevice(std::int32_t index, int capture, SDL_AudioSpec& want,
                             SDL_AudioSpec& have, int allowed) {
    std::lock_guard l(g_sdlLock);
    std::string name;
    if (index >= 0 && index < SDL_GetNumAudioDevices(capture))
        if (const char* n = SDL_GetAudioDeviceName(index, capture))
            name = n;
    SDL_AudioDeviceID id =
        SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), capture, &want, &have, allowed);
    // A device another player holds (a display without a sound server has only one) or none at
    // all: the caller plays without sound, which is no failure of the program.
    if (id == 0)
        QC_LOG_WARNING("Audio device not opened: %s; going on without sound", SDL_GetError());
    return id;
}

class CSdlAudioSink final : public IAudioSink {
public:
    ~CSdlAudioSink() override { Close(); }

    Result Open(std::int32_t device, std::int32_t* rate, std::int32_t* channels) override {
        Close();
        if (!StartSdlAudio())
            return E_FAIL;
        m_sdl = true;
        SDL_AudioSpec want{}, have{};
        want.freq = *rate;
        want.format = AUDIO_S16SYS;
        want.channels = std::uint8_t(*channels);
        want.samples = 1024;
        want.callback = &CSdlAudioSink::Callback;
        want.userdata = this;
        m_device = OpenDevice(device, 0, want, have,
                              SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
        if (m_device == 0) {
            Close();
            return E_FAIL;
        }
        *rate = have.freq;
        *channels = have.channels;
        // Half a second of sound ahead of the device.
        m_ring =
            std::make_unique<CAudioRing>(std::size_t(have.freq) / 2 + have.samples, have.channels);
        return S_OK;
    }
    CAudioRing* Ring() override { return m_ring.get(); }
    void SetPaused(bool paused) override {
        if (m_device)
            PauseDevice(m_device, paused);
    }
    bool FreshRing() override {
        if (!m_device || !m_ring)
            return false;
        auto ring = std::make_unique<CAudioRing>(m_ring->CapacityFrames(), m_ring->Channels());
        {
            // The callback runs under the device's lock: none is running while the rings change.
            std::lock_guard l(g_sdlLock);
            SDL_LockAudioDevice(m_device);
            m_ring.swap(ring);
            SDL_UnlockAudioDevice(m_device);
        }
        return true;
    }
    void Close() override {
        if (m_device)
            CloseDevice(m_device);
        m_device = 0;
        if (m_sdl)
            QuitSdlAudio();
        m_sdl = false;
    }

private:
    static void Callback(void* self, std::uint8_t* stream, int len) {
        auto* sink = static_cast<CSdlAudioSink*>(self);
        const std::size_t frames = std::size_t(len) / (2 * std::size_t(sink->m_ring->Channels()));
        sink->m_ring->Pull(reinterpret_cast<std::int16_t*>(stream), frames);
    }

    SDL_AudioDeviceID m_device = 0;
    bool m_sdl = false;
    std::unique_ptr<CAudioRing> m_ring;
};

} // namespace

std::unique_ptr<IAudioSink> CreateSdlAudioSink() {
    return std::make_unique<CSdlAudioSink>();
}

std::vector<std::string> SdlOutputDeviceNames() {
    return DeviceNames(0);
}

std::vector<std::string> SdlCaptureDeviceNames() {
    return DeviceNames(1);
}

CSdlCaptureDevice::~CSdlCaptureDevice() {
    Close();
}

Result CSdlCaptureDevice::Open(std::int32_t device, std::int32_t* rate, std::int32_t* channels,
                               std::size_t ringFrames) {
    Close();
    if (!StartSdlAudio())
        return E_FAIL;
    m_sdl = true;
    m_ring = std::make_unique<CAudioRing>(ringFrames, *channels);
    SDL_AudioSpec want{}, have{};
    want.freq = *rate;
    want.format = AUDIO_S16SYS;
    want.channels = std::uint8_t(*channels);
    want.samples = 1024;
    want.callback = &CSdlCaptureDevice::Callback;
    want.userdata = this;
    // SDL converts to the format asked for, so the ring's layout stays fixed.
    m_device = OpenDevice(device, 1, want, have, 0);
    if (m_device == 0) {
        Close();
        return E_FAIL;
    }
    return S_OK;
}

void CSdlCaptureDevice::SetPaused(bool paused) {
    if (m_device)
        PauseDevice(m_device, paused);
}

void CSdlCaptureDevice::Close() {
    if (m_device)
        CloseDevice(m_device);
    m_device = 0;
    if (m_sdl)
        QuitSdlAudio();
    m_sdl = false;
}

void CSdlCaptureDevice::Callback(void* self, std::uint8_t* stream, int len) {
    auto* device = static_cast<CSdlCaptureDevice*>(self);
    const std::size_t frames = std::size_t(len) / (2 * std::size_t(device->m_ring->Channels()));
    const std::size_t taken =
        device->m_ring->Write(reinterpret_cast<const std::int16_t*>(stream), frames);
    if (taken < frames)
        device->m_dropped.fetch_add(frames - taken);
}

} // namespace media
