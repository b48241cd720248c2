/*
 * Holds one histogram pane for the whole program and gives it its surroundings as small callbacks:
 * which objects it reads, how the canvas is redrawn, and whether a preview plays, the map is moved
 * or a scene is open. The callbacks look up the scene window and the project manager at each call,
 * so no pointer to either is stored here. The services are filled in before the window is created;
 * the properties window's hooks are set only once it exists.
 */
#include "ui/panehosts/ScopesPaneHost.h"

#include <memory>

#include "model/editorcontext/EditorContext.h"
#include "model/project/ProjectsManager.h"
#include "model/renderingthreads/RenderingThreads.h"
#include "settings/appsettings/AppSettings.h"
#include "ui/editor/QuillcutDlg.h"
#include "ui/scene/SceneDlg.h"
#include "ui/scopes/ColorHistogramPane.h"
#include "ui/uihelpers/ThemedWindows.h"

namespace qc::ui {
namespace {

// The pane in the program's theme, refreshed by the page's idle step while it is shown.
class CScopesPaneFrame : public CThemedFrame<CColorHistogramPane>, public IPageIdle {
public:
    void OnPageIdle() override { StartTimer(); }
};

std::unique_ptr<CScopesPaneFrame>& Pane() {
    static std::unique_ptr<CScopesPaneFrame> pane;
    return pane;
}

CObjectsContainer* SceneContainer() {
    CSceneDlg* scene = GetSceneDlg();
    return scene ? scene->GetCanvasView().GetObjectsContainer() : nullptr;
}

} // namespace

wk::Wnd* AttachScopesPane(CQuillcutDlg& page) {
    auto& pane = Pane();
    // An object whose window is gone fails this test and is replaced by a new one below.
    if (pane && pane->GetSafeHwnd())
        return pane.get();
    pane = std::make_unique<CScopesPaneFrame>();
    pane->AttachHost(nullptr, false);
    if (settings::CAppSettings* app = settings::GetAppSettingsPointer())
        pane->SetService(&app->GetRenderingThreads().GetHistogramService());
    CColorHistogramPane::Services& s = pane->GetServices();
    s.container = [] { return SceneContainer(); };
    s.redrawCanvas = [] {
        if (CSceneDlg* scene = GetSceneDlg(); scene && scene->GetCanvasView().GetSafeHwnd())
            scene->GetCanvasView().RedrawWindow(
                nullptr, nullptr, wk::RDW_INVALIDATE | wk::RDW_ERASE | wk::RDW_UPDATENOW);
    };
    s.previewPlaying = [] {
        CSceneDlg* scene = GetSceneDlg();
        return scene && scene->IsPlayLook();
    };
    s.moveMapMode = [] {
        auto* manager = project::GetProjectsManager();
        return manager && manager->IsMoveMapMode();
    };
    s.sceneShown = [] { return editor::GetEditorContext().CurrentScene != nullptr; };
    // On failure the object is dropped, so a later attach starts afresh.
    if (!pane->CreatePane(&page)) {
        pane.reset();
        return nullptr;
    }
    // The properties window's selection switch sets the watched object.
    PropertiesServices& properties = page.GetPropertiesServices();
    // Both hooks go through GetScopesPane, so without a pane window the id reads as -1 and a new
    // one is ignored.
    properties.histogramObjectId = [] {
        CColorHistogramPane* p = GetScopesPane();
        return p ? p->GetWatchedObjectID() : -1;
    };
    properties.setHistogramObject = [](int id) {
        if (CColorHistogramPane* p = GetScopesPane())
            p->SetWatchedObject(id, true);
    };
    return pane.get();
}

void EndScopesPane() {
    // The test is on the object and not on its window, so the service is left even when the window
    // is already destroyed.
    if (auto& pane = Pane())
        pane->LeaveService();
}

CColorHistogramPane* GetScopesPane() {
    auto& pane = Pane();
    return pane && pane->GetSafeHwnd() ? pane.get() : nullptr;
}

} // namespace qc::ui
