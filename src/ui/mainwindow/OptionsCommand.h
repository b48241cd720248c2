#pragma once
// The main window's options command: the options dialog over the option pages, the running
// program brought in line with what changed after OK, and the look taken anew after a style or
// skin change. It counts the theme broadcasts it sends and works through the services, frame,
// editor page, export window, export view, view commands and tray it is given.

#include "platform/window/core/Wnd.h"

namespace wk {
class CommandBars;
}

namespace qc::ui {

class CExportCommands;
class CMainDlg;
class CQuillcutDlg;
class CTrayCommands;
class CViewCommands;
class IMainWindowFrame;
struct MainWindowServices;

class COptionsCommand {
public:
    COptionsCommand(const MainWindowServices& services, IMainWindowFrame& frame,
                    CQuillcutDlg& editorPage, CMainDlg& converter, CExportCommands& exportCommands,
                    CViewCommands& view, CTrayCommands& tray)
        : m_Services(services), m_Frame(frame), m_EditorPage(editorPage), m_Converter(converter),
          m_Export(exportCommands), m_View(view), m_Tray(tray) {}

    // How many times every window was told the theme changed.
    int GetThemeBroadcasts() const { return m_ThemeBroadcasts; }

    // The options dialog opened on a page (-1: "Paper Settings"); after OK the running program
    // follows the changed settings. The dialog's result.
    INT_PTR ShowOptions(int page);
    // The options dialog with the audio recording page alone (a voice-over build without a
    // recording device); true when closed with OK.
    bool ShowRecorderOptions();
    // The skin and the command-bar style taken anew from the settings (the theme's palette).
    void ReloadLook();
    // After a style or skin change: the look taken anew, the editor page's panes and lists
    // restyled, every window told (10059) and redrawn, the command bars refreshed, and the
    // process's top-level windows told the system colours changed.
    void RefreshTheme();
    // RefershStyle with redraw for the main window's, the scene window's and the two timeline
    // windows' command bars, each when it exists.
    void RefreshPaneStyles();
    // One command-bars object: its bars updated and, with redraw, laid out and repainted with
    // their frame. Null does nothing but the two log lines.
    void RefershStyle(wk::CommandBars* bars, bool redraw);
    // A skin chosen (by command id): kept, saved and taken anew with the theme; the skin in use
    // does nothing.
    void OnSkin(UINT id);

private:
    const MainWindowServices& m_Services;
    IMainWindowFrame& m_Frame;
    CQuillcutDlg& m_EditorPage;
    CMainDlg& m_Converter;
    CExportCommands& m_Export;
    CViewCommands& m_View;
    CTrayCommands& m_Tray;
    int m_ThemeBroadcasts = 0;
};

} // namespace qc::ui
