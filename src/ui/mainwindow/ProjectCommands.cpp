// The main window's project commands: new project and scenes, the save commands, previews, the
// export view, the end of movement-map editing, the user styles project, and the commands that are
// only handed on to another window.

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <filesystem>

#include "base/langstrings/LanguageManager.h"
#include "base/messages/Message.h"
#include "effects/ai/SegmentationModels.h"
#include "effects/ai/StyleModels.h"
#include "effects/signal/VirtualDubEffect.h"
#include "model/container/ObjectsContainer.h"
#include "model/library/ResourceLibrary.h"
#include "model/library/ResourceMoveMap.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/LayersCollection.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/MoveMapBuilder.h"
#include "model/project/ProjectFileChoice.h"
#include "model/project/ProjectsManager.h"
#include "model/project/Scene.h"
#include "platform/win/Log.h"
#include "platform/window/core/CommonDialogs.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/mainwindow/MoveMapProject.h"
#include "ui/mainwindow/ProjectCommands.h"
#include "ui/mainwindow/QuillcutMainDlg.h"
#include "ui/scene/SceneAdding.h"
#include "ui/taskmessage/TaskMessage.h"
#include "ui/wizards/FileWizardBG.h"

namespace qc::ui {

namespace fs = std::filesystem;

namespace {

// Or-ed with the msg:: button flags to make the flags argument of a message box.
constexpr DWORD kError = 0x200, kConfirmation = 0x500, kWarning = 0x100;

// Gives null both for a null scene and for a scene of another kind, so callers test the result
// before they use it.
project::CSceneSettings* AsSceneSettings(project::IProjectScene* scene) {
    return dynamic_cast<project::CSceneSettings*>(scene);
}

// Prefers the display name, falls back to the plain title for other kinds of scene, and gives an
// empty string for null.
std::string SceneName(project::IProjectScene* scene) {
    auto* settings = AsSceneSettings(scene);
    return settings ? settings->GetDisplayName() : scene ? scene->GetTitle() : std::string();
}

// Makes frame rates comparable as whole numbers. 29.97 gives 29999.97 and 30000/1001 gives 30000,
// so both get the key 30000 and count as equal, while 30 gives 30030 and stays apart.
int RateKey(double rate) {
    return int(std::lround(rate * 1001.0));
}

} // namespace

// Adds to the current scene of the manager's current project; the layer is ignored here. False
// means nothing was added. In either case the caller still holds its own reference and has to
// release it.
bool IEditorShell::AddObject(::CBaseObject* object, int /*layer*/) {
    auto* manager = project::GetProjectsManager();
    project::ProjectRef project = manager ? manager->GetProject() : project::ProjectRef();
    auto* scene = project ? AsSceneSettings(project->GetCurrentScene(false).Get()) : nullptr;
    if (!scene || !scene->GetContainer() || !object)
        return false;
    scene->GetContainer()->Add(object);
    return true;
}

void IEditorShell::ShowFileWizard() {
    editor::GetEditorContext().ShowFileWizard(nullptr, nullptr, false);
}

void IEditorShell::AddRecordedFiles() {
    editor::GetEditorContext().AddVoiceOverRecordings(false);
}

// Reached from the default case of OnProjectCommand. This version writes a log line and does
// nothing else, so an id without a case there ends quietly.
void IEditorShell::HandOver(UINT id) {
    QC_LOG_INFO("Command %u handed on (no window takes it yet)", id);
}

// ---- dispatch

void CProjectCommands::OnProjectCommand(UINT id) {
    // Only the cases that test current depend on an open project here. SceneCommand, SaveCommand
    // and NewProject ask the manager again themselves.
    auto* manager = project::GetProjectsManager();
    project::ProjectRef current = manager ? manager->GetProject() : project::ProjectRef();
    switch (id) {
    case ID_START_NEW_PROJECT:
        NewProject(0);
        return;
    case ID_IMPORT_VIRTUALDUB_FILTERS:
        (void)CVirtualDubEffect::ImportVirtualDubFilters(nullptr, true, nullptr);
        return;
    case ID_IMPORT_SEGMENTATION_MODELS:
        (void)effects::ai::ImportSegmentationModels(true, nullptr);
        return;
    case ID_IMPORT_AI_MODELS:
        (void)effects::ai::ImportStyleModels(true, nullptr);
        return;
    case ID_START_OPEN_PROJECT: {
        FileChoice choice;
        choice.filter = project::kOpenProjectFilter;
        choice.flags = wk::OFN_FILEMUSTEXIST | wk::OFN_PATHMUSTEXIST | wk::OFN_ALLOWMULTISELECT;
        // A cancelled dialog gives an empty list, so the loop is skipped and only the command bars
        // are refreshed.
        for (const std::string& path : m_Files.ChooseFiles(choice))
            m_Files.OpenProjectFile(path);
        m_Frame.UpdateCommandBars();
        return;
    }
    case ID_PROJECT_CLOUD_OPENPROJECT: {
        // The service may be absent, in which case only the command bars are refreshed. The
        // credentials callback is set before the path is chosen, so that it is in place during
        // that call; it captures this object and stays set afterwards.
        ICloudService* cloud = m_Services.project.cloud;
        std::string path;
        if (cloud)
            cloud->ask = [this](const CloudCredentials& given) {
                return m_Files.AskCloudCredentials(given);
            };
        if (cloud && cloud->ChooseCloudPath(false, {}, path))
            m_Files.OpenProjectFile(path);
        m_Frame.UpdateCommandBars();
        return;
    }
    case ID_LOGOUT:
        // The login name stays; the password goes from memory and from the credential store.
        if (ICloudService* cloud = m_Services.project.cloud) {
            cloud->keptPassword.clear();
            cloud->DeleteCloudCredentials();
        }
        return;
    case ID_CLOSE_PROJECT:
        m_Files.CloseCurrentProject(false, 1);
        return;
    case ID_PROJECT_CLOSEALLPROJECTS:
        m_Files.CloseAllProjects();
        return;
    case ID_PROJECT_PROJECTPROPERTIES:
        // The current project's page in the properties window.
        if (current)
            m_Files.Shell().UpdatePropertiesWindow(0);
        return;
    case ID_PROJECT_TRANSFERPROJECT:
        if (current)
            m_Files.SaveProjectAs(&m_Frame.Window(), current.Get(), true, nullptr);
        return;
    case ID_PROJECT_SAVEPROJECT:
    case ID_PROJECT_SAVEASPROJECT:
    case ID_PROJECT_CLOUD_SAVEPROJECT:
    case ID_PROJECT_CLOUD_SAVEASPROJECT:
    case ID_SCENE_SAVEASSCENE:
        SaveCommand(id);
        return;
    case ID_SCENE_CREATESCENE:
    case ID_SCENE_LOADSCENE:
    case ID_REMOVE_SCENE:
    case ID_SCENE_REMOVEALLSCENES:
    case ID_SCENE_MOVESCENEUP:
    case ID_SCENE_MOVESCENEDOWN:
    case ID_SCENE_PACKASSCENE:
        SceneCommand(id);
        return;
    case ID_PREVIEW_SCENE:
    case ID_PROJECT_PREVIEWPROJECT:
    case ID_STANDARD_VOICE_OVER:
        m_Export.RunPreview(id);
        return;
    case ID_SCENE_EXPORT_SCENE:
        m_Export.ExportProject(false);
        return;
    case ID_WIZARD:
        m_Files.Shell().ShowFileWizard();
        return;
    case ID_PREVIEW_OBJECTS:
        editor::GetEditorContext().BuildSelectionProject(0);
        return;
    case ID_RESOURCES_WINDOW:
        editor::GetEditorContext().RevealSelectedResources();
        return;
    case ID_BROWSE2:
        editor::GetEditorContext().ShowSelectedSourceFiles();
        return;
    case ID_ROTATERIGHT:
    case ID_ROTATELEFT:
        editor::GetEditorContext().RotateSelected(id == ID_ROTATERIGHT ? 90 : -90);
        return;
    case ID_TOOL_FLIPH:
    case ID_TOOL_FLIPV:
        editor::GetEditorContext().FlipSelected(id == ID_TOOL_FLIPH);
        return;
    case ID_PROJECT_EDIT_USERSTYLES_TEMPLATES:
        OpenUserStyles();
        return;
    default:
        m_Files.Shell().HandOver(id);
        return;
    }
}

// ---- new project

void CProjectCommands::PrepareCaptureTools() {
    // The capture tools live outside this object and are filled in anew before each settings
    // wizard opened here. The callbacks capture this object, so it has to outlive their use.
    CaptureToolServices& tools = CaptureTools();
    tools.programFolder = m_Services.appFolder;
    tools.spawn = [this](const std::vector<std::string>& argv) {
        return m_Services.spawn ? m_Services.spawn(argv) : SpawnProgram(argv);
    };
    tools.waitProgram = [this](int pid, int ms) {
        if (m_Services.waitProgram)
            return m_Services.waitProgram(pid, ms);
        // Without a wait service the child is polled about every 5 ms: 1000 ms gives 200 polls,
        // and less than 5 ms gives none and returns false. waitpid returns 0 while the child runs;
        // the pid (now reaped) or -1 for an error both count as ended.
        for (int i = 0; i < ms / 5; ++i) {
            if (::waitpid(pid_t(pid), nullptr, WNOHANG) != 0)
                return true;
            ::usleep(5000);
        }
        return false;
    };
    tools.hideMainWindow = [this](bool hide) {
        // The two directions mirror each other: the window is hidden before caching is paused, and
        // caching resumes before the window is shown again.
        if (hide) {
            m_Frame.Window().ShowWindow(wk::SW_MINIMIZE);
            m_Frame.Window().ShowWindow(wk::SW_HIDE);
        }
        m_Frame.PauseCaching(hide);
        if (!hide)
            m_Frame.Window().ShowWindow(wk::SW_SHOWNORMAL);
    };
}

bool CProjectCommands::OpenProjectFile(const std::string& path) {
    return m_Files.OpenProjectFile(path);
}

// The capture tools come first because the wizard is opened straight after and may need them.
void CProjectCommands::ShowProjectSettings(int mode) {
    PrepareCaptureTools();
    CWizardProjectSettingsDlg::ShowProjectSettings(0, mode);
}

// Without a provider the list is empty, which callers see as no recent files.
std::vector<std::string> CProjectCommands::GetRecentFiles() {
    if (!m_Services.project.recentFiles)
        return {};
    return m_Services.project.recentFiles();
}

// The project is created before the wizard, which edits it in place. Cancelling returns before the
// project is handed to the editor. After OK the order matters: a scene first, then the editor,
// then the media.
void CProjectCommands::NewProject(int mode) {
    auto* manager = project::GetProjectsManager();
    if (!manager)
        return;
    project::ProjectRef project = manager->CreateProject(true);
    if (!project)
        return;
    PrepareCaptureTools();
    CWizardProjectSettingsDlg wizard(project.Get(), mode, &m_Frame.Window());
    wizard.chooseFiles = [this] {
        FileChoice choice;
        choice.open = true;
        choice.filter = AddVideoDialogFilter();
        choice.flags = wk::OFN_FILEMUSTEXIST | wk::OFN_PATHMUSTEXIST | wk::OFN_ALLOWMULTISELECT;
        return m_Services.project.chooseFile
                   ? m_Services.project.chooseFile(choice, &m_Frame.Window())
                   : ChooseWithFileDialog(choice, &m_Frame.Window());
    };
    wizard.runTemplateDialog = [this] { return RunBackgroundTemplateDialog(&m_Frame.Window()); };
    // With an import service the files go to it and not to ImportMediaFile, so the wizard takes
    // whatever file is chosen and leaves the decision to the service.
    if (m_Services.project.importMedia)
        wizard.acceptFile = [](const std::string&) { return true; };
    if (wizard.DoModal() != wk::IDOK)
        return;
    // PlaceMediaFiles gives up without a current scene, so a project that left the wizard with no
    // scenes gets one here.
    if (project->GetScenes().empty())
        project->AddNewScene();
    project->SetModified(true);
    // Comes before the media are placed, because they are added through the shell, whose own
    // AddObject works on the manager's current project and not on the one passed to
    // PlaceMediaFiles.
    m_Files.AddProjectToEditor(*project, 2);
    m_Frame.UpdateCommandBars();
    // The mode is read back from the wizard, not from the parameter. Mode 2 places the chosen
    // files, mode 3 goes on to the file wizard, and other modes leave the project as it is.
    if (wizard.m_nMode == 2)
        PlaceMediaFiles(*project, wizard.m_MediaFiles);
    else if (wizard.m_nMode == 3)
        m_Files.Shell().ShowFileWizard();
}

namespace {

// Goes by the extension alone, without regard to case: "Photo.JPG" is compared as ".jpg". A file
// with no extension or one not listed counts as not an image, and ImportMediaFile then takes it as
// video.
bool IsImageFile(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes of non-ASCII names can be where char is signed.
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* image :
         {".png", ".jpg", ".jpeg", ".bmp", ".gif", ".tif", ".tiff", ".webp", ".svg", ".tga"})
        if (ext == image)
            return true;
    return false;
}

} // namespace

// Turns a file into a library resource and a new object that shows it. Each failure returns the
// result without an object, which PlaceMediaFiles skips. On success the caller receives the
// object's reference and has to release it.
ImportedMedia ImportMediaFile(project::CProject& project, const std::string& file) {
    ImportedMedia out;
    CResourceLibrary* store =
        project.GetLibrary() ? project.GetLibrary()->GetResourceStore() : nullptr;
    if (!store)
        return out;
    const bool image = IsImageFile(file);
    ResourceObjectRef resource = image ? store->GetOrAddImage(file) : store->GetOrAddVideo(file);
    if (!resource)
        return out;
    ::CBaseObject* object = CObjectFactory::Instance().Create(image ? 31 : 33);
    if (!object)
        return out;
    object->SetResource(0, ResourceRef(resource.Get()));
    out.object = object;
    out.image = image;
    // An image has no length of its own; PlaceMediaFiles uses the default object duration in place
    // of this 0.
    out.durationMs = image ? 0.0 : resource->GetDuration();
    out.resource = resource.Get();
    return out;
}

// Lays the files end to end from frame 0, asking for the same layer for all of them. Files that
// can't be imported or added are left out without a gap.
void CProjectCommands::PlaceMediaFiles(project::CProject& project,
                                       const std::vector<std::string>& files) {
    auto* scene = AsSceneSettings(project.GetCurrentScene(false).Get());
    CObjectsContainer* container = scene ? scene->GetContainer() : nullptr;
    if (!container)
        return;
    // Layer -1 means that none is chosen yet; the first object that is added settles it for those
    // after it.
    int start = 0, layer = -1;
    bool added = false;
    for (const std::string& file : files) {
        ImportedMedia media = m_Services.project.importMedia
                                  ? m_Services.project.importMedia(project, file)
                                  : ImportMediaFile(project, file);
        ::CBaseObject* object = media.object;
        if (!object)
            continue;
        const double rate = project.GetFrameRate() > 0 ? project.GetFrameRate() : 30.0;
        // Example for the frame count below: 5000 ms at 25 fps gives 125 frames, and 1001 ms at 30
        // fps gives 30.03, rounded up to 31. The 1e-9 keeps floating-point noise just above a
        // whole number from adding a frame, and the lower limit of 1 covers a zero duration.
        const double ms =
            media.image ? double(settings::GetAppParams().DefObjectDuration) : media.durationMs;
        // Milliseconds to frames, up to the next whole frame.
        const int frames = std::max(1, int(std::ceil(ms * rate / 1000.0 - 1e-9)));
        object->SetStartAndDuration(start, frames, false);
        if (media.resource)
            ImportResourceMarkers(&project, nullptr, object, media.resource);
        // The object starts out covering the whole project frame, whatever the proportions of the
        // source.
        object->SetRect(0, 0, project.GetWidth(), project.GetHeight());
        object->Select(true);
        // A refused object is released and start stays put, so the next file takes its place on
        // the timeline.
        if (!m_Files.Shell().AddObject(object, layer)) {
            object->Release();
            continue;
        }
        added = true;
        start += frames;
        // Once the first object is in the container its layer can be looked up, and later files
        // are added with that layer's id. If no layer is found, the next file tries again with -1.
        if (layer == -1)
            if (const ::CBaseObject* holder = container->GetLayerOfObject(object))
                layer = holder->GetObjectId();
        // Drops the reference that came with the import. The object must not be used after this
        // line, which is why its layer is looked up first.
        object->Release();
    }
    // The ribbon is refreshed once after the whole batch, and not at all when nothing was added.
    if (added) {
        m_Files.Shell().UpdateRibbonGroups();
        m_Files.Shell().ApplyRibbonStyle(-1);
    }
}

// ---- scenes

void CProjectCommands::SceneCommand(UINT id) {
    auto* manager = project::GetProjectsManager();
    project::ProjectRef project = manager ? manager->GetProject() : project::ProjectRef();
    if (!project)
        return;
    IProjectsTree& tree = m_Files.ProjectsTree();
    // The parent of the scene items in the tree, and the item selected when no scene is left.
    const TreeItem projectItem = m_Files.GetProjectItem(project.Get());
    switch (id) {
    case ID_SCENE_CREATESCENE: {
        // Read before AddNewScene, since afterwards the list would no longer show that the project
        // had been empty. Only the first scene calls for the full refresh.
        const bool hadScene = !project->GetScenes().empty();
        project::SceneRef scene = project->AddNewScene();
        if (!scene)
            return;
        // The scene keeps its tree handle; the move and remove commands find the item through it.
        scene->SetTreeItem(tree.InsertItem(projectItem, SceneName(scene.Get()), 2, 3));
        if (!hadScene)
            m_Files.Shell().RefreshAfterProjectChange();
        m_Files.RefreshSceneItems(project.Get());
        m_Frame.UpdateCommandBars();
        return;
    }
    case ID_SCENE_LOADSCENE:
        LoadScenes();
        return;
    case ID_SCENE_PACKASSCENE: {
        // The reference keeps the scene alive while the raw pointers below are used, also while
        // the file dialog is open.
        const project::SceneRef current = project->GetCurrentScene(false);
        project::IProjectScene* scene = current.Get();
        auto* full = dynamic_cast<project::CScene*>(scene);
        if (!full)
            return;
        FileChoice choice;
        choice.open = false;
        choice.defExt = "*.vscn";
        choice.fileName = full->GetTitle();
        choice.flags = wk::OFN_OVERWRITEPROMPT | wk::OFN_PATHMUSTEXIST;
        choice.filter = "Video scene file (*.vscn)|*.vscn||";
        const std::vector<std::string> paths = m_Files.ChooseFiles(choice);
        if (paths.empty())
            return;
        // Differs from the plain scene save in SaveCommand: pack and keepModified are set here,
        // and the choice of resources follows its own setting.
        project::ProjectSaveContext save;
        save.pack = true;
        save.onlyUsedResources = settings::GetAppParams().PackSceneWithOnlyUsedRes != 0;
        save.keepModified = true;
        save.withProjectData = true;
        if (!full->SaveScene(paths.back(), &save))
            AskProjectMessage(24104,
                              "Scene '%s' is not saved. Check free disk space or try to save again "
                              "to another place.\nError during writing scene!",
                              kError | msg::kOk, full->GetTitle(), &m_Frame.Window());
        m_Frame.UpdateCommandBars();
        return;
    }
    case ID_SCENE_MOVESCENEUP:
    case ID_SCENE_MOVESCENEDOWN: {
        const project::SceneRef current = project->GetCurrentScene(false);
        project::IProjectScene* scene = current.Get();
        if (!scene)
            return;
        // The tree items keep their places: the handles travel with the scenes they swap with.
        const auto& scenes = project->GetScenes();
        // Stays -1 when the scene is not in the list.
        int index = -1;
        for (int i = 0; i < int(scenes.size()); ++i)
            if (scenes[std::size_t(i)].Get() == scene)
                index = i;
        const int other = id == ID_SCENE_MOVESCENEUP ? index - 1 : index + 1;
        // Both ends are checked. With index -1, moving down would give 0 for the other index, so
        // testing that alone is not enough; with three scenes, moving the last one down gives 3
        // and is refused.
        if (index >= 0 && other >= 0 && other < int(scenes.size())) {
            // The neighbour and both handles are read before the move, which changes the order of
            // the list. With A on item 1 and B on item 2, moving B up gives the order B, A, so B
            // takes item 1 and A takes item 2.
            project::IProjectScene* neighbour = scenes[std::size_t(other)].Get();
            const TreeItem a = scene->GetTreeItem(), b = neighbour->GetTreeItem();
            if (id == ID_SCENE_MOVESCENEUP)
                project->MoveSceneUp(scene);
            else
                project->MoveSceneDown(scene);
            scene->SetTreeItem(b);
            neighbour->SetTreeItem(a);
        }
        m_Files.RefreshSceneItems(project.Get());
        // The handle is read again after the swap, so the selection follows the scene to its new
        // place. At the end of the list it is still the old item.
        tree.SelectItem(scene->GetTreeItem());
        return;
    }
    case ID_REMOVE_SCENE: {
        const project::SceneRef current = project->GetCurrentScene(false);
        project::IProjectScene* scene = current.Get();
        if (!scene)
            return;
        if (AskProjectMessage(24019, "Are you sure you want to delete '%s' scene?",
                              kConfirmation | msg::kYes | msg::kNo, SceneName(scene),
                              &m_Frame.Window()) != wk::IDYES)
            return;
        project::SceneRef keep(scene);
        // The handle is read while the scene is still in the project. The selection then moves to
        // the new current scene, or to the project item if none is left, before the old item is
        // deleted.
        const TreeItem item = scene->GetTreeItem();
        project->RemoveScene(scene);
        const project::SceneRef now = project->GetCurrentScene(false);
        tree.SelectItem(now ? now->GetTreeItem() : projectItem);
        tree.DeleteItem(item);
        m_Files.Shell().RefreshAfterProjectChange();
        m_Files.Shell().UpdatePropertiesWindow(-2);
        m_Files.RefreshSceneItems(project.Get());
        m_Frame.UpdateCommandBars();
        return;
    }
    case ID_SCENE_REMOVEALLSCENES:
        if (AskProjectMessage(24026, "Are you sure you want to delete all scenes?",
                              kConfirmation | msg::kYes | msg::kNo, "",
                              &m_Frame.Window()) != wk::IDYES)
            return;
        project->RemoveAllScenes();
        // The selection leaves the scene items before they go. GetChildren is called once, ahead
        // of the first deletion, so the loop doesn't ask a tree that is changing.
        tree.SelectItem(projectItem);
        for (TreeItem child : tree.GetChildren(projectItem))
            tree.DeleteItem(child);
        m_Files.Shell().RefreshAfterProjectChange();
        m_Files.Shell().UpdatePropertiesWindow(-2);
        m_Frame.UpdateCommandBars();
        return;
    default:
        return;
    }
}

// Each file becomes a new scene that is opened, fitted to the project's frame size, given a title
// of its own and put in the tree. A bad file or a cancel stops the loop, but the scenes loaded
// before it stay. Frame rates are matched in a second pass at the end.
void CProjectCommands::LoadScenes() {
    auto* manager = project::GetProjectsManager();
    project::ProjectRef project = manager ? manager->GetProject() : project::ProjectRef();
    if (!project)
        return;
    FileChoice choice;
    choice.filter = "Video scene files (*.vscn)|*.vscn|Any files (*.*)|*.*||";
    choice.flags = wk::OFN_FILEMUSTEXIST | wk::OFN_PATHMUSTEXIST | wk::OFN_ALLOWMULTISELECT;
    const std::vector<std::string> paths = m_Files.ChooseFiles(choice);
    if (paths.empty())
        return;
    bool fontsAdded = false;
    // The window is enabled again only after the loop, so the loop is left by break. A return
    // inside it would leave the main window disabled.
    m_Frame.Window().EnableWindow(FALSE);
    std::unique_ptr<IProgressPort> progress =
        m_Files.MakeProgress(LoadText(24100, "Scenes opening in progress."), false);
    std::vector<project::SceneRef> added;
    const SIZE projectSize{project->GetWidth(), project->GetHeight()};
    const TreeItem projectItem = m_Files.GetProjectItem(project.Get());
    for (const std::string& path : paths) {
        // The scene joins the project before its file is read, so the paths that give up after a
        // failed load or a cancel have to remove it again.
        project::SceneRef ref = project->AddNewScene();
        auto* scene = dynamic_cast<project::CScene*>(ref.Get());
        if (!scene)
            break;
        // Kept because opening the file can replace the title; it is the fallback when the file's
        // title is already taken.
        const std::string generated = scene->GetTitle();
        project::ProjectLoadContext load;
        load.progress = progress.get();
        if (!scene->OpenScene(path, &load)) {
            project->RemoveScene(scene);
            // The remaining files are not tried; the user learns which file stopped the load.
            QC_LOG_WARNING("Scene not loaded: %s", path.c_str());
            // Closed before the message is shown. Destroy is called a second time after the loop
            // on this path, so a progress port has to allow that.
            if (progress)
                progress->Destroy();
            std::string text = LoadText(24020, "File format is not recognized and can't be "
                                               "opened.\nUnknown file format");
            std::string headline;
            // The text after the first line break becomes the headline and the text before it the
            // body. With the default text the headline is "Unknown file format", and the path is
            // added below the body. Without a line break the headline stays empty.
            if (const std::size_t nl = text.find('\n'); nl != std::string::npos) {
                headline = text.substr(nl + 1);
                text.resize(nl);
            }
            ShowTaskMessage(headline, text + "\n" + path, kError | msg::kOk, &m_Frame.Window(), 0,
                            nullptr, 0, nullptr);
            break;
        }
        // Gathered over all files, so that the font box is filled at most once, at the end.
        fontsAdded = fontsAdded || load.fontsReenumerated;
        CObjectsContainer* container = scene->GetContainer();
        // A size of zero, also used when there is no container, skips the scaling and keeps the
        // divisions below from dividing by zero.
        const SIZE sceneSize = container ? container->GetVirtualSize() : SIZE{0, 0};
        if (container && sceneSize.cx > 0 && sceneSize.cy > 0 &&
            (sceneSize.cx != projectSize.cx || sceneSize.cy != projectSize.cy)) {
            // Rectangles are stretched per axis, parameter values by one factor taken from the
            // shorter sides. A 1440x1080 scene in a 1920x1080 project gets fx 1.33 and fy 1, but
            // factor 1080/1080 = 1.
            const double fx = double(projectSize.cx) / sceneSize.cx;
            const double fy = double(projectSize.cy) / sceneSize.cy;
            const double factor = double(std::min(projectSize.cx, projectSize.cy)) /
                                  std::min(sceneSize.cx, sceneSize.cy);
            container->SetVirtualSize(projectSize);
            for (int i = 0; i < container->GetSize(); ++i) {
                ::CBaseObject* object = container->GetObjectAt(i);
                if (!object)
                    continue;
                const CRectD r = object->GetRectF();
                object->SetRect(r.left * fx, r.top * fy, r.right * fx, r.bottom * fy);
                object->ScaleParameterValues(factor, CPointD{0, 0}, projectSize, sceneSize);
            }
            if (progress)
                progress->PumpMessages();
        }
        // Asked once per file, after it has been loaded and scaled. A cancel drops this scene
        // only.
        if (progress && progress->IsCancelled()) {
            project->RemoveScene(scene);
            break;
        }
        // If another scene already has the title from the file, the title made by AddNewScene is
        // put back. Loading a scene called "Intro" twice leaves the second one with its generated
        // title.
        for (const project::SceneRef& other : project->GetScenes())
            if (other.Get() != scene && other->GetTitle() == scene->GetTitle()) {
                scene->SetTitle(generated);
                break;
            }
        // Inserted last, when the title is final, so the label is right and the paths that give up
        // have no tree item to delete.
        scene->SetTreeItem(m_Files.ProjectsTree().InsertItem(projectItem, SceneName(scene), 2, 3));
        added.push_back(ref);
    }
    if (progress)
        progress->Destroy();
    // The progress object is gone before the main window takes input again and comes to the front.
    progress.reset();
    m_Frame.Window().EnableWindow(TRUE);
    m_Files.BringToFront();
    m_Frame.UpdateCommandBars();
    if (!added.empty()) {
        m_Files.RefreshSceneItems(project.Get());
        m_Files.Shell().RefreshResourceViews();
        const int projectKey = RateKey(project->GetFrameRate());
        for (const project::SceneRef& ref : added) {
            auto* scene = dynamic_cast<project::CScene*>(ref.Get());
            const double rate = scene ? scene->GetOwnFrameRate() : 0;
            const int key = RateKey(rate);
            // Key 0 means the scene has no usable rate of its own, and the division must not be
            // reached with it. A scene of 25 fps in a project of 30 fps gets the factor 30/25 =
            // 1.2; rates with equal keys are left alone.
            if (scene && key != 0 && key != projectKey)
                project->ScaleSceneTiming(*scene, project->GetFrameRate() / rate,
                                          project->GetFrameRate(), rate);
        }
    }
    if (fontsAdded)
        m_Files.Shell().FillFontFamilyBox();
}

// ---- save commands

void CProjectCommands::SaveCommand(UINT id) {
    auto* manager = project::GetProjectsManager();
    project::ProjectRef project = manager ? manager->GetProject() : project::ProjectRef();
    if (id == ID_SCENE_SAVEASSCENE) {
        // The scene branch runs ahead of the check for a project, so it copes with a null project
        // itself: the empty reference makes the cast give null.
        const project::SceneRef current =
            project ? project->GetCurrentScene(false) : project::SceneRef();
        auto* scene = dynamic_cast<project::CScene*>(current.Get());
        if (!scene)
            return;
        FileChoice choice;
        choice.open = false;
        choice.defExt = "*.vscn";
        choice.fileName = SceneName(scene);
        choice.flags = wk::OFN_OVERWRITEPROMPT | wk::OFN_PATHMUSTEXIST;
        choice.filter = "Video scene file (*.vscn)|*.vscn||";
        const std::vector<std::string> paths = m_Files.ChooseFiles(choice);
        if (!paths.empty()) {
            project::ProjectSaveContext save;
            save.onlyUsedResources = settings::GetAppParams().SaveSceneWithOnlyUsedRes != 0;
            save.withProjectData = true;
            if (!scene->SaveScene(paths.back(), &save))
                AskProjectMessage(24104,
                                  "Scene '%s' is not saved. Check free disk space or try to save "
                                  "again to another place.\nError during writing scene!",
                                  kError | msg::kOk, SceneName(scene), &m_Frame.Window());
        }
        // Runs after a cancelled dialog or a failed save as well.
        m_Frame.UpdateCommandBars();
        return;
    }
    if (!project)
        return;
    switch (id) {
    case ID_PROJECT_SAVEPROJECT:
        // A project that has no file yet falls through to the save-as case.
        if (project->HasFilePath()) {
            m_Files.SaveProjectTo(&m_Frame.Window(), project.Get(), project->GetFilePath(), false,
                                  nullptr);
            return;
        }
        [[fallthrough]];
    case ID_PROJECT_SAVEASPROJECT:
        // The frame and the recent list are told only when the second part of the result is true.
        // The path is read after the call, since saving under a new name can change it.
        if (m_Files.SaveProjectAs(&m_Frame.Window(), project.Get(), false, nullptr).second) {
            m_Frame.OnCurrentProjectChanged(project.Get());
            m_Files.AddRecentFile(project->GetFilePath());
        }
        return;
    case ID_PROJECT_CLOUD_SAVEPROJECT:
    case ID_PROJECT_CLOUD_SAVEASPROJECT: {
        // Both cloud commands need a client; without one nothing is saved.
        std::shared_ptr<project::ICloudClient> client = m_Files.ConnectCloudClient();
        if (!client)
            return;
        // A project that is not yet a cloud project goes on to save-as, even for the plain cloud
        // save. The client handed over there takes the place of the nullptr in the local case.
        if (id == ID_PROJECT_CLOUD_SAVEPROJECT && project->IsCloudProject()) {
            m_Files.SaveProjectTo(&m_Frame.Window(), project.Get(), project->GetCloudPath(), false,
                                  client);
            return;
        }
        if (m_Files.SaveProjectAs(&m_Frame.Window(), project.Get(), false, client).second)
            m_Files.AddRecentFile(project->GetCloudPath());
        return;
    }
    default:
        return;
    }
}

// ---- user styles

void CProjectCommands::OpenUserStyles() {
    // The folders are joined without a separator, so userDataFolder and programFolder have to end
    // with one.
    const std::string path = m_Services.project.userDataFolder + "userstyles.vproj";
    if (!m_Services.project.userDataFolder.empty() && ::access(path.c_str(), F_OK) != 0 &&
        !m_Services.project.programFolder.empty()) {
        // With the error code copy_file reports failure without throwing. The code is not read,
        // because the access test below shows whether the file is there.
        std::error_code ec;
        fs::copy_file(m_Services.project.programFolder + "Templates/userstyles.vproj", path,
                      fs::copy_options::skip_existing, ec);
    }
    // Tested again after the copy, so a file that was there before and one just copied take the
    // same way. An empty user folder or a failed copy ends in the message.
    if (!m_Services.project.userDataFolder.empty() && ::access(path.c_str(), F_OK) == 0) {
        m_Files.OpenProjectFile(path);
        m_Frame.UpdateCommandBars();
        return;
    }
    AskProjectMessage(24101, "User quick styles file not found.", kError | msg::kOk, "", nullptr);
}

} // namespace qc::ui
