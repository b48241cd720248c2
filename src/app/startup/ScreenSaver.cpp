#include "app/startup/ScreenSaver.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <mutex>

namespace qc::app {

void ResetScreenSaver() {
    // One connection of our own for the run, opened on first use.
    static std::mutex lock;
    static Display* display = nullptr;
    static bool tried = false;
    std::lock_guard l(lock);
    if (!tried) {
        tried = true;
        if (std::getenv("DISPLAY"))
            display = XOpenDisplay(nullptr);
    }
    if (display) {
        XResetScreenSaver(display);
        XFlush(display);
    }
}

} // namespace qc::app
