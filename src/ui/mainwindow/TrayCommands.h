#pragma once
// The main window's tray: the notification-area icon with its menu (shown while the setting asks
// for it), the window hidden to it and brought back, the menu's exit, and the switch of the
// setting with its check mark. An object of its own, holding the main window.

#include "platform/window/core/Wnd.h"

namespace qc::ui {

class CQuillcutMainDlg;

class CTrayCommands {
public:
    explicit CTrayCommands(CQuillcutMainDlg& main) : m_Main(main) {}

    // The icon made on first use, then shown or hidden as "MinimizeToTray" says.
    void UpdateTrayIcon();
    void MinimizeToTray();
    // The tray menu's toggle: the window hidden to the tray, or brought back from it.
    void OnTrayToggle();
    void OnTrayExit();
    // The ribbon's switch of the setting (saved), and its check mark.
    void OnMinimizeToTraySwitch();
    void OnUpdateMinimizeToTraySwitch(wk::CmdUI* ui);

private:
    CQuillcutMainDlg& m_Main;
};

} // namespace qc::ui
