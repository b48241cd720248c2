// The main window's project files: opening (with the autosave and ".bak" recovery), the switch
// between the start page and the editor, saving and packing, closing, the explorer's items, and
// the autosave of the idle pass.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "base/appparams/AppParameters.h"
#include "base/messages/Message.h"
#include "model/project/ProjectFileChoice.h"
#include "model/project/ProjectsManager.h"
#include "model/project/SceneSettings.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "platform/window/core/CommonDialogs.h"
#include "settings/params/AppParams.h"
#include "ui/mainwindow/ProjectFiles.h"
#include "ui/mainwindow/QuillcutMainDlg.h"
#include "ui/taskmessage/MessageBoxes.h"
#include "ui/taskmessage/TaskMessage.h"

namespace qc::ui {

namespace fs = std::filesystem;

namespace {

// Each call ORs one of these with the button flags. Two of them must not be combined: 0x100 |
// 0x200 is 0x300, which already is kInformation.
constexpr DWORD kWarning = 0x100, kError = 0x200, kInformation = 0x300, kConfirmation = 0x500;
// The three colour bytes are equal, so the red and blue order of a COLORREF makes no difference
// here.
constexpr COLORREF kGreyText = 0x6D6D6D;

// A message by language key, or its English text where the language files have none.
INT_PTR AskKeyMessage(const char* key, const char* english, DWORD flags, wk::Wnd* owner) {
    msg::CMessage message(key, flags, 0);
    // A switched-off message counts as accepted: a question with a Yes button answers IDYES,
    // anything else IDOK. With "Messages.AutoSaveMoreLater" off, RecoverAutoSave therefore takes
    // the newer autosaved copy without asking.
    if (!message.IsEnabled())
        return (flags & msg::kYes) ? wk::IDYES : wk::IDOK;
    if (message.LoadTexts().content.empty())
        return ShowTaskMessage("", english, flags, owner, 0, nullptr, 0, nullptr);
    // The answer starts as 0, which is neither IDYES nor IDOK, so callers that compare with IDYES
    // take an unset answer as a refusal.
    INT_PTR answer = 0;
    msg::ShowMessage(answer, message, owner);
    return answer;
}

// The folder and name are joined as they are, so the folder has to end with its separator. An
// empty folder never matches; otherwise a bare relative "userstyles.vproj" would pass for the
// user's own styles file.
bool SameFolderFile(const std::string& path, const std::string& folder, const char* name) {
    if (folder.empty())
        return false;
    return text::EqualsNoCase(path, folder + name);
}

} // namespace

// The shell given by the services wins, then the page's own, then a shared static base object, so
// callers need no null check. The result can change after SetPageShell, which is why the methods
// here ask for it again at each use instead of keeping the reference.
IEditorShell& CProjectFiles::Shell() {
    static IEditorShell none;
    if (m_Services.project.editor)
        return *m_Services.project.editor;
    return m_pPageShell ? *m_pPageShell : none;
}

// Takes ownership of both and destroys the ones held before, which ends references handed out
// earlier by Shell() and ProjectsTree(). The handles in m_ProjectItems belong to the tree that
// issued them, so a swap belongs before the first project is added.
void CProjectFiles::SetPageShell(std::unique_ptr<IEditorShell> shell,
                                 std::unique_ptr<IProjectsTree> tree) {
    m_pPageShell = std::move(shell);
    m_pExplorerTree = std::move(tree);
}

// Same order of choice as Shell(), but the last resort is the member m_TreeModel, so project items
// can be kept even with no explorer tree set.
IProjectsTree& CProjectFiles::ProjectsTree() {
    if (m_Services.project.tree)
        return *m_Services.project.tree;
    return m_pExplorerTree ? *m_pExplorerTree : m_TreeModel;
}

// The result can be null when the factory supplies none, so callers test it before each use. Live
// text is switched on before the first text is set; the callers here ask for it only with cloud
// transfers.
std::unique_ptr<IProgressPort> CProjectFiles::MakeProgress(const std::string& text, bool live) {
    std::unique_ptr<IProgressPort> progress = m_Services.project.progress
                                                  ? m_Services.project.progress(&m_Frame.Window())
                                                  : MakeTaskProgress(&m_Frame.Window());
    if (progress) {
        if (live)
            progress->SetLiveText(true);
        progress->SetText(text);
    }
    return progress;
}

std::vector<std::string> CProjectFiles::ChooseFiles(const FileChoice& choice) {
    return m_Services.project.chooseFile ? m_Services.project.chooseFile(choice, &m_Frame.Window())
                                         : ChooseWithFileDialog(choice, &m_Frame.Window());
}

// The autosave both stamps and compares times through this clock, so a constant offset cancels out
// of the difference; only a change of the offset makes a period seem to pass sooner or later.
std::time_t CProjectFiles::Now() const {
    return std::time(nullptr) + std::time_t(m_TimeOffsetSeconds);
}

void CProjectFiles::BringToFront() {
    // The flags hold position, size and z-order, so the zeros are ignored and the window is shown
    // where it stands.
    m_Frame.Window().SetWindowPos(nullptr, 0, 0, 0, 0,
                                  wk::SWP_NOMOVE | wk::SWP_NOSIZE | wk::SWP_NOZORDER |
                                      wk::SWP_SHOWWINDOW);
}

void CProjectFiles::AddRecentFile(const std::string& path) {
    if (path.empty() || !m_Services.project.addRecentFile)
        return;
    // The recent list is a side matter: an exception from it is logged and dropped, so that it
    // can't break off an opening or a close that is already under way.
    try {
        m_Services.project.addRecentFile(path);
    } catch (...) {
        QC_LOG_WARNING("Recent file not added");
    }
}

// ---- opening

bool CProjectFiles::OpenProjectFile(const std::string& path) {
    auto& context = editor::GetEditorContext();
    // While a scene plays or tracking runs, the request is dropped with true. A true result
    // therefore doesn't prove that a project was added.
    if ((context.SceneWindow && context.SceneWindow->IsPlaying()) || context.TrackingRunning.load())
        return true;
    auto* manager = project::GetProjectsManager();
    if (!manager)
        return false;
    const bool cloud = project::IsCloudPath(path);
    std::shared_ptr<project::ICloudClient> client;
    // Connecting comes before a project is created. ConnectCloudClient has already shown its own
    // message on failure, so nothing more is reported here.
    if (cloud && !(client = ConnectCloudClient()))
        return false;
    bool fontsAdded = false;
    // Refills the font box from the destructor, so it happens on each way out below, including a
    // cancelled or failed load that had already added fonts. It refers to fontsAdded, which must
    // stay declared before it to outlive it.
    struct FontRefill {
        CProjectFiles* self;
        bool& added;
        ~FontRefill() {
            if (added)
                self->Shell().FillFontFamilyBox();
        }
    } refill{this, fontsAdded};

    project::ProjectRef project = manager->CreateProject(false);
    if (!project)
        return false;
    const bool userStyles =
        SameFolderFile(path, m_Services.project.userDataFolder, "userstyles.vproj");
    std::string openPath = path;
    bool opened = false, cancelled = false;
    // A second pass happens only when a local project loaded with complete == 0, its backup exists
    // and the user answers Yes. Each pass loads into a fresh project object. Answering No leaves
    // the loop with opened still true, so the incompletely read project is added to the editor as
    // it is.
    for (;;) {
        // The frame is disabled for the length of the load so that no other command can start in
        // the middle of it. It is enabled again before any exit from the loop and before the
        // backup question.
        m_Frame.Window().EnableWindow(FALSE);
        std::unique_ptr<IProgressPort> progress =
            MakeProgress(LoadText(24098, "Project opening in progress."), cloud);
        // Set inside the loop because the backup pass starts with a new project object that
        // doesn't have the kind yet.
        if (userStyles)
            project->SetProjectKind(3);
        if (settings::GetAppParams().AutoSavePeriod != 0 && !cloud)
            RecoverAutoSave(*project, path, openPath);
        project::ProjectLoadContext load;
        load.cloud = cloud;
        load.cloudClient = client;
        load.progress = progress.get();
        load.sceneCreation = 1;
        // Starts as 1, so only a loader that writes 0 leads to the backup question; a loader that
        // leaves it alone counts as complete.
        int complete = 1;
        opened = project->OpenProject(openPath, &complete, load);
        // The project gets the path that was asked for, not openPath. If "a.vproj" was read from
        // its backup or an autosaved copy, a later save still goes to "a.vproj" and not into the
        // copy.
        if (cloud)
            project->SetCloudPath(path);
        else
            project->SetFilePath(path);
        // Gathered over the passes: fonts found in the first pass still count if the backup pass
        // finds none.
        fontsAdded = fontsAdded || load.fontsReenumerated;
        // The progress window must be asked before it is destroyed below. Either source is enough
        // to count as a cancel.
        cancelled = load.cancelled || (progress && progress->IsCancelled());
        if (progress)
            progress->Destroy();
        progress.reset();
        m_Frame.Window().EnableWindow(TRUE);
        if (!opened || cancelled || complete != 0)
            break;
        const std::string backup = project::BackupPath(openPath);
        if (cloud || ::access(backup.c_str(), F_OK) != 0)
            break;
        if (AskProjectMessage(24056,
                              "This project has been saved incorrectly. Try to open backup "
                              "file?\nIncorrect structure of the project!",
                              kWarning | msg::kYes | msg::kNo, "", &m_Frame.Window()) != wk::IDYES)
            break;
        openPath = backup;
        project = manager->CreateProject(false);
        if (!project)
            return false;
        project->SetCopyOpened(true);
    }
    BringToFront();
    // Tested before opened, since a cancelled load may also come back as not opened and would then
    // be reported as an unknown file format.
    if (cancelled) {
        AskProjectMessage(24021,
                          "Project can't be opened, so operation has been terminated.\nOperation "
                          "has been cancelled.",
                          kInformation | msg::kOk, "", &m_Frame.Window());
        return false;
    }
    if (!opened) {
        QC_LOG_WARNING("Project not opened: %s", path.c_str());
        AskProjectMessage(24020,
                          "File format is not recognized and can't be opened.\nUnknown file format",
                          kError | msg::kOk, "", &m_Frame.Window());
        return false;
    }
    AddProjectToEditor(*project, userStyles ? 1 : 0);
    QC_LOG_INFO("Project opened: %s", path.c_str());
    return true;
}

void CProjectFiles::RecoverAutoSave(project::CProject& project, const std::string& path,
                                    std::string& openPath) {
    // openPath is changed only when a newer copy exists and the user accepts it; otherwise the
    // caller goes on with the path it had.
    const std::optional<project::AutoSaveChoice> copy = project::FindNewerAutoSave(path);
    if (!copy)
        return;
    if (AskKeyMessage("Messages.AutoSaveMoreLater",
                      "An autosaved copy of this project is newer than the project file. Open "
                      "the autosaved copy?",
                      kError | msg::kYes | msg::kNo, &m_Frame.Window()) != wk::IDYES)
        return;
    // A copy that doesn't carry the project's own uid is marked as an opened copy. AutoSaveIfDue
    // lifts this mark while it writes and then puts it back.
    if (!copy->ownUid)
        project.SetCopyOpened(true);
    openPath = copy->path;
    QC_LOG_INFO("Opening the autosaved copy %s", openPath.c_str());
}

void CProjectFiles::AddProjectToEditor(project::CProject& project, int kind) {
    auto* manager = project::GetProjectsManager();
    if (!manager)
        return;
    // Kind 1, or a project whose own kind is 3, means the user styles. These and kind 2 stay out
    // of the recent files.
    const bool userStyles = kind == 1 || project.GetProjectKind() == 3;
    if (!userStyles && kind != 2)
        AddRecentFile(project.IsCloudProject() ? project.GetCloudPath() : project.GetFilePath());
    IProjectsTree& tree = ProjectsTree();
    const TreeItem item = tree.InsertItem(0, project.GetTitle(), 0, 1);
    m_ProjectItems[&project] = item;
    manager->AddProject(&project);
    manager->SetCurrentProject(&project);
    // This looks at the number of projects, so it has to follow AddProject; before it, a first
    // project would still bring up the start page.
    m_Frame.ShowEditorOrStartPage();
    tree.SetItemData(item, &project);
    // Goes over all the open projects, not just the new one, so that the bold mark leaves the
    // project that was current until now.
    for (const auto& [p, other] : m_ProjectItems)
        tree.SetItemBold(other, p == &project);
    tree.SelectItem(item);
    for (const project::SceneRef& scene : project.GetScenes()) {
        auto* settings = dynamic_cast<project::CSceneSettings*>(scene.Get());
        const TreeItem child =
            tree.InsertItem(item, settings ? settings->GetDisplayName() : scene->GetTitle(), 2, 3);
        // The scene keeps its item handle. RefreshSceneItems finds items only through it and skips
        // scenes without one, so it has to run after this loop.
        scene->SetTreeItem(child);
    }
    RefreshSceneItems(&project);
    tree.Expand(item);
    if (userStyles && settings::GetAppParams().MsgEditQuickStyleProject) {
        AskKeyMessage("Messages.EditQuickStyleProject",
                      "You are editing your quick styles. Save the project to keep the changed "
                      "styles.",
                      kInformation | msg::kOk, &m_Frame.Window());
    }
}

// 0 stands for "no item", both here and as the parent of top-level items in InsertItem.
// RemoveProjectFromEditor relies on it to skip the deletion of an unknown project.
TreeItem CProjectFiles::GetProjectItem(const project::CProject* project) const {
    auto it = m_ProjectItems.find(project);
    return it == m_ProjectItems.end() ? 0 : it->second;
}

void CQuillcutMainDlg::ShowEditorOrStartPage() {
    auto* manager = project::GetProjectsManager();
    const bool any = manager && manager->GetProjectCount() > 0;
    // SelectTab below changes the tab from code. The guard keeps that from being handled as a
    // user's tab click, which would run ShowStartPage in the middle of this switch.
    CMainRibbon::QuietTabChange quiet(m_Ribbon);
    if (!any) {
        m_Ribbon.ShowTab(MainTab::Export, false);
        m_Files.Shell().DestroyPanes();
        m_Files.Shell().ShowSceneWindow(false);
        if (m_EditorPage.m_hWnd)
            m_EditorPage.ShowWindow(wk::SW_HIDE);
        if (m_wndStartPage.m_hWnd) {
            m_wndStartPage.ShowWindow(wk::SW_SHOW);
            m_wndStartPage.Refresh();
        }
        SelectTab(22010);
    } else {
        m_Ribbon.ShowTab(MainTab::Export, true);
        m_Files.Shell().ShowSceneWindow(true);
        if (m_EditorPage.m_hWnd)
            m_EditorPage.ShowWindow(wk::SW_SHOW);
        if (m_wndStartPage.m_hWnd)
            m_wndStartPage.ShowWindow(wk::SW_HIDE);
        // The panes are created once the scene window and editor page are shown, and the focus is
        // set last, after the tab selection. The other branch takes the panes down before it hides
        // the page.
        m_Files.Shell().CreatePanes();
        SelectTab(22050);
        m_Files.Shell().FocusSceneWindow();
    }
    m_EditorPage.m_bActive = any;
    m_Ribbon.Refresh();
}

// Answers a tab change by switching visibility only. Unlike ShowEditorOrStartPage it neither
// creates nor destroys panes, so a look at the start page with projects open leaves the editor's
// panes in place.
void CQuillcutMainDlg::ShowStartPage(bool start) {
    if (!m_Ribbon.ReactsToTabChange())
        return;
    m_Files.Shell().ShowSceneWindow(!start);
    if (m_EditorPage.m_hWnd)
        m_EditorPage.ShowWindow(start ? wk::SW_HIDE : wk::SW_SHOW);
    if (m_wndStartPage.m_hWnd) {
        m_wndStartPage.ShowWindow(start ? wk::SW_SHOW : wk::SW_HIDE);
        if (start)
            m_wndStartPage.Refresh();
    }
    if (!start)
        m_Files.Shell().FocusSceneWindow();
}

// ---- cloud

std::shared_ptr<project::ICloudClient> CProjectFiles::ConnectCloudClient() {
    ICloudService* cloud = m_Services.project.cloud;
    std::shared_ptr<project::ICloudClient> client;
    // A missing service is given the same -1 as a failed connection, which picks the
    // "NetNoService" text. Any other failure, and also a 0 without a client, ends in the sign-in
    // message.
    const int result = cloud ? cloud->Connect(client,
                                              [this](const CloudCredentials& given) {
                                                  return AskCloudCredentials(given);
                                              })
                             : -1;
    if (result == 0 && client)
        return client;
    AskKeyMessage(result == -1 ? "Errors.NetNoService" : "Errors.NetSignIn",
                  "The cloud could not be reached or refused the sign-in.", kError | msg::kOk,
                  &m_Frame.Window());
    return {};
}

CloudCredentials CProjectFiles::AskCloudCredentials(const CloudCredentials& given) {
    CloudCredentials out = given;
    std::string login = given.login, password = given.password;
    // The "remember" choice starts out on when a password was already given, so confirming the
    // dialog unchanged keeps the stored sign-in.
    bool remember = !password.empty();
    // Status 2 reports that no credentials were entered, whether the dialog was cancelled or there
    // is none. The service's state and the saved login are then left untouched.
    if (!m_Services.project.credentials ||
        !m_Services.project.credentials(login, password, remember)) {
        out.status = 2;
        return out;
    }
    ICloudService* cloud = m_Services.project.cloud;
    if (cloud) {
        // Credentials are written only when both parts are filled and the password differs from
        // the last one kept, so confirming the same password stores nothing. The comparison needs
        // the old keptPassword and so must come before the assignment below.
        if (!remember)
            cloud->DeleteCloudCredentials();
        else if (!login.empty() && !password.empty() && password != cloud->keptPassword)
            cloud->StoreCredentials(login, password);
        cloud->keptPassword = password;
        cloud->login = login;
        cloud->askBeforeFirstAttempt = false;
    }
    auto& params = settings::GetAppParams();
    params.CloudUserLogin = login;
    base::SaveAppSetting(nullptr, &params.CloudUserLogin, sizeof params.CloudUserLogin);
    out.login = login;
    out.password = password;
    out.status = 0;
    return out;
}

// ---- saving

std::pair<INT_PTR, bool>
CProjectFiles::SaveProjectAs(wk::Wnd* owner, project::CProject* project, bool pack,
                             const std::shared_ptr<project::ICloudClient>& client) {
    // The pair holds the dialog's answer, then whether the file was written: {IDOK, false} means
    // that a path was chosen but the save failed or was cancelled. A null project gives 5, which
    // is neither IDOK nor IDCANCEL.
    if (!project)
        return {5, false};
    auto* manager = project::GetProjectsManager();
    // The move map extension and filter apply only when the project to save is itself the current
    // one in that mode.
    const bool moveMap =
        manager && manager->IsMoveMapMode() && manager->GetProject().Get() == project;
    FileChoice choice;
    choice.open = false;
    choice.defExt = moveMap ? "*.mproj" : "*.vproj";
    choice.filter = moveMap ? project::kSaveMoveMapFilter : project::kSaveProjectFilter;
    choice.flags = wk::OFN_OVERWRITEPROMPT | wk::OFN_PATHMUSTEXIST;
    std::string path;
    if (client) {
        ICloudService* cloud = m_Services.project.cloud;
        // The path dialog may need a sign-in, so the callback is set before ChooseCloudPath. It
        // stays set afterwards and captures this object, which must outlive its use by the
        // service.
        if (cloud)
            cloud->ask = [this](const CloudCredentials& given) {
                return AskCloudCredentials(given);
            };
        if (!cloud || !cloud->ChooseCloudPath(true, project->GetCloudPath(), path))
            return {wk::IDCANCEL, false};
    } else {
        // The project's file path, or the one a new project was given in the projects folder
        // (a bare title opened the dialog in the process's working folder).
        choice.fileName = project->GetFilePath();
        // Only a project without a file of its own gets a proposed name. In move map mode a
        // suggested "Project1.vproj" becomes "Project1.mproj"; with no suggestion the name is
        // built from the title.
        if (!project->HasFilePath()) {
            if (choice.fileName.empty())
                choice.fileName =
                    project->GetTitle() + (moveMap ? ".mproj" : project::kProjectExtension);
            else if (moveMap)
                choice.fileName =
                    std::filesystem::path(choice.fileName).replace_extension(".mproj").string();
        }
        const std::vector<std::string> paths = ChooseFiles(choice);
        if (paths.empty())
            return {wk::IDCANCEL, false};
        path = paths.back();
    }
    return {wk::IDOK, SaveProjectTo(owner, project, path, pack, client)};
}

bool CProjectFiles::SaveProjectTo(wk::Wnd* owner, project::CProject* project,
                                  const std::string& path, bool pack,
                                  const std::shared_ptr<project::ICloudClient>& client) {
    if (!owner)
        owner = &m_Frame.Window();
    // The client alone decides between cloud and local: path is a cloud path exactly when a client
    // is passed.
    const bool cloud = client != nullptr;
    owner->EnableWindow(FALSE);
    std::unique_ptr<IProgressPort> progress =
        MakeProgress(LoadText(24099, "Project saving in progress."), cloud);
    const auto& params = settings::GetAppParams();
    project::ProjectSaveContext save;
    save.cloud = cloud;
    save.pack = pack;
    // Packing and plain saving each have their own setting for leaving out unused resources.
    save.onlyUsedResources =
        (pack ? params.PackProjectWithOnlyUsedRes : params.SaveProjectWithOnlyUsedRes) != 0;
    save.progress = progress.get();
    save.cloudClient = client;
    // A cloud save asks for the modified mark to be kept, while a local save lets it be cleared.
    save.keepModified = cloud;
    save.withProjectData = true;
    const bool saved = project->SaveProject(path, save);
    const bool cancelled = progress && progress->IsCancelled();
    if (progress)
        progress->Destroy();
    progress.reset();
    owner->EnableWindow(TRUE);
    BringToFront();
    // A cancelled save also returns false, but without the error message, since the user ended it.
    if (!saved && !cancelled)
        AskProjectMessage(24055,
                          "Project '%s' is not saved. Check free disk space or try to save again "
                          "to another place.\nError during writing project!",
                          kError | msg::kOk, project->GetTitle(), &m_Frame.Window());
    m_Frame.UpdateCommandBars();
    return saved;
}

// The save-changes question of a modified project: true to go on closing it, false for Cancel.
bool CProjectFiles::AskToSaveBeforeClose(project::CProject& project, bool refreshOnSave) {
    // The question comes back until the project is saved or the user decides otherwise. A
    // cancelled path dialog or a failed write leads here again, where No still closes without
    // saving and Cancel keeps the project open.
    while (project.IsModified()) {
        const INT_PTR answer = AskProjectMessage(
            24023, "Project '%s' is changed and not saved. Save it?",
            kWarning | msg::kYes | msg::kNo | msg::kCancel, project.GetTitle(), &m_Frame.Window());
        if (answer == wk::IDCANCEL)
            return false;
        if (answer != wk::IDYES)
            return true;
        if (!project.HasFilePath()) {
            const auto [result, saved] = SaveProjectAs(&m_Frame.Window(), &project, false, nullptr);
            (void)saved;
            if (result != wk::IDOK)
                continue;
            AddRecentFile(project.GetFilePath());
            return true;
        }
        project::ProjectSaveContext save;
        save.onlyUsedResources = settings::GetAppParams().SaveProjectWithOnlyUsedRes != 0;
        save.withProjectData = true;
        if (!project.SaveProject(project.GetFilePath(), save)) {
            AskProjectMessage(24055,
                              "Project '%s' is not saved. Check free disk space or try to save "
                              "again to another place.\nError during writing project!",
                              kError | msg::kOk, project.GetTitle(), &m_Frame.Window());
            continue;
        }
        // CloseAllProjects passes false because it updates the command bars once, after its loop.
        if (refreshOnSave)
            m_Frame.UpdateCommandBars();
        return true;
    }
    return true;
}

bool CProjectFiles::CloseCurrentProject(bool askConfirmation, int endMode) {
    auto* manager = project::GetProjectsManager();
    if (!manager)
        return true;
    const bool moveMap = manager->IsMoveMapMode();
    project::ProjectRef project = manager->GetProject();
    if (!project) {
        if (!moveMap)
            m_Frame.ShowEditorOrStartPage();
        return true;
    }
    // A modified project gets the save question in place of the plain confirmation, so at most one
    // of the two appears. With no changes and askConfirmation false it closes without a word.
    if (project->IsModified()) {
        if (!AskToSaveBeforeClose(*project, true))
            return false;
    } else if (askConfirmation) {
        if (AskProjectMessage(24018, "Are you sure you want to close '%s' project?",
                              kConfirmation | msg::kYes | msg::kNo, project->GetTitle(),
                              &m_Frame.Window()) != wk::IDYES) {
            m_Frame.UpdateCommandBars();
            if (!moveMap)
                m_Frame.ShowEditorOrStartPage();
            return false;
        }
    }
    // In move map mode the project is handed to m_MoveMaps with the caller's endMode; the explorer
    // items and the page switch are left alone.
    if (moveMap) {
        m_MoveMaps.EndMoveMapEditing(endMode);
    } else {
        project->TouchLastAccess();
        RemoveProjectFromEditor(project.Get());
    }
    m_Frame.UpdateCommandBars();
    if (!moveMap)
        m_Frame.ShowEditorOrStartPage();
    return true;
}

void CProjectFiles::CloseAllProjects() {
    auto* manager = project::GetProjectsManager();
    if (!manager)
        return;
    const bool moveMap = manager->IsMoveMapMode();
    bool removed = false;
    // Takes index 0 each time, so the loop ends only because RemoveProjectFromEditor shortens the
    // manager's list. Move map mode leaves after the first project.
    while (manager->GetProjectCount() > 0) {
        project::ProjectRef project = manager->GetProjectAt(0);
        if (!project)
            break;
        if (project->IsModified() && !AskToSaveBeforeClose(*project, false))
            return;
        if (moveMap) {
            m_MoveMaps.EndMoveMapEditing(1);
            m_Frame.UpdateCommandBars();
            return;
        }
        project->TouchLastAccess();
        RemoveProjectFromEditor(project.Get());
        removed = true;
    }
    if (removed) {
        m_Frame.UpdateCommandBars();
        if (!moveMap)
            m_Frame.ShowEditorOrStartPage();
    }
}

void CProjectFiles::RemoveProjectFromEditor(project::CProject* project) {
    auto* manager = project::GetProjectsManager();
    if (!manager || !project)
        return;
    // Holds a reference to the end of the method: the manager may give up the last one in
    // RemoveProject, and the project's kind is still read below.
    project::ProjectRef keep(project);
    project::ProjectRef before = manager->GetProject();
    const TreeItem item = GetProjectItem(project);
    manager->RemoveProject(project);
    project::ProjectRef now = manager->GetProject();
    // Only a change of the current project touches the editor; closing one in the background
    // leaves the shown scene alone. The next project's item is selected before the closed one's is
    // deleted.
    if (now != before) {
        if (now) {
            Shell().DetachScene();
            ProjectsTree().SelectItem(GetProjectItem(now.Get()));
        } else {
            Shell().RefreshAfterProjectChange();
            Shell().UpdatePropertiesWindow(-1);
            m_EditorPage.UpdatePropertiesWindow(-1);
        }
    }
    if (item)
        ProjectsTree().DeleteItem(item);
    m_ProjectItems.erase(project);
    // The test of now matters when no project is left as current: then no item is made bold.
    for (const auto& [p, other] : m_ProjectItems)
        ProjectsTree().SetItemBold(other, now && p == now.Get());
    // Closing the user styles project can mean changed styles, so the shell's gallery is
    // refreshed, and m_Galleries too if a reloader is set. The double call first fetches the
    // reloader, then runs it.
    if (project->GetProjectKind() == 3) {
        Shell().RefreshQuickStyleGallery();
        if (UserStylesReloader())
            m_Galleries.RefreshQuickStyleGallery(UserStylesReloader()());
    }
}

void CProjectFiles::RefreshSceneItems(project::CProject* project) {
    if (!project)
        return;
    // The current scene is the one the editor shows: the scene the current project holds as
    // current, or its first scene while it holds none (as just after opening).
    auto* manager = project::GetProjectsManager();
    project::ProjectRef owner = manager ? manager->GetProject() : project::ProjectRef();
    // The current scene is taken from the current project, not from the one passed in. Refreshing
    // a background project therefore finds no match and leaves all its scenes unbolded.
    const project::SceneRef current = owner ? owner->GetCurrentScene(false) : project::SceneRef();
    IProjectsTree& tree = ProjectsTree();
    for (const project::SceneRef& scene : project->GetScenes()) {
        const TreeItem item = scene->GetTreeItem();
        if (!item)
            continue;
        auto* settings = dynamic_cast<project::CSceneSettings*>(scene.Get());
        tree.SetItemData(item, scene.Get());
        tree.SetItemText(item, settings ? settings->GetDisplayName() : scene->GetTitle());
        // Only scenes with settings can be disabled and so grey; others take the default colour,
        // which also undoes an earlier grey.
        tree.SetItemColor(item, settings && !settings->IsEnabled() ? kGreyText
                                                                   : IProjectsTree::kDefaultColor);
        tree.SetItemBold(item, scene == current);
    }
}

// ---- autosave

void CProjectFiles::AutoSaveIfDue() {
    auto& context = editor::GetEditorContext();
    if ((context.SceneWindow && context.SceneWindow->IsPlaying()) || m_Frame.HoldsAutoSave())
        return;
    auto* manager = project::GetProjectsManager();
    project::ProjectRef project = manager ? manager->GetProject() : project::ProjectRef();
    if (!project)
        return;
    const std::time_t now = Now();
    // Each pass over an unmodified project restarts the clock, so the period counts from the last
    // unchanged pass. With a period of 300 seconds and that pass at 1000, later edits are
    // autosaved from 1300 on.
    if (!project->IsModified()) {
        project->SetLastSaveTime(now);
        return;
    }
    const std::time_t clock = project->GetLastSaveTime();
    if (clock == 0)
        return;
    const auto& params = settings::GetAppParams();
    const int period = project::AutoSavePeriodSeconds(params.AutoSavePeriod);
    // With autosave off the stamp still moves along, so switching it on later waits a full period
    // instead of saving at once.
    if (period == 0) {
        project->SetLastSaveTime(now);
        return;
    }
    if (now - clock < period)
        return;
    std::unique_ptr<IProgressPort> progress =
        MakeProgress(LoadText(24093, "Project auto saving in progress."), false);
    const std::string folder = project::AutoSaveFolderOf(*project);
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Listed before the save, so the new copy isn't among the names and can't be picked for
    // deletion below. The folder has to end with its separator, as names are simply appended to
    // it.
    const std::vector<std::string> names = project::ListAutoSaveNames(folder);
    const std::string path = folder + "autosave" +
                             std::to_string(project::NextAutoSaveNumber(names)) +
                             project::kProjectExtension;
    const bool noBackup = project->IsCopyOpened();
    // The mark is lifted for the write and restored at the end from noBackup, so autosaving leaves
    // it as it was.
    project->SetCopyOpened(false);
    project::ProjectSaveContext save;
    save.progress = progress.get();
    save.noBackup = true;
    // An autosave is only a side copy: the project keeps its own path and its modified mark, so a
    // later save goes to its real file and closing still asks.
    save.keepPath = true;
    save.keepModified = true;
    save.withProjectData = true;
    // If the folder couldn't be made, no write is tried and the failure branch runs. A folder that
    // already exists is not an error for create_directories.
    const bool saved = !ec && project->SaveProject(path, save);
    if (progress)
        progress->Destroy();
    progress.reset();
    if (saved) {
        // Old copies go only after a successful write, so a failed autosave costs none of them.
        // Passing ec keeps a file that can't be removed from throwing.
        for (const std::string& name :
             project::AutoSaveCopiesToDelete(names, params.AutoSaveFilesCount))
            fs::remove(folder + name, ec);
        QC_LOG_INFO("Autosaved to %s", path.c_str());
    } else {
        QC_LOG_WARNING("Autosave failed: %s", path.c_str());
        AskProjectMessage(24055,
                          "Project '%s' is not saved. Check free disk space or try to save again "
                          "to another place.\nError during writing project!",
                          kError | msg::kOk, project->GetTitle(), &m_Frame.Window());
    }
    // Stamped after a failure too, so the next try comes a full period later and not at each idle
    // pass. The time is read anew so that the save and the open message box don't count towards
    // the period.
    project->SetLastSaveTime(Now());
    project->SetCopyOpened(noBackup);
}

} // namespace qc::ui
