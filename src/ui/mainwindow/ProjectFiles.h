#pragma once
// The main window's project files: opening (with the autosave and ".bak" recovery), saving and
// packing, closing, the projects explorer's items, and the autosave of the idle pass. It owns the
// explorer's model and items and the editor page's shell, and works through the window's services
// and frame, the editor page, the movement maps and the ribbon's galleries it is given.

#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/mainwindow/ProjectShell.h"

namespace qc::project {
class ICloudClient;
}

namespace qc::ui {

class CMovementMaps;
class CQuillcutDlg;
class IMainWindowFrame;
class RibbonGalleries;
struct MainWindowServices;

class CProjectFiles {
public:
    CProjectFiles(const MainWindowServices& services, IMainWindowFrame& frame,
                  CQuillcutDlg& editorPage, CMovementMaps& moveMaps, RibbonGalleries& galleries)
        : m_Services(services), m_Frame(frame), m_EditorPage(editorPage), m_MoveMaps(moveMaps),
          m_Galleries(galleries) {}

    // The editor page's shell and explorer tree the files use unless the services give theirs.
    void SetPageShell(std::unique_ptr<IEditorShell> shell, std::unique_ptr<IProjectsTree> tree);
    // The explorer's own model.
    CProjectsTreeModel& TreeModel() { return m_TreeModel; }
    // Seconds added to the clock (the automation's "time offset").
    void SetTimeOffset(double seconds) { m_TimeOffsetSeconds = seconds; }
    double GetTimeOffset() const { return m_TimeOffsetSeconds; }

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

    const MainWindowServices& m_Services;
    IMainWindowFrame& m_Frame;
    CQuillcutDlg& m_EditorPage;
    CMovementMaps& m_MoveMaps;
    RibbonGalleries& m_Galleries;
    CProjectsTreeModel m_TreeModel;
    std::unique_ptr<IEditorShell> m_pPageShell;
    std::unique_ptr<IProjectsTree> m_pExplorerTree;
    std::map<const project::CProject*, TreeItem> m_ProjectItems;
    double m_TimeOffsetSeconds = 0;
};

} // namespace qc::ui
