#pragma once
// The properties window of the editor page joined to the program: the scene window's canvas
// selection, its playback and change notices, the application settings of the grid.

#include <functional>

namespace qc::ui {

class CQuillcutDlg;

// isExporting: the main window shows the export view.
void ConnectPropertiesWindow(CQuillcutDlg& page, std::function<bool()> isExporting);

} // namespace qc::ui
