#pragma once
// The display kept awake: the X server's screen saver timer starts again (nothing without a
// display).

namespace qc::app {

void ResetScreenSaver();

} // namespace qc::app
