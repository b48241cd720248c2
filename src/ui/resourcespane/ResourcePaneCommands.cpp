// The resources pane's commands: creating, cloning, exporting, finding and showing resources, the
// settings dialogs and what their outcome changes, removal with the objects that use the removed
// resources, and proxy files.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <set>
#include <unordered_set>

#include "base/appparams/AppParameters.h"
#include "base/langstrings/LanguageManager.h"
#include "base/messages/Message.h"
#include "base/resources/ResourceStore.h"
#include "formats/lut/ResourceLUT.h"
#include "formats/multicam/ResourceMulticam.h"
#include "formats/proxy/ProxyFile.h"
#include "formats/proxy/ProxyFiles.h"
#include "formats/telemetry/GoProImport.h"
#include "formats/telemetry/ResourceTelemetry.h"
#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorContext.h"
#include "model/library/MediaResource.h"
#include "model/library/ResourceAnimation.h"
#include "model/library/ResourceMoveMap.h"
#include "model/library/ResourceVideo.h"
#include "model/objectbase/BaseObject.h"
#include "model/project/MoveMapBuilder.h"
#include "model/project/Project.h"
#include "model/project/ProjectContexts.h"
#include "model/project/ProjectsManager.h"
#include "model/project/SceneSettings.h"
#include "objects/video/AnimationObject.h"
#include "objects/video/VideoObject.h"
#include "platform/win/Log.h"
#include "platform/window/core/App.h"
#include "platform/window/core/CommonDialogs.h"
#include "settings/params/AppParams.h"
#include "ui/dialogs/FileDialogEx.h"
#include "ui/dialogs/ProgressDialog.h"
#include "ui/luteditor/LUTSettingsDlg.h"
#include "ui/resdialogs/ResourceSettingsDlg.h"
#include "ui/resdialogs/TelemetrySettingsDlg.h"
#include "ui/resourcespane/ResourceCommands.h"
#include "ui/resourcespane/ResourceFileFilters.h"
#include "ui/resourcespane/ResourcesPane.h"
#include "ui/scene/SceneAdding.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;

// Gives a null handle while there is no projects manager, and otherwise whatever the manager
// answers. The commands below test the result before they use it.
project::ProjectRef CurrentProject() {
    auto* manager = project::GetProjectsManager();
    return manager ? manager->GetProject() : project::ProjectRef();
}

editor::CEditorContext& Windows() {
    return editor::GetEditorContext();
}

// The probe lives in a function-local static, so it is built on first use and stays empty until
// SetResourcesExportProbe fills it. The returned reference lets that setter replace it.
// ResourcesPaneEditorBusy tests it before the call, because calling an empty std::function throws.
std::function<bool()>& ExportProbe() {
    static std::function<bool()> probe;
    return probe;
}

void UpdateCommandBars() {
    if (auto* main = Windows().GetMainWindow())
        main->UpdateCommandBars();
}

// The error_code overload keeps a failing lookup from throwing, and such a path counts as missing.
// A folder is not a regular file, so it gives false as well.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool ShowProxyOn() {
    return settings::GetAppParams().ShowProxy != 0;
}

// The video objects of the window set's container that use the video switch to its new proxy.
void ApplyProxyFor(const CResourceObject* video) {
    // With the proxy setting off nothing is switched; the video keeps the proxy it was given.
    // MakeProxies and RelinkProxy call this only after the video has its new proxy.
    editor::CEditorContext& windows = Windows();
    if (ShowProxyOn() && windows.GetContainer())
        windows.ApplyProxySetting(windows.GetContainer(), true, true, video);
}

// One existing file chosen in an open-file dialog over the main window; empty on cancel.
std::string AskForOneFile(const std::string& filter) {
    COpenFileDialog dialog("", "", wk::OFN_FILEMUSTEXIST | wk::OFN_HIDEREADONLY, filter,
                           wk::AfxGetMainWnd());
    return dialog.DoModal() == wk::IDOK ? dialog.GetPathName() : std::string();
}

} // namespace

// ---- the dialogs ------------------------------------------------------------------------------

ResourceDialogRunners& GetResourceDialogRunners() {
    // One set of runners shared by the whole program and handed out by reference. A runner
    // assigned through it takes the place of the built-in dialog of its kind in RunDialogOfKind;
    // CreateMulticamClip calls the multicam runner directly.
    static ResourceDialogRunners runners;
    return runners;
}

namespace {

// Fits a dialog class whose SetResource takes the resource with the project and which can report
// IsModified, IsReplaced and GetResource. The outcome is filled after a cancel too, so the caller
// has to look at the result before it acts on the other fields.
template <class Dialog> ResourceDialogOutcome RunProgramDialog(const ResourceObjectRef& resource) {
    ResourceDialogOutcome out;
    Dialog dialog(nullptr);
    dialog.SetResource(resource, CurrentProject());
    out.result = dialog.DoModal();
    out.modified = dialog.IsModified();
    out.replaced = dialog.IsReplaced();
    out.resource = dialog.GetResource();
    return out;
}

// The telemetry dialog wants a typed handle and a redraw callback, so it cannot go through
// RunProgramDialog. A resource that is not telemetry yields a default outcome and no dialog.
ResourceDialogOutcome RunTelemetryDialog(const ResourceObjectRef& resource,
                                         editor::CEditorContext* windows) {
    ResourceDialogOutcome out;
    auto telemetry = AsResourceKind<formats::CResourceTelemetry>(resource);
    if (!telemetry)
        return out;
    CThemedDialog<CTelemetrySettingsDlg> dialog(nullptr);
    dialog.SetProject(CurrentProject());
    dialog.SetResource(telemetry);
    // The callback holds the bare windows pointer, so that window set has to outlive the dialog.
    dialog.m_RedrawScene = [windows] { editor::CEditorContext::RedrawCanvas(windows); };
    out.result = dialog.DoModal();
    out.modified = dialog.IsModified();
    out.replaced = dialog.IsReplaced();
    out.resource = ResourceObjectRef(dialog.GetResource().Get());
    return out;
}

// The program's animation editor on a copy of the animation; the accepted copy replaces it.
ResourceDialogOutcome RunAnimationEditor(const ResourceObjectRef& resource) {
    ResourceDialogOutcome out;
    auto animation = AsResourceKind<CResourceAnimation>(resource);
    // This copy of the shared pointer keeps the editor alive for the whole Edit call, whoever else
    // lets go of it meanwhile.
    const std::shared_ptr<IAnimationEditor> editor = GetAnimationEditor();
    if (!animation || !editor)
        return out;
    MyMem::TRefPtr<CResourceAnimation> edited;
    // A refused edit and an accepted one without a result both become a cancel, so an animation is
    // not replaced by null.
    if (!editor->Edit(*animation, 0, edited) || !edited) {
        out.result = wk::IDCANCEL;
        return out;
    }
    edited->AssignStream(true, false);
    // The copy gets the library of the original because ShowResourceSettingsDlg goes on to put it
    // in the original's place.
    edited->SetOwnerWeak(animation->GetLibrary());
    out.result = wk::IDOK;
    // The editor hands back a separate object, so an accepted edit counts as a replacement even if
    // the user changed nothing in it.
    out.modified = out.replaced = true;
    out.resource = ResourceObjectRef(edited.Get());
    return out;
}

// Picks the dialog by the resource's type: a runner set for the kind comes first, then the
// built-in dialog. The resource must not be null here; ShowResourceSettingsDlg has checked that.
ResourceDialogOutcome RunDialogOfKind(const ResourceObjectRef& resource,
                                      editor::CEditorContext* windows) {
    ResourceDialogRunners& runners = GetResourceDialogRunners();
    auto run = [&](const ResourceDialogRunner& runner) {
        return runner ? runner(resource) : ResourceDialogOutcome{};
    };
    switch (resource->GetObjectType()) {
    case kResourceImage:
        return runners.image ? runners.image(resource)
                             : RunProgramDialog<CImageSettingsDlg>(resource);
    case kResourceAudio:
        return runners.sound ? runners.sound(resource)
                             : RunProgramDialog<CSoundSettingsDlg>(resource);
    case kResourceVideo:
        return runners.video ? runners.video(resource)
                             : RunProgramDialog<CVideoSettingsDlg>(resource);
    case kResourceAnimation:
        return runners.animation ? runners.animation(resource) : RunAnimationEditor(resource);
    case kResourceLUT:
        return runners.lut ? runners.lut(resource)
                           : RunProgramDialog<CThemedDialog<CLUTSettingsDlg>>(resource);
    case kResourceMulticam:
        // Multicam clips have no built-in dialog to fall back on. Without a runner the outcome
        // stays at its defaults.
        return run(runners.multicam);
    case kResourceTelemetry:
        return runners.telemetry ? runners.telemetry(resource)
                                 : RunTelemetryDialog(resource, windows);
    // Move maps end here with a default outcome. Their settings are reached by opening the map
    // itself, which RunSettingsOf takes care of.
    default:
        return {};
    }
}

} // namespace

// Runs the dialog and then applies its outcome in two independent steps. First the resource is
// either replaced everywhere or reported as changed in place; then, if the dialog says modified,
// the library is flagged and the scene redrawn. Returns the dialog's result, or 0 when a missing
// project, window set or resource keeps it from opening.
INT_PTR ShowResourceSettingsDlg(editor::CEditorContext* windows,
                                const ResourceObjectRef& resource) {
    project::ProjectRef project = CurrentProject();
    if (!project || !windows || !resource)
        return 0;
    // A LUT of type 1 gets no settings dialog, so the call ends with 0 before anything is shown.
    if (const auto* lut = dynamic_cast<const formats::CResourceLUT*>(resource.Get());
        lut && lut->GetLUTType() == 1)
        return 0;
    const ResourceDialogOutcome out = RunDialogOfKind(resource, windows);
    if (out.result != wk::IDOK)
        return out.result;
    // Read before the replacement, so the modified flag further down goes to the library that held
    // the resource when the dialog closed, whatever ReplaceEverywhere does to the old one.
    std::shared_ptr<CResourceLibrary> library = resource->GetLibrary();
    // The replaced flag alone is not enough. A dialog that returns no resource, or the very one it
    // was given, takes the notification branch below, since there is nothing to swap.
    if (out.replaced && out.resource && out.resource != resource) {
        out.resource->ReplaceEverywhere(resource);
        if (editor::IEditorTimeline* timeline = windows->GetTimeline()) {
            timeline->RefreshReport();
            // The timeline manager is asked at run time whether it is also a window, and it needs
            // a live handle. RDW_UPDATENOW repaints it before the call returns, so the timeline
            // does not go on showing the replaced resource until a later paint.
            if (auto* wnd = dynamic_cast<wk::Wnd*>(windows->TimeLineManager);
                wnd && wnd->GetSafeHwnd())
                wnd->RedrawWindow(nullptr, nullptr,
                                  wk::RDW_INVALIDATE | wk::RDW_ERASE | wk::RDW_UPDATENOW);
        }
    } else if (library && library->GetEventor()) {
        // The object is still the same one, so its users need no new handle, only word that its
        // content changed.
        library->GetEventor()->OnResourceChanged(library.get(), resource.Get());
    }
    if (out.modified) {
        if (library)
            library->SetModifiedFlag(true);
        editor::CEditorContext::RedrawCanvas(windows);
        if (auto* main = windows->GetMainWindow())
            main->UpdateCommandBars();
    }
    return out.result;
}

// Looks at the first selected row alone: if that row holds a resource of another kind, no dialog
// opens, even when a later selected row would fit.
void ShowSelectedResourceSettings(editor::CEditorContext* windows, CResourcesPane* pane, int kind) {
    if (!CurrentProject() || !windows || !pane || !pane->GetList())
        return;
    ResourceObjectRef r = pane->FirstSelectedOfKind(kind);
    if (r)
        ShowResourceSettingsDlg(windows, r);
}

// Guards the kind and leaves the rest to ShowResourceSettingsDlg, so a LUT of type 1 gives 0 here
// as well.
INT_PTR ShowLUTSettings(const ResourceObjectRef& lut) {
    if (!lut || !lut->IsType(kResourceLUT))
        return 0;
    return ShowResourceSettingsDlg(&Windows(), lut);
}

// ---- commands ---------------------------------------------------------------------------------

ResourceObjectRef AddEmptyLUT(editor::CEditorContext* windows) {
    project::ProjectRef project = CurrentProject();
    if (!project)
        return {};
    // The library is found through the current project and not through a pane, so the command
    // works without one. A project without a library and a failed creation end the same way: an
    // error message and a null result.
    auto holder = project->GetResourceLibrary();
    CResourceLibrary* library = holder ? holder->GetResourceStore() : nullptr;
    ResourceObjectRef lut = library ? library->CreateEmptyLUT() : ResourceObjectRef();
    if (lut) {
        if (auto* main = windows ? windows->GetMainWindow() : nullptr)
            main->UpdateCommandBars();
    } else {
        PaneMessageKey("Errors.ErrorCreateEmptyLUT", 0x201, wk::AfxGetMainWnd());
    }
    return lut;
}

// Puts the count plus one in place of the first "%d": with 2 clips present, "Multicam %d" becomes
// "Multicam 3". The text is replaced by hand and not used as a printf format, so a translation
// with other percent signs does no harm, and one without "%d" is returned unchanged.
std::string MulticamDefaultName(std::uint64_t existing) {
    const std::string format =
        base::CLanguageManager::Instance().GetStringByKey("Multicam.DefName", "Multicam %d");
    std::string out = format;
    if (const size_t at = out.find("%d"); at != std::string::npos)
        out.replace(at, 2, std::to_string(existing + 1));
    return out;
}

// Decides what a removal does to an object that uses the resource: true means the object goes with
// it, false means only its slot is emptied. For example, an object of class 33 goes with its
// video, while an object of class 31 that also uses that video stays and loses the slot.
bool OwnsResourceKind(int classId, int kind, bool categoryCommand) {
    switch (kind) {
    case kResourceImage:
        return classId == 31;
    case kResourceAudio:
        return classId == 32;
    case kResourceVideo:
        return classId == 33;
    case kResourceAnimation:
        return classId == 34;
    case kResourceMoveMap:
        return classId == 1004;
    case kResourceLUT:
        return classId == 1126;
    // Removing all multicam clips through their category takes the objects of class 33 that use
    // them. The removal of selected resources, or of everything, passes false and only empties the
    // slot.
    case kResourceMulticam:
        return categoryCommand && classId == 33;
    // Class 42 goes with its telemetry in every case. Class 43 goes only outside the category
    // command, which leaves the object in place and empties its slot.
    case kResourceTelemetry:
        return classId == 42 || (!categoryCommand && classId == 43);
    default:
        return false;
    }
}

// Returns the resource of the first selected row if it has the wanted kind; a negative kind
// accepts any. Later rows are not searched, so a selection of an image and then a video gives null
// for kResourceVideo.
ResourceObjectRef CResourcesPane::FirstSelectedOfKind(int kind) const {
    wk::ReportControl* list = GetList();
    if (!list || !m_pLibrary)
        return {};
    // The pane's own list of rows keeps the order of selection and is asked first. The list
    // model's selection serves when that one is empty.
    std::vector<wk::ReportRow*> rows = GetSelectedRowsInOrder();
    if (rows.empty())
        rows = list->GetModel().SelectedRowsInOrder();
    if (rows.empty())
        return {};
    ResourceObjectRef r = FindRowResource(m_pLibrary, rows.front());
    return r && (kind < 0 || r->IsType(kind)) ? r : ResourceObjectRef();
}

// Filters the whole selection and keeps its order, unlike FirstSelectedOfKind. The result holds
// counted handles, so the resources stay alive while a command works through them.
std::vector<ResourceObjectRef> CResourcesPane::SelectedOfKind(int kind) const {
    std::vector<ResourceObjectRef> out;
    for (const ResourceObjectRef& r : GetSelectedResources())
        if (r->IsType(kind))
            out.push_back(r);
    return out;
}

// A move map is edited as a project of its own, so it is sent on as the edit command, which opens
// the first selected map. Other kinds get their settings dialog for the given resource.
void CResourcesPane::RunSettingsOf(const ResourceObjectRef& r) {
    if (!r)
        return;
    switch (r->GetObjectType()) {
    case kResourceMoveMap:
        OnPaneCommand(ID_RES_EDIT_MAP);
        return;
    default:
        ShowResourceSettingsDlg(&Windows(), r);
        return;
    }
}

void CResourcesPane::CloneResource(const ResourceObjectRef& r) {
    if (!r || !m_pLibrary)
        return;
    // Only these four kinds can be cloned; a request for another kind ends without a message.
    const int kind = r->GetObjectType();
    if (kind != kResourceAnimation && kind != kResourceMoveMap && kind != kResourceLUT &&
        kind != kResourceTelemetry)
        return;
    ResourceObjectRef copy = r->CreateCopy();
    if (!copy)
        return;
    copy->CopyFrom(*r);
    // A LUT's copy is always a new entry; the other kinds go through the library's matching.
    m_pLibrary->AddResource(copy, kind != kResourceLUT);
    UpdateCommandBars();
}

void CResourcesPane::CreateMulticamClip() {
    // A multicam clip needs at least two videos, the same limit CommandState uses to enable the
    // command.
    std::vector<ResourceObjectRef> videos = SelectedOfKind(kResourceVideo);
    if (videos.size() < 2 || !m_pLibrary)
        return;
    // The new clip is built with the library of the first selected video as its owner. If that
    // video has none, no clip is made.
    std::shared_ptr<CResourceLibrary> owner;
    if (std::shared_ptr<CResourceLibrary> l = videos.front()->GetLibrary())
        owner = l;
    if (!owner)
        return;
    auto clip = ResourceObjectRef::Adopt(new formats::CResourceMulticam(owner));
    auto* multicam = static_cast<formats::CResourceMulticam*>(clip.Get());
    // The videos become cameras in the order of the selection.
    for (const ResourceObjectRef& v : videos)
        multicam->AddCamera(v, 0.0);
    clip->m_strFileName = MulticamDefaultName(m_pLibrary->GetResourceCount(kResourceMulticam));
    // Without a runner there is no way to edit the clip, so the unfinished clip is dropped and the
    // library stays as it was.
    const ResourceDialogRunner& runner = GetResourceDialogRunners().multicam;
    if (!runner)
        return;
    ResourceDialogOutcome out = runner(clip);
    if (out.result != wk::IDOK)
        return;
    // The dialog may have edited the given clip in place or handed back another one; the other one
    // counts only if it is really there.
    ResourceObjectRef result = out.replaced && out.resource ? out.resource : clip;
    // A dialog that handed back an empty clip adds nothing.
    if (!result || !result->IsType(kResourceMulticam) ||
        static_cast<formats::CResourceMulticam*>(result.Get())->GetCameras().empty())
        return;
    m_pLibrary->AddResource(result, true);
    UpdateCommandBars();
}

// Works on the cached file of a resource. Those without one, or whose file is gone from the disk,
// are left out, and if none remains no folder opens.
void CResourcesPane::ShowInFolder() {
    std::vector<std::string> paths;
    for (const ResourceObjectRef& r : GetSelectedResources())
        if (FileExists(r->m_strCachedFile))
            paths.push_back(r->m_strCachedFile);
    if (!paths.empty())
        OpenFolderAndSelectFiles(paths);
}

// Selects the objects that use the selected resources. OnPaneCommand passes 0 for the timeline and
// 1 for the explorer. Without a timeline manager nothing is done.
void CResourcesPane::FindInWindow(int target) {
    editor::CEditorContext& windows = Windows();
    if (!windows.HasTimelineManager())
        return;
    std::vector<ResourceRef> resources;
    for (const ResourceObjectRef& r : GetSelectedResources())
        resources.emplace_back(r.Get());
    windows.SelectObjects(target, resources);
}

void CResourcesPane::AddTelemetryFile() {
    if (!m_pLibrary || !GetList())
        return;
    const std::string path = AskForOneFile(GPXFilesFilter());
    if (path.empty())
        return;
    // A null result means the file could not be turned into a telemetry resource; the message then
    // names the file without its folder. The command bars need an update only after a success.
    if (!m_pLibrary->GetOrAddTelemetry(path))
        PaneMessageKey("Errors.TelemetryLoadFail", 0x201, wk::AfxGetMainWnd(),
                       GetFileNameAndExtension(path));
    else
        UpdateCommandBars();
}

// Builds a move map resource from a project file the user picks. The file is read twice: once by
// the map itself and once as a whole project, from which the tracked video and its cuts are taken.
// The map enters the library only after all of that worked; otherwise one message reports the
// failure.
void CResourcesPane::AddMoveMapFromProject() {
    auto* manager = project::GetProjectsManager();
    if (!m_pLibrary || !GetList() || !manager)
        return;
    const std::string path = AskForOneFile(MoveMapProjectFilesFilter());
    if (path.empty())
        return;
    // The map needs a shared owner, so the current project's store is turned into a shared
    // pointer. If the project has no store, the owner stays null and the command ends in the
    // failure message.
    std::shared_ptr<CResourceLibrary> owner;
    if (project::ProjectRef current = CurrentProject())
        if (auto holder = current->GetResourceLibrary(); holder && holder->GetResourceStore())
            owner = holder->GetResourceStore()->shared_from_this();
    bool added = false;
    if (owner) {
        auto resource = ResourceObjectRef::Adopt(new CResourceMoveMap(owner));
        auto* map = static_cast<CResourceMoveMap*>(resource.Get());
        if (map->LoadFromFile(path)) {
            // The map's own project, open for the command only.
            project::ProjectRef second = manager->CreateProject(false);
            // Loading can return true and still be incomplete, so both the return value and this
            // flag have to be good.
            int complete = 1;
            project::ProjectLoadContext context;
            if (second && second->OpenProject(path, &complete, context) && complete) {
                auto* scene = dynamic_cast<project::CSceneSettings*>(second->GetScene(0).Get());
                CObjectsContainer* c = scene ? scene->GetContainer() : nullptr;
                CBaseObject* video = nullptr;
                // The first object of class 33 in the first scene is taken as the tracked video.
                // The loop ends as soon as it is found, so further videos in that project are
                // ignored.
                for (int i = 0; c && !video && i < c->GetSize(); ++i)
                    if (CBaseObject* o = c->GetObjectAt(i); o && o->GetClassId() == 33)
                        video = o;
                auto* source =
                    video ? dynamic_cast<CResourceVideo*>(video->GetResource(0).Get()) : nullptr;
                // Without a video resource behind the object the map cannot be tied to its source,
                // so it is not added.
                if (source) {
                    map->SetVideoMD5(source->m_strMD5);
                    // The trims and the delete zones of the tracked clip.
                    if (auto* clip = dynamic_cast<CVideoObject*>(video)) {
                        map->SetCuttedOffset(clip->GetCuttedOffset());
                        map->SetCuttedROffset(clip->GetCuttedROffset());
                        for (const DeleteZone& z : clip->GetDeleteZones())
                            map->AddDelZone(z.Start, z.Length);
                        for (const DeleteZone& z : clip->GetAllDeleteZones())
                            map->AddAllDelZone(z.Start, z.Length);
                    }
                    // The source's MD5 and the cuts are on the map before it is built from the
                    // opened project, and it joins the library last, so a half-filled map does not
                    // show up in the list.
                    qc::project::BuildMoveMap(*second, map);
                    added = m_pLibrary->AddResource(resource, true) != nullptr;
                }
            }
            // Runs whether or not the project opened completely, so that the second project's
            // media caches are let go on the failing paths too.
            if (second)
                second->ReleaseMediaCaches(false);
        }
    }
    if (added)
        UpdateCommandBars();
    else
        PaneMessageId(24007, 0x201, wk::AfxGetMainWnd(), GetFileNameAndExtension(path));
}

// Creates a movement project for a video, saves it, registers the saved file as a move map and
// opens it for editing. The caller gives either a video object or a bare resource; an object wins,
// and its first resource replaces the one passed in. Returns true only when the map reached the
// editor, and each failure after the file dialog shows a message.
bool CResourcesPane::CreateMovementMap(project::CProject* project, CBaseObject* video,
                                       CResourceVideo* resource) {
    if (video)
        resource = dynamic_cast<CResourceVideo*>(video->GetResource(0).Get());
    auto* main = Windows().GetMainWindow();
    if (!resource || !main || !project)
        return false;
    const std::string name = GetFileBaseName(resource->m_strFileName);
    CFileDialogEx dialog(false, "*.mproj", name, wk::OFN_OVERWRITEPROMPT | wk::OFN_PATHMUSTEXIST,
                         MoveMapProjectSaveFilter(), wk::AfxGetMainWnd());
    if (dialog.DoModal() != wk::IDOK || dialog.GetPathName().empty())
        return false;
    const std::string path = dialog.GetPathName();
    // The returned structure holds the new project. It stays in scope to the end of the method,
    // which keeps the reference taken from it below valid.
    editor::IContextMainWindow::MoveMapProject made = main->CreateMoveMapProject(video, resource);
    // Code 3 is reported as a file access error; a missing project with another code is reported
    // as a lack of memory.
    if (made.Code == 3 || !made.Project) {
        PaneMessageKey(made.Code == 3 ? "Errors.FileAccess" : "Errors.Memory", 0x201,
                       wk::AfxGetMainWnd(), {});
        return false;
    }
    project::CProject& map = *made.Project;
    project::ProjectSaveContext save;
    // The project has to be on disk first, because the library creates the move map by reading
    // this path.
    if (!map.SaveProject(path, save)) {
        PaneMessageId(24055, 0x201, wk::AfxGetMainWnd(), map.GetTitle());
        return false;
    }
    CResourceLibrary* library = nullptr;
    if (auto holder = project->GetResourceLibrary())
        library = holder->GetResourceStore();
    ResourceObjectRef found = library ? library->GetOrAddMoveMap(path) : ResourceObjectRef();
    // The handle in found keeps the move map alive while this bare pointer is in use. A null
    // result covers a missing library, a file that was not accepted and a resource of another
    // type.
    auto* moveMap = dynamic_cast<CResourceMoveMap*>(found.Get());
    if (!moveMap) {
        PaneMessageKey("Messages.MoveMapNotRecognized", 0x201, nullptr,
                       GetFileNameAndExtension(path));
        return false;
    }
    // The map remembers its source by the MD5 of the video, together with the frame rate. Its
    // source size comes from the new project and not from the video.
    moveMap->SetVideoMD5(resource->m_strMD5);
    moveMap->SetSrcFrameRate(resource->GetSrcFramerate());
    moveMap->SetSourceSize({map.GetWidth(), map.GetHeight()});
    // The object id, trims and delete zones exist only for a clip in a scene. When the command
    // starts from a resource, video is null and these stay as the library set them.
    if (auto* clip = dynamic_cast<CVideoObject*>(video)) {
        moveMap->SetTrackedObjectID(clip->GetObjectId());
        moveMap->SetCuttedOffset(clip->GetCuttedOffset());
        moveMap->SetCuttedROffset(clip->GetCuttedROffset());
        for (const DeleteZone& z : clip->GetDeleteZones())
            moveMap->AddDelZone(z.Start, z.Length);
        for (const DeleteZone& z : clip->GetAllDeleteZones())
            moveMap->AddAllDelZone(z.Start, z.Length);
    }
    main->UpdateCommandBars();
    main->EditMoveMap(&map, moveMap);
    return true;
}

// Opens the selected move map as a second project and passes both to the main window's map editor.
// The current project must exist but is not changed here. Loading may be cancelled from the
// progress window, and a cancel gets a message different from that of a failed load.
void CResourcesPane::EditMoveMap() {
    auto* manager = project::GetProjectsManager();
    auto* main = Windows().GetMainWindow();
    if (!CurrentProject() || !GetList() || !manager || !main)
        return;
    // This handle holds the map for the length of the method, so the bare pointer below survives
    // the loading, during which the progress window is up.
    ResourceObjectRef selected = FirstSelectedOfKind(kResourceMoveMap);
    auto* moveMap = dynamic_cast<CResourceMoveMap*>(selected.Get());
    if (!moveMap)
        return;
    project::ProjectRef second = manager->CreateProject(false);
    if (!second) {
        PaneMessageId(24020, 513, wk::AfxGetMainWnd(), {});
        return;
    }
    // The map's scenes load silent; the first one starts notifying once the map opened.
    second->SetEditable(false);
    int complete = 1;
    project::ProjectLoadContext context;
    std::string text = resources::ResourceStore::Current().LoadString(24098);
    if (text.empty())
        text = "Project opening in progress.";
    // The context gets only a bare pointer, so the progress window must stay until OpenProject has
    // returned.
    std::unique_ptr<project::IProjectProgress> progress = main->MakeProgressWindow(text);
    context.progress = progress.get();
    const bool opened = second->OpenProject(
        moveMap->m_strCachedFile.empty() ? moveMap->m_strFileName : moveMap->m_strCachedFile,
        &complete, context);
    // A cancel can be noted in the context or in the progress window, so both are asked. This has
    // to happen before the reset, which destroys the window.
    const bool cancelled = context.cancelled || (progress && progress->IsCancelled());
    progress.reset();
    // A cancelled load counts as cancelled even if the project managed to open completely.
    if (opened && complete && !cancelled) {
        if (!second->GetScenes().empty() && second->GetScenes().front())
            second->GetScenes().front()->SetNotifyChanges(true);
        main->EditMoveMap(second.Get(), moveMap);
        return;
    }
    if (cancelled)
        PaneMessageId(24021, 769, wk::AfxGetMainWnd(), {});
    else
        PaneMessageId(24020, 513, wk::AfxGetMainWnd(), {});
}

// Returns the handle the library gave back and not the local one, so the caller works with the
// entry that is really in the list. Null means there was no project or library, or the resource
// was not added.
ResourceObjectRef CResourcesPane::AddAnimation() {
    project::ProjectRef project = CurrentProject();
    if (!project || !m_pLibrary)
        return {};
    auto resource =
        ResourceObjectRef::Adopt(new CResourceAnimation(m_pLibrary->shared_from_this()));
    // One frame of five seconds at the project's rate showing the program's placeholder picture.
    static_cast<CResourceAnimation*>(resource.Get())->InitNewAnimation(project->GetFrameRate());
    ResourceObjectRef added = m_pLibrary->AddResource(resource, true);
    if (added)
        UpdateCommandBars();
    return added;
}

// The lowest bit of the media's content flags marks camera telemetry. The type is tested as well
// as the class, because other media resources may carry the same block.
bool CarriesCameraTelemetry(const CResourceObject& resource) {
    const auto* video = dynamic_cast<const CMediaResource*>(&resource);
    return video && resource.IsType(kResourceVideo) &&
           (video->GetMediaInfoBlock().ContentFlags & 1u) != 0;
}

void CResourcesPane::OfferGoProTelemetry(const std::vector<ResourceObjectRef>& added) {
    if (m_pLibrary)
        OfferCameraTelemetry(*m_pLibrary, added, this);
}

void OfferCameraTelemetry(CResourceLibrary& library, const std::vector<ResourceObjectRef>& added,
                          wk::Wnd* parent) {
    // No skips one video, "Yes to All" takes this one and the rest unasked, Cancel ends the
    // offer; the last video is asked with Yes and No only.
    constexpr DWORD kWarning = 0x100;
    constexpr INT_PTR kYesToAll = 20112;
    // The answer is kept across the loop, which is how "Yes to All" reaches the later videos. A
    // plain yes or no is overwritten by the next question.
    INT_PTR answer = wk::IDYES;
    for (std::size_t i = 0; i < added.size(); ++i) {
        const ResourceObjectRef& r = added[i];
        if (!r || !r->IsType(kResourceVideo) || !CarriesCameraTelemetry(*r))
            continue;
        if (answer != kYesToAll) {
            const bool last = i + 1 == added.size();
            const DWORD flags =
                kWarning | msg::kYes | msg::kNo | (last ? 0 : msg::kCancel | msg::kYesToAll);
            answer = PaneMessageKey("Messages.AddGoPro", flags, parent,
                                    GetFileNameAndExtension(r->m_strCachedFile.empty()
                                                                ? r->m_strFileName
                                                                : r->m_strCachedFile));
            if (answer == wk::IDCANCEL)
                return;
        }
        // After "Yes to All" the question above is skipped and the import still runs, because only
        // a plain no leaves a video out.
        if (answer != wk::IDNO)
            formats::AddGoProFromFile(library, r, std::string());
    }
}

// Imports without asking and for each selected video, whether or not it is flagged as carrying
// telemetry.
void CResourcesPane::ImportGoProTelemetry() {
    if (!m_pLibrary)
        return;
    for (const ResourceObjectRef& v : SelectedOfKind(kResourceVideo))
        formats::AddGoProFromFile(*m_pLibrary, v, std::string());
}

// ---- exports of the selection -----------------------------------------------------------------

void CResourcesPane::ExportSelectedResources() {
    // Nothing is exported from a project with a password. One selected resource goes to the export
    // of its own kind; several are written into a folder the user picks.
    project::ProjectRef project = CurrentProject();
    if (!project || !project->GetPassword().empty() || !GetList())
        return;
    const std::vector<ResourceObjectRef> resources = GetSelectedResources();
    if (resources.empty())
        return;
    if (resources.size() == 1) {
        // A single animation or multicam clip is not exported, and the command ends without a
        // message.
        const int kind = resources.front()->GetObjectType();
        if (kind != kResourceAnimation && kind != kResourceMulticam)
            ExportResourceOfKind(resources.front());
        return;
    }
    settings::AppParams& params = settings::GetAppParams();
    wk::FolderDialog picker(params.LastFolder, 0x800, wk::AfxGetMainWnd());
    if (picker.DoModal() != wk::IDOK)
        return;
    std::string folder = picker.GetPathName();
    if (folder.empty())
        return;
    // The names are appended directly to the folder, so it has to end with a slash: "out" becomes
    // "out/". The comparison below uses this completed form, and the setting is saved only when it
    // differs from the last folder.
    if (folder.back() != '/')
        folder += '/';
    if (folder != params.LastFolder) {
        params.LastFolder = folder;
        base::SaveAppSetting(nullptr, &params.LastFolder, -1);
    }
    ExportResourcesTo(resources, folder);
}

// Writes the resources one by one into the folder, which must end with a slash. Existing files are
// handled by two flags that last for the whole run: ask says whether to prompt, skipAll says
// whether to leave existing files alone. Cancelling a prompt ends the run, and files already
// written stay.
void CResourcesPane::ExportResourcesTo(const std::vector<ResourceObjectRef>& resources,
                                       const std::string& folder) {
    bool ask = true, skipAll = false;
    for (const ResourceObjectRef& r : resources) {
        const std::string base = GetFileBaseName(r->m_strFileName);
        const std::string extension = r->GetFileExtension(-1);
        // Only plain names from the project become files in the folder.
        if (!IsUsableFileTitle(base, extension)) {
            PaneMessageId(24033, 0x201, nullptr);
            continue;
        }
        const std::string name = base + extension;
        const std::string target = folder + name;
        std::error_code ec;
        // The test is made afresh for each resource. If two of them share a name, the second finds
        // the file just written for the first and is treated like any other existing file.
        if (fs::exists(target, ec)) {
            // Only existing targets are skipped; after the user chose this, new names are still
            // written.
            if (skipAll)
                continue;
            if (ask) {
                const int answer =
                    PaneMessageKey("Messages.FileOverwritePrompt", 4494, nullptr, name);
                if (answer == wk::IDCANCEL)
                    return;
                // 20112 stops the questions and lets this file and the later ones be overwritten,
                // since skipAll stays false. 20114 stops them too but keeps the existing files.
                if (answer == 20112) {
                    ask = false;
                } else if (answer == 20114) {
                    ask = false;
                    skipAll = true;
                    continue;
                } else if (answer == wk::IDNO) {
                    continue;
                } else if (answer != wk::IDYES) {
                    // An answer outside the known ones ends the export, so no file is overwritten
                    // without a clear yes.
                    return;
                }
            }
        }
        if (WriteResourceFile(*r, target))
            continue;
        // Message ids indexed by the kind number, with 0 for kinds that have none. Kind 1 gives
        // 24031, while kind 3 or a number outside 0 to 7 gives 0, and the loop goes on to the next
        // resource without a message.
        static const UINT kErrors[8] = {24032, 24031, 24030, 0, 24118, 24119, 0, 0};
        const int kind = r->GetObjectType();
        const UINT id = kind >= 0 && kind < 8 ? kErrors[kind] : 0;
        if (id && PaneMessageId(id, 521, nullptr) == wk::IDCANCEL)
            return;
    }
}

// ---- removal ----------------------------------------------------------------------------------

namespace {

// State shared by all the walks of one removal command. RemoveSelectedResources walks the scenes
// once per resource with the same instance, so the flags add up over the whole command.
struct RemovalRun {
    std::set<CObjectsContainer*> snapshotted;
    bool removedInCurrent = false;
    bool changed = false;
    bool lastRestored = true;
    // The insertion succeeds only the first time a container is seen, so each one is snapshotted
    // once per command. The visits call this just before they change anything, so the snapshot
    // shows the state before the command.
    void SnapshotOnce(CObjectsContainer* c) {
        if (snapshotted.insert(c).second)
            c->Snapshot();
    }
};

// What a visit does with one object: nothing, its uses cleared (changed) or the object removed.
enum class Visit { None, Changed, Remove };

// Walks each scene's container with the notifications off and the opened path kept; visit
// decides for each object.
void WalkScenes(project::CProject& project, RemovalRun& run,
                const std::function<Visit(CObjectsContainer&, CBaseObject&)>& visit) {
    auto current = project.GetCurrentScene(false);
    const auto& scenes = project.GetScenes();
    for (std::size_t s = 0; s < scenes.size(); ++s) {
        auto* scene = dynamic_cast<project::CSceneSettings*>(scenes[s].Get());
        CObjectsContainer* c = scene ? scene->GetContainer() : nullptr;
        if (!c)
            continue;
        // Only the current scene matters for the window updates, so removals in it are tracked
        // apart from those in other scenes.
        const bool isCurrent = scenes[s] == current;
        // The earlier notification state is remembered and put back at the end, so a container
        // that was silent before stays silent.
        const bool notifying = c->IsNotifying();
        c->SetNotify(false);
        c->SaveOpenedPath();
        bool removedHere = false;
        for (int i = 0; i < c->GetSize(); ++i) {
            CBaseObject* o = c->GetObjectAt(i);
            if (!o)
                continue;
            switch (visit(*c, *o)) {
            case Visit::Remove:
                c->SetActiveObjectByID(-1);
                // The object may be gone after this call, so it is not touched again in this
                // round.
                c->Remove(o);
                removedHere = true;
                if (isCurrent)
                    run.removedInCurrent = true;
                // The next object moves into the freed place. Without stepping back, removing the
                // object at index 2 would make the loop skip the one that slides from 3 to 2.
                --i;
                break;
            case Visit::Changed:
                run.changed = true;
                break;
            case Visit::None:
                break;
            }
        }
        const bool restored = c->RestoreOpenedPath();
        if (s + 1 == scenes.size())
            run.lastRestored = restored;
        // The container was silent during the walk, so one event stands for all removals. It goes
        // straight to the eventor, and only for the current scene and if notifications were on
        // before.
        if (removedHere && isCurrent && notifying)
            if (CObjectsContainerEventor* eventor = c->GetEventor())
                eventor->OnContainerEvent(kEventRemoved, nullptr, 0);
        c->SetNotify(notifying);
    }
}

void AfterRemoval(const RemovalRun& run, bool refreshProperties) {
    editor::CEditorContext& windows = Windows();
    if (run.removedInCurrent && !run.lastRestored)
        if (editor::IEditorTimeline* timeline = windows.GetTimeline()) {
            timeline->UpdateLevelTabs();
            timeline->RebuildTimeline();
        }
    UpdateCommandBars();
    // The properties window is refreshed only if some object stayed and lost a resource.
    if (refreshProperties && run.changed)
        if (auto* page = windows.GetEditorPage())
            page->UpdatePropertiesWindow(-2);
    editor::CEditorContext::RedrawCanvas(&windows);
}

} // namespace

// A message the user has switched off counts as a yes, so the command then runs without a
// question.
bool CResourcesPane::Confirm(const char* key) {
    if (!base::CLanguageManager::Instance().IsMessageEnabled(key))
        return true;
    return PaneMessageKey(key, 1286, this) == wk::IDYES;
}

// Takes the selected resources out of the scenes and then out of the library, one at a time and
// without a confirmation here. The selection is copied first, so the handles stay valid while rows
// disappear from the list.
void CResourcesPane::RemoveSelectedResources() {
    project::ProjectRef project = CurrentProject();
    if (!project || !GetList() || !m_pLibrary)
        return;
    const std::vector<ResourceObjectRef> resources = GetSelectedResources();
    if (resources.empty())
        return;
    RemovalRun run;
    for (const ResourceObjectRef& r : resources) {
        const int kind = r->GetObjectType();
        WalkScenes(*project, run, [&](CObjectsContainer& c, CBaseObject& o) {
            // The list holds the slots in which the object uses this resource; an empty list means
            // the object is not concerned and its container needs no snapshot.
            std::vector<int> uses = o.FindResourceUses(r.Get());
            if (uses.empty())
                return Visit::None;
            r->ReleaseCachedData();
            run.SnapshotOnce(&c);
            // An object made for this kind of resource goes away with it. The others stay and have
            // all the listed slots emptied in one call.
            if (OwnsResourceKind(o.GetClassId(), kind, false))
                return Visit::Remove;
            o.SetResourceInSlots(&uses, ResourceRef());
            return Visit::Changed;
        });
        // Comes after the walk over the scenes, so no visited object still holds the resource in
        // its slots when the library drops it.
        m_pLibrary->RemoveResource(r);
        if (GetList()) {
            GetList()->RedrawControl();
            GetList()->UpdateWindow();
        }
    }
    // The remembered rows belong to resources that are gone, so the list is emptied before
    // anything asks for the selection again.
    m_SelectedRowsInOrder.clear();
    AfterRemoval(run, true);
}

// Asks first, then clears each object's resources in a single walk, since it does not matter here
// which resource a slot holds. The library is emptied after that.
void CResourcesPane::RemoveAllResources() {
    project::ProjectRef project = CurrentProject();
    if (!project || !m_pLibrary || !Confirm("Messages.RemoveAllResources"))
        return;
    RemovalRun run;
    WalkScenes(*project, run, [&](CObjectsContainer& c, CBaseObject& o) {
        Visit result = Visit::None;
        for (int i = 0; i < o.GetResourceCount(); ++i) {
            // Slots that are empty or hold something other than a library resource are passed over
            // and keep their content.
            auto* r = dynamic_cast<CResourceObject*>(o.GetResource(i).Get());
            if (!r)
                continue;
            r->ReleaseCachedData();
            run.SnapshotOnce(&c);
            // Leaving in the middle of the loop is fine: the whole object is removed, so its
            // remaining slots need no clearing.
            if (OwnsResourceKind(o.GetClassId(), r->GetObjectType(), false))
                return Visit::Remove;
            o.SetResource(i, ResourceRef());
            result = Visit::Changed;
        }
        return result;
    });
    m_pLibrary->RemoveAllResources();
    m_SelectedRowsInOrder.clear();
    AfterRemoval(run, true);
}

// The key names the confirmation text for the kind. The walk resembles that of RemoveAllResources
// but touches only slots of this kind, and it applies the category rules of OwnsResourceKind.
void CResourcesPane::RemoveAllOfKind(int kind, const char* key) {
    project::ProjectRef project = CurrentProject();
    if (!project || !m_pLibrary || !Confirm(key))
        return;
    RemovalRun run;
    WalkScenes(*project, run, [&](CObjectsContainer& c, CBaseObject& o) {
        Visit result = Visit::None;
        for (int i = 0; i < o.GetResourceCount(); ++i) {
            auto* r = dynamic_cast<CResourceObject*>(o.GetResource(i).Get());
            if (!r || !r->IsType(kind))
                continue;
            r->ReleaseCachedData();
            run.SnapshotOnce(&c);
            if (OwnsResourceKind(o.GetClassId(), kind, true))
                return Visit::Remove;
            o.SetResource(i, ResourceRef());
            result = Visit::Changed;
        }
        return result;
    });
    // Counted before the removal, because afterwards the count can no longer tell whether anything
    // was there. An empty category leaves the library's modified flag as it was.
    const std::uint64_t before = m_pLibrary->GetResourceCount(kind);
    m_pLibrary->RemoveResources(kind);
    if (before)
        m_pLibrary->SetModifiedFlag(true);
    m_SelectedRowsInOrder.clear();
    AfterRemoval(run, true);
}

// A negative kind stands for all kinds. Objects in the scenes are not visited, since unused
// resources have no slots to clear, so only the command bars need an update.
void CResourcesPane::RemoveUnusedOfKind(int kind) {
    if (!CurrentProject() || !m_pLibrary || !Confirm("Messages.RemoveUnusedResources"))
        return;
    if (kind < 0)
        m_pLibrary->RemoveAllUnusedResources();
    else
        m_pLibrary->RemoveUnusedResources(kind);
    m_SelectedRowsInOrder.clear();
    UpdateCommandBars();
}

// ---- proxies ----------------------------------------------------------------------------------

void CResourcesPane::OnProxyCommand(UINT id) {
    project::ProjectRef project = CurrentProject();
    if (!project || !GetList() || !m_pLibrary)
        return;
    std::vector<ResourceObjectRef> videos = SelectedOfKind(kResourceVideo);
    if (id == ID_RES_MAKE_PROXY) {
        MakeProxies(videos, project->GetProxyPath());
        return;
    }
    // Relinking needs exactly one video, because one file is chosen for it; making proxies takes
    // the whole selection.
    if (id != ID_RES_RELINK_PROXY || videos.size() != 1)
        return;
    COpenFileDialog dialog("", "", 0x1004, "Proxy files (*.mov)|*.mov||", wk::AfxGetMainWnd());
    if (dialog.DoModal() != wk::IDOK)
        return;
    auto pos = dialog.GetStartPosition();
    const std::string path = pos ? GetNextPathNameFixed(dialog, pos) : std::string();
    if (!path.empty())
        RelinkProxy(videos.front(), path);
}

// Builds the report function for one video. Everything is captured by reference, so started, the
// dialog, the last value and the resource have to outlive the callback. The dialog is created at
// the first real report and then reused by the next videos, which only change its text. The
// callback returns whether the user cancelled.
formats::ProxyProgress MakeProxyProgressCallback(bool& started,
                                                 std::unique_ptr<CProgressDialog>& dialog,
                                                 std::uint64_t& lastPermille,
                                                 const CResourceObject& resource) {
    return [&started, &dialog, &lastPermille, &resource](int state, std::int64_t done,
                                                         std::int64_t total) {
        // State 1 only asks about a cancel; it neither creates the dialog nor moves the bar.
        if (state == 1)
            return CProgressDialog::IsCanceled(dialog.get());
        // Started is false for each new video while the dialog may remain from the one before, so
        // this block runs once per video.
        if (!dialog || !started) {
            std::string text = base::CLanguageManager::Instance().GetStringByKey(
                "ProgressDialog.ProxyGen", "Making the proxy file of %s");
            if (const size_t at = text.find("%s"); at != std::string::npos)
                text.replace(at, 2, resource.GetNameWithID());
            if (dialog) {
                dialog->SetContent(text);
                CProgressDialog::SetPosRedraw(dialog.get(), 0, false);
            } else {
                dialog = std::make_unique<CProgressDialog>(wk::AfxGetMainWnd(), true);
                dialog->BeginStep(text);
            }
            CProgressDialog::SetRange(dialog.get(), 0, 1000, false);
            started = true;
            // No real value can equal this one, so the first report of a video is drawn even when
            // it is 0.
            lastPermille = std::uint64_t(-1);
        }
        // Negative counts are taken as 0, which also keeps the unsigned arithmetic from wrapping.
        const std::uint64_t d = std::uint64_t(std::max<std::int64_t>(done, 0));
        const std::uint64_t t = std::uint64_t(std::max<std::int64_t>(total, 0));
        // The share in thousandths, held to at most 1000. For example, 3 of 7 gives 3000 / 7 =
        // 428, 9 of 7 gives 1000, and a total of 0 gives 0 instead of a division by zero.
        const std::uint64_t v = t ? std::min<std::uint64_t>(d * 1000 / t, 1000) : 0;
        // An encoder can report far more often than the bar can move, so equal values are not
        // drawn again.
        if (v != lastPermille) {
            CProgressDialog::SetPosRedraw(dialog.get(), int(v), true);
            lastPermille = v;
        }
        return CProgressDialog::IsCanceled(dialog.get());
    };
}

// Makes the proxies one after another and returns how many succeeded. One progress dialog serves
// all videos. A cancel stops the loop quietly, a failure asks whether to go on, and the proxies
// already made are kept.
int CResourcesPane::MakeProxies(const std::vector<ResourceObjectRef>& videos,
                                const std::string& proxyFolder) {
    const settings::AppParams& params = settings::GetAppParams();
    std::unique_ptr<CProgressDialog> progress;
    std::uint64_t shown = 0;
    int made = 0;
    for (std::size_t i = 0; i < videos.size(); ++i) {
        auto* video = dynamic_cast<CResourceVideo*>(videos[i].Get());
        if (!video)
            continue;
        // The old path is copied before the encoding, as the video may have a new one afterwards.
        // Together with the check for the file it tells whether the result is something new.
        const std::string before = video->GetProxyFile();
        const bool existed = formats::PathExistsNonEmpty(before);
        bool started = false;
        const formats::ProxyProgress report =
            MakeProxyProgressCallback(started, progress, shown, *video);
        const bool ok =
            formats::CreateVideoProxy(*video, proxyFolder, params.ProxyHWAccelType,
                                      params.ProxyMediaFormat, params.PreviewProxy, report);
        // The window layer kept working while the encoder ran: the program may have started to
        // close, leaving the pane without its library.
        if (m_bDone || !m_pLibrary) {
            if (progress && progress->GetSafeHwnd())
                progress->DestroyWindow();
            // The video just finished is not in the count yet, so it is added here if it
            // succeeded.
            return made + (ok ? 1 : 0);
        }
        if (ok) {
            ++made;
            QC_LOG_INFO("Proxy of %s: %s", video->GetNameWithID().c_str(),
                        video->GetProxyFile().c_str());
            // Rebuilding a proxy at the same path over an existing file changes nothing that the
            // library stores. A new path, or a file that was missing before, marks the library as
            // modified and switches the video objects over.
            if (video->GetProxyFile() != before || !existed) {
                m_pLibrary->SetModifiedFlag(true);
                ApplyProxyFor(video);
            }
            continue;
        }
        // Checked before the error messages, so a user's own cancel is not reported as a failure.
        if (CProgressDialog::IsCanceled(progress.get()))
            break;
        const std::string caption = video->GetNameWithID();
        // After the last video there is nothing left to continue with, so the message only
        // informs. For earlier ones, a no ends the loop.
        if (i + 1 == videos.size()) {
            PaneMessageKey("Errors.CreateProxyLast", 513, wk::AfxGetMainWnd(), caption);
        } else if (PaneMessageKey("Errors.CreateProxy", 518, wk::AfxGetMainWnd(), caption) ==
                   wk::IDNO) {
            break;
        }
    }
    if (progress && progress->GetSafeHwnd())
        progress->DestroyWindow();
    return made;
}

// Links an existing file as the video's proxy after checking that it fits. Choosing the file
// already linked returns false without a message, since nothing would change.
bool CResourcesPane::RelinkProxy(const ResourceObjectRef& resource, const std::string& path) {
    auto* video = dynamic_cast<CResourceVideo*>(resource.Get());
    if (!video || path == video->GetProxyFile())
        return false;
    std::shared_ptr<CResourceLibrary> library = resource->GetLibrary();
    if (!library)
        return false;
    // The file is loaded into a temporary video just to read its frame rate and duration. It is
    // not added to the library and goes away with this handle.
    auto probe = ResourceObjectRef::Adopt(new CResourceVideo(library));
    auto* candidate = static_cast<CResourceVideo*>(probe.Get());
    if (!candidate->LoadFromFile(path)) {
        PaneMessageId(24007, 513, wk::AfxGetMainWnd(), path);
        return false;
    }
    if (!ProxyMatchesSource(video->GetSrcFramerate(), video->GetDuration(),
                            candidate->GetSrcFramerate(), candidate->GetDuration())) {
        PaneMessageKey("Errors.OpenProxyFormat", 513, wk::AfxGetMainWnd());
        return false;
    }
    // The video is changed only from here on, so a file that failed to load or did not match
    // leaves the old link in place.
    formats::ProxyLink link;
    formats::CProxyFile::LinkProxy(link, path);
    video->SetProxyLink(link.path, link.md5);
    library->SetModifiedFlag(true);
    ApplyProxyFor(video);
    return true;
}

bool ProxyMatchesSource(double sourceRate, double sourceDurationMs, double proxyRate,
                        double proxyDurationMs) {
    // The rates may differ by less than 0.01 and the durations by less than 15 frames of the
    // source. At 25 frames per second that is 15000 / 25 = 600 ms, at 60 it is 250 ms. A proxy at
    // 29.97 does not match a source at 30, since 0.03 is too much. The first test also keeps a
    // rate of 0 from being divided by.
    return sourceRate > 0 && std::fabs(proxyRate - sourceRate) < 0.01 &&
           std::fabs(proxyDurationMs - sourceDurationMs) < 15000.0 / sourceRate;
}

// ---- command states ---------------------------------------------------------------------------

void SetResourcesExportProbe(std::function<bool()> probe) {
    // Replaces the earlier probe; an empty function switches the export check off again.
    ExportProbe() = std::move(probe);
}

// Busy means that the scene is playing, the export probe says yes, or tracking is running.
// CommandState uses this to hold back the find commands.
bool ResourcesPaneEditorBusy() {
    editor::CEditorContext& windows = Windows();
    if (windows.SceneWindow && windows.SceneWindow->IsPlaying())
        return true;
    if (ExportProbe() && ExportProbe()())
        return true;
    return windows.TrackingRunning.load();
}

// Keeps the difference between a disabled command, which gives false, and a command that is not
// the pane's, which gives no value.
std::optional<bool> CResourcesPane::CommandEnabled(UINT id) const {
    const std::optional<PaneCommandState> state = CommandState(id);
    if (!state)
        return std::nullopt;
    return state->enabled;
}

// Works out a command's state from the project, the library and the selection, without changing
// any of them. Ids with their own rule are settled in the switch at the end; the remaining ids of
// a category follow the table. No value means the pane does not know the command, so that OnCmdMsg
// passes it on.
std::optional<PaneCommandState> CResourcesPane::CommandState(UINT id) const {
    // The categories: their add commands, their deletes while the kind has resources, and the
    // rest of their range off (the settings of a resource open through "Settings...").
    struct Category {
        int kind;
        UINT first, last, cloud, unused, deleteAll;
        std::initializer_list<UINT> adds;
    };
    // Taking the image row as an example: 35010 is an add command and is on, 35012 is on while
    // there are images, and 35011 lies in the range but has no role, so it is off.
    static const Category kCategories[] = {
        {kResourceImage, 35010, 35014, 35730, 34974, 35012, {35010, 35730}},
        {kResourceAudio, 35015, 35019, 35731, 34975, 35017, {35015, 35731}},
        {kResourceVideo, 35020, 35024, 35729, 34976, 35022, {35020, 35729}},
        {kResourceAnimation, 35535, 35539, 0, 34977, 35538, {35535}},
        {kResourceMoveMap, 35660, 35664, 0, 34978, 35663, {35660}},
        {kResourceLUT, 35673, 35678, 35733, 35677, 35676, {35673, 35733}},
        {kResourceMulticam, 35681, 35685, 0, 35684, 35683, {}},
        {kResourceTelemetry, 35753, 35753, 0, 0, 0, {35753}}};
    static const UINT kOwnRules[] = {35659,
                                     35665,
                                     35732,
                                     35680,
                                     35686,
                                     ID_IMPORT_GOPRO_TELEMETRY,
                                     35687,
                                     35688,
                                     35667,
                                     35668,
                                     ID_CURSOR_POSITION_MARKER,
                                     35672,
                                     ID_HERE,
                                     35671,
                                     ID_PREVIEW_IN_SOURCES,
                                     ID_RESOURCES_WINDOW,
                                     ID_OBJECTS_EXPLORER,
                                     ID_TIMELINE_WINDOW,
                                     ID_BROWSE2};
    // An id listed here is decided by its own rule, even if a category's range should contain it
    // as well.
    const bool own =
        std::find(std::begin(kOwnRules), std::end(kOwnRules), id) != std::end(kOwnRules);
    const Category* category = nullptr;
    for (const Category& c : kCategories)
        if ((id >= c.first && id <= c.last) || id == c.cloud || id == c.unused)
            category = &c;
    if (!own && !category)
        return std::nullopt; // not the pane's
    const auto on = [](bool enabled) { return PaneCommandState{enabled, false, false}; };
    const PaneCommandState hidden{false, false, true};
    // 35732 and 35680 are never shown, whatever the state.
    if (id == 35732 || id == 35680)
        return hidden;
    project::ProjectRef project = CurrentProject();
    wk::ReportControl* list = GetList();
    // From here on the rules need the project, the list and the library, so without them each
    // command of the pane is shown but disabled.
    if (!project || !list || !m_pLibrary)
        return on(false);
    if (!own) {
        if (std::find(category->adds.begin(), category->adds.end(), id) != category->adds.end())
            return on(true);
        if (id == category->deleteAll || id == category->unused)
            return on(m_pLibrary->HasResources(category->kind));
        return on(false);
    }
    const auto rows = list->GetModel().SelectedRowsInOrder();
    // Set only when exactly one row is selected and it holds a resource. Rules built on it fail
    // for a selection of several rows.
    const ResourceObjectRef single =
        rows.size() == 1 ? FindRowResource(m_pLibrary, rows.front()) : ResourceObjectRef();
    const bool password = !project->GetPassword().empty();
    bool anyResource = false;
    for (wk::ReportRow* row : rows)
        anyResource |= bool(FindRowResource(m_pLibrary, row));
    bool anyKind = false;
    // Kinds are numbered 0 to 7 here, so a new kind beyond that would not count for the delete
    // commands unless this limit moves too.
    for (int kind = 0; kind < 8; ++kind)
        anyKind |= m_pLibrary->HasResources(kind);
    // The find commands wait while the editor is busy.
    const bool findBusy =
        (id == ID_PREVIEW_IN_SOURCES || id == ID_RESOURCES_WINDOW || id == ID_OBJECTS_EXPLORER ||
         id == ID_BROWSE2 || id == ID_TIMELINE_WINDOW) &&
        ResourcesPaneEditorBusy();
    if (findBusy)
        return on(false);
    switch (id) {
    case ID_RES_CREATE_MOVEMAP:
        return single && single->IsType(kResourceVideo) ? on(true) : hidden;
    case ID_RES_EDIT_MAP:
        return single && single->IsType(kResourceMoveMap) ? on(true) : hidden;
    case ID_RES_CREATE_MULTICAM: {
        const std::size_t videos = SelectedOfKind(kResourceVideo).size();
        // No video hides the command, one shows it disabled, and two or more enable it.
        return videos == 0 ? hidden : on(videos >= 2);
    }
    case ID_RES_IMPORT_GOPRO: {
        for (const ResourceObjectRef& v : SelectedOfKind(kResourceVideo))
            if (CarriesCameraTelemetry(*v))
                return on(true);
        return hidden;
    }
    case ID_RES_MAKE_PROXY: {
        const std::vector<ResourceObjectRef> videos = SelectedOfKind(kResourceVideo);
        if (password || videos.empty())
            return hidden;
        // The check mark means that each selected video has a proxy file on disk. One video
        // without it clears the mark, but the command stays enabled so that proxies can be made
        // again.
        bool allProxied = true;
        for (const ResourceObjectRef& v : videos) {
            auto* video = dynamic_cast<CResourceVideo*>(v.Get());
            allProxied &= video && formats::PathExistsNonEmpty(video->GetProxyFile());
        }
        return PaneCommandState{true, allProxied, false};
    }
    case ID_RES_RELINK_PROXY:
        if (password || SelectedOfKind(kResourceVideo).empty())
            return hidden;
        // Visible as soon as a video is selected, but enabled only when it is the only selected
        // row.
        return on(rows.size() == 1);
    case ID_RES_CLONE:
        return on(single && (single->IsType(kResourceAnimation) ||
                             single->IsType(kResourceMoveMap) || single->IsType(kResourceLUT)));
    case ID_RES_DELETE:
        return on(!rows.empty());
    case ID_RES_DELETE_ALL:
    case ID_RES_DELETE_UNUSED:
        return on(anyKind);
    case ID_RES_EXPORT:
        return on(!password && anyResource);
    case ID_RES_SETTINGS:
        // A move map has its edit command instead of settings, so the entry is hidden for it.
        if (single && single->IsType(kResourceMoveMap))
            return hidden;
        return on(bool(single));
    case ID_RES_FIND_EXPLORER:
    case ID_RES_FIND_TIMELINE:
        return on(anyResource);
    case ID_RES_SHOW_IN_FOLDER: {
        for (const ResourceObjectRef& r : GetSelectedResources())
            if (!r->m_strCachedFile.empty())
                return on(true);
        return on(false);
    }
    case ID_RES_PREVIEW_SOURCES: {
        editor::IContextEditorPage* page = Windows().GetEditorPage();
        return on(!page || page->GetPaneState(editor::IContextEditorPage::kSourceViewerPane) != 1);
    }
    default:
        return on(false); // 22026
    }
}

// Answers only the requests for a command's state. A known id ends the routing with TRUE; other
// ids, and the commands themselves, go on to the base dialog.
BOOL CResourcesPane::OnCmdMsg(UINT id, int code, wk::MsgCall* call) {
    if (code == wk::CN_UPDATE_COMMAND_UI && call && call->cmdUI)
        if (const std::optional<PaneCommandState> state = CommandState(id)) {
            call->cmdUI->Enable(state->enabled);
            if (id == ID_RES_MAKE_PROXY)
                call->cmdUI->SetCheck(state->checked ? 1 : 0);
            // A hidden command's control on a command bar goes too.
            if (call->cmdUI->m_pControl || state->hidden)
                call->cmdUI->Show(!state->hidden);
            return TRUE;
        }
    return wk::Dialog::OnCmdMsg(id, code, call);
}

// ---- dispatch ---------------------------------------------------------------------------------

void CResourcesPane::OnResourceCommand(UINT id) {
    if (!CurrentProject() || !GetList())
        return;
    switch (id) {
    case ID_RES_CLONE: {
        const auto rows = GetList()->GetModel().SelectedRowsInOrder();
        // Cloning asks for a single row, as CommandState does, so a larger selection does nothing
        // here.
        if (rows.size() == 1)
            CloneResource(FindRowResource(m_pLibrary, rows.front()));
        return;
    }
    case ID_RES_DELETE:
        RemoveSelectedResources();
        return;
    case ID_RES_DELETE_ALL:
        RemoveAllResources();
        return;
    case ID_RES_EXPORT:
        ExportSelectedResources();
        return;
    case ID_RES_SETTINGS: {
        const auto rows = GetList()->GetModel().SelectedRowsInOrder();
        if (rows.size() == 1)
            RunSettingsOf(FindRowResource(m_pLibrary, rows.front()));
        return;
    }
    case ID_RES_DELETE_UNUSED:
        // The -1 stands for all kinds.
        RemoveUnusedOfKind(-1);
        return;
    default:
        return;
    }
}

// Runs a command by its id and returns whether the pane took it. True does not mean that something
// was done: a known command that finds no project or no fitting selection is still consumed. The
// tables are tried before the switch.
bool CResourcesPane::OnPaneCommand(UINT id) {
    // This test relies on the ids between these two being consecutive and belonging to
    // OnResourceCommand. An id placed between them would be swallowed here, even if the code
    // further down handled it.
    if (id >= ID_RES_CLONE && id <= ID_RES_DELETE_UNUSED) {
        OnResourceCommand(id);
        return true;
    }
    struct KindCommand {
        UINT id;
        int kind;
        const char* key;
    };
    static const KindCommand kDeleteAll[] = {
        {35012, kResourceImage, "Messages.RemoveAllImages"},
        {35017, kResourceAudio, "Messages.RemoveAllSounds"},
        {35022, kResourceVideo, "Messages.RemoveAllVideos"},
        {35538, kResourceAnimation, "Messages.RemoveAllAnimations"},
        {35663, kResourceMoveMap, "Messages.RemoveAllMoveMap"},
        {35676, kResourceLUT, "Messages.RemoveAllLuts"},
        {35683, kResourceMulticam, "Messages.RemoveAllMulticams"},
        {35756, kResourceTelemetry, "Messages.RemoveAllTelemetry"}};
    for (const KindCommand& c : kDeleteAll)
        if (c.id == id) {
            RemoveAllOfKind(c.kind, c.key);
            return true;
        }
    // These rows have no message key because RemoveUnusedOfKind asks the same question for each
    // kind.
    static const KindCommand kUnused[] = {
        {34974, kResourceImage, nullptr},    {34975, kResourceAudio, nullptr},
        {34976, kResourceVideo, nullptr},    {34977, kResourceAnimation, nullptr},
        {34978, kResourceMoveMap, nullptr},  {35677, kResourceLUT, nullptr},
        {35684, kResourceMulticam, nullptr}, {35757, kResourceTelemetry, nullptr}};
    for (const KindCommand& c : kUnused)
        if (c.id == id) {
            RemoveUnusedOfKind(c.kind);
            return true;
        }
    // The commands of one kind that act on the first selected row's resource of that kind.
    enum class Act { Clone, Export, Settings };
    struct KindAction {
        UINT id;
        int kind;
        Act act;
    };
    static const KindAction kByKind[] = {
        {ID_RES_CLONE_ANIMATION, kResourceAnimation, Act::Clone},
        {ID_RES_CLONE_MOVEMAP, kResourceMoveMap, Act::Clone},
        {ID_RES_CLONE_LUT, kResourceLUT, Act::Clone},
        {ID_RES_EXPORT_IMAGE, kResourceImage, Act::Export},
        {ID_RES_EXPORT_SOUND, kResourceAudio, Act::Export},
        {ID_RES_EXPORT_VIDEO, kResourceVideo, Act::Export},
        {ID_RES_EXPORT_MOVEMAP, kResourceMoveMap, Act::Export},
        {ID_RES_SETTINGS_IMAGE, kResourceImage, Act::Settings},
        {ID_RES_SETTINGS_SOUND, kResourceAudio, Act::Settings},
        {ID_RES_SETTINGS_VIDEO, kResourceVideo, Act::Settings},
        {ID_RES_SETTINGS_MULTICAM, kResourceMulticam, Act::Settings},
        {ID_RES_SETTINGS_ANIMATION, kResourceAnimation, Act::Settings},
        {ID_RES_SETTINGS_TELEMETRY, kResourceTelemetry, Act::Settings}};
    for (const KindAction& k : kByKind) {
        if (k.id != id)
            continue;
        // The command is known, so it is reported as taken even though there is no project to act
        // on.
        if (!CurrentProject())
            return true;
        switch (k.act) {
        case Act::Clone:
            CloneResource(FirstSelectedOfKind(k.kind));
            break;
        case Act::Export:
            ExportResourceOfKind(FirstSelectedOfKind(k.kind));
            break;
        case Act::Settings:
            ShowSelectedResourceSettings(&Windows(), this, k.kind);
            break;
        }
        return true;
    }
    // Without a project only the two proxy commands are claimed, and they do nothing; the other
    // ids left at this point are returned as not handled.
    if (!CurrentProject())
        return id == ID_RES_MAKE_PROXY || id == ID_RES_RELINK_PROXY;
    switch (id) {
    case ID_RES_MAKE_PROXY:
    case ID_RES_RELINK_PROXY:
        OnProxyCommand(id);
        return true;
    case ID_RES_CREATE_LUT:
        AddEmptyLUT(&Windows());
        return true;
    case ID_RES_CREATE_MULTICAM:
        CreateMulticamClip();
        return true;
    case ID_RES_IMPORT_GOPRO:
        ImportGoProTelemetry();
        return true;
    case ID_RES_ADD_TELEMETRY:
        AddTelemetryFile();
        return true;
    case ID_RES_ADD_MAP:
        AddMoveMapFromProject();
        return true;
    case ID_RES_CREATE_MOVEMAP:
        // No scene object is passed, so the map gets no trims or delete zones. The temporary
        // handle from FirstSelectedOfKind lives until the call has returned, which keeps the bare
        // video pointer valid throughout.
        if (project::ProjectRef project = CurrentProject())
            CreateMovementMap(
                project.Get(), nullptr,
                dynamic_cast<CResourceVideo*>(FirstSelectedOfKind(kResourceVideo).Get()));
        return true;
    case ID_RES_EDIT_MAP:
        EditMoveMap();
        return true;
    case ID_RES_ADD_ANIMATION:
        AddAnimation();
        return true;
    case ID_RES_SETTINGS_LUT:
        // The kind is checked by the lookup, so the first selected row must hold a LUT; otherwise
        // the command ends without a dialog.
        if (ResourceObjectRef lut = FirstSelectedOfKind(kResourceLUT))
            ShowLUTSettings(lut);
        return true;
    case ID_RES_FIND_TIMELINE:
        FindInWindow(0);
        return true;
    case ID_RES_FIND_EXPLORER:
        FindInWindow(1);
        return true;
    case ID_RES_SHOW_IN_FOLDER:
        ShowInFolder();
        return true;
    case ID_RES_PREVIEW_SOURCES: {
        // Shows the source viewer; when it shows already the selection is previewed there.
        editor::IContextEditorPage* page = Windows().GetEditorPage();
        if (page && page->GetPaneState(editor::IContextEditorPage::kSourceViewerPane) == 1)
            return true;
        if (auto* main = Windows().GetMainWindow(); main && page)
            main->RunSourcesPaneCommand();
        return true;
    }
    default:
        return false;
    }
}

} // namespace qc::ui
