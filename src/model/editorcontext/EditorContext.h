#pragma once
// The editor context: which windows make up the editor (each seen through a small interface of its
// own, so the model needs no window code), the current project, scene and objects container, and
// the flag of a running tracking analysis. The application's settings hold one; the editor's
// operations on it come with the editor.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/editorcontext/EditorPorts.h"
#include "model/entities/UndoItem.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/project/Project.h"

class CBaseObject;
class CLayerObject;
class CLayersCollection;
class CObjectsContainer;
class CResourceMoveMap;
class CResourceVideo;

namespace qc::editor {

// A window of the editor as the context records it.
struct CutPass;

class IContextMainWindow;

class IEditorWindow {
public:
    virtual ~IEditorWindow() = default;
    // The object that answers the editing operations for this window when it is not the window
    // itself (null: the window, when it implements them).
    virtual IContextMainWindow* GetContextCalls() { return nullptr; }
};

// The scene window: whether its preview plays (an atomic flag of its own).
class ISceneWindow : public IEditorWindow {
public:
    virtual bool IsPlaying() const = 0;
    // A playing preview stops where it is.
    virtual void StopPreview() {}
    // The timeline and canvas show the container's alternative level object.
    virtual bool IsAlternativeLevel() const { return false; }
    // Remembers the zoom of the current project and shows it ("%i%%") in the command bars.
    virtual void SetZoomPercent(int /*percent*/) {}
    // The ribbon groups that fit the selection.
    virtual void UpdateRibbonGroups() {}
};

// The main window as the editing operations reach it.
class IContextMainWindow {
public:
    virtual ~IContextMainWindow() = default;
    virtual void UpdateCommandBars() {}
    // A message box of a language key with one string argument; the button pressed.
    virtual int MessageBoxKey(const std::string& /*key*/, unsigned /*flags*/,
                              const std::string& /*arg*/) {
        return 1;
    }
    // A message box of a string id (its text "caption\ntext"); by default the id as a key.
    virtual int MessageBoxId(std::uint32_t id, unsigned flags, const std::string& arg) {
        return MessageBoxKey(std::to_string(id), flags, arg);
    }
    // The zoom slider and the zoom caption.
    virtual void SetZoomControls(int /*percent*/) {}
    // The command that shows the sources pane.
    virtual void RunSourcesPaneCommand() {}
    // The text style box follows the selection.
    virtual void UpdateTextStyleCombo() {}
    // A movement-map project for the video (the object it is made for, or none, and its
    // resource): code 0 made, 2 no project could be made, 3 the video does not open.
    struct MoveMapProject {
        project::ProjectRef Project;
        int Code = 2;
    };
    virtual MoveMapProject CreateMoveMapProject(CBaseObject* /*source*/,
                                                CResourceVideo* /*video*/) {
        return {};
    }
    // The map project opened for editing the map resource (tracking mode).
    virtual void EditMoveMap(project::CProject* /*mapProject*/, CResourceMoveMap* /*map*/) {}
    // A progress window with the text, a bar and a cancel button over the main window, closed
    // when released; null: none.
    virtual std::unique_ptr<project::IProjectProgress> MakeProgressWindow(const std::string&) {
        return nullptr;
    }
    // The resources pane makes the movement map of the video object; false when it cannot.
    virtual bool CreateMovementMapFor(CBaseObject* /*video*/) { return false; }
    virtual bool CanCreateMovementMap() const { return false; }
};

// The editor page: its docking panes and the properties window.
class IContextEditorPage {
public:
    enum Pane {
        kObjectsExplorerPane,
        kTimelinePane,
        kPropertiesPane,
        kSourceViewerPane,
        kResourcesPane
    };
    virtual ~IContextEditorPage() = default;
    // -1: the page has no such pane; 0: closed; 1: shown.
    virtual int GetPaneState(Pane /*pane*/) const { return -1; }
    // Shows the pane and gives it the focus.
    virtual void ShowPane(Pane /*pane*/) {}
    // mode 2: the selected object; -2: keep the mode.
    virtual void UpdatePropertiesWindow(int /*mode*/) {}
    virtual CBaseObject* GetPropertiesObject() const { return nullptr; }
    // Hands the resource to the source viewer pane and selects its source page.
    virtual void ShowSourceResource(const ResourceRef& /*resource*/) {}
    // The resources pane selects the rows of the resources (expanding their parents); the first
    // becomes the focused row. An empty list only clears the selection.
    virtual void SelectResourceRows(const std::vector<ResourceRef>& /*resources*/) {}
    // The objects pane follows the container's selection.
    virtual void SyncObjectsSelection(bool /*ensureVisible*/) {}
    // The objects pane selects the selected objects' rows, opening their parents and scrolling
    // them into view.
    virtual void RevealObjectsRows() {}
    // The basic-effects pane shows the object's flips again when it shows that object.
    virtual void UpdateFlipBoxes(CBaseObject* /*object*/) {}
    // The basic-effects pane shows the object's angle again when it shows that object.
    virtual void UpdateAngleBox(CBaseObject* /*object*/) {}
};

// The canvas editor as the editing operations reach it.
class IContextCanvas {
public:
    virtual ~IContextCanvas() = default;
    // The canvas's selection collector: with a timeline, the timeline's combined selection.
    virtual void CollectSelectedObjects(std::vector<CBaseObject*>& out) = 0;
    // Adds the object at an insertion position (a layer id, a layer id with the new-layer bit, an
    // object id, or -1); false when refused.
    virtual bool InsertObject(CBaseObject* object, int position) = 0;
    virtual void UnselectObject(CBaseObject* /*object*/) {}
    virtual void RedrawCanvas() {}
    // The canvas's own selection, without the timeline's blocks.
    virtual void CollectCanvasSelection(std::vector<CBaseObject*>& out) {
        CollectSelectedObjects(out);
    }
    virtual CBaseObject* GetCanvasLastSelected() { return nullptr; }
    virtual void CanvasUnselectAll() {}
    virtual void CanvasSelect(CBaseObject* /*object*/) {}
    virtual void CanvasUpdateScrollBars() {}
};

// The objects container of the current scene: 0 while neither a preview nor a build uses it.
class IContainerState {
public:
    virtual ~IContainerState() = default;
    virtual int GetPlayMode() const = 0;
};

// What the canvas asks of the timeline manager. The timeline implements it beside its window
// interface; the context finds it there.
class IEditorTimeline {
public:
    virtual ~IEditorTimeline() = default;
    // The objects of the selected track blocks together with the canvas selection, each once
    // (flatOrder: the canvas part in list order rather than selection order).
    virtual void CollectSelection(std::vector<CBaseObject*>& out, bool flatOrder) = 0;
    // The selected layer rows; their count.
    virtual int GetSelectedLayers(std::vector<CLayerObject*>* layers) = 0;
    // Selected track blocks.
    virtual int GetSelectionCount() const { return 0; }
    // Above 0 while the timeline is busy with its own change of the container.
    virtual int GetState() const { return 0; }
    // The object's track block lets go of it; false when there is none.
    virtual bool ForgetTrackBlock(CBaseObject* /*object*/) { return false; }
    virtual bool HasTrackBlock(CBaseObject* /*object*/) { return false; }
    virtual void ScrollToTrackBlock(CBaseObject* /*object*/) {}
    virtual void RemoveLayerRow(CLayerObject* /*layer*/) {}
    virtual void RebuildReport() {}
    virtual void RefreshReport() {}
    virtual void FlushDeferredActions() {}
    // 1: one tab on.
    virtual void SelectLevelTab(int /*step*/) {}
    virtual void SelectLevelOfObject(int /*objectId*/) {}
    virtual void OnSceneChanged(int /*kind*/) {}
    // The canvas window that the timeline's commands reach (null: none).
    virtual void SetCanvasEditor(IEditorWindow* /*canvas*/) {}
    // ---- what the editing operations use
    // The objects of the selected track blocks, in block order.
    virtual void GetSelectedBlockObjects(std::vector<CBaseObject*>& /*out*/) {}
    // The cursor in level time; moving it does not seek the player.
    virtual int GetCursorTime() const { return 0; }
    virtual void MoveCursor(int /*time*/) {}
    // The selected range in absolute time (false: none); setting it also stores its form
    // relative to the current level.
    virtual bool GetSelectedRange(int* /*start*/, int* /*end*/) const { return false; }
    virtual void SetSelectedRange(int /*start*/, int /*end*/) {}
    // The object's block takes the object's start, length and trims.
    virtual void UpdateTrackBlock(CBaseObject* /*object*/) {}
    virtual void SelectTrackBlock(CBaseObject* /*object*/, bool /*select*/) {}
    virtual void UpdateLevelTabs() {}
    virtual void RebuildTimeline() {}
    virtual void RefreshSceneDuration() {}
    // The object's row drops the object's zone and marker blocks and adds them anew.
    virtual void RebuildZoneMarks(CBaseObject* /*object*/) {}
    // A row for a new layer at the row index, then the rows redrawn with it selected; false when
    // no row could be made.
    virtual bool AddLayerRow(CLayerObject* /*layer*/, int /*row*/) { return true; }
    // The row list stops redrawing until unlocked (unlocking redraws it).
    virtual void LockUpdate(bool /*lock*/) {}
    virtual void ClearBlockSelection() {}
    virtual void SelectRowsOfSelectedBlocks() {}
    virtual void UpdatePathTabs() {}
};

// The editing operations of the editor that the canvas reaches through the context. Each does
// nothing (or answers "not available") until the editor's parts that run them install theirs.
class IEditorOperations {
public:
    virtual ~IEditorOperations() = default;
    // mode bit 0: towards the top; bit 1: to the end rather than one step.
    virtual void MoveSelectedObjects(bool /*canvasOnly*/, int /*mode*/) {}
    virtual void MoveSelectedLayersUp() {}
    virtual void MoveSelectedLayersDown() {}
    virtual void MoveSelectedLayersToTop() {}
    virtual void MoveSelectedLayersToBottom() {}
    virtual void SetZoomPercent(int /*percent*/) {}
    virtual void AddLayer(bool /*insert*/) {}
    virtual void BuildSelectionProject(int /*mode*/) {}
    virtual void PreviewInSources(CBaseObject* /*object*/) {}
    virtual void RevealSelectedResources() {}
    virtual void ShowSelectedSourceFiles() {}
    virtual void ShowPropertiesPane() {}
    virtual void ShowTimelinePane() {}
    virtual void ShowObjectsPane(const std::vector<CBaseObject*>& /*objects*/) {}
    virtual void ApplyCutAndSplit(CBaseObject* /*object*/, bool, bool, bool) {}
    virtual void ShowFileWizard(CBaseObject* /*object*/) {}
    virtual void RunVideoObjectAction(CBaseObject* /*object*/) {}
    // The colour grading pane comes forward with the object (a grading effect).
    virtual void LayoutColorGrading(CBaseObject* /*object*/) {}
    // An effect or chart command of the canvas, run by the scene window.
    virtual void OnObjectCommand(unsigned /*id*/) {}
    // ---- what the enabling rules ask
    virtual bool HasEditorPage() const { return false; }
    virtual bool IsSourceViewerEnabled() const { return false; }
    // -1: no properties pane; 0: closed; 1: open.
    virtual int GetPropertiesPaneState() const { return -1; }
    virtual bool CanShowPropertiesPane() const { return true; }
};

class CEditorContext : public IEditorFrame {
public:
    CEditorContext() = default;
    CEditorContext(const CEditorContext&) = delete;
    CEditorContext& operator=(const CEditorContext&) = delete;
    ~CEditorContext() override { Detach(); }

    // ---- IEditorFrame: the objects' way to the timeline of this context
    bool HasTimelineManager() const override { return GetTimeline() != nullptr; }
    void RefreshTrackBlock(CBaseObject* object) override {
        if (IEditorTimeline* timeline = GetTimeline())
            timeline->UpdateTrackBlock(object);
    }
    void RefreshSceneDuration() override {
        if (IEditorTimeline* timeline = GetTimeline())
            timeline->RefreshSceneDuration();
    }
    void UpdateRotationItem(CBaseObject* object, bool /*notify*/) override {
        if (IContextEditorPage* page = GetEditorPage())
            page->UpdateAngleBox(object);
    }

    // While false the timeline does not scroll blocks it selects for the canvas into view.
    bool m_ScrollTimelineToSelection = true;
    // On while a tracking analysis runs (read by other threads).
    std::atomic<bool> TrackingRunning{false};

    IEditorWindow* MainWindow = nullptr;
    IEditorWindow* EditorPage = nullptr;
    ISceneWindow* SceneWindow = nullptr;
    IEditorWindow* TimeLineManager = nullptr;
    IEditorWindow* KeyEditor = nullptr;
    IEditorWindow* Converter = nullptr;
    IEditorWindow* CanvasEditor = nullptr;

    project::CProject* CurrentProject = nullptr;
    project::IProjectScene* CurrentScene = nullptr;
    IContainerState* Container = nullptr;
    IEditorOperations* Operations = nullptr;

    // The timeline's flags, set by a click into it and cleared by any click into the canvas: the
    // timeline holds the selection focus; layer rows (not track blocks) are selected; the
    // selected layers are what Delete removes.
    std::uint8_t TimelineHasFocus = 0;
    std::uint8_t TimelineLayerRows = 0;
    std::uint8_t DeleteTimelineLayers = 0;
    void ClearTimelineFlags() { TimelineHasFocus = TimelineLayerRows = DeleteTimelineLayers = 0; }

    // The timeline manager as the canvas asks it (null without one).
    IEditorTimeline* GetTimeline() const { return dynamic_cast<IEditorTimeline*>(TimeLineManager); }
    IContextMainWindow* GetMainWindow() const {
        if (!MainWindow)
            return nullptr;
        if (IContextMainWindow* calls = MainWindow->GetContextCalls())
            return calls;
        return dynamic_cast<IContextMainWindow*>(MainWindow);
    }
    IContextEditorPage* GetEditorPage() const {
        return dynamic_cast<IContextEditorPage*>(EditorPage);
    }
    IContextCanvas* GetCanvas() const { return dynamic_cast<IContextCanvas*>(CanvasEditor); }

    // ---- attachment
    // Holds the project and the scene (either may be null) and takes the scene's container.
    void SetProjectAndScene(project::CProject* project, project::IProjectScene* scene);
    void Detach();
    CObjectsContainer* GetContainer() const { return m_Container; }
    project::CProject* GetProject() const { return m_Project.Get(); }
    // Frees the proxy resources of the opened media files of the container's video and animation
    // objects.
    static void ReleaseMediaFiles(CObjectsContainer* container);
    // Stores the use-proxies switch in the container and brings the video and animation objects'
    // proxies in line with it (filter: only the objects of that resource).
    void ApplyProxySetting(CObjectsContainer* container, bool showProxy, bool force,
                           const IResource* filter = nullptr);

    // ---- selection
    void GetSelectedObjects(std::vector<CBaseObject*>& out) const;
    std::vector<CBaseObject*> GetSelectedObjectsVector() const;
    // Appends the other objects of the same level that carry a listed object's group number.
    void AddGroupMembers(std::vector<CBaseObject*>& objects) const;
    int CountSelectedObjects() const;
    bool SelectionHasMediaResources() const;

    // ---- undo
    // One undo step (nothing without a container) and the container marked modified.
    void PushUndo(CUndoInfo caption);
    // The step now; the returned call marks the scene's container modified later.
    std::function<void()> BeginUndoableEdit(CUndoInfo caption);
    void ResetUndoStepFlag();

    // ---- windows
    static void RedrawCanvas(const CEditorContext* context);
    void ShowObjectsExplorer();
    void ShowTimelineWindow();
    void ShowPropertiesWindow();
    void SetZoom(int percent);
    void ShowInSourceViewer(CBaseObject* object);
    void UpdateCommandBars();

    // ---- current level
    // The object whose contents the timeline and the canvas show (null at scene level).
    ObjectRef GetCurrentLevelObject() const;
    CLayersCollection* GetCurrentLevelLayers() const;
    // The absolute start of the current level object (0 at scene level).
    std::int64_t GetCurrentLevelStart() const;
    double GetFrameRate() const;

    // ---- trimming and cutting
    void RunCuttingCommand(int id);
    // mode 0: trim the start up to the cursor; 1: trim the end from the cursor; 2: cut out the
    // selected range.
    void CutFragment(int mode);
    void CutOutContent(int mode);
    void ShowTransitionConflict(int count, const std::string& title);

    // ---- splitting and restoring cut zones
    void SplitIntoParts();
    // Splits the object (null: the timeline's selection) at the cursor; the right part may take
    // another source. Returns the last right part made.
    ObjectRef SplitAtCursor(CBaseObject* object, ResourceRef replacement, bool refresh);
    // Restores the delete zone of the media object's list at the index (the zone a timeline
    // block shows).
    void RestoreCutZone(CBaseObject* object, int zoneIndex);

    // ---- multicam clips of the current level
    // The clip of the object under the cursor, else of the nearest object using one.
    ResourceRef GetMulticamAtCursor() const;
    // The camera a video object of the clip shows at the level time (none: at the cursor); -1.
    int GetActiveCameraIndex(std::optional<int> levelTime = std::nullopt) const;
    // The level's video objects of the clip at the cursor, sorted by start.
    void CollectMulticamVideoObjects(std::vector<ObjectRef>& out) const;
    bool LevelHasMulticam() const;
    // Switches the objects of the clip under the cursor to the camera (mode 0: video and audio
    // objects, 1: video only, 2: audio only).
    void SwitchMulticamCamera(int cameraIndex, int mode);
    static void RelinkTransitions(CBaseObject* object, CObjectsContainer* container);

    // ---- sprites and splitting by markers
    // Gathers the selected objects of the level (not effects) under a new sprite.
    void ConvertToSprite(bool recordUndo, const std::vector<CBaseObject*>& selected,
                         bool sceneResolution);
    // Splits a media object into parts at its split markers.
    void SplitByMarkers(CBaseObject* object, bool intoSprite, bool removeSource);

    // ---- audio, voice-over, rotating and flipping
    void SplitVideoAndAudio(CBaseObject* video);
    static void SwitchOffVideoAudio(CBaseObject* video);
    // ask: the "add them to the scene?" question is asked first.
    void AddVoiceOverRecordings(bool ask = true);
    void PlaceAudioIcon(CBaseObject* audio);
    void RotateSelected(int degrees);
    void FlipSelected(bool horizontal);

    // ---- layer order
    void MoveLayersUp();
    void MoveLayersDown();
    void MoveLayersToFront();
    void MoveLayersToBottom();
    // A layer move: the list move and whether the selected layers go last to first.
    struct LayerMovePlan {
        int move;
        bool reverse;
    };
    void RunLayerCommand(LayerMovePlan order1, LayerMovePlan otherOrder);
    // direction: 0 one step down, 1 one step up, 2 to the bottom, 3 to the top.
    void MoveObjectsBetweenLayers(bool fromCanvas, int direction);
    void AddLayer(bool insert);

    // ---- snapshots and selection preview
    struct SnapshotOptions {
        bool silent = false;
        bool withChildren = false;
    };
    bool CreateScreenshot(SnapshotOptions options);
    // mode 0: the timeline's combined selection; 1: the canvas's own selection.
    void BuildSelectionProject(int mode);

    // ---- file wizards
    void ShowFileWizard(const std::vector<std::string>* files, CBaseObject* object,
                        bool editSelected);
    void RunNewFileWizard(IFileWizard& wizard, bool editSelected, CBaseObject* object,
                          const std::vector<std::string>* files);
    void RunOldFileWizard(IFileWizard& wizard, bool editSelected, CBaseObject* object,
                          const std::vector<std::string>* files);

    // ---- selecting by resource, revealing resources and files
    // showIn: 0 the timeline, 1 the objects explorer. True when anything was selected.
    bool SelectObjects(int showIn, const std::vector<ResourceRef>& resources,
                       CBaseObject* single = nullptr);
    void SelectObjectInObjectsExplorer(CBaseObject* object);
    void SelectObjectInTimeline(CBaseObject* object);
    void RevealSelectedResources();
    void ShowSelectedSourceFiles();

    // ---- motion tracking
    // One analysis run of a tracking command over the region at the cursor: 0 done (also when
    // nothing was left to do), 8 failed, 9 no object tracker. Throws std::invalid_argument for a
    // malformed tracker answer (the caller treats it as 8). The whole run is one undo step.
    int AnalyzeTracking(int command);

    // The services above the model that the operations reach (installed by the program).
    EditorPorts Ports;
    IEditorOperations& Ops() const {
        static IEditorOperations none;
        return Operations ? *Operations : none;
    }

    // Busy for a hand-over or an open: the preview plays, a tracking analysis runs, or the
    // current scene's container is in use.
    bool IsScenePlaybackBusy() const {
        if (SceneWindow && SceneWindow->IsPlaying())
            return true;
        if (TrackingRunning.load())
            return true;
        return CurrentScene && Container && Container->GetPlayMode() != 0;
    }

private:
    void ShowPaneOf(IContextEditorPage::Pane pane);
    // What the cutting commands share: the objects, cursor, range and undo step of one command;
    // false when the timeline, scene or frame rate is missing.
    bool BeginCut(int mode, CutPass& pass);
    void RecordCutStep(CutPass& pass);
    // After a range was cut out: the cursor stays on its content and the range becomes empty.
    void UpdateCursorAfterRangeCut();

    project::ProjectRef m_Project;
    project::SceneRef m_Scene;
    CObjectsContainer* m_Container = nullptr;
};

// The application's editor context (one per process; tests may install their own).
CEditorContext& GetEditorContext();
void SetEditorContext(CEditorContext* context); // null: the process's own again

} // namespace qc::editor
