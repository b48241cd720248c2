// The main window's tray icon, its menu and the setting that shows it.

#include "ui/mainwindow/TrayCommands.h"
#include "platform/window/core/Menu.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/mainwindow/QuillcutMainDlg.h"

namespace qc::ui {

void CTrayCommands::UpdateTrayIcon() {
    wk::TrayIcon& icon = m_TrayIcon;
    // The menu and icon are built on the first call; later calls go straight to showing or hiding.
    if (!icon.IsCreated()) {
        wk::Menu menu;
        menu.AppendMenu(wk::MF_STRING, ID_TRAY_TOGGLE, "Minimize / Maximize to tray");
        menu.AppendMenu(wk::MF_SEPARATOR, 0, "");
        menu.AppendMenu(wk::MF_STRING, ID_TRAY_EXIT, "Exit");
        icon.Create(kProgramTitle, &m_Frame.Window(), 128, menu, ID_TRAY_TOGGLE);
    }
    if (settings::GetAppParams().MinimizeToTray)
        icon.ShowIcon();
    else
        icon.HideIcon();
}

// The flag is set here as well as in OnTrayToggle, so a window hidden by a direct call is still
// brought back by the next toggle.
void CTrayCommands::MinimizeToTray() {
    wk::TrayIcon::MinimizeToTray(&m_Frame.Window());
    m_bInTray = true;
}

void CTrayCommands::OnTrayToggle() {
    if (m_bInTray) {
        wk::TrayIcon::MaximizeFromTray(&m_Frame.Window());
        m_bInTray = false;
    } else {
        MinimizeToTray();
    }
}

// WM_CLOSE is posted rather than handled inside the menu command, so this handler returns before
// the window begins to close.
void CTrayCommands::OnTrayExit() {
    m_Frame.Window().PostMessage(wk::WM_CLOSE);
}

// The icon follows the flipped value before the settings are saved.
void CTrayCommands::OnMinimizeToTraySwitch() {
    auto& params = settings::GetAppParams();
    params.MinimizeToTray = params.MinimizeToTray ? 0 : 1;
    UpdateTrayIcon();
    m_Frame.SaveSettings();
}

void CTrayCommands::OnUpdateMinimizeToTraySwitch(wk::CmdUI* ui) {
    ui->SetCheck(settings::GetAppParams().MinimizeToTray ? 1 : 0);
}

} // namespace qc::ui
