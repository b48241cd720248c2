// Between objects and the resources they use: selecting the objects of resources, showing the
// selected objects' resources in the resources pane and their source files in the file manager.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorContext.h"
#include "model/editorcontext/EditorScopes.h"
#include "model/library/ResourceObject.h"

namespace qc::editor {
namespace {

// Matches by identity in any of the object's resource slots, not just the first; a different
// resource object made from the same file does not count.
bool UsesResource(CBaseObject* object, const IResource* resource) {
    for (int i = 0; i < object->GetResourceCount(); ++i)
        if (ResourceRef r = object->GetResource(i); r && r.Get() == resource)
            return true;
    return false;
}

// Returns a separate list, so callers can change the selection while they walk it. Null entries
// are dropped; the pointers are plain, without references.
std::vector<CBaseObject*> AllObjects(CObjectsContainer* c) {
    std::vector<CBaseObject*> list;
    for (int i = 0; i < c->GetSize(); ++i)
        if (CBaseObject* o = c->GetObjectAt(i))
            list.push_back(o);
    return list;
}

} // namespace

// Selects the objects that use one of the resources, or just the single object when one is given,
// in which case the resources are ignored. showIn 0 brings up the timeline window, other values
// the objects explorer. When nothing matches, it returns false and the previous selection stays as
// it was.
bool CEditorContext::SelectObjects(int showIn, const std::vector<ResourceRef>& resources,
                                   CBaseObject* single) {
    CObjectsContainer* c = m_Container;
    IEditorTimeline* timeline = GetTimeline();
    IContextEditorPage* page = GetEditorPage();
    if (!c || !timeline || !page)
        return false;
    timeline->LockUpdate(true);
    // The guard covers early exits. The normal path unlocks by hand before the page is
    // synchronised and clears this flag, so that the timeline is not unlocked twice.
    bool locked = true;
    AtExit unlock([&] {
        if (locked)
            timeline->LockUpdate(false);
    });
    std::vector<CBaseObject*> candidates;
    if (single)
        candidates.push_back(single);
    else
        candidates = AllObjects(c);
    // References keep the candidates alive while the selection, the active level and the timeline
    // change beneath the plain pointers.
    std::vector<ObjectRef> keep(candidates.begin(), candidates.end());
    std::unique_ptr<NotifyOff> quiet;
    std::vector<CBaseObject*> selected;
    std::set<int> links;
    auto selectWithBlock = [&](CBaseObject* o) {
        c->Select(o, 1);
        timeline->SelectTrackBlock(o, true);
        if (showIn == 0)
            timeline->ScrollToTrackBlock(o);
    };
    for (CBaseObject* o : candidates) {
        const bool match =
            single ? true
                   : std::any_of(resources.begin(), resources.end(), [&](const ResourceRef& r) {
                         return r && UsesResource(o, r.Get());
                     });
        if (!match || std::find(selected.begin(), selected.end(), o) != selected.end())
            continue;
        // Done at the first match only, so that a search without a match neither clears the user's
        // selection nor opens a window.
        if (!quiet) {
            quiet = std::make_unique<NotifyOff>(c);
            timeline->ClearBlockSelection();
            c->UnselectAll();
            if (showIn == 0)
                ShowTimelineWindow();
            else
                ShowObjectsExplorer();
        }
        // Only positive link numbers are gathered, otherwise all objects with link 0 would pull
        // one another in.
        if (o->GetLink() > 0)
            links.insert(o->GetLink());
        selectWithBlock(o);
        selected.push_back(o);
    }
    if (!selected.empty()) {
        // A single selected object with a block in the current timeline is enough to stay on this
        // level. Otherwise the parent of the first selected object decides which level is opened.
        const bool anyBlock = std::any_of(selected.begin(), selected.end(), [&](CBaseObject* o) {
            return timeline->HasTrackBlock(o);
        });
        CBaseObject* parent = selected.front()->GetParentObject();
        if (!anyBlock && parent != c->GetActiveObject()) {
            // The objects lie in another level: that level is opened and they are selected there.
            c->SetActiveObject(parent, false, true);
            timeline->UpdateLevelTabs();
            timeline->RebuildTimeline();
            // The first pass ran while none of these objects had a block, so the selection is made
            // again on the rebuilt timeline.
            c->UnselectAll();
            for (CBaseObject* o : selected)
                selectWithBlock(o);
        }
        // Linked partners join after any level switch, so that their blocks are selected in the
        // timeline now shown. If a match has link 5, another object with link 5 is added even
        // though it uses a different resource; the search in the list keeps out those already
        // selected.
        if (!links.empty())
            for (CBaseObject* o : AllObjects(c))
                if (links.count(o->GetLink()) &&
                    std::find(selected.begin(), selected.end(), o) == selected.end()) {
                    selectWithBlock(o);
                    selected.push_back(o);
                }
        timeline->SelectRowsOfSelectedBlocks();
    }
    // Notifications come back before the timeline is unlocked, and both before the page, ribbon
    // and canvas are brought up to date.
    quiet.reset();
    locked = false;
    timeline->LockUpdate(false);
    if (selected.empty())
        return false;
    page->SyncObjectsSelection(showIn == 1);
    page->UpdatePropertiesWindow(2);
    if (SceneWindow)
        SceneWindow->UpdateRibbonGroups();
    if (IContextMainWindow* main = GetMainWindow())
        main->UpdateTextStyleCombo();
    timeline->UpdatePathTabs();
    RedrawCanvas(this);
    return true;
}

void CEditorContext::SelectObjectInObjectsExplorer(CBaseObject* object) {
    if (m_Scene && GetEditorPage() && GetTimeline() && object)
        SelectObjects(1, {}, object);
}

void CEditorContext::SelectObjectInTimeline(CBaseObject* object) {
    if (m_Scene && GetEditorPage() && GetTimeline() && object)
        SelectObjects(0, {}, object);
}

// The pane is shown even with nothing selected, but its rows are then left alone. Selected objects
// without a first resource are skipped, so the row list passed on can be empty.
void CEditorContext::RevealSelectedResources() {
    IContextEditorPage* page = GetEditorPage();
    if (!page)
        return;
    if (page->GetPaneState(IContextEditorPage::kResourcesPane) != 1)
        page->ShowPane(IContextEditorPage::kResourcesPane);
    const std::vector<CBaseObject*> objects = GetSelectedObjectsVector();
    if (objects.empty())
        return;
    std::vector<ResourceRef> resources;
    for (CBaseObject* o : objects)
        if (ResourceRef r = o ? o->GetResource(0) : ResourceRef{})
            resources.push_back(r);
    page->SelectResourceRows(resources);
}

// Paths keep the selection order and may repeat when objects share a file. The port is called even
// when no path is left.
void CEditorContext::ShowSelectedSourceFiles() {
    std::vector<CBaseObject*> objects;
    GetSelectedObjects(objects);
    std::vector<std::string> paths;
    for (CBaseObject* o : objects) {
        ResourceRef r = o ? o->GetResource(0) : ResourceRef{};
        // The cast gives null for a null resource as well as for one of another type, so one test
        // covers both.
        const auto* resource = dynamic_cast<const CResourceObject*>(r.Get());
        if (!resource || resource->m_strCachedFile.empty())
            continue;
        // With the error code the check does not throw; a path that cannot be examined counts as
        // absent.
        std::error_code error;
        if (std::filesystem::exists(resource->m_strCachedFile, error))
            paths.push_back(resource->m_strCachedFile);
    }
    if (Ports.revealFiles)
        Ports.revealFiles(paths);
}

} // namespace qc::editor
