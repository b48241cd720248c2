#pragma once
// The main window's project commands: new projects and scenes, the save commands, the user
// styles project, placing media files and the commands only handed on to another window. The
// start page's owner. It works through the project files and the export view it is given, the
// window's services and the window's frame.

#include <string>
#include <vector>

#include "platform/window/core/Wnd.h"
#include "ui/start/WelcomePage.h"

namespace qc::project {
class CProject;
}

namespace qc::ui {

class CExportCommands;
class CProjectFiles;
class IMainWindowFrame;
struct MainWindowServices;

class CProjectCommands final : public IStartPageOwner {
public:
    CProjectCommands(const MainWindowServices& services, IMainWindowFrame& frame,
                     CProjectFiles& files, CExportCommands& exportCommands)
        : m_Services(services), m_Frame(frame), m_Files(files), m_Export(exportCommands) {}

    void OnProjectCommand(UINT id);
    bool OpenProjectFile(const std::string& path) override;
    void NewProject(int mode) override;
    // The new-project settings for capturing (modes 4 and 5; the dialog comes later).
    void ShowProjectSettings(int mode) override;
    std::vector<std::string> GetRecentFiles() override;
    void OpenUserStyles();
    // The new-project wizard's capture tools start through the main window's launcher.
    void PrepareCaptureTools();

private:
    void SaveCommand(UINT id);
    void SceneCommand(UINT id);
    void LoadScenes();
    void PlaceMediaFiles(project::CProject& project, const std::vector<std::string>& files);

    const MainWindowServices& m_Services;
    IMainWindowFrame& m_Frame;
    CProjectFiles& m_Files;
    CExportCommands& m_Export;
};

} // namespace qc::ui
