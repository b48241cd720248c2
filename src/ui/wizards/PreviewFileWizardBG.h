#pragma once
// The templates dialog's preview: a source viewer pane of its own that plays one scene of a
// template project. The scene is never shown from the template project itself: copies of its
// objects, its background and its length go into a scene of the pane's own project, made with the
// template project's frame size and rate, and that scene plays.

#include <memory>

#include "model/project/Project.h"
#include "model/project/Scene.h"

namespace wk {
class Wnd;
}

namespace qc::ui {

class CSourceViewerPane;

class CPreviewFileWizardBG {
public:
    CPreviewFileWizardBG();
    ~CPreviewFileWizardBG();
    CPreviewFileWizardBG(const CPreviewFileWizardBG&) = delete;
    CPreviewFileWizardBG& operator=(const CPreviewFileWizardBG&) = delete;

    // Makes the pane as a child of the parent; false when it cannot be made.
    bool Create(wk::Wnd* parent);
    CSourceViewerPane* GetPane() const { return m_pPane.get(); }

    // Shows the project's scene up to start + length frames (to its end when length < 1) and plays
    // it from its first frame when start is 0, else cues it at start. fullSize: the preview takes
    // the project's own frame size (else a third of it); loop is kept for the transport. False
    // (nothing shown) without a pane, a scene or a positive rate.
    bool PlayScene(project::CProject* project, project::CScene* scene, int start, int length,
                   bool fullSize, bool loop);
    // Stops playing and drops the preview scene.
    void StopPreview();
    // The scene the pane shows (null when none).
    project::CScene* GetPreviewScene() const;
    bool IsLooping() const { return m_bLoop; }
    // How many previews were started.
    int GetPlays() const { return m_nPlays; }
    // The pane's closing steps (before its parent goes).
    void Done();

private:
    std::unique_ptr<CSourceViewerPane> m_pPane;
    project::ProjectRef m_OwnProject;
    project::SceneRef m_Scene;
    bool m_bLoop = false;
    int m_nPlays = 0;
};

} // namespace qc::ui
