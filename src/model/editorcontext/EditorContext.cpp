/*
 * Ties the editor to the open project and scene, and offers the shared services that editing
 * commands build on: selection, undo, panes, zoom and the current level. SetProjectAndScene holds
 * references to both and derives from the scene the raw container pointer that most other methods
 * work on; Detach lets go of them. A container, canvas, page or main window may be missing, and
 * the methods then do nothing or return an empty result. Edits take their undo snapshot before
 * they change an object, and the redraw and command bars follow afterwards.
 */
#include "model/editorcontext/EditorContext.h"

#include <algorithm>
#include <cmath>

#include "base/appparams/AppParameters.h"
#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/MediaEditAccess.h"
#include "model/objectbase/LayersCollection.h"
#include "model/project/SceneSettings.h"

namespace qc::editor {
namespace {
CEditorContext g_Context;
// Stands in for the built-in context while it is set. The pointer is not owned, so a context must
// stay alive for as long as it is installed.
std::atomic<CEditorContext*> g_Installed{nullptr};

// Gives null for a null scene and for a scene that is not a CSceneSettings.
CObjectsContainer* ContainerOf(project::IProjectScene* scene) {
    auto* settings = dynamic_cast<project::CSceneSettings*>(scene);
    return settings ? settings->GetContainer() : nullptr;
}

// The video and animation objects of the container, at any depth.
std::vector<CBaseObject*> VideoKindObjects(CObjectsContainer* container) {
    std::vector<CBaseObject*> list;
    container->CollectObjectsOfClassRaw(&list, 33);
    container->CollectObjectsOfClassRaw(&list, 34);
    return list;
}
} // namespace

CEditorContext& GetEditorContext() {
    CEditorContext* installed = g_Installed.load();
    return installed ? *installed : g_Context;
}

// Passing null brings the built-in context back.
void SetEditorContext(CEditorContext* context) {
    g_Installed = context;
}

// ---- attachment -------------------------------------------------------------------------------

void CEditorContext::SetProjectAndScene(project::CProject* project, project::IProjectScene* scene) {
    // Setting the same pair again does nothing, so media files are not released and the proxy
    // setting is not applied anew.
    if (project == m_Project.Get() && scene == m_Scene.Get())
        return;
    // The raw container pointer goes first, as the scene that owns the container is about to be
    // released. The old media files must be freed while m_Scene still holds that scene.
    m_Container = nullptr;
    if (CObjectsContainer* old = ContainerOf(m_Scene.Get()))
        ReleaseMediaFiles(old);
    m_Scene.Reset();
    m_Project.Reset();
    m_Project = project::ProjectRef(project);
    m_Scene = project::SceneRef(scene);
    CurrentProject = project;
    CurrentScene = scene;
    if (CObjectsContainer* container = ContainerOf(scene)) {
        // m_Container has to be set before the proxy setting is applied, because that can redraw
        // the canvas.
        m_Container = container;
        ApplyProxySetting(container, base::GetAppParameterInt("ShowProxy", 1) != 0, false);
    }
}

// The container pointer is cleared before the references that keep it valid. Unlike
// SetProjectAndScene, this does not call ReleaseMediaFiles.
void CEditorContext::Detach() {
    m_Container = nullptr;
    m_Scene.Reset();
    m_Project.Reset();
    if (CurrentScene)
        CurrentScene = nullptr;
}

void CEditorContext::ReleaseMediaFiles(CObjectsContainer* container) {
    if (!container)
        return;
    for (CBaseObject* object : VideoKindObjects(container)) {
        IMediaEditAccess* media = MediaEditOf(object);
        if (media && media->HasMediaSource() && media->IsFileOpen())
            media->FreeProxyResources();
    }
}

void CEditorContext::ApplyProxySetting(CObjectsContainer* container, bool showProxy, bool force,
                                       const IResource* filter) {
    if (!container)
        return;
    // The old setting is kept, since whether playback must be reset depends on what the preview
    // used before as well as on the new choice.
    const bool previous = container->GetProxyPreview();
    container->SetProxyPreview(showProxy);
    const bool changed = previous != showProxy;
    bool hadWrapper = false, reset = false;
    for (CBaseObject* object : VideoKindObjects(container)) {
        // With a filter, only objects that use this resource are updated, though the container's
        // setting has changed for the whole scene.
        if (filter && object->GetResource(0).Get() != filter)
            continue;
        IMediaEditAccess* media = MediaEditOf(object);
        if (!media || !media->GetEditFileDesc())
            continue;
        hadWrapper = true;
        bool resetThis = false;
        if (showProxy) {
            // A forced update, or a proxy whose file is gone, is closed first, so that the test
            // below leads to opening the source again.
            if (force || !media->ProxyFileExists())
                media->CloseProxy();
            if (media->IsProxyOpened()) {
                // An open proxy needs a reset when the joiner does not use it yet, or when proxies
                // were just switched on for a reduced preview. If proxies were on already and the
                // joiner has the proxy, dropping the image is enough.
                resetThis = (media->HasDestination() && !media->IsProxyInJoiner()) ||
                            (changed && media->IsReducedPreview());
                if (!resetThis)
                    media->InvalidateImage();
            } else {
                media->ReOpenSource(1);
                resetThis = true;
            }
        } else if (media->IsProxyOpened()) {
            if (force)
                media->CloseProxy();
            else
                media->FreeProxyResources();
            resetThis = (previous && media->IsReducedPreview()) ||
                        (media->HasDestination() && media->IsProxyInJoiner());
        } else {
            resetThis = previous && media->IsReducedPreview();
        }
        if (resetThis) {
            media->ResetPlayback();
            reset = true;
        }
    }
    // Switching proxies on redraws even without a reset, because images may have been invalidated.
    // Switching them off redraws only after a reset.
    if ((showProxy && hadWrapper) || reset)
        RedrawCanvas(this);
}

// ---- selection --------------------------------------------------------------------------------

void CEditorContext::GetSelectedObjects(std::vector<CBaseObject*>& out) const {
    // The canvas decides whenever there is one, even if nothing is selected on it; the timeline is
    // asked only without a canvas.
    if (IContextCanvas* canvas = GetCanvas())
        canvas->CollectSelectedObjects(out);
    else if (IEditorTimeline* timeline = GetTimeline())
        timeline->GetSelectedBlockObjects(out);
}

std::vector<CBaseObject*> CEditorContext::GetSelectedObjectsVector() const {
    std::vector<CBaseObject*> out;
    GetSelectedObjects(out);
    return out;
}

void CEditorContext::AddGroupMembers(std::vector<CBaseObject*>& objects) const {
    // The list grows inside the loop, so it is walked by index; push_back could invalidate
    // iterators. Starting with A of group 3 beside B of group 3 and C of group 4, the result is A
    // and B. Group 0 or less means no group, and the search in objects prevents duplicates.
    for (std::size_t i = 0; i < objects.size(); ++i) {
        CBaseObject* object = objects[i];
        const int group = object->GetGroup();
        if (group <= 0)
            continue;
        // Members are looked for on the object's own level. An object with neither an owner list
        // nor a parent is taken to be at the top level of the container.
        const CLayersCollection* level = object->GetOwnerList();
        if (!level && m_Container && !object->GetParentObject())
            level = m_Container->GetLayersCollection();
        if (!level)
            continue;
        for (CBaseObject* other : level->GetObjects())
            if (other != object && other->GetGroup() == group &&
                std::find(objects.begin(), objects.end(), other) == objects.end())
                objects.push_back(other);
    }
}

int CEditorContext::CountSelectedObjects() const {
    if (!m_Container)
        return 0;
    // This is the container's selection, not the canvas or timeline list of GetSelectedObjects,
    // and objects with kind flag 1024 are not counted.
    const auto& selection = m_Container->GetSelection();
    return int(std::count_if(selection.begin(), selection.end(),
                             [](const CBaseObject* o) { return !o->HasKindFlag(1024); }));
}

bool CEditorContext::SelectionHasMediaResources() const {
    const std::vector<CBaseObject*> selected = GetSelectedObjectsVector();
    // A single selected object gives false even if it is a video; from two on, one object of the
    // listed classes is enough.
    if (selected.size() < 2)
        return false;
    return std::any_of(selected.begin(), selected.end(), [](const CBaseObject* o) {
        return o->IsClassId(33) || o->IsClassId(34) || o->IsClassId(31) || o->IsClassId(32) ||
               o->IsClassId(1126);
    });
}

// ---- undo -------------------------------------------------------------------------------------

void CEditorContext::PushUndo(CUndoInfo caption) {
    // Must be called before the change, since the snapshot records the state that undo returns to.
    if (!m_Container)
        return;
    m_Container->Snapshot(std::move(caption));
    m_Container->SetModified(true);
}

// Takes the snapshot now and leaves the modified mark to the returned function, which the caller
// runs once the edit is made. That function holds its own scene reference, so it marks the right
// scene even if the context has moved to another.
std::function<void()> CEditorContext::BeginUndoableEdit(CUndoInfo caption) {
    if (m_Container)
        m_Container->Snapshot(std::move(caption));
    return [scene = m_Scene]() {
        if (CObjectsContainer* container = ContainerOf(scene.Get()))
            container->SetModified(true);
    };
}

void CEditorContext::ResetUndoStepFlag() {
    if (m_Scene && m_Container)
        m_Container->SetEditedSinceSave(false);
}

// ---- windows ----------------------------------------------------------------------------------

void CEditorContext::RedrawCanvas(const CEditorContext* context) {
    if (!context)
        return;
    if (IContextCanvas* canvas = context->GetCanvas())
        canvas->RedrawCanvas();
}

void CEditorContext::UpdateCommandBars() {
    if (IContextMainWindow* main = GetMainWindow())
        main->UpdateCommandBars();
}

void CEditorContext::ShowPaneOf(IContextEditorPage::Pane pane) {
    IContextEditorPage* page = GetEditorPage();
    if (!GetMainWindow() || !page)
        return;
    // The state is read before the pane is shown, to tell whether showing it changed anything. A
    // negative state means that nothing is done; 0 also refreshes the command bars.
    const int state = page->GetPaneState(pane);
    if (state < 0)
        return;
    page->ShowPane(pane);
    if (state == 0)
        UpdateCommandBars();
}

void CEditorContext::ShowObjectsExplorer() {
    ShowPaneOf(IContextEditorPage::kObjectsExplorerPane);
}

void CEditorContext::ShowTimelineWindow() {
    ShowPaneOf(IContextEditorPage::kTimelinePane);
}

void CEditorContext::ShowPropertiesWindow() {
    IContextEditorPage* page = GetEditorPage();
    if (!page || !CurrentProject)
        return;
    if (page->GetPaneState(IContextEditorPage::kPropertiesPane) >= 0)
        page->ShowPane(IContextEditorPage::kPropertiesPane);
}

void CEditorContext::SetZoom(int percent) {
    if (SceneWindow)
        SceneWindow->SetZoomPercent(percent);
    if (IContextMainWindow* main = GetMainWindow())
        main->SetZoomControls(percent);
}

// The resource is handed over first and the pane's state read afterwards, so the command runs only
// if the pane still reports 0.
void CEditorContext::ShowInSourceViewer(CBaseObject* object) {
    IContextEditorPage* page = GetEditorPage();
    if (!object || !page)
        return;
    ResourceRef resource = object->GetResource(0);
    if (!resource)
        return;
    page->ShowSourceResource(resource);
    if (page->GetPaneState(IContextEditorPage::kSourceViewerPane) == 0)
        if (IContextMainWindow* main = GetMainWindow())
            main->RunSourcesPaneCommand();
}

// ---- current level ----------------------------------------------------------------------------

ObjectRef CEditorContext::GetCurrentLevelObject() const {
    // Without a scene window the result is empty even if an object is active, so the two methods
    // below then answer for the top level.
    if (!SceneWindow || !m_Container)
        return {};
    return ObjectRef(m_Container->GetActiveObject());
}

CLayersCollection* CEditorContext::GetCurrentLevelLayers() const {
    if (!m_Scene || !m_Container)
        return nullptr;
    // The reference ends on return, so the returned list is valid only while something else keeps
    // the object alive.
    if (ObjectRef level = GetCurrentLevelObject())
        return &level->GetChildren();
    return m_Container->GetLayersCollection();
}

std::int64_t CEditorContext::GetCurrentLevelStart() const {
    ObjectRef level = GetCurrentLevelObject();
    return level ? level->GetAbsoluteStartTime() : 0;
}

// A missing project or an unusable rate gives 0, so callers must check before dividing by it.
double CEditorContext::GetFrameRate() const {
    const double rate = m_Project ? m_Project->GetFrameRate() : 0.0;
    return std::isfinite(rate) && rate > 0 ? rate : 0.0;
}

} // namespace qc::editor
