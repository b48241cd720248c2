#pragma once
// The main window's tools: the trusted programs of the application's "Tools" folder, the
// updater, the About box and the module windows (burner, converter, downloader, stabilization)
// run modally over the editor. An object of its own, holding the main window.

#include <string>
#include <vector>

#include "platform/window/core/Wnd.h"

namespace qc::ui {

class CQuillcutMainDlg;

class CToolLauncher {
public:
    explicit CToolLauncher(CQuillcutMainDlg& main) : m_Main(main) {}

    // Starts a tool; wait: the editor hides and only repaints until the tool ends.
    void StartSiblingTool(const char* name, bool wait);
    // Starts a trusted program of the application's "Tools" folder with its arguments: its
    // process id, or -1 (missing, untrusted or not started).
    int SpawnSiblingTool(const char* name, const std::vector<std::string>& args);
    // Starts a program nobody waits for (reaped when it ends).
    void StartProgram(const std::vector<std::string>& argv);
    void OnCheckForUpdates();
    void OnAbout();
    // The module window of the command, run modally.
    void RunToolWindow(UINT id);
    // The ribbon's tool commands.
    void OnScreenTool() { StartSiblingTool("Delvia", true); }
    void OnCaptureTool() { StartSiblingTool("Morwen", true); }
    void OnUploadTool() { StartSiblingTool("Sennat", false); }
    void OnVoiceRecorder() { StartSiblingTool("Pirrot", true); }

private:
    CQuillcutMainDlg& m_Main;
};

} // namespace qc::ui
