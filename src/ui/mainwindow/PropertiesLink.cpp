/*
 * Fills the service tables of the editor page so that the properties window can read and change
 * what it shows without knowing the scene window. ConnectPropertiesWindow sets the callbacks once;
 * those that need the scene or its canvas look them up at each call, so a scene window made or
 * closed later is noticed. Object grids go through small templates that compile to nothing where
 * the object class has no matching method.
 */
#include "ui/mainwindow/PropertiesLink.h"

#include "model/container/ObjectsContainer.h"
#include "settings/params/AppParams.h"
#include "ui/mainwindow/QuillcutMainDlg.h"
#include "ui/scene/SceneDlg.h"
// The objects' own grid: its change record comes with the object base's grid code.
#if __has_include("model/objectbase/ObjectGrid.h")
#include "model/objectbase/ObjectGrid.h"
// Guards both ApplyObjectChange and the objectPropertyChanged callback. Without the header neither
// is compiled and that service stays as the page had it.
#define QC_OBJECT_GRID_RECORD 1
#endif

namespace qc::ui {

namespace {
// Null when there is no scene window or its canvas has no window yet, so the callers below test
// one pointer for both cases.
CSceneCanvasView* Canvas() {
    CSceneDlg* scene = GetSceneDlg();
    return scene && scene->GetCanvasView().IsWindow() ? &scene->GetCanvasView() : nullptr;
}

// The cursor in the object's own time: with the container at 5000 and an object starting at 3200
// the result is 1800. Before the object's start it is negative; without a canvas or container it
// is 0.
int LocalCursorTime(CBaseObject* object) {
    CSceneCanvasView* canvas = Canvas();
    CObjectsContainer* container = canvas ? canvas->GetContainer() : nullptr;
    return container ? int(container->GetCurrentTime() - object->GetAbsoluteStartTime()) : 0;
}

GridRefreshContext ObjectGridContext(CBaseObject* object, CCustomPropertyGrid& grid, int time) {
    GridRefreshContext context;
    context.grid = &grid;
    context.time = time;
    context.duration = object->GetDuration();
    // Null when the project does not offer the time-code interface, so users of the context have
    // to allow for that.
    context.project = dynamic_cast<const ITimeCodeProject*>(object->GetProject());
    return context;
}

// The object fills its grid or refreshes its parameter rows, where its class builds a grid.
template <class Object> void FillObjectGrid(Object* object, const GridRefreshContext& context) {
    // The test is made at compile time and depends on the template parameter; outside a template a
    // missing method would be an error instead of an empty body.
    if constexpr (requires { object->FillPropertyGrid(context); })
        object->FillPropertyGrid(context);
}
// With a refresh mark the object only shows its parameter rows at the time.
template <class Object, class Context> void RefreshParameterRows(Object* object, Context context) {
    // The context came by value, so the mark stays in this copy and the caller's context is
    // unchanged.
    if constexpr (requires { context.refresh = 1; })
        context.refresh = 1;
    if constexpr (requires { object->FillParameterItems(context); })
        object->FillParameterItems(context);
}

#ifdef QC_OBJECT_GRID_RECORD
// The object takes one grid change; true when its grid must be filled again.
template <class Object, class Change = PropertyChange>
bool ApplyObjectChange(Object* object, PropertyChangeNotice& notice) {
    if constexpr (requires(Change change) {
                      change.notice = notice;
                      change.synchSource = notice.menuIndex;
                      object->OnPropertyChanged(change) != 0;
                  }) {
        Change change;
        change.notice = notice;
        change.synchSource = notice.menuIndex;
        const bool refill = object->OnPropertyChanged(change) != 0;
        // The object marks its own copy of the notice, so the handled state has to be carried back
        // to the caller.
        notice.handled = change.notice.handled;
        return refill;
    } else {
        return false;
    }
}
#endif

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
        // The active point may belong to another shape; then an empty reference is returned, as
        // when no point is active.
        return point && point->GetParentObject() == shape ? ObjectRef(point) : ObjectRef();
    };
    s.localCursorTime = [](CBaseObject* object) { return LocalCursorTime(object); };
    s.fillObjectGrid = [](CBaseObject* object, CCustomPropertyGrid& grid) {
        FillObjectGrid(object, ObjectGridContext(object, grid, LocalCursorTime(object)));
    };
    // Takes the time from the caller, where fillObjectGrid works out the cursor time itself.
    s.refreshParameterItems = [](CBaseObject* object, CCustomPropertyGrid& grid, int time) {
        RefreshParameterRows(object, ObjectGridContext(object, grid, time));
    };
#ifdef QC_OBJECT_GRID_RECORD
    s.objectPropertyChanged = [](CBaseObject* object, PropertyChangeNotice& notice) {
        return ApplyObjectChange(object, notice);
    };
#endif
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
    // The main window is held by reference, so it has to outlive the page's services.
    s.isExporting = [&main] { return main.m_bExportMode; };
    s.ensureVisibleOnOthers = [] { return settings::GetAppParams().EnsureVisibleOnOthers != 0; };
}

} // namespace qc::ui
