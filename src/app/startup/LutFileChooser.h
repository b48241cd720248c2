#pragma once
// The LUT commands' file chooser of the running program: the open-file dialog over the main
// window.

namespace qc::app {

// Installs the chooser the LUT effects and the user LUT import ask.
void InstallLutFileChooser();

} // namespace qc::app
