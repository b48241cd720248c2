// The main window's command states: project, scene, general, recent-file and tracking commands
// by its own rules; tool, object, chart and zoom commands passed to the scene window while the
// editor is not busy; the colour pickers and galleries; the multicam camera buttons.

#include <algorithm>

#include "model/editorcontext/MulticamClip.h"
#include "model/library/ResourceObject.h"
#include "model/project/ProjectsManager.h"
#include "model/project/Scene.h"
#include "model/project/SceneSettings.h"
#include "objects/text/AdvTextObject.h"
#include "platform/window/core/CommandBars.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/Gallery.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/mainwindow/MainCommandRules.h"
#include "ui/mainwindow/QuillcutMainDlg.h"
#include "ui/multicam/MulticamLayout.h"
#include "ui/resourcespane/ResourceRows.h"
#include "ui/scene/SceneDlg.h"

namespace qc::ui {
namespace {

// Show is called only to hide. A visible state leaves the control's visibility as it is, so
// nothing here brings back a control that was hidden elsewhere.
void Apply(wk::CmdUI* ui, const CommandState& s) {
    ui->Enable(s.enabled);
    if (!s.visible)
        ui->Show(FALSE);
}

} // namespace

// Takes a new snapshot for every command update, so nothing has to be kept in step between
// updates. Each call walks the project's scenes and the selection, so costly work added here is
// repeated for every command updated.
MainCommandConditions CQuillcutMainDlg::ReadCommandConditions() const {
    MainCommandConditions c;
    editor::CEditorContext& ctx = editor::GetEditorContext();
    CSceneDlg* scene = GetSceneDlg();
    c.exportMode = m_Export.IsExportMode();
    c.playing = scene && scene->IsPlaying();
    c.tracking = ctx.TrackingRunning.load();
    // Loaded once, so taskFlags and taskRunning describe the same moment even if another thread
    // changes the member in between.
    c.taskFlags = m_nTaskFlags.load();
    c.taskRunning = (c.taskFlags & 0x03) != 0;
    auto* manager = project::GetProjectsManager();
    c.moveMap = manager && manager->IsMoveMapMode();
    c.projectOpen = ctx.CurrentProject != nullptr;
    c.sceneOpen = ctx.CurrentScene != nullptr;
    c.userStylesOpen = manager && manager->HasUserStylesProject();
    c.hideCloud = m_Cloud.IsCloudHidden();
    c.playerOutput = scene && scene->GetScenePlayer();
    c.exportTabSelected = m_Ribbon.IsTabSelected(MainTab::Export);
    // Without a manager or a project the defaults stand: no scenes, and a current scene of -1.
    if (project::CProject* p = manager ? manager->GetProject().Get() : nullptr) {
        c.currentProject = true;
        // The scene the editor shows: the held current scene, or the first while none is held.
        const project::SceneRef current = p->GetCurrentScene(false);
        c.projectModified = p->IsModified();
        const auto& scenes = p->GetScenes();
        c.scenes = int(scenes.size());
        // An empty slot is skipped but still counts as a position, so currentScene is an index
        // into the same list whose size is in scenes; the move-down rule compares the two.
        for (std::size_t i = 0; i < scenes.size(); ++i) {
            const project::IProjectScene* s = scenes[i].Get();
            if (!s)
                continue;
            if (s->IsModified())
                c.projectModified = true;
            // A scene that is not a CSceneSettings has no switch to read here and counts as
            // enabled.
            const auto* settings = dynamic_cast<const project::CSceneSettings*>(s);
            if (!settings || settings->IsEnabled())
                ++c.enabledScenes;
            // Compared by identity. If the held scene is null or not in the list, currentScene
            // stays -1.
            if (s == current.Get())
                c.currentScene = int(i);
        }
    }
    std::vector<CBaseObject*> blocks;
    // Without a timeline the vector stays empty, which gives zero blocks and makes both block
    // conditions below false.
    if (editor::IEditorTimeline* timeline = ctx.GetTimeline())
        timeline->GetSelectedBlockObjects(blocks);
    c.selectedBlocks = int(blocks.size());
    c.previewableSelection = std::any_of(blocks.begin(), blocks.end(), [](CBaseObject* o) {
        return o && !o->HasKindFlag(kObjEffect);
    });
    // The size test has to come first, because front() on an empty vector is undefined. Only the
    // first resource is looked at, so one block whose resource 0 is null counts as having none.
    c.singleBlockHasResource = blocks.size() == 1 && blocks.front() &&
                               blocks.front()->GetResourceCount() > 0 &&
                               blocks.front()->GetResource(0);
    // Goes over the context's selected objects, not the timeline blocks used above, so this can be
    // true while selectedBlocks is 0.
    for (CBaseObject* o : ctx.GetSelectedObjectsVector())
        if (o && o->GetResourceCount() > 0 && o->GetResource(0))
            c.selectionHasResource = true;
    return c;
}

// Does not use Apply, because hiding works differently here: with a bar control the cloud part is
// handed the control and the id, and only an update without one is hidden directly.
void CQuillcutMainDlg::OnUpdateProjectCommands(wk::CmdUI* ui) {
    const CommandState s = ProjectCommandState(ui->m_nID, ReadCommandConditions());
    ui->Enable(s.enabled);
    if (s.hideCloud && ui->m_pControl) {
        m_Cloud.OnCloudBarControlUpdate(ui->m_nID, ui->m_pControl);
    } else if (s.hideCloud) {
        ui->Show(FALSE);
    }
}

void CQuillcutMainDlg::OnUpdateSceneCommands(wk::CmdUI* ui) {
    Apply(ui, SceneCommandState(ui->m_nID, ReadCommandConditions()));
}

void CQuillcutMainDlg::OnUpdateGeneralCommands(wk::CmdUI* ui) {
    Apply(ui, GeneralCommandState(ui->m_nID, ReadCommandConditions()));
}

void CQuillcutMainDlg::OnUpdateRecentFiles(wk::CmdUI* ui) {
    Apply(ui, RecentFileState(ui->m_nID, ReadCommandConditions()));
}

void CQuillcutMainDlg::OnUpdateTrackingCommands(wk::CmdUI* ui) {
    const MainCommandConditions c = ReadCommandConditions();
    // The command is asked for only while the snapshot says a run is on; otherwise 0 makes the
    // rule treat every start command as available.
    const int running = c.tracking ? m_MoveMaps.GetRunningTrackingCommand() : 0;
    Apply(ui, TrackingCommandState(ui->m_nID, c, running));
    // The command that started the run reads "Stop analysis" while it runs.
    const UINT id = ui->m_nID;
    if (id == ID_TRACKING_STARTMOVEANALIZING || id == ID_TRACKING_STOPMOVEANALIZING ||
        id == ID_TRACKING_FORWARDTRACK || id == ID_TRACKING_BACKWARDTRACK) {
        // The text holds the tooltip, a line break and then the caption. "Tip\nCaption" gives
        // both; a text without a break is used whole as the caption and leaves the tooltip alone.
        // The command that is running borrows the stop command's text and gets its own back once
        // running is 0 again.
        const std::string texts =
            LoadText(running == int(id) ? ID_TRACKING_STOPMOVEANALIZING : id, "");
        const std::size_t nl = texts.find('\n');
        const std::string caption = nl == std::string::npos ? texts : texts.substr(nl + 1);
        // An empty caption, as when no text is found, keeps the label the control already has.
        if (!caption.empty())
            ui->SetText(caption);
        // Updates come again and again, so the tooltip is set only when it differs from the one
        // the control has.
        if (wk::BarControl* control = ui->m_pControl;
            control && nl != std::string::npos && control->GetTooltip() != texts.substr(0, nl))
            control->SetTooltip(texts.substr(0, nl));
    }
}

void CQuillcutMainDlg::OnUpdateSceneToolCommands(wk::CmdUI* ui) {
    const MainCommandConditions c = ReadCommandConditions();
    const UINT id = ui->m_nID;
    // The two chart commands use busyLight, which leaves out export mode: they stay available
    // there, while the other tools are disabled.
    const bool light = id == ID_CHART_PROPERTIES_DIAGRAM || id == ID_CHART_PROPERTIES_SERIES;
    CSceneDlg* scene = GetSceneDlg();
    // The null test comes before IsWindow, so a scene window that was never made and one without a
    // live window both end in a disabled command, and the calls below can use the pointer.
    if ((light ? c.busyLight() : c.busy()) || !scene || !scene->IsWindow()) {
        ui->Enable(FALSE);
        return;
    }
    // From here the scene window decides the state itself. The groups are tested from the special
    // to the general, and an id that fits none of them is treated as an object command.
    if (light)
        scene->OnUpdateChartCommand(ui);
    else if (id == ID_ZOOM_LEVELS || id == ID_ZOOM_SLIDER || id == ID_ZOOM_TO_SCREEN)
        scene->OnUpdateZoomCommand(ui);
    else if (id == ID_CURVE_LINES || id == ID_FREE_SHAPES ||
             (id >= ID_INSERT_TEMPLATE && id <= ID_FREESHAPE_INSERTSERVICEPOINT) ||
             (id >= ID_GPX_POPUP && id <= ID_TELEMETRY_OBJECT_CREATE))
        scene->OnUpdateObjectTools(ui);
    else
        scene->OnUpdateObjectCommand(ui);
}

} // namespace qc::ui
