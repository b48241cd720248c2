#pragma once
// The editor context: which windows make up the editor (each seen through a small interface of its
// own, so the model needs no window code), the current project, scene and objects container, and
// the flag of a running tracking analysis. The application's settings hold one; the editor's
// operations on it come with the editor.

#include <atomic>

#include "model/project/Project.h"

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
