#pragma once
// Start-up probes of the desktop: the audio output (never fails the start) and the screen saver,
// which is switched off while the editor runs and restored afterwards.

#include <cstdint>

namespace qc::app {

// Opens and closes the default audio output; 0 when it opened, else E_FAIL. What the sound
// libraries say goes to the log, not the terminal. Without a sound device the dummy driver takes
// the sound (one warning in the log) and the probe answers 0.
std::uint32_t ProbeAudioOutput();

class CScreenSaverGuard {
public:
    CScreenSaverGuard() = default;
    ~CScreenSaverGuard() { Restore(); }
    CScreenSaverGuard(const CScreenSaverGuard&) = delete;
    CScreenSaverGuard& operator=(const CScreenSaverGuard&) = delete;

    // Whether the screen saver is active (a timeout above 0); when it is, it is switched off.
    bool SuspendIfActive();
    // Switches a suspended screen saver back on with its former settings.
    void Restore();

private:
    bool m_suspended = false;
    void* m_display = nullptr; // the X connection that switched the saver off
    int m_timeout = 0, m_interval = 0, m_preferBlanking = 0, m_allowExposures = 0;
};

} // namespace qc::app
