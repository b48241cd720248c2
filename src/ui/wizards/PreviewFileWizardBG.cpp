#include "ui/wizards/PreviewFileWizardBG.h"

#include <algorithm>

#include "model/container/ObjectsContainer.h"
#include "model/objectbase/BaseObject.h"
#include "platform/win/Log.h"
#include "ui/sourceviewer/SourceViewer.h"

namespace qc::ui {

namespace {

// The template scene's objects, background and length copied into the preview scene.
bool CopySceneObjects(project::CScene& from, project::CScene& to) {
    CObjectsContainer* source = from.GetContainer();
    CObjectsContainer* target = to.GetContainer();
    if (!source || !target)
        return false;
    to.SetDuration(std::max(1, from.GetDuration()), false, nullptr);
    if (const std::optional<SceneBackground> back = from.GetSceneBackground()) {
        to.SetUseParentColor(0);
        to.SetBackgroundColor(back->UseParentColor ? back->ProjectColor : back->SceneColor);
    }
    for (int i = 0; i < source->GetSize(); ++i) {
        CBaseObject* object = source->GetObjectAt(i);
        ObjectRef copy;
        if (object)
            object->CloneInto(&copy, 0);
        if (copy)
            target->Add(copy.Get(), -1);
    }
    return true;
}

} // namespace

CPreviewFileWizardBG::CPreviewFileWizardBG() = default;

CPreviewFileWizardBG::~CPreviewFileWizardBG() {
    Done();
}

bool CPreviewFileWizardBG::Create(wk::Wnd* parent) {
    auto pane = std::make_unique<CSourceViewerPane>();
    // Mode 2: a dialog's own preview, playing scenes of the pane's own project.
    if (!parent || !pane->CreatePane(parent, 2))
        return false;
    m_pPane = std::move(pane);
    return true;
}

void CPreviewFileWizardBG::Done() {
    StopPreview();
    if (m_pPane && m_pPane->m_hWnd)
        m_pPane->Done();
}

project::CScene* CPreviewFileWizardBG::GetPreviewScene() const {
    return dynamic_cast<project::CScene*>(m_Scene.Get());
}

void CPreviewFileWizardBG::StopPreview() {
    if (!m_pPane || !m_pPane->m_hWnd)
        return;
    m_pPane->GetSourcePage().StopPreview(false);
}

bool CPreviewFileWizardBG::PlayScene(project::CProject* project, project::CScene* scene, int start,
                                     int length, bool fullSize, bool loop) {
    StopPreview();
    m_bLoop = loop;
    if (!m_pPane || !m_pPane->m_hWnd || !project || !scene || project->GetFrameRate() <= 0)
        return false;
    CSourcePane& page = m_pPane->GetSourcePage();
    project::ProjectRef own = project::ProjectRef::Assign(page.GetPreviewProject());
    if (!own) {
        if (!m_OwnProject)
            m_OwnProject = project::CProject::CreateNew(nullptr, false);
        own = m_OwnProject;
    }
    if (!own)
        return false;
    // The template project's frame (a third of it for a small preview); the pane adds a one-pixel
    // border on each side.
    const int divide = fullSize ? 1 : 3;
    const SIZE frame{std::max(2, project->GetWidth() / divide),
                     std::max(2, project->GetHeight() / divide)};
    if (page.GetPreviewProject())
        page.ApplyProjectFormat(*project, SIZE{frame.cx - 2, frame.cy - 2});
    else {
        own->SetFrameRate(project->GetFrameRate());
        own->ChangeResolution(nullptr, frame, 0, 0, true);
    }
    // The previous preview's scene leaves the project.
    project::SceneRef retired = m_Scene;
    if (m_Scene)
        own->RemoveScene(m_Scene.Get());
    m_Scene = nullptr;
    project::SceneRef added = own->AddNewScene();
    auto* target = dynamic_cast<project::CScene*>(added.Get());
    if (!target || !CopySceneObjects(*scene, *target)) {
        if (added)
            own->RemoveScene(added.Get());
        QC_LOG_WARNING("The template scene could not be previewed");
        return false;
    }
    // The range shown: from `start` for `length` frames (the rest of the scene when < 1).
    const int duration = target->GetDuration();
    const int from = std::clamp(start, 0, std::max(0, duration - 1));
    const int frames = length >= 1 ? std::min(length, duration - from) : duration - from;
    if (from + frames < duration)
        target->SetDuration(std::max(1, from + frames), false, nullptr);
    m_Scene = added;
    ++m_nPlays;
    m_pPane->ShowScene(m_Scene, true);
    retired = nullptr;
    // The picture in place of the pane's message.
    m_pPane->HideMessage();
    CEditorView& view = m_pPane->GetCanvasView();
    if (view.m_hWnd)
        view.ShowWindow(wk::SW_SHOW);
    m_pPane->Layout(false);
    if (CSourceCanvas* canvas = m_pPane->GetCanvas()) {
        canvas->ZoomToFit(25.0 / 26.0);
        canvas->Repaint();
    }
    // From the start it plays at once; a later start is cued there.
    page.SeekTo(from);
    if (from == 0)
        page.PlayFromStart();
    return true;
}

} // namespace qc::ui
