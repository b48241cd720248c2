// Running the file wizards on the edited scene: what they are given, and how their result moves
// into the scene.

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "base/langstrings/LanguageManager.h"
#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorContext.h"
#include "model/editorcontext/EditorEditing.h"
#include "model/editorcontext/EditorScopes.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/LayersCollection.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/SceneSettings.h"

namespace qc::editor {
namespace {

// The kind flag an object must carry for TakeSelectedBlocks to put it on the edit list.
constexpr std::uint64_t kWizardEditable = 64;

// Creation source 1 is what RunOldFileWizard gives the sprites it makes, so this recognises them
// when they are edited again. Null gives false.
bool IsWizardSprite(const CBaseObject* o) {
    return o && o->IsClassId(kClassSprite) && o->GetCreationSource() == 1;
}

// Stable, so objects with equal start times keep the order in which they were collected. The
// entries must hold an object, since it is read without a test.
void SortByStart(std::vector<WizardEditEntry>& edits) {
    std::stable_sort(edits.begin(), edits.end(), [](const auto& a, const auto& b) {
        return a.edited->GetStartTime() < b.edited->GetStartTime();
    });
}

// The result objects of the wizard's scene, in order.
std::vector<CBaseObject*> ResultObjects(IFileWizard& wizard) {
    // A missing scene and a scene of another class both end as null here and give an empty list,
    // which the callers treat as nothing to insert. The pointers returned are not counted, so they
    // must not be used once the wizard is gone.
    auto* scene = dynamic_cast<project::CSceneSettings*>(wizard.GetResultScene());
    CObjectsContainer* c = scene ? scene->GetContainer() : nullptr;
    if (!c)
        return {};
    return c->GetLayersCollection()->GetObjects();
}

int ResultDuration(IFileWizard& wizard) {
    auto* scene = dynamic_cast<project::CSceneSettings*>(wizard.GetResultScene());
    return scene ? scene->GetDuration() : 0;
}

std::unique_ptr<IProgressPort> OpenProgress(const EditorPorts& ports, int parent,
                                            const std::string& text) {
    // The port may be empty and may itself return null, so callers have to test the result before
    // each use.
    std::unique_ptr<IProgressPort> progress = ports.progress ? ports.progress(parent) : nullptr;
    if (progress) {
        progress->SetText(text);
        progress->SetPos(0);
    }
    return progress;
}

std::string SpriteProgressText() {
    return base::CLanguageManager::Instance().GetStringById(24094,
                                                            "Initializing sprite. Please wait.");
}

// The edited object standing for the wizard's object, if any.
CBaseObject* EditedFor(const std::vector<WizardEditEntry>& edits, const CBaseObject* counterpart) {
    // Entries whose counterpart is empty are passed over. TakeSelectedBlocks leaves it empty, so a
    // match needs the counterpart to be filled in before the results are placed.
    for (const WizardEditEntry& e : edits)
        if (e.counterpart && e.counterpart.Get() == counterpart)
            return e.edited.Get();
    return nullptr;
}

// A clone of a result object placed at the target: over its edited object, or filling the target.
ObjectRef PlaceClone(CBaseObject* result, const std::vector<WizardEditEntry>& edits,
                     const std::vector<CRectD>& editedRects, const CRectD& target,
                     project::CProject* project) {
    // A failed clone is handed back as null, and both callers skip that object and go on with the
    // next.
    ObjectRef clone = ObjectRef::Attach(result->Clone(0));
    if (!clone)
        return clone;
    if (CBaseObject* edited = EditedFor(edits, result)) {
        // The rectangles run parallel to edits, entry for entry, so the index found here serves
        // both. The edit list must therefore not be sorted or changed after ResultPass took the
        // rectangles. The search ends within the list because the object came from it.
        std::size_t i = 0;
        while (i < edits.size() && edits[i].edited.Get() != edited)
            ++i;
        // The rectangle saved before the removal, shifted by the target's corner: (10,20)-(60,80)
        // with a target at (100,50) becomes (110,70)-(160,130).
        const CRectD r = editedRects[i];
        clone->SetRect(r.left + target.left, r.top + target.top, r.right + target.left,
                       r.bottom + target.top);
    } else {
        clone->SetRect(target.left, target.top, target.right, target.bottom);
        clone->SetRelativeRect(0, 0, 1, 1);
    }
    // Enters the clone's resources into the project's library and makes the clone use the entry
    // the library returns. Without a library, or when an entry is refused, the clone keeps the
    // resource it came with.
    const std::shared_ptr<IResourceLibrary> library = project->GetResourceLibrary();
    for (int i = 0; library && i < clone->GetResourceCount(); ++i)
        if (ResourceRef r = clone->GetResource(i)) {
            bool added = false;
            if (ResourceRef own = library->AddResource(r, &added))
                clone->SetResource(i, own);
        }
    return clone;
}

// The editable objects of the timeline's selected blocks enter the edit list; the first block's
// object, or null when no block is selected.
CBaseObject* TakeSelectedBlocks(IEditorTimeline* timeline, FileWizardData& data) {
    std::vector<CBaseObject*> blocks;
    if (timeline)
        timeline->GetSelectedBlockObjects(blocks);
    // The first entry decides: a null there counts as no selection, while nulls further on are
    // just skipped below.
    if (blocks.empty() || !blocks.front())
        return nullptr;
    for (CBaseObject* o : blocks)
        if (o && o->HasKindFlag(kWizardEditable))
            data.edits.push_back({ObjectRef::Assign(o), {}});
    // Returned even when it lacks the editable flag, so a result other than null does not promise
    // that the edit list has entries.
    return blocks.front();
}

// While a wizard's result goes into the scene: the notifications off and the active object kept,
// with the edited objects' rectangles taken before they leave.
struct ResultPass {
    // Declared first, so it is destroyed last and the notifications are still off while the
    // destructor restores the active object.
    NotifyOff quiet;
    // An id and not a pointer, because the pass may remove the object that was active.
    int activeId;
    CObjectsContainer* container;
    std::vector<CRectD> editedRects;
    // Must run before the edited objects are removed, and with edits in its final order, since
    // PlaceClone looks the rectangles up by index.
    ResultPass(CObjectsContainer* c, const FileWizardData& data)
        : quiet(c), activeId(c->GetActiveObjectID()), container(c) {
        for (const WizardEditEntry& e : data.edits)
            editedRects.push_back(e.edited->GetRectF());
    }
    ~ResultPass() { container->SetActiveObjectByIDEx(activeId, false, false); }
    // A copy would restore the active object a second time.
    ResultPass(const ResultPass&) = delete;
    ResultPass& operator=(const ResultPass&) = delete;
};

} // namespace

// Chooses between the two wizards and runs one to its end. The older one is used for a sprite that
// such a wizard made, whether passed in or found as the single selected object; anything else goes
// to the new one.
void CEditorContext::ShowFileWizard(const std::vector<std::string>* files, CBaseObject* object,
                                    bool editSelected) {
    if (!m_Project || !m_Scene || !Ports.wizards)
        return;
    bool older = false;
    if (editSelected && !object) {
        std::vector<CBaseObject*> selection;
        if (IEditorTimeline* timeline = GetTimeline())
            timeline->CollectSelection(selection, false);
        if (selection.size() == 1 && IsWizardSprite(selection.front())) {
            // The sprite is now edited as a whole, so it takes the place of the selection and
            // editSelected is cleared; otherwise the run would also collect it as a selected
            // block.
            object = selection.front();
            older = true;
            editSelected = false;
        }
    } else if (object) {
        older = IsWizardSprite(object);
    }
    // Keeps the object alive through the modal dialog, where the caller's plain pointer alone
    // would not.
    const ObjectRef hold = ObjectRef::Assign(object);
    std::unique_ptr<IFileWizard> wizard = Ports.wizards(older);
    if (!wizard)
        return;
    if (older)
        RunOldFileWizard(*wizard, editSelected, object, files);
    else
        RunNewFileWizard(*wizard, editSelected, object, files);
}

void CEditorContext::RunNewFileWizard(IFileWizard& wizard, bool editSelected, CBaseObject* object,
                                      const std::vector<std::string>* files) {
    // References of its own, so that project and scene outlast the modal dialog even if the
    // context lets go of them.
    const project::ProjectRef project = m_Project;
    const project::SceneRef scene = m_Scene;
    CObjectsContainer* c = m_Container;
    IEditorTimeline* timeline = GetTimeline();
    if (!project || !scene || !c)
        return;
    // Stays empty when an object is given; the wizard then gets size 0 and position 0, 0.
    // Otherwise the active object's rectangle counts, and after that the whole frame.
    CRectD target{0, 0, 0, 0};
    if (!object) {
        if (CBaseObject* active = c->GetActiveObject())
            target = active->GetRectF();
        else
            target = CRectD{0, 0, double(project->GetWidth()), double(project->GetHeight())};
    }
    // A reference into the wizard, so changes the dialog makes to the edit list are seen below
    // when the results are placed.
    FileWizardData& data = wizard.GetData();
    if (editSelected) {
        if (!TakeSelectedBlocks(timeline, data))
            return;
        SortByStart(data.edits);
    } else if (files) {
        data.files = *files;
    } else {
        // With neither a selection nor files, the entries the wizard already holds are put in
        // order of time.
        SortByStart(data.edits);
    }
    wizard.SetProject(project.Get());
    wizard.SetTargetSize(
        object ? 0
               : PackTargetSize(int(target.right - target.left), int(target.bottom - target.top)));
    wizard.SetTargetPosition(target.left, target.top);
    // Cleared before the dialog, so that the flag read afterwards speaks of this run alone.
    wizard.SetTemplatesChanged(false);
    const bool ok = wizard.DoModal() == 1;
    // Templates the wizard changed reload in the templates pane, applied or not.
    auto reloadTemplates = [&] {
        if (wizard.GetTemplatesChanged() && Ports.rebuildTemplates)
            Ports.rebuildTemplates();
    };
    const std::vector<CBaseObject*> results = ResultObjects(wizard);
    // An empty result would only take the edited objects away.
    if (!ok || results.empty()) {
        reloadTemplates();
        return;
    }
    std::unique_ptr<IProgressPort> progress = OpenProgress(Ports, 0, SpriteProgressText());
    // Comes after the last early return, so a cancelled or empty run adds no undo step, and before
    // the first change, so that undo brings the edited objects back.
    c->Snapshot(CUndoInfo(UNDO_GENERAL));
    c->SetModified(1);
    std::vector<CBaseObject*> made;
    {
        // The inner block ends the pass before NotifyInserted, which needs the notifications back
        // on.
        ResultPass pass(c, data);
        const std::vector<CRectD>& editedRects = pass.editedRects;
        std::int64_t startPosition = 0;
        int oldLayerId = -1;
        if (editSelected) {
            // Keeps the layer in place when its last object goes, so that it can be found by id
            // afterwards and perhaps take the results. The override and the removal flags are
            // restored at the end of this block, before anything is added.
            ParamOverride keepLayers("DelLayerIfAllObjectsDeleted", 0);
            const auto flags = c->GetRemovalFlags();
            AtExit restoreFlags([&] { c->SetRemovalFlags(flags.first, flags.second); });
            c->SetRemovalFlags(false, false);
            // Stays at this value when nothing is removed, which is then turned into position 0.
            std::int64_t smallest = INT64_MAX;
            for (const WizardEditEntry& e : data.edits) {
                // Asked before the removal, since a removed object no longer has a layer. The
                // first edited object found on a layer decides for all.
                if (oldLayerId < 0)
                    if (CLayerObject* layer = c->GetLayerOfObject(e.edited.Get()))
                        oldLayerId = layer->GetObjectId();
                smallest = std::min<std::int64_t>(smallest, e.edited->GetStartTime());
                // The edit list still holds a reference, so EditedFor can go on comparing with
                // this object after it left the scene.
                c->Remove(e.edited.Get());
            }
            startPosition = smallest == INT64_MAX ? 0 : smallest;
        } else if (timeline) {
            startPosition = timeline->GetCursorTime();
        }
        // The results count their time from 0, so the latest end is the room they need: removed
        // objects starting at 40 and 60 and results ending at 30 and 50 need the frames 40 to 90.
        std::int64_t resultEnd = 0;
        for (CBaseObject* r : results)
            resultEnd = std::max<std::int64_t>(resultEnd, r->GetEndTime());
        CLayerObject* oldLayer = oldLayerId >= 0 ? c->FindLayerByID(oldLayerId) : nullptr;
        // With -1 the container chooses the layer for the first clone; the loop then takes over
        // that layer's id, so that the rest follow onto it.
        int position = -1;
        bool newLayer = true;
        if (oldLayer) {
            CBaseObject* owner = c->GetLayerOwner(oldLayer);
            // The layer may lie inside another object, so the search runs in the collection it
            // belongs to and not always at the top level.
            CLayersCollection& level = owner ? owner->GetChildren() : *c->GetLayersCollection();
            if (level.FindOverlappingObjectOnLayer(oldLayer, nullptr, startPosition,
                                                   startPosition + resultEnd)) {
                // Something else already lies in the needed span, so position stays -1 and the
                // results go to another layer.
                c->ArrangeLayerObjects(oldLayer);
            } else {
                // The span is free, so the results take the place of the removed objects on the
                // same layer.
                position = oldLayer->GetObjectId();
                newLayer = false;
            }
        }
        const std::size_t count = results.size();
        for (std::size_t k = 0; k < count; ++k) {
            ObjectRef clone =
                PlaceClone(results[k], data.edits, editedRects, target, project.Get());
            if (!clone)
                continue;
            // Moves the clone from the wizard's time to the scene's: a start of 30 with a start
            // position of 40 gives 70.
            clone->SetStartTime(int(clone->GetStartTime() + startPosition));
            // A clone the container refuses is left out of made and released with its reference at
            // the end of this turn.
            if (c->Add(clone.Get(), position)) {
                made.push_back(clone.Get());
                if (newLayer && position == -1)
                    if (CLayerObject* landed = c->GetLayerOfObject(clone.Get())) {
                        // Reached for the first clone that was added; from then on position is no
                        // longer -1. The new layer takes over height and waveform from the one it
                        // stands in for.
                        position = landed->GetObjectId();
                        if (oldLayer) {
                            landed->SetLayerHeight(oldLayer->GetLayerHeight());
                            landed->GetWaveform() = oldLayer->GetWaveform();
                        }
                    }
            }
            // Uses k + 1 so that the last result brings the bar to 100; the third of four gives
            // 75.
            if (progress)
                progress->SetPos(int(100 * (k + 1) / count));
        }
        CBaseObject* lastStart = nullptr;
        // With >= the object added last wins among equal starts. The pointer stays null when no
        // clone could be added.
        for (CBaseObject* o : made)
            if (!lastStart || o->GetStartTime() >= lastStart->GetStartTime())
                lastStart = o;
        if (lastStart)
            lastStart->SetMix(lastStart->GetLeftMix(), lastStart->GetRightMix());
    }
    // One announcement for all insertions, made once the notifications are on again and the active
    // object is restored.
    NotifyInserted(c, made);
    // Closed before the templates reload and the canvas is redrawn.
    progress.reset();
    reloadTemplates();
    if (IContextCanvas* canvas = GetCanvas())
        canvas->CanvasUpdateScrollBars();
    RedrawCanvas(this);
}

void CEditorContext::RunOldFileWizard(IFileWizard& wizard, bool editSelected, CBaseObject* object,
                                      const std::vector<std::string>* files) {
    const project::ProjectRef project = m_Project;
    const project::SceneRef scene = m_Scene;
    CObjectsContainer* c = m_Container;
    IEditorTimeline* timeline = GetTimeline();
    if (!project || !scene || !c)
        return;
    // Other objects have no place here, since the code below fills the given object as the sprite
    // that holds the results.
    if (object && !object->IsClassId(kClassSprite))
        return;
    // Null means no sprite yet; one may be made after the dialog, and from there on both cases
    // share the same path.
    ObjectRef sprite = ObjectRef::Assign(object);
    CRectD target{0, 0, double(project->GetWidth()), double(project->GetHeight())};
    if (sprite)
        target = sprite->GetRectF();
    else if (CBaseObject* active = c->GetActiveObject())
        target = active->GetRectF();
    // An empty port counts as loaded. The progress window lives only in this block, so it is gone
    // before the dialog opens.
    if (Ports.transitionsLoaded && !Ports.transitionsLoaded()) {
        std::unique_ptr<IProgressPort> loading = OpenProgress(
            Ports, 1,
            base::CLanguageManager::Instance().GetStringByKey("ProgressDialog.TransitionLoaded"));
        if (Ports.loadTransitions)
            Ports.loadTransitions();
        wizard.RefreshTransitions();
    }
    FileWizardData& data = wizard.GetData();
    int targetLayer = -1;
    if (editSelected) {
        CBaseObject* first = TakeSelectedBlocks(timeline, data);
        if (!first)
            return;
        // The layer's id with the new-layer bit set: a position for Add, not an id to look a layer
        // up with.
        if (CLayerObject* layer = c->GetLayerOfObject(first))
            targetLayer = layer->GetObjectId() | kPositionNewLayer;
    } else {
        if (!sprite && IsLayersMode() && timeline) {
            std::vector<CLayerObject*> layers;
            if (timeline->GetSelectedLayers(&layers) > 0 && !layers.empty() && layers.front())
                targetLayer = layers.front()->GetObjectId() | kPositionNewLayer;
        }
        // Files come first; the sprite's own children are offered for editing only when no files
        // are given, and of those just the ones with creation source 1.
        if (files)
            data.files = *files;
        else if (sprite)
            for (CBaseObject* child : sprite->GetChildren().GetObjects())
                if (child->GetCreationSource() == 1)
                    data.edits.push_back({ObjectRef::Assign(child), {}});
    }
    SortByStart(data.edits);
    wizard.SetProject(project.Get());
    wizard.SetTargetSize(
        PackTargetSize(int(target.right - target.left), int(target.bottom - target.top)));
    wizard.SetTargetPosition(target.left, target.top);
    // A cancelled dialog is turned into an empty list, so one test below covers both it and a
    // wizard without results.
    const std::vector<CBaseObject*> results =
        wizard.DoModal() == 1 ? ResultObjects(wizard) : std::vector<CBaseObject*>{};
    if (results.empty())
        return;
    std::unique_ptr<IProgressPort> progress = OpenProgress(Ports, 0, SpriteProgressText());
    c->Snapshot(CUndoInfo(UNDO_GENERAL));
    c->SetModified(1);
    std::vector<CBaseObject*> made;
    {
        ResultPass pass(c, data);
        const std::vector<CRectD>& editedRects = pass.editedRects;
        const int sceneDuration = ResultDuration(wizard);
        // Results with transition records are put into a sprite. When none was given, one is made
        // at the cursor, as long as the wizard's scene.
        if (!sprite && std::any_of(results.begin(), results.end(),
                                   [&](CBaseObject* r) { return wizard.HasTransitionRecord(r); })) {
            sprite = ObjectRef::Attach(CreateObjectByClassID(kClassSprite));
            if (sprite) {
                PropertyValue mode = std::int32_t(2);
                sprite->SetProperty("UseAsContainer", mode);
                sprite->SetStartAndDuration(timeline ? timeline->GetCursorTime() : 0, sceneDuration,
                                            false);
                sprite->SetRect(target.left, target.top, target.right, target.bottom);
                // Lets IsWizardSprite recognise it later, so that ShowFileWizard opens it in the
                // older wizard again.
                sprite->SetCreationSource(1);
                if (c->Add(sprite.Get(), targetLayer))
                    made.push_back(sprite.Get());
                else
                    sprite.Reset();
            }
        }
        std::int64_t startPosition = timeline ? timeline->GetCursorTime() : 0;
        // Takes out the edited objects that are still in this container and lowers smallest to the
        // earliest start among them. The value comes in by reference, so it can continue from the
        // sprite's children.
        auto removeEdited = [&](std::int64_t& smallest) {
            for (const WizardEditEntry& e : data.edits)
                if (e.edited->GetContainer() == c) {
                    smallest = std::min<std::int64_t>(smallest, e.edited->GetStartTime());
                    c->Remove(e.edited.Get());
                }
        };
        int position = targetLayer;
        if (sprite) {
            // Active while the old content is removed and the clones are added at position -1;
            // ResultPass puts the former active object back at the end.
            c->SetActiveObject(sprite.Get(), false, false);
            const auto flags = c->GetRemovalFlags();
            AtExit restoreFlags([&] { c->SetRemovalFlags(flags.first, flags.second); });
            // Leaves the first flag as it is and switches the second on for the removals in this
            // block; AtExit restores both before the clones are added.
            c->SetRemovalFlags(flags.first, true);
            std::int64_t smallest = INT64_MAX;
            // Walks over a copy, because Remove changes the child list during the loop.
            for (CBaseObject* child : std::vector<CBaseObject*>(sprite->GetChildren().GetObjects()))
                if (child->GetCreationSource() == 1) {
                    const ObjectRef keep = ObjectRef::Assign(child);
                    smallest = std::min<std::int64_t>(smallest, child->GetStartTime());
                    c->Remove(child);
                }
            if (editSelected)
                removeEdited(smallest);
            // Not the cursor's time: the clones of a new sprite keep the wizard's times, and those
            // of an edited one start where the earliest removed object did.
            startPosition = smallest == INT64_MAX ? 0 : smallest;
            position = -1;
        } else if (editSelected) {
            std::int64_t smallest = INT64_MAX;
            removeEdited(smallest);
            startPosition = smallest == INT64_MAX ? 0 : smallest;
        }
        const std::size_t count = results.size();
        for (std::size_t k = 0; k < count; ++k) {
            ObjectRef clone =
                PlaceClone(results[k], data.edits, editedRects, target, project.Get());
            if (!clone)
                continue;
            if (sprite)
                clone->Select(false);
            // A result with a transition record always goes in at -1, whatever position the others
            // have reached.
            const int at = wizard.HasTransitionRecord(results[k]) ? -1 : position;
            clone->SetStartTime(int(clone->GetStartTime() + startPosition));
            if (c->Add(clone.Get(), at)) {
                made.push_back(clone.Get());
                // Done just for a clone that replaces an edited object, and after Add, when the
                // clone has its place in the scene.
                if (sprite && EditedFor(data.edits, results[k]))
                    sprite->UpdateMotionLinks(clone.Get());
                // The next results follow onto the layer this one landed on.
                if (IsLayersMode())
                    if (CLayerObject* landed = c->GetLayerOfObject(clone.Get()))
                        position = landed->GetObjectId();
            }
            if (progress)
                progress->SetPos(int(100 * (k + 1) / count));
        }
        // Long enough for both the content and the wizard's scene: content of 90 against a scene
        // of 80 shifted by 20 gives 100.
        if (sprite)
            sprite->SetDurationSimple(int(std::max<std::int64_t>(sprite->GetContentDuration(),
                                                                 sceneDuration + startPosition)),
                                      false);
    }
    // Sent after the pass, which kept the notifications off, and only if the container is
    // notifying by now. The sprite may be null here, and made is a local list, so the pointer to
    // it is good for this call alone.
    if (CObjectsContainerEventor* eventor = c->GetEventor(); eventor && c->IsNotifying())
        eventor->OnContainerEventEx(1, sprite.Get(), &made, 0);
    progress.reset();
    if (IContextCanvas* canvas = GetCanvas())
        canvas->CanvasUpdateScrollBars();
    RedrawCanvas(this);
}

} // namespace qc::editor
