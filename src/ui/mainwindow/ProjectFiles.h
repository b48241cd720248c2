#pragma once
// The main window's project files: opening (with the autosave and ".bak" recovery), saving and
// packing, closing, the projects explorer's items, and the autosave of the idle pass. An object
// of its own, holding the main window whose pages, tree and services it uses.

#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/mainwindow/ProjectShell.h"

namespace qc::project {
class ICloudClient;
}

namespace qc::ui {

class CQuillcutMainDlg;

class CProjectFiles {
public:
    explicit CProjectFiles(CQuillcutMainDlg& main) : m_Main(main) {}

    bool OpenProjectFile(const std::string& path);
    // kind 1: the user styles project; 2: a new project (not in the recent list).
    void AddProjectToEditor(project::CProject& project, int kind);
    std::shared_ptr<project::ICloudClient> ConnectCloudClient();
    CloudCredentials AskCloudCredentials(const CloudCredentials& given);
    // Saving and closing: {dialog result (5 without a project), saved}.
    std::pair<INT_PTR, bool> SaveProjectAs(wk::Wnd* owner, project::CProject* project, bool pack,
                                           const std::shared_ptr<project::ICloudClient>& client);
    bool SaveProjectTo(wk::Wnd* owner, project::CProject* project, const std::string& path,
                       bool pack, const std::shared_ptr<project::ICloudClient>& client);
    bool AskToSaveBeforeClose(project::CProject& project, bool refreshOnSave);
    bool CloseCurrentProject(bool askConfirmation, int endMode);
    void CloseAllProjects();
    void RemoveProjectFromEditor(project::CProject* project);
    void RefreshSceneItems(project::CProject* project);
    // The autosave step of the idle pass.
    void AutoSaveIfDue();
    IProjectsTree& ProjectsTree();
    TreeItem GetProjectItem(const project::CProject* project) const;

    // The windows and services the project commands reach (services given in place of the
    // editor page's own win).
    IEditorShell& Shell();
    std::unique_ptr<IProgressPort> MakeProgress(const std::string& text, bool live);
    std::vector<std::string> ChooseFiles(const FileChoice& choice);
    // The clock moved by the automation's time offset.
    std::time_t Now() const;
    void BringToFront();
    void AddRecentFile(const std::string& path);

private:
    void RecoverAutoSave(project::CProject& project, const std::string& path,
                         std::string& openPath);

    CQuillcutMainDlg& m_Main;
};

} // namespace qc::ui
