#pragma once
// CObjectsContainer: the content of one scene. It keeps the object tree (the scene's layers,
// top-level objects and markers in one layers collection, every object holding its own children
// and layers), a flat list of every object of the tree in the base's entity array, the ordered
// selection, the active object (the one whose contents are edited) and the current time, and it
// reports every change to one listener. Objects enter through Add and leave through RemoveAt and
// its relatives; the container keeps layer order, mix chains and unique names. Every undoable edit
// first records the scene (whole, or only the objects the edit names) on the undo stack.
//
// Ownership: the tree's lists hold one reference per object; the flat list and the selection hold
// plain pointers into the tree, and every removal unselects before it releases.
// Undo: the undo stack holds stored snapshots of the scene (or of the named objects) with a
// caption; undo and redo load a snapshot back and report the change like any other edit.
// Results: Add, Attach* and Remove* return what the placement or removal gave (an index, a
// count, false or null when nothing changed); PrepareObjects draws one frame into the target and
// leaves every object's prepared picture for the next frame's cache rules.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/threads/BaseThread.h"
#include "model/container/SceneHosts.h"
#include "model/entities/DiagramEntityContainer.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/LayersCollection.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/StoreContext.h"

class CObjectsContainer;

// The container section of a scene's storage.
extern const FMTID FMTID_ObjectsContainer; // {0A4512DC-0FD2-435F-B4D9-653EC591D26E}

// The one listener of a container (the scene window and the panes that show a container).
class CObjectsContainerEventor {
public:
    virtual ~CObjectsContainerEventor() = default;
    virtual void OnContainerEvent(int code, CBaseObject* object, std::intptr_t parameter) {
        OnContainerEventEx(code, object, nullptr, parameter);
    }
    virtual void OnContainerEventEx(int code, CBaseObject* object,
                                    const std::vector<CBaseObject*>* objects,
                                    std::intptr_t parameter) = 0;

    // Pasting what another program put on the clipboard (the scene window answers; without it
    // files are not taken and new objects get no time line span or layer hint).
    // Files go to the window's file drop as if dropped on the canvas, with the paste offset.
    virtual void PasteDroppedFiles(const std::vector<std::string>& paths,
                                   std::optional<CPointD> target) {
        (void)paths;
        (void)target;
    }
    // The start and duration a new object gets from the time line.
    virtual bool GetNewObjectSpan(CBaseObject* object, int* start, int* duration) {
        (void)object;
        (void)start;
        (void)duration;
        return false;
    }
    // The position hint of Add for a pasted object: the object id of the one selected time line
    // layer, else -1.
    virtual int GetPasteLayerHint() { return -1; }
    virtual void UnselectAllOnCanvas() {}
    // Lets a new text object take the clipboard's text and fit it into its rectangle when the
    // text is larger; false when the object takes no text.
    virtual bool PasteClipboardTextInto(CBaseObject* text) {
        (void)text;
        return false;
    }
};

// Notification codes.
enum ContainerEvent : int {
    kEventModified = 0,
    kEventAdded = 1,
    kEventRemoved = 2,
    kEventSelection = 3,
    kEventUnselectedAll = 4,
    kEventOrder = 5,
    kEventRestored = 6,
    kEventRemoving = 16,
    kEventMouseDownOnRect = 18,
    kEventMouseUpOnRect = 19,
};

// Position-code flags of Add and InsertObject.
constexpr int kPositionNewLayer = 0x40000000;
constexpr int kPositionLayerOfObject = 0x20000000;
constexpr int kPositionIdMask = 0x1FFFFFFF;

// The canvas window as the container sees it (and, as its editor, the container's objects).
class IContainerCanvas : public IObjectEditor {
public:
    ~IContainerCanvas() override = default;
    virtual void Redraw() = 0;
    // Control points while a shape is drawn continuously: the shape the point goes into (null
    // when the point takes the normal path); refused set when the carried shape could not be
    // added. The canvas may change the position code.
    virtual CBaseObject* TakeDrawnPoint(CObjectsContainer* /*container*/, CBaseObject* /*point*/,
                                        int* /*positionCode*/, bool* refused) {
        *refused = false;
        return nullptr;
    }
    // The point that TakeDrawnPoint placed is attached under its shape.
    virtual void OnDrawnPointAttached(CBaseObject* /*shape*/, CBaseObject* /*point*/) {}
    // The layers selected on the time line attached to the canvas; false without a time line.
    virtual bool GetTimelineSelectedLayers(std::vector<CLayerObject*>* /*layers*/) { return false; }
    // The layers that the tracks of a block list name; false when the list names none.
    virtual bool GetTrackLayers(const CTrackBlockList* /*tracks*/,
                                std::vector<CLayerObject*>* /*layers*/) {
        return false;
    }
};

// What the application hands to a container on initialising: the scene window and its canvas.
struct SceneWindowLink {
    CObjectsContainerEventor* Eventor = nullptr;
    IContainerCanvas* Canvas = nullptr;
};
void SetSceneWindowSource(std::function<SceneWindowLink()> source);

// The project's side of releasing resources that removed objects no longer use.
class IResourceReleaser {
public:
    virtual ~IResourceReleaser() = default;
    // True when the project's resource library exists.
    virtual bool HasLibrary() const = 0;
    virtual void BeginBatch() = 0;
    virtual void EndBatch() = 0;
    // True when an object of any scene of the project uses the resource.
    virtual bool IsUsedByAnyScene(const IResource* resource) const = 0;
    virtual void ReleaseCachedData(IResource* resource) = 0;
    // Removes a LUT resource from the library when nothing uses it.
    virtual void RemoveIfUnused(IResource* resource) = 0;
};

// What frame preparation reads of the scene settings and the project: the background, and the
// project's transitions (their frame size, the pool's version and a rebuild at another size).
struct SceneBackground {
    bool UseParentColor = false;
    std::uint32_t SceneColor = 0; // red in the low byte
    int SceneLevel = 100;         // 100: opaque
    std::uint32_t ProjectColor = 0;
    int ProjectLevel = 100;
};
class IFrameHost {
public:
    virtual ~IFrameHost() = default;
    // Absent when the scene has no settings.
    virtual std::optional<SceneBackground> GetSceneBackground() const = 0;
    // The frame size of the transition's first scene; false when it has none.
    virtual bool GetTransitionFrameSize(ITransitionProject* /*transition*/, SIZE* /*size*/) {
        return false;
    }
    virtual bool IsFirstPoolVersion() const { return true; }
    // The transition of the named template rebuilt at a size (null when it cannot be).
    virtual TransitionRef RebuildTransition(const std::string& /*name*/, SIZE /*size*/) {
        return {};
    }
};

namespace qc {
class CRenderingThreads;
}
// The background caching threads that every frame pauses (none until the settings set them).
void SetFrameRenderingThreads(qc::CRenderingThreads* threads);

class CObjectsContainer : public CDiagramEntityContainer, public IObjectsContainer {
public:
    // scene: the owning scene, null for an auxiliary container.
    explicit CObjectsContainer(IScene* scene = nullptr);
    ~CObjectsContainer() override;

    // Undo limit, listener and canvas, clipboard handler and, when asked, the preparing threads.
    void Initialize(CDiagramClipboardHandler* clipboardHandler, bool withThreads);
    int GetPreparingThreadCount() const { return int(m_PreparingThreads.size()); }

    // ---- IObjectsContainer ---------------------------------------------------------------------
    IScene* GetScene() const override { return m_pScene; }
    IObjectEditor* GetEditor() const override { return m_pEditor; }
    CLayersCollection* GetLayersCollection() override { return &m_Layers; }
    int GetCurrentTime() const override { return m_nCurrentTime; }
    CBaseObject* GetActiveObject() const override { return m_pActiveObject.Get(); }
    void MakeObjectActive(CBaseObject* object) override { SetActiveObject(object, false, false); }
    bool AddMadeObject(CBaseObject* object) override;
    bool IsTrackingMode() const override { return m_nTrackingMode != 0; }
    bool IsInUndoSnapshot() const override { return m_bInSnapshot || m_bRestoringUndo; }
    // The shared undo step of one action over several objects (nested calls count).
    void BeginSharedUndoStep() {
        if (m_nSharedUndoDepth++ == 0)
            m_bSharedUndoTaken = false;
    }
    void EndSharedUndoStep() {
        if (m_nSharedUndoDepth > 0)
            --m_nSharedUndoDepth;
    }
    bool InSharedUndoStep() const override { return m_nSharedUndoDepth > 0; }
    bool ClaimSharedUndoStep() override {
        if (m_nSharedUndoDepth == 0 || m_bSharedUndoTaken)
            return false;
        m_bSharedUndoTaken = true;
        return true;
    }
    bool IsCopyingForUndo() const override { return m_bInSnapshot; }
    bool IsRestoringUndo() const override { return m_bRestoringUndo; }
    CBaseObject* FindObjectByID(int id) override;
    CBaseObject* GetObjectByID(int id) override;
    // One pass over the flat list for a long list of ids.
    void GetObjectsByIDs(const std::vector<std::int32_t>& ids,
                         std::vector<CBaseObject*>* out) override;
    CLayerObject* GetLayerOfObject(const CBaseObject* object) override;
    void ArrangeLayerObjects(CLayerObject* layer) override;
    // Layers (class key "CLayerObject") get layer names, everything else object names.
    std::string MakeUniqueObjectName(const std::string& title, const std::string& classKey,
                                     const std::string& typeText, const CBaseObject* skip) override;
    void RefreshAllObjectsAccess() override { UpdateAllObjectsAccess(); }
    void UpdateObjectAccess(CBaseObject* object) override;
    void UpdateObjectPosition(CBaseObject* object) override;
    // The timeline's block of the object, when a timeline shows this container's scene.
    bool IsMixDetachedDrag(const CBaseObject* object) const override;
    std::optional<bool> GetTimelineBlockSelection(const CBaseObject* object) const override;
    void OnParametersChanged(CBaseObject* object,
                             const std::vector<CBaseParameter*>& parameters) override;

    // ---- entity container overrides ------------------------------------------------------------
    // 1 when the object was added (the container takes a reference of its own), 0 when refused.
    bool Add(CDiagramEntity* entity, int position = -1) override;
    // Always returns null: the object is released when nothing else holds it.
    CDiagramEntity* RemoveAt(int index) override;
    void RemoveAll() override;
    void RemoveAllSelected() override;
    void ClearSelectionList() override { m_Selection.clear(); }
    void OnEntitySelected(CDiagramEntity* entity) override;
    void OnEntityUnselected(CDiagramEntity* entity, int withChildren) override;
    int GetSelectedCount() const override { return int(m_Selection.size()); }
    CDiagramEntity* GetSelectedAt(int index) const override;
    bool TakeNotifyFlag() override;
    void SetNotify(bool notify) override { m_bNotify = notify; }
    void Notify(int code, CDiagramEntity* object, std::intptr_t parameter) override;
    void SetModified(int modified) override;
    void SelectAll() override;
    void UnselectAll() override;
    void Select(CDiagramEntity* entity, int selected) override;
    void SelectAt(int index, int selected) override;
    void Snapshot(std::optional<CUndoInfo> description = std::nullopt) override;
    void Group(bool asLink = false) override;
    void Ungroup(bool asLink = false) override;
    void Up(CDiagramEntity* entity) override;
    void Down(CDiagramEntity* entity) override;
    void Front(CDiagramEntity* entity) override;
    void Bottom(CDiagramEntity* entity) override;
    int GetTrackingMode() const override { return m_nTrackingMode; }
    // Copies and pastes hand the container a reference of its own: the container takes it over.
    void Duplicate(CDiagramEntity* entity) override;
    void Paste() override;
    void PasteEntities(POINT point) override;
    using CDiagramEntityContainer::SnapToTracking;
    // The object, or the tracking shape placed for it while movement-map editing is on and exactly
    // one object is selected (no added reference: the container holds the shape).
    CDiagramEntity* SnapToTracking(CDiagramEntity* entity, int snapshot) override;
    CDiagramEntity* AdjustToTracking(CDiagramEntity* entity, int snapshot) {
        return SnapToTracking(entity, snapshot);
    }
    void AddCurrentToStack(std::vector<std::unique_ptr<CUndoItem>>& stack,
                           std::vector<std::unique_ptr<CUndoItem>>& otherStack,
                           std::optional<CUndoInfo> description) override;
    void GetCurrentFromStack(std::vector<std::unique_ptr<CUndoItem>>& stack) override;
    virtual void RemoveObjects(const std::vector<CBaseObject*>& objects);
    // Empty the clipboard and copy the objects into it (the handler's two copy entries).
    // Layer index in the first entity's parent's layers (or this scene's), then start time.
    ClipboardOrder GetClipboardOrder(const CDiagramEntity* entity,
                                     const std::vector<CDiagramEntity*>& entities) const override;
    virtual void CopyObjects(const std::vector<CDiagramEntity*>& objects);
    // ---- paste hooks (ObjectsContainerPaste.cpp)
    bool RefusesPaste() const override { return m_bLocked; }
    std::string GetSceneKey() const override;
    std::optional<int> GetPasteTimeShift(const std::vector<CDiagramEntity*>& copies) const override;
    bool PastesInReverse() const override { return m_bInsertLayerAfter; }
    bool BindPasted(CDiagramEntity* entity, bool sameScene, int shift) override;
    void FixPastedReferences(const std::vector<std::pair<CDiagramEntity*, CDiagramEntity*>>& pasted,
                             const std::vector<CDiagramEntity*>& refused,
                             bool keepOutside) override;
    void EndPaste(bool groupsPasted, bool linksPasted, bool added, bool notify) override;
    void PasteFiles(const std::vector<std::string>& paths, std::optional<CPointD> target) override;
    void PasteBitmap(const ClipboardBitmap& bitmap, bool select) override;
    void PasteText(bool select) override;
    // "Image.png", else the first free "Image %i.png" from 2 on, among the library's resources.
    static std::string UniquePastedImageName(const std::function<bool(const std::string&)>& taken);
    virtual void CopyObjectsAlt(const std::vector<CDiagramEntity*>& objects);

    // ---- active object and time ----------------------------------------------------------------
    int GetActiveObjectID() const;
    void SetActiveObject(CBaseObject* object, bool resetTime, bool redraw);
    void SetActiveObjectByID(int id) { SetActiveObjectByIDEx(id, true, true); }
    void SetActiveObjectByIDEx(int id, bool resetTime, bool redraw);
    void GetOpenPath(std::vector<int>* ids) const;
    bool ReopenPath(const std::vector<int>& ids);
    // Keeps the path of the opened composite objects, and opens it again (true when it could).
    void SaveOpenedPath() {
        m_SavedOpenedPath.clear();
        GetOpenPath(&m_SavedOpenedPath);
    }
    bool RestoreOpenedPath() { return !m_SavedOpenedPath.empty() && ReopenPath(m_SavedOpenedPath); }
    void SetCurrentTime(int time, bool redraw);
    void SetCurrentTimeInActive(int time, bool redraw);
    // Told the new current time (absolute) whenever it changes, by whatever moved it, on the
    // thread that moved it (playback moves it on its own): the timeline's cursor follows the one
    // current time through it. One listener; null removes it.
    using TimeListener = std::function<void(int)>;
    void SetTimeListener(TimeListener listener) {
        std::lock_guard lock(m_TimeListenerMutex);
        m_TimeListener = std::move(listener);
    }
    bool HasTimeListener() const {
        std::lock_guard lock(m_TimeListenerMutex);
        return bool(m_TimeListener);
    }
    int GetLocalTimeOf(const CBaseObject* object) const;
    int GetLocalTime() const { return GetLocalTimeOf(GetActiveObject()); }
    int GetActiveObjectStart() const;
    int LocalToAbsoluteTime(int time) const { return time + GetActiveObjectStart(); }

    // ---- look-ups ------------------------------------------------------------------------------
    CBaseObject* GetObjectAt(int index) const;
    ObjectRef GetObjectByIDCounted(int id) { return ObjectRef::Assign(GetObjectByID(id)); }
    ObjectRef GetAtCounted(int index) const { return ObjectRef::Assign(GetObjectAt(index)); }
    ObjectRef FindObjectByClass(int classId) const;
    int FindObjectIDByTitle(const std::string& title) const;
    CLayerObject* FindLayerByID(int id) const;
    CLayerObject* GetLayerByObjectID(int id) const;
    CLayersCollection* GetActiveLayersCollection();
    CBaseObject* GetLayerOwner(const CLayerObject* layer) const;
    CBaseObject* GetParentObject(const CBaseObject* object) const;
    int CountLayers() const { return m_Layers.CountLayersInTree(); }
    void CollectLayers(std::vector<CLayerObject*>* out) const { m_Layers.CollectLayersInTree(out); }
    static ObjectRef FindNearestObject(const std::vector<CBaseObject*>& list, int time);
    static ObjectRef FindObjectAtTime(const std::vector<CBaseObject*>& list, int time,
                                      bool inclusive);
    static ObjectRef FindObjectAtTimeEndInclusive(const std::vector<CBaseObject*>& list, int time,
                                                  bool inclusive);
    static std::vector<CBaseObject*> CollectObjectsInRange(const std::vector<CBaseObject*>& list,
                                                           int from, int to);
    bool CollectObjectsOfClass(std::vector<ObjectRef>* out, int classId) const;
    bool CollectObjectsOfClassRaw(std::vector<CBaseObject*>* out, int classId) const;
    bool CollectObjectsWithKindFlag(std::vector<ObjectRef>* out, std::uint64_t flag) const;
    // Width and height, and top-left, of the box of every canvas object.
    SIZE GetSelectionCenter() const;
    POINT GetSelectionBounds() const;
    // The media files of the objects (video-kind and audio objects), each once.
    void CollectMediaFiles(std::vector<CFileDesc*>* out) const;
    // Every one of those files closes its readers and demuxers (each reopens with its next read),
    // after the owners' reads in flight have ended.
    void ReleaseMediaFiles();
    // Where a time line marker item's marker stands: its owning object (null for the scene) and
    // the marker; nothing for other items.
    std::optional<CLayersCollection::MarkerHit>
    FindMarkerOfTrackItem(const ITimelineItem* item) const;
    void ReorderLike(const std::vector<CBaseObject*>& reference,
                     std::vector<CBaseObject*>* list) const;
    void SortByFlatOrder(const std::vector<CBaseObject*>& set, std::vector<CBaseObject*>* list,
                         bool reverse) const;

    // ---- tree maintenance ----------------------------------------------------------------------
    void RebuildFlatList(CBaseObject* object = nullptr);
    void UpdateAllPositions();
    void UpdateAllObjectsAccess();
    void ArrangeObjectsByLayers(CLayersCollection* collection);
    void ArrangeLayerObjectsByID(int layerId) { ArrangeLayerObjects(FindLayerByID(layerId)); }
    void RefreshChildOrder(CBaseObject* object);

    // ---- adding --------------------------------------------------------------------------------
    int AttachEffect(CBaseObject* parent, CBaseObject* effect, int position);
    int AttachChild(CBaseObject* parent, CBaseObject* object, int position);
    void InsertObject(CBaseObject* object, CBaseObject* parent, int position);
    void AttachObject(CBaseObject* object, CBaseObject* parent, bool fit);
    void PrepareLayerForObject(CLayerObject* layer, CBaseObject* parent, CBaseObject* object);

private:
    class LoadTitleIndex;

public:
    // Many objects added in a row (Add, AttachChild, InsertObject): while a batch lives, adding a
    // top-level object neither arranges the objects by layers nor rebuilds the flat list (the
    // object's subtree is appended to it), and names are checked through an index of titles;
    // the batch's end arranges and rebuilds once. The scene ends as if each object had been added
    // alone with the times it has when the batch ends (same order, names and ids). Batches nest.
    class InsertionBatch {
    public:
        explicit InsertionBatch(CObjectsContainer& container);
        ~InsertionBatch();
        InsertionBatch(const InsertionBatch&) = delete;
        InsertionBatch& operator=(const InsertionBatch&) = delete;

    private:
        CObjectsContainer& m_Container;
        std::unique_ptr<LoadTitleIndex> m_pTitles;
    };

    // ---- order, groups, names ------------------------------------------------------------------
    bool MoveLayerUp(CLayerObject* layer, bool rearrange);
    bool MoveLayerDown(CLayerObject* layer, bool rearrange);
    bool MoveLayerToFront(CLayerObject* layer, bool rearrange);
    bool MoveLayerToBack(CLayerObject* layer, bool rearrange);
    int NextGroupNumber() override { return ++m_nGroupCounter; }
    // Clears group numbers that only one object carries.
    void DissolveSingleGroups() { CleanUpNumbers(false); }
    // The container's time relative to the object's start (the object's local time).
    int GetTimeInObject(const CBaseObject* object) const { return GetLocalTimeOf(object); }
    int GetGroupCounter() const { return m_nGroupCounter; }
    std::string MakeUniqueLayerName(const std::string& given, const std::string& key,
                                    const std::string& base, const CBaseObject* layer);
    std::string MakeUniqueMarkerName();
    int GetNameCounter(const std::string& key) const;
    void SetNameCounter(const std::string& key, int counter) { m_NameCounters[key] = counter; }

    // ---- removing ------------------------------------------------------------------------------
    // 0 nothing done, 1 objects removed, 2 the empty layer removed, 3 both.
    int RemoveLayer(CLayerObject* layer);
    void RemoveLayerAt(CLayersCollection* collection, int index);
    void ReleaseUnusedResources(const std::vector<ResourceRef>& resources);
    // The property grid was emptied: every object of the flat list forgets its rows.
    void ReleaseAllGridItems();

    // ---- stored form (ContainerStorage.cpp) ----------------------------------------------------
    // Writes the container section and one sub-storage per layer, top-level object and marker;
    // true when every value and child was written (false at once on a cancel).
    bool Save(CStorageWriter& writer, CSaveContext* context);
    // Reads them back into the container; always true (a cancel keeps what was read and is
    // recorded in the context).
    bool Load(CStorageReader& storage, CLoadContext* context);

    // ---- conversions of older scenes (SceneConversions.cpp) -------------------------------------
    // Moves every reference from the ids the objects were saved with to their new ids.
    void RemapLoadedIds(CLayersCollection& collection);
    // Gives every object of a scene saved without layers a layer.
    void BuildLayersForObjects(CLayersCollection& collection, CBaseObject* parent);
    // Moves the waveform settings of each layer's objects onto the layer and its objects.
    static void SpreadWaveformSettings(CLayersCollection& collection);

    // ---- undo ----------------------------------------------------------------------------------
    // Milliseconds of a steady clock (the merge window of quick edits of one object).
    using UndoClock = std::function<std::int64_t()>;
    void SetUndoClock(UndoClock clock) { m_UndoClock = std::move(clock); }
    void SetSceneSettingsHost(ISceneSettingsHost* host) { m_pSettingsHost = host; }
    void SetProjectScenesHost(IProjectScenesHost* host) { m_pProjectHost = host; }
    void SetLutLibraryHost(ILutLibraryHost* host) { m_pLutHost = host; }
    // How a media file that undo left unused releases its resources (default: the file's own).
    using MediaFileRelease = std::function<void(CFileDesc*, int mode)>;
    void SetMediaFileRelease(MediaFileRelease release) { m_MediaFileRelease = std::move(release); }
    void GetCurrentFromStackPartial(CUndoItem* record);

    // ---- movement-map shapes -------------------------------------------------------------------
    void SetMovementMapHost(IMovementMapHost* host) { m_pMovementMap = host; }
    // The id of the shape placed on the tracking layer at the time of the video, or -1.
    int PlaceTrackingShape(CLayerObject* videoLayer, int time, bool resetPoints, bool snapshot);
    // The tracking shape at the time, or with previous the shape that ends where it starts.
    ObjectRef FindTrackingShape(CLayerObject* videoLayer, int time, bool previous);

    // ---- state ---------------------------------------------------------------------------------
    void SetEventor(CObjectsContainerEventor* eventor) { m_pEventor = eventor; }
    CObjectsContainerEventor* GetEventor() const { return m_pEventor; }
    void SetCanvas(IContainerCanvas* canvas) { m_pEditor = canvas; }
    void SetResourceReleaser(IResourceReleaser* releaser) { m_pReleaser = releaser; }
    bool IsNotifying() const { return m_bNotify; }
    bool IsLocked() const { return m_bLocked; }
    void SetLocked(bool locked) { m_bLocked = locked; }
    void SetLoading(bool loading) { m_bLoading = loading; }
    bool IsLoading() const { return m_bLoading; }
    void SetRawInsert(bool raw) { m_bRawInsert = raw; }
    void SetOpeningScene(bool opening) { m_bOpeningScene = opening; }
    void SetInsertLayerAfter(bool after) { m_bInsertLayerAfter = after; }
    void SetAttachFlag(bool attach) { m_bAttachFlag = attach; }
    void SetMediaFlag(bool media) { m_bMediaFlag = media; }
    bool GetMediaFlag() const { return m_bMediaFlag; }
    // The first drops every layer left empty by a removal, the second the layers that lose their
    // last object.
    void SetRemovalFlags(bool dropEmpty, bool dropEmptied) {
        m_bDropEmptyLayers = dropEmpty;
        m_bDropEmptiedLayers = dropEmptied;
    }
    std::pair<bool, bool> GetRemovalFlags() const {
        return {m_bDropEmptyLayers, m_bDropEmptiedLayers};
    }
    int GetModifications() const { return m_nModifications; }
    bool IsEditedSinceSave() const { return m_bEditedSinceSave; }
    void SetEditedSinceSave(bool edited) { m_bEditedSinceSave = edited; }
    int GetDuration() const { return m_nDuration; }
    void SetDuration(int duration) { m_nDuration = duration; }
    void SetTrackingMode(int mode) { m_nTrackingMode = mode; }
    void SetGroupCounter(int counter) { m_nGroupCounter = counter; }
    int GetContainerMode() const { return m_nContainerMode; }
    void SetContainerMode(int mode) { m_nContainerMode = mode; }
    // The whole-scene scope flag: while set, every composed scene frame goes to the scopes under
    // object id -1.
    bool GetSceneScopeFlag() const { return m_bSceneScope.load(); }
    void SetSceneScopeFlag(bool on) { m_bSceneScope.store(on); }
    // The object that was open when play mode began (-1: none): the scene sets it as it puts
    // the open object away for playing and clears it when editing resumes.
    int GetRememberedObjectId() const { return m_nRememberedObjectId; }
    void SetRememberedObjectId(int id) { m_nRememberedObjectId = id; }
    // The scene's use-proxies switch: the media objects preview their proxy files while it is on.
    // Off until the editor turns it on for the scene it edits: every other drawing of a scene (a
    // render or an export of its file, a preview of a template) reads the original files.
    bool GetProxyPreview() const { return m_bProxyPreview; }
    void SetProxyPreview(bool on) { m_bProxyPreview = on; }
    const std::vector<CBaseObject*>& GetSelection() const { return m_Selection; }

    // ---- frame services (FrameServices.cpp)
    // ------------------------------------------------------
    void SetFrameHost(IFrameHost* host) { m_pFrameHost = host; }
    // The clock every wait of frame preparation uses (tests drive it by hand).
    void SetWaitClock(qc::IWaitClock* clock) {
        m_pWaitClock = clock ? clock : &qc::RealWaitClock();
    }
    void SetPreparationAllowed(bool allowed) { m_bPreparation = allowed; }
    bool IsPreparationAllowed() const { return m_bPreparation; }
    // pixelsCovered: the caller overwrites every pixel; only the opaque mark is set.
    void FillSceneBackground(CBufferedImage* image, const RECT* rect, bool showTransparency,
                             bool pixelsCovered = false);
    void SetPreparationFlags(const std::vector<CBaseObject*>* list, bool value);
    void UpdateTimeStates();
    bool NeedsCompositing(const std::vector<CBaseObject*>* list, bool recursive);
    void ReleaseUnneededSources(const std::vector<CBaseObject*>& kept,
                                const std::vector<CBaseObject*>& candidates);
    // Each returns when the awaited stage is done, helping with the frame's other work meanwhile.
    void WaitForChildren(CBaseObject* object, std::size_t position);
    void WaitForLinkedObject(CBaseObject* object, std::size_t position);
    // False (and logged) when the object is still not prepared after 10 seconds.
    bool WaitForObject(CBaseObject* object);

    // ---- frame preparation (FramePreparation.cpp) -----------------------------------------------
    // The lock of the container's frames: whoever rebuilds the frame lists, prepares a frame or
    // reads the lists (the draw list, the service overlays) on more than one thread holds it
    // around the whole sequence, so that another thread's rebuild cannot take the work of a frame
    // in progress away. Recursive: the frame calls below take it again.
    std::recursive_mutex& GetFrameMutex() { return m_FrameMutex; }
    // Renders the frame at the current time into the target (threads < 0: every preparing
    // thread). Frames of one container never overlap: a second caller waits.
    void PrepareObjects(CBufferedImage* target, double scale, int threads, bool fillBackground,
                        bool blendBackground, bool markNotOpaque, bool rebuildLists,
                        bool mixTransitions);
    // The same for the canvas paint: false at once when another frame is being prepared.
    bool TryPrepareObjects(CBufferedImage* target, double scale, int threads, bool fillBackground,
                           bool blendBackground, bool markNotOpaque, bool rebuildLists,
                           bool mixTransitions);
    void RebuildFrameLists(double scale);
    void CollectFrameObjects(bool checkShown, double scale, bool composedByParent,
                             CBaseObject* parent, std::vector<CBaseObject*>* frame,
                             std::vector<CBaseObject*>* draw, std::vector<CBaseObject*>* duplicates,
                             std::vector<CBaseObject*>* shownImages,
                             std::vector<CBaseObject*>* hiddenImages);
    void BuildMixedFrameList(double scale);
    CBaseObject* GetPrepared1Object();
    CBaseObject* GetPrepared2Object();
    CBaseObject* GetPrepared2ObjectFor(const CBaseObject* object, std::size_t start,
                                       std::size_t* next);
    void PrepareFirstStage(CBaseObject* object);
    void PrepareSecondStage(CBaseObject* object, std::size_t position);
    void OnPreparingThreadWake(bool timedOut);
    void MarkDuplicateSources(const std::vector<CBaseObject*>& duplicates);
    // Gives the object a pooled effect of the class for the frame; null when none can be made.
    CBaseObject* AttachPooledEffect(CBaseObject* object, int classId, int start, int length);
    // Draws the service overlay of every object of the draw list.
    void DrawServiceOverlays(CBufferedImage* image);
    const std::vector<CBaseObject*>& GetFrameObjects() const { return m_FrameObjects; }
    const std::vector<CBaseObject*>& GetDrawList() const { return m_DrawList; }
    const std::vector<CBaseObject*>& GetPrepared1List() const { return m_Prepare1; }
    double GetFrameScale() const { return m_dScale; }

private:
    class CPreparingThread;
    void PreparingRoutine(bool timedOut, qc::CRootBaseThread* thread);
    void WakePreparingThreads(int count);
    // The composed scene frame again, for the scopes under object id -1 (see the scope flag).
    void SendSceneFrameToScopes(const CBufferedImage* target, double scale);
    void PrepareFrame(CBufferedImage* target, double scale, int threads, bool fillBackground,
                      bool blendBackground, bool markNotOpaque, bool rebuildLists,
                      bool mixTransitions);
    // One piece of the frame's work on this thread; waitingIn: the object whose second stage
    // waits (it then takes only work that cannot wait for it). False when none was left.
    bool HelpOnce(CBaseObject* waitingIn, std::size_t* position);
    // Waits until the flag is set: 20 ms slices on the event, after 500 of them 10 ms slices
    // (bounded: returns false instead).
    bool AwaitFlag(std::atomic<bool>& flag, qc::CAutoResetEvent& event, CBaseObject* waitingIn,
                   std::size_t* position, bool help, bool bounded, const CBaseObject* awaited);
    void GraftTransition(CBaseObject* object, bool mixIn, int duration, std::int64_t start);
    void UndoMixGrafts(std::size_t flatSize);
    void OrderMixOverlaps();

    bool IsInFlatList(const CDiagramEntity* entity) const;
    void AssertSelectionInFlatList() const;
    void AppendSubtree(CBaseObject* object);
    void Deliver(int code, CBaseObject* object, std::intptr_t parameter);
    void Redraw();
    CLayersCollection& CollectionOf(CBaseObject* parent) {
        return parent ? parent->GetChildren() : m_Layers;
    }
    CLayerObject* NewLayerFor(CBaseObject* parent, CBaseObject* object);
    void PrepareForRemoval(CBaseObject* object, bool subtree);
    void DropObjectFromLayers(CLayersCollection& collection, int id);
    // Moves an object or layer in its list; returns the notification parameter or -1.
    template <class T> int MoveInList(std::vector<T*>& list, T* item, int move);
    bool MoveLayer(CLayerObject* layer, bool rearrange, int move);
    void MoveObject(CDiagramEntity* entity, int move);
    void CleanUpNumbers(bool link);
    CBaseObject* NewTrajectoryFor(CBaseObject* object);
    struct UndoData;
    static UndoData* DataOf(CUndoItem* record);
    UndoData* BuildPartial(CUndoItem* record, const CUndoInfo& request,
                           std::vector<std::unique_ptr<CUndoItem>>& otherStack);
    void StoreLutStates(CUndoItem* record, int kind, CBaseObject* changed);
    void RestoreLutStates(CUndoItem* record);
    void ReplaceLayers(CLayersCollection& collection, const std::vector<CDiagramEntity*>& layers,
                       CBaseObject* owner);
    void RefreshCollection(CLayersCollection& collection, bool arrange);
    CLayerObject* FindTrackingLayer(CLayerObject* videoLayer) const;
    CBaseObject* VideoOfLayer(CLayerObject* videoLayer);
    void MergeIntoPreviousShape(CBaseObject* shape);

    IScene* m_pScene = nullptr;
    CObjectsContainerEventor* m_pEventor = nullptr;
    IResourceReleaser* m_pReleaser = nullptr;
    bool m_bNotify = false;
    bool m_bLocked = false;
    bool m_bDropEmptyLayers = false;
    bool m_bDropEmptiedLayers = false;
    bool m_bPreparation = true;
    bool m_bInsertLayerAfter = true;
    bool m_bMediaFlag = true;
    bool m_bAttachFlag = true;
    int m_nCurrentTime = 0;
    TimeListener m_TimeListener;
    mutable std::mutex m_TimeListenerMutex;
    int m_nDuration = 0;
    int m_nModifications = 1;
    IContainerCanvas* m_pEditor = nullptr;
    ObjectRef m_pActiveObject;
    int m_nRememberedObjectId = -1;
    CLayersCollection m_Layers;
    std::vector<CBaseObject*> m_Selection;
    bool m_bEditedSinceSave = false;
    bool m_bInSnapshot = false;
    int m_nSharedUndoDepth = 0;
    bool m_bSharedUndoTaken = false;
    std::vector<int> m_SavedOpenedPath;
    bool m_bRestoringUndo = false;
    bool m_bLoading = false;
    bool m_bRawInsert = false;
    bool m_bOpeningScene = false;
    std::unordered_map<std::string, int> m_NameCounters;
    // While a scene loads from storage: the entities of the flat list by title, so that naming
    // each loaded object does not compare it with every entity loaded before it.
    friend class LoadTitleIndex;
    LoadTitleIndex* m_pLoadTitles = nullptr;
    // Open insertion batches, and whether one of them deferred arranging the top-level layers.
    int m_nInsertionBatches = 0;
    // Counts the flat list's rebuilds from the tree (an index of it knows to take it in again).
    std::uint64_t m_nFlatListRebuilds = 0;
    // FindObjectByID's index of a long flat list: each id's first position, extended as entities
    // are appended, taken in again after a rebuild; a position is checked on every hit.
    std::mutex m_IdIndexLock;
    std::unordered_map<int, std::size_t> m_IdPositions;
    std::size_t m_IdIndexed = 0;
    std::uint64_t m_IdIndexRebuilds = ~std::uint64_t(0);
    bool m_bArrangeDeferred = false;
    bool IsTitleTaken(const std::string& title, const CDiagramEntity* skip);
    int m_nTrackingMode = 0;
    std::vector<std::unique_ptr<CPreparingThread>> m_PreparingThreads;
    std::string m_strMarkerNameFormat;
    int m_nGroupCounter = 0;
    int m_nContainerMode = 0;
    bool m_bProxyPreview = false;
    // Set while a copy or paste of the base hands over its reference with Add.
    bool m_bAdoptAdded = false;
    UndoClock m_UndoClock;
    ISceneSettingsHost* m_pSettingsHost = nullptr;
    IProjectScenesHost* m_pProjectHost = nullptr;
    ILutLibraryHost* m_pLutHost = nullptr;
    MediaFileRelease m_MediaFileRelease;
    IMovementMapHost* m_pMovementMap = nullptr;

    // Frame state.
    std::recursive_mutex m_FrameMutex;
    IFrameHost* m_pFrameHost = nullptr;
    qc::IWaitClock* m_pWaitClock = &qc::RealWaitClock();
    double m_dScale = 1.0;
    std::vector<CBaseObject*> m_FrameObjects, m_DrawList, m_DuplicateList, m_ShownImages,
        m_HiddenImages;
    std::recursive_mutex m_Prepare1Mutex, m_Prepare2Mutex;
    std::vector<CBaseObject*> m_Prepare1, m_Prepare2;
    std::size_t m_nPrepare1Next = 0, m_nPrepare2Next = 0;
    std::atomic<std::size_t> m_nStagesFinished{0};
    std::atomic<bool> m_bSceneScope{false};
    std::vector<std::pair<CBaseObject*, std::size_t>> m_MixChildCounts;
    std::vector<std::pair<ObjectRef, bool>> m_MixGrafts;
    std::vector<ObjectRef> m_FadeOutPool, m_MakeTransparentPool;
    std::size_t m_nFadeOutIndex = 0, m_nMakeTransparentIndex = 0;
};
