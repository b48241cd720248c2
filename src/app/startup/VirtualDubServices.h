#pragma once
// The windows the VirtualDub filter effect asks for: the import's open-file dialog, the properties
// window's refresh and the main window while a filter's dialog is open.

namespace qc::app {

void InstallVirtualDubServices();

} // namespace qc::app
