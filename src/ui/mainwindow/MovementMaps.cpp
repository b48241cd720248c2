// Movement-map editing in the main window: tracking mode, the tracking commands of the ribbon's
// Tracking tab and the analysis run they start (posted as a deferred command so that the run
// begins once the command's own handling has returned).

#include <stdexcept>

#include "base/messages/Message.h"
#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorContext.h"
#include "model/editorcontext/EditorTracking.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/LayerObject.h"
#include "model/project/ProjectsManager.h"
#include "model/project/SceneSettings.h"
#include "platform/win/Log.h"
#include "ui/commands/CommandIds.h"
#include "ui/mainwindow/QuillcutMainDlg.h"

namespace qc::ui {

namespace {

constexpr DWORD kErrorOk = 0x200 | msg::kOk;
constexpr DWORD kConfirmationYesNo = 0x500 | msg::kYes | msg::kNo;

INT_PTR ShowKeyMessage(const char* key, DWORD flags, wk::Wnd* owner) {
    msg::CMessage message(key, flags, 0);
    if (!message.IsEnabled())
        return (flags & msg::kYes) ? wk::IDYES : wk::IDOK;
    INT_PTR answer = 0;
    msg::ShowMessage(answer, message, owner);
    return answer;
}

CObjectsContainer* ContainerOf(project::IProjectScene* scene) {
    auto* settings = dynamic_cast<project::CSceneSettings*>(scene);
    return settings ? settings->GetContainer() : nullptr;
}

// The first video object of the container's top level.
CBaseObject* FirstVideo(CObjectsContainer* c) {
    if (c)
        for (CBaseObject* o : c->GetLayersCollection()->GetObjects())
            if (o->IsClassId(kClassVideo))
                return o;
    return nullptr;
}

} // namespace

void CQuillcutMainDlg::EnterTrackingMode(project::CProject* mapProject,
                                         project::IMoveMapResource* resource) {
    if (m_bTrackingMode || !mapProject)
        return;
    Shell().FlushDeferredActions();
    if (m_pTabTracking) {
        if (m_pTabExport)
            m_pTabExport->SetVisible(false);
        m_pTabTracking->SetVisible(true);
        Shell().DestroyPanes();
        if (m_pRibbonBar) {
            m_TabChangeReaction = false;
            m_pRibbonBar->SelectTab(m_pRibbonBar->IndexOfTab(m_pTabTracking));
            m_TabChangeReaction = true;
        }
        m_bTrackingMode = true;
    }
    // The map is bound to the project and to its video's layer.
    int videoLayer = -1;
    if (project::SceneRef scene = mapProject->GetScene(0))
        if (CObjectsContainer* c = ContainerOf(scene.Get())) {
            c->SetTrackingMode(1);
            if (CBaseObject* video = FirstVideo(c))
                if (CLayerObject* layer = c->GetLayerOfObject(video))
                    videoLayer = layer->GetObjectId();
        }
    if (auto* manager = project::GetProjectsManager()) {
        if (resource)
            resource->AddRef(); // the manager takes the reference over
        manager->SetMoveMapMode(resource, mapProject, videoLayer);
    }
    if (m_pRecentFileList)
        m_pRecentFileList->SetEnabled(false);
    Shell().RefreshAfterProjectChange();
    m_wndRibbon.Refresh();
}

void CQuillcutMainDlg::OnTrackingCommand(UINT id) {
    auto* manager = project::GetProjectsManager();
    if (!manager || !manager->IsMoveMapMode())
        return;
    editor::CEditorContext& ctx = editor::GetEditorContext();
    const int command = int(id);
    if (ctx.TrackingRunning.load()) {
        if (editor::IsAnalysisCommand(command))
            ctx.TrackingRunning = false; // the run stops at its next check
        return;
    }
    if (editor::IsAnalysisCommand(command)) {
        m_RunningTrackingCommand = command;
        PostMessage(WM_DEFERRED_COMMAND, WPARAM(command), 0);
        return;
    }
    CObjectsContainer* c = ctx.GetContainer();
    switch (command) {
    case editor::kCmdAddTrackingKeyframe:
        if (c) {
            const int frame = ctx.GetTimeline() ? ctx.GetTimeline()->GetCursorTime()
                                                : c->GetCurrentTime();
            if (CLayerObject* layer = c->FindLayerByID(manager->GetMoveMapValue()))
                c->PlaceTrackingShape(layer, frame, false, true);
            editor::CEditorContext::RedrawCanvas(&ctx);
            if (auto* timeline = ctx.GetTimeline())
                timeline->RebuildTimeline();
        }
        break;
    case editor::kCmdCancelMapEditing:
        if (ShowKeyMessage("Messages.CancelMoveMapEditing", kConfirmationYesNo, this) ==
            wk::IDYES)
            EndMoveMapEditing(2);
        break;
    case editor::kCmdApplyMapEditing:
        CloseCurrentProject(false, 1);
        break;
    case editor::kCmdInvalidateArea:
        InvalidateTrackingArea();
        break;
    default:
        break;
    }
    UpdateCommandBars();
}

void CQuillcutMainDlg::InvalidateTrackingArea() {
    editor::CEditorContext& ctx = editor::GetEditorContext();
    CObjectsContainer* c = ctx.GetContainer();
    editor::IEditorTimeline* timeline = ctx.GetTimeline();
    int first = 0, last = 0;
    if (!c || !timeline || !timeline->GetSelectedRange(&first, &last) || last <= first)
        return;
    std::vector<CBaseObject*> regions;
    for (CBaseObject* o : c->GetLayersCollection()->GetObjects())
        if (o->IsClassId(kClassFreeShape) && !(last < o->GetStartTime()) &&
            !(first >= o->GetEndTime()))
            regions.push_back(o);
    std::stable_sort(regions.begin(), regions.end(), [](CBaseObject* a, CBaseObject* b) {
        return a->GetStartTime() < b->GetStartTime();
    });
    bool changed = false;
    for (CBaseObject* r : regions) {
        editor::TrackingKeys keys = editor::TrackingKeys::Of(r);
        if (!keys)
            continue;
        const int from = std::max(first, r->GetStartTime()) - r->GetStartTime();
        const int to = int(std::min<std::int64_t>(last, r->GetEndTime())) - r->GetStartTime();
        for (int i = from; i < to && keys.Has(i); ++i) {
            if (!changed) {
                c->Snapshot(std::nullopt);
                c->SetModified(1);
                changed = true;
            }
            keys.SetState(i, editor::kKeyLost);
        }
    }
    timeline->RefreshReport();
    editor::CEditorContext::RedrawCanvas(&ctx);
}

void CQuillcutMainDlg::RunTrackingAnalysis(int command) {
    editor::CEditorContext& ctx = editor::GetEditorContext();
    ctx.TrackingRunning = true;
    m_TrackingEscape = false;
    ctx.Ports.pumpMessages = [this] {
        m_TrackingEscape = false;
        wk::PumpMessages(0);
        return m_TrackingEscape;
    };
    Shell().EnableControls(0, 0);
    if (auto* timeline = ctx.GetTimeline())
        timeline->LockUpdate(true);
    UpdateCommandBars();
    int result = editor::kTrackingFailed;
    try {
        result = ctx.AnalyzeTracking(command);
    } catch (const std::exception& e) {
        QC_LOG_ERROR("Tracking analysis failed: %s", e.what());
        result = editor::kTrackingFailed;
    }
    ctx.Ports.pumpMessages = nullptr;
    ctx.TrackingRunning = false;
    m_RunningTrackingCommand = 0;
    if (auto* timeline = ctx.GetTimeline())
        timeline->LockUpdate(false);
    Shell().EnableControls(1, 1);
    UpdateCommandBars();
    if (result == editor::kTrackingFailed)
        ShowKeyMessage("Errors.InvalidArgument", kErrorOk, this);
    else if (result == editor::kTrackerMissing)
        ShowKeyMessage("Errors.COM", kErrorOk, this);
    // A close asked for during the run comes now that the run's objects are let go.
    if (m_CloseAfterTracking) {
        m_CloseAfterTracking = false;
        PostMessage(wk::WM_CLOSE, 0, 0);
    }
}

} // namespace qc::ui
