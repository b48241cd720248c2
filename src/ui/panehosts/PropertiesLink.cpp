/*
 * Fills the service callbacks through which the properties window reads and changes the rest of
 * the program. Selection and cursor time come from the scene canvas, key moves and the playback
 * display go to the timeline, and grid rows are filled by the object, project or scene shown. The
 * canvas, scene window and timeline are looked up at each call and not stored, so a callback copes
 * with their absence by doing nothing or returning an empty result.
 */
#include "ui/panehosts/PropertiesLink.h"

#include <utility>

#include "model/container/ObjectsContainer.h"
#include "model/objectbase/ObjectGrid.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/params/AppParams.h"
#include "ui/editor/QuillcutDlg.h"
#include "ui/resdialogs/ProjectSettingsDlg.h"
#include "ui/resdialogs/PropertyPagePortsUi.h"
#include "ui/scene/SceneDlg.h"
#include "ui/timeline/TimeLineManager.h"

namespace qc::ui {

namespace {
// Gives the canvas only while its window exists, so callers need just one null test.
CSceneCanvasView* Canvas() {
    CSceneDlg* scene = GetSceneDlg();
    return scene && scene->GetCanvasView().IsWindow() ? &scene->GetCanvasView() : nullptr;
}

// The canvas time counted from the object's own start: with the container at 5000 and a start at
// 3000 the result is 2000, and at 1000 it is -2000, as nothing is clamped. Without a canvas or
// container it is 0 and the object is not touched.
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
    // Stays null when the object's project does not offer the time code interface.
    context.project = dynamic_cast<const ITimeCodeProject*>(object->GetProject());
    return context;
}

// The object takes one grid change; true when its grid must be filled again.
bool ApplyObjectChange(CBaseObject* object, PropertyChangeNotice& notice) {
    // The object works on a copy of the notice, and only the handled flag is copied back to the
    // caller. A refill can be asked for in two ways, by a non-zero return value or by refillGrid,
    // which is read after the call has had its chance to set it.
    PropertyChange change;
    change.notice = notice;
    change.synchSource = notice.menuIndex;
    const bool refill = object->OnPropertyChanged(change) != 0 || change.refillGrid != 0;
    notice.handled = change.notice.handled;
    return refill;
}

} // namespace

void ConnectPropertiesWindow(CQuillcutDlg& page, std::function<bool()> isExporting) {
    CQuillcutDlg::Services& services = page.GetServices();
    services.showPropertiesHelp = [] { return settings::GetAppParams().ShowPropertiesHelp != 0; };
    services.propertiesDivider = [] { return settings::GetAppParams().PropertiesViewDivider; };
    // The divider is written to the same application parameter that propertiesDivider reads, so
    // the next read returns the saved position.
    services.savePropertiesDivider = [](double divider) {
        settings::GetAppParams().PropertiesViewDivider = divider;
    };

    PropertiesServices& s = page.GetPropertiesServices();
    s.canvasSelection = [] {
        std::vector<ObjectRef> out;
        if (CSceneCanvasView* canvas = Canvas()) {
            std::vector<CBaseObject*> selected;
            // The canvas fills a list of plain pointers, and each is then wrapped in an ObjectRef
            // for the caller. Without a canvas the selection is empty.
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
        // The active point counts only if its parent is the shape asked about; a point of another
        // shape gives an empty reference.
        return point && point->GetParentObject() == shape ? ObjectRef(point) : ObjectRef();
    };
    s.localCursorTime = [](CBaseObject* object) { return LocalCursorTime(object); };
    // The previous and next key buttons move the cursor of a key-editor page editing the
    // parameter.
    s.keyEditorGoToKey = [](CBaseParameter* parameter, bool next) {
        auto* timeline = dynamic_cast<timeline::CTimeLineManager*>(settings::GetTimeLineManager());
        timeline::IKeyEditorPage* page =
            timeline ? timeline->GetKeyEditorPageFor(parameter) : nullptr;
        // False means that no key-editor page took the move, either because there is none for this
        // parameter or because the page refused.
        return page && page->MoveCursorToKey(next);
    };
    // Without such a page the timeline's cursor goes to the key point.
    s.timelineCommand = [](UINT command, CBaseObject* object, CBaseParameter* parameter) {
        if (auto* timeline =
                dynamic_cast<timeline::CTimeLineManager*>(settings::GetTimeLineManager()))
            timeline->MoveCursorToKeyPoint(object, parameter, command);
    };
    // The project's audio channels came or went: the level meter's column follows; the time
    // display shows the cursor again.
    s.timelineExists = [] { return settings::GetTimeLineManager() != nullptr; };
    s.relayoutVolumeColumn = [] {
        if (auto* timeline =
                dynamic_cast<timeline::CTimeLineManager*>(settings::GetTimeLineManager()))
            timeline->LayoutVolumeMeter(true);
    };
    s.refreshPlaybackPosition = [] {
        if (auto* timeline =
                dynamic_cast<timeline::CTimeLineManager*>(settings::GetTimeLineManager()))
            timeline->UpdatePlaybackPosition(
                true, timeline->GetTrackControl().GetTimeLinePosition(), true);
    };
    // A full fill takes the time from the canvas cursor, relative to the object's start.
    s.fillObjectGrid = [](CBaseObject* object, CCustomPropertyGrid& grid) {
        object->FillPropertyGrid(ObjectGridContext(object, grid, LocalCursorTime(object)));
    };
    // Unlike the full fill, this uses the time given by the caller and sets the refresh flag
    // before the object goes through its parameter items.
    s.refreshParameterItems = [](CBaseObject* object, CCustomPropertyGrid& grid, int time) {
        GridRefreshContext context = ObjectGridContext(object, grid, time);
        context.refresh = 1;
        object->FillParameterItems(context);
    };
    // The result tells the window whether to fill the grid again, while the notice carries the
    // handled flag back.
    s.objectPropertyChanged = [](CBaseObject* object, PropertyChangeNotice& notice) {
        return ApplyObjectChange(object, notice);
    };
    // The project's and the current scene's pages.
    InstallPropertyPagePorts().synchTimeline = [] {
        if (auto* timeline =
                dynamic_cast<timeline::CTimeLineManager*>(settings::GetTimeLineManager()))
            timeline->SynchPositionWithObjectTime();
    };
    InstallProjectSettingsDialog();
    s.fillProjectGrid = [](project::CProject* project, CCustomPropertyGrid& grid) {
        project->FillPropertyGrid(&grid);
    };
    s.projectPropertyChanged = [](project::CProject* project, PropertyChangeNotice& notice) {
        project->OnPropertyChanged(notice);
    };
    s.releaseProjectGridItems = [](project::CProject* project) { project->ClearPropertyItems(); };
    // The scene arrives as an interface, and only a CSceneSettings has grid rows here. For another
    // kind of scene, or null, the cast gives null and the fill, change and clear callbacks do
    // nothing.
    s.fillSceneGrid = [](project::IProjectScene* scene, CCustomPropertyGrid& grid) {
        if (auto* settings = dynamic_cast<project::CSceneSettings*>(scene))
            settings->BuildPropertyGrid(&grid);
    };
    s.scenePropertyChanged = [](project::IProjectScene* scene, PropertyChangeNotice& notice) {
        if (auto* settings = dynamic_cast<project::CSceneSettings*>(scene))
            settings->OnGridItemChanged(notice);
    };
    s.clearSceneGridItems = [](project::IProjectScene* scene) {
        if (auto* settings = dynamic_cast<project::CSceneSettings*>(scene))
            settings->ForgetGridItems();
    };
    s.canvasModified = [] {
        if (CSceneCanvasView* canvas = Canvas())
            canvas->SetModified(1);
    };
    s.sceneSettingsChanged = [](int kind) {
        if (CSceneDlg* scene = GetSceneDlg())
            scene->OnSceneSettingsChanged(kind);
    };
    // Without a scene window playback counts as stopped.
    s.isPlaying = [] {
        CSceneDlg* scene = GetSceneDlg();
        return scene && scene->IsPlaying();
    };
    // The function was taken by value and is moved into the services, so the parameter must not be
    // used after this line.
    s.isExporting = std::move(isExporting);
    s.ensureVisibleOnOthers = [] { return settings::GetAppParams().EnsureVisibleOnOthers != 0; };
}

} // namespace qc::ui
