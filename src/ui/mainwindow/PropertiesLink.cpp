#include "ui/mainwindow/PropertiesLink.h"

#include "settings/params/AppParams.h"
#include "ui/mainwindow/QuillcutMainDlg.h"
#include "ui/scene/SceneDlg.h"

namespace qc::ui {

namespace {
CSceneCanvasView* Canvas() {
    CSceneDlg* scene = GetSceneDlg();
    return scene && scene->GetCanvasView().IsWindow() ? &scene->GetCanvasView() : nullptr;
}
} // namespace

void ConnectPropertiesWindow(CQuillcutDlg& page, CQuillcutMainDlg& main) {
    CQuillcutDlg::Services& services = page.GetServices();
    services.showPropertiesHelp = [] { return settings::GetAppParams().ShowPropertiesHelp != 0; };
    services.propertiesDivider = [] { return settings::GetAppParams().PropertiesViewDivider; };
    services.savePropertiesDivider = [](double divider) {
        settings::GetAppParams().PropertiesViewDivider = divider;
    };

    PropertiesServices& s = page.GetPropertiesServices();
    s.canvasSelection = [] {
        std::vector<ObjectRef> out;
        if (CSceneCanvasView* canvas = Canvas()) {
            std::vector<CBaseObject*> selected;
            canvas->CollectSelected(selected, false, false);
            for (CBaseObject* o : selected)
                out.emplace_back(o);
        }
        return out;
    };
    s.canvasLastSelected = []() -> CBaseObject* {
        CSceneCanvasView* canvas = Canvas();
        return canvas ? dynamic_cast<CBaseObject*>(canvas->GetLastSelectedObject()) : nullptr;
    };
    s.selectedControlPoint = [](CBaseObject* shape) {
        CSceneCanvasView* canvas = Canvas();
        auto* point =
            canvas ? dynamic_cast<CBaseObject*>(canvas->GetActiveServicePoint()) : nullptr;
        return point && point->GetParentObject() == shape ? ObjectRef(point) : ObjectRef();
    };
    s.localCursorTime = [](CBaseObject* object) {
        CSceneCanvasView* canvas = Canvas();
        CObjectsContainer* container = canvas ? canvas->GetContainer() : nullptr;
        return container ? int(container->GetCurrentTime() - object->GetAbsoluteStartTime()) : 0;
    };
    s.canvasModified = [] {
        if (CSceneCanvasView* canvas = Canvas())
            canvas->SetModified(1);
    };
    s.sceneSettingsChanged = [](int kind) {
        if (CSceneDlg* scene = GetSceneDlg())
            scene->OnSceneSettingsChanged(kind);
    };
    s.isPlaying = [] {
        CSceneDlg* scene = GetSceneDlg();
        return scene && scene->IsPlaying();
    };
    s.isExporting = [&main] { return main.m_bExportMode; };
    s.ensureVisibleOnOthers = [] { return settings::GetAppParams().EnsureVisibleOnOthers != 0; };
}

} // namespace qc::ui
