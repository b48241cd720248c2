#pragma once
// The editor context: which windows make up the editor (each seen through a small interface of its
// own, so the model needs no window code), the current project, scene and objects container, and
// the flag of a running tracking analysis. The application's settings hold one; the editor's
// operations on it come with the editor.

#include <atomic>
#include <cstdint>
#include <vector>

#include "model/project/Project.h"

class CBaseObject;
class CLayerObject;

namespace qc::editor {

// A window of the editor as the context records it.
class IEditorWindow {
public:
    virtual ~IEditorWindow() = default;
};

// The scene window: whether its preview plays (an atomic flag of its own).
class ISceneWindow : public IEditorWindow {
public:
    virtual bool IsPlaying() const = 0;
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
    virtual void LayoutColorGrading() {}
    // An effect or chart command of the canvas, run by the scene window.
    virtual void OnObjectCommand(unsigned /*id*/) {}
    // ---- what the enabling rules ask
    virtual bool HasEditorPage() const { return false; }
    virtual bool IsSourceViewerEnabled() const { return false; }
    // -1: no properties pane; 0: closed; 1: open.
    virtual int GetPropertiesPaneState() const { return -1; }
    virtual bool CanShowPropertiesPane() const { return true; }
};

class CEditorContext {
public:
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
};

// The application's editor context (one per process; tests may install their own).
CEditorContext& GetEditorContext();
void SetEditorContext(CEditorContext* context); // null: the process's own again

} // namespace qc::editor
