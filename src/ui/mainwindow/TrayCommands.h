#pragma once
// The main window's tray: the notification-area icon with its menu (shown while the setting asks
// for it), the window hidden to it and brought back, the menu's exit, and the switch of the
// setting with its check mark. It keeps whether the window is in the tray and is given the frame
// and the tray icon.

#include "platform/window/core/TrayIcon.h"
#include "platform/window/core/Wnd.h"

namespace qc::ui {

class IMainWindowFrame;

class CTrayCommands {
public:
    CTrayCommands(IMainWindowFrame& frame, wk::TrayIcon& icon) : m_Frame(frame), m_TrayIcon(icon) {}

    // The window is hidden in the tray.
    bool IsInTray() const { return m_bInTray; }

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
    IMainWindowFrame& m_Frame;
    wk::TrayIcon& m_TrayIcon;
    bool m_bInTray = false;
};

} // namespace qc::ui
