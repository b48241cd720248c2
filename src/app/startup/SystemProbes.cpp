#include "app/startup/SystemProbes.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <SDL2/SDL.h>
#include <X11/Xlib.h>

#include "platform/win/Log.h"

namespace qc::app {

namespace {

constexpr std::uint32_t kFail = 0x80004005;

// ALSA prints its complaints (no card, no configuration) on stderr unless given a handler; SDL
// loads the library itself, so the handler is installed through the same shared object.
void AlsaComplaint(const char* file, int line, const char* function, int err, const char* format,
                   ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    QC_LOG_DEBUG("ALSA %s:%d (%s) %s%s%s", file ? file : "", line, function ? function : "", text,
                 err ? ": " : "", err ? std::to_string(err).c_str() : "");
}

void SdlMessage(void*, int, SDL_LogPriority, const char* message) {
    QC_LOG_DEBUG("SDL: %s", message ? message : "");
}

// Sends what the sound libraries say to the log instead of the terminal, once a process.
void RouteSoundMessagesToLog() {
    static const bool routed = [] {
        SDL_LogSetOutputFunction(SdlMessage, nullptr);
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        if (void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
            // Kept loaded: SDL and later users share the handler.
            if (auto set =
                    reinterpret_cast<int (*)(Handler)>(::dlsym(alsa, "snd_lib_error_set_handler")))
                set(AlsaComplaint);
        }
        return true;
    }();
    (void)routed;
}

// Opens and closes a device of the audio subsystem started with the driver (null: SDL's choice).
bool OpenAudioOutput(const char* driver, std::string* why) {
    // SDL leaves the close signals to the program (they would become unread quit events).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const bool started =
        driver ? SDL_AudioInit(driver) == 0 : SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!started) {
        *why = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device != 0)
        SDL_CloseAudioDevice(device);
    else
        *why = SDL_GetError();
    if (driver)
        SDL_AudioQuit();
    else
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return device != 0;
}

} // namespace

std::uint32_t ProbeAudioOutput() {
    RouteSoundMessagesToLog();
    std::string why;
    if (OpenAudioOutput(nullptr, &why))
        return 0;
    // No sound device (a server or a machine without a card): the dummy driver takes the sound,
    // here and for the sound layer's later starts (unless the user chose a driver).
    std::string dummyWhy;
    if (!OpenAudioOutput("dummy", &dummyWhy)) {
        QC_LOG_WARNING("No audio output: %s", why.c_str());
        return kFail;
    }
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    QC_LOG_WARNING("No audio output (%s); sound goes to the dummy driver", why.c_str());
    return 0;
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
