#pragma once
// The main window's project commands: new projects and scenes, the save commands, the user
// styles project, placing media files and the commands only handed on to another window. The
// start page's owner. An object of its own, holding the main window.

#include <string>
#include <vector>

#include "platform/window/core/Wnd.h"
#include "ui/start/WelcomePage.h"

namespace qc::project {
class CProject;
}

namespace qc::ui {

class CQuillcutMainDlg;

class CProjectCommands final : public IStartPageOwner {
public:
    explicit CProjectCommands(CQuillcutMainDlg& main) : m_Main(main) {}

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

    CQuillcutMainDlg& m_Main;
};

} // namespace qc::ui
