#pragma once
// The main window's tools: the trusted programs of the application's "Tools" folder, the
// updater, the About box and the module windows (burner, converter, downloader, stabilization)
// run modally over the editor. It owns the module window that runs and the DVD folder the next
// burner window burns, and works through the services and the frame it is given.

#include <memory>
#include <string>
#include <vector>

#include "platform/window/core/Wnd.h"

namespace qc::ui {

class CMainDlg;
class IMainWindowFrame;
struct MainWindowServices;

class CToolLauncher {
public:
    CToolLauncher(const MainWindowServices& services, IMainWindowFrame& frame)
        : m_Services(services), m_Frame(frame) {}

    // The module window that runs (null: none).
    CMainDlg* GetToolWindow() const { return m_pToolDlg.get(); }
    // The DVD folder of a finished export the next burner window burns.
    void SetBurnerDvdFolder(std::string folder) { m_strBurnerDvdFolder = std::move(folder); }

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
    const MainWindowServices& m_Services;
    IMainWindowFrame& m_Frame;
    std::unique_ptr<CMainDlg> m_pToolDlg;
    std::string m_strBurnerDvdFolder;
};

} // namespace qc::ui
