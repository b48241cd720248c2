#include "app/startup/SystemProbes.h"

#include <SDL2/SDL.h>
#include <X11/Xlib.h>

namespace qc::app {

std::uint32_t ProbeAudioOutput() {
    constexpr std::uint32_t kFail = 0x80004005;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return kFail;
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device != 0)
        SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return device != 0 ? 0 : kFail;
}

bool CScreenSaverGuard::SuspendIfActive() {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XGetScreenSaver(display, &m_timeout, &m_interval, &m_preferBlanking, &m_allowExposures);
    const bool active = m_timeout > 0;
    if (!active) {
        XCloseDisplay(display);
        return false;
    }
    // The connection stays open while the saver is off: the server may drop the settings of a
    // client that disconnects.
    XSetScreenSaver(display, 0, m_interval, m_preferBlanking, m_allowExposures);
    XSync(display, False);
    m_display = display;
    m_suspended = true;
    return true;
}

void CScreenSaverGuard::Restore() {
    if (!m_suspended)
        return;
    m_suspended = false;
    Display* display = static_cast<Display*>(m_display);
    m_display = nullptr;
    XSetScreenSaver(display, m_timeout, m_interval, m_preferBlanking, m_allowExposures);
    XSync(display, False);
    XCloseDisplay(display);
}

} // namespace qc::app
