#pragma once
// The properties window of the editor page joined to the program: the scene window's canvas
// selection, its playback and change notices, the application settings of the grid.

namespace qc::ui {

class CQuillcutDlg;
class CQuillcutMainDlg;

void ConnectPropertiesWindow(CQuillcutDlg& page, CQuillcutMainDlg& main);

} // namespace qc::ui
